#pragma once

// The check of a BMP file, one of those that keep malformed image files away from the image
// decoder (Guards.hpp). Internal to the library.

#include "image/ByteReader.hpp"

namespace tovra::detail {

/// Whether every pixel of a BMP with a palette (its "B" read) indexes an entry the file
/// gives: the decoder keeps the palette in 256 uninitialised entries and fills only those the
/// file holds. The header is read as the decoder reads it; what it refuses passes here.
[[nodiscard]] bool bmpIndicesInPalette(Bytes& bytes);

} // namespace tovra::detail
