#pragma once

// The check of a binary PNM file, one of those that keep malformed image files away from the image
// decoder (Guards.hpp). Internal to the library.

#include "image/ByteReader.hpp"

namespace tovra::detail {

/// Whether the width, height and maximum value of a binary PNM (its "P5" or "P6" read) fit an
/// int, in which the decoder accumulates them without a check.
[[nodiscard]] bool pnmNumbersFit(Bytes& bytes);

} // namespace tovra::detail
