#pragma once

// The check of a PNG file, one of those that keep malformed image files away from the image
// decoder (Guards.hpp). Internal to the library.

#include "image/ByteReader.hpp"

namespace tovra::detail {

/// Whether the chunks of a PNG (its signature read) lie within the file, its first image
/// data chunk is not empty, and, with a palette, every pixel indexes an entry the file gives.
/// The decoder reserves room for an image data chunk's claimed length (up to 2 GiB) before
/// reading it, hands a null pointer to memcpy for an empty chunk that comes first, and looks
/// indices up in a palette of 256 entries of which only those given are initialised; a chunk
/// that overruns the file fails the decoding anyway. The image data of a palette image is
/// read to be checked at the end chunk, where the decoder decodes it; other chunks' data is
/// skipped.
[[nodiscard]] bool pngChunksFit(Bytes& bytes);

} // namespace tovra::detail
