#pragma once

// The check of a JPEG file, one of those that keep malformed image files away from the image
// decoder (Guards.hpp). Internal to the library.

#include "image/ByteReader.hpp"

namespace tovra::detail {

/// Whether every Huffman table of a JPEG (its SOI marker read) holds at most 256 codes. The
/// decoder builds a table from the 16 code counts of a DHT segment without checking their sum.
/// Tables may also come between scans, so entropy-coded data is walked through too.
[[nodiscard]] bool jpegTablesFit(Bytes& bytes);

} // namespace tovra::detail
