#pragma once

// The check of a Photoshop file's colours against its alpha, one of those that keep malformed
// image files away from the image decoder (Guards.hpp). Internal to the library.

#include "image/ByteReader.hpp"

namespace tovra::detail {

/// Whether the decoder can take the pixels of a PSD (its "8BPS" signature read) without an
/// undefined conversion. With four channels or more it takes the colours as blended against
/// white and computes c / a + 255 (1 - 1 / a) for each colour c of a pixel with alpha a
/// strictly between 0 and 255, converting the result to a byte: a colour darker than the white
/// the alpha lets through gives a value below -1, which no byte holds. Such a file is refused,
/// and so is one whose section lengths do not fit an int, which the decoder reads as a skip
/// back to wherever its buffer ends. The rest is read as the decoder reads it (raw or
/// run-length data, 8 or 16 bits, past the end as 0); a file it refuses itself passes. Keeps
/// one byte per pixel, the darkest of its colours.
[[nodiscard]] bool psdMatteInRange(Bytes& bytes);

} // namespace tovra::detail
