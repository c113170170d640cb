#pragma once

// The check of a Radiance HDR file, one of those that keep malformed image files away from the
// image decoder (Guards.hpp). Internal to the library.

#include "image/ByteReader.hpp"

namespace tovra::detail {

/// Whether a Radiance HDR (its signature line read) holds all of its pixels. Run-length data
/// that ends early makes the decoder loop forever (past the end every run count reads 0), and
/// flat data that ends early leaves pixels decoded from uninitialised memory.
[[nodiscard]] bool hdrPixelsComplete(Bytes& bytes);

} // namespace tovra::detail
