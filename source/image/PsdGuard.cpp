#include "image/PsdGuard.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovra::detail {

namespace {

/// Reads one channel of `pixels` values as the decoder does and hands each to `take` with its
/// index; false for run-length data the decoder refuses.
template <typename Take>
bool readChannel(Bytes& bytes, std::size_t pixels, bool runLength, bool wide, Take take) {
    if (!runLength) {
        for (std::size_t i = 0; i < pixels; ++i)
            take(i, wide ? static_cast<int>(bytes.big(2) >> 8) : std::max(bytes.next(), 0));
        return true;
    }
    std::size_t count = 0;
    while (count < pixels) {
        const int length = std::max(bytes.next(), 0);
        if (length == 128)
            continue;
        const std::size_t left = pixels - count;
        if (length < 128) {
            const auto run = static_cast<std::size_t>(length) + 1;
            if (run > left)
                return false;
            for (std::size_t i = 0; i < run; ++i)
                take(count + i, std::max(bytes.next(), 0));
            count += run;
        } else {
            const auto run = static_cast<std::size_t>(257 - length);
            if (run > left)
                return false;
            const int value = std::max(bytes.next(), 0);
            for (std::size_t i = 0; i < run; ++i)
                take(count + i, value);
            count += run;
        }
    }
    return true;
}

/// Whether the decoder's matte removal keeps colour `colour` of alpha `alpha` within a byte,
/// computed in floats as it computes it; the margin of half a unit keeps the answer clear of
/// rounding.
bool inRange(int colour, int alpha) {
    if (alpha == 0 || alpha == 255)
        return true;
    const float a = static_cast<float>(alpha) / 255.0f;
    const float ra = 1.0f / a;
    const float inverse = 255.0f * (1 - ra);
    return static_cast<float>(colour) * ra + inverse > -0.5f;
}

} // namespace

bool psdMatteInRange(Bytes& bytes) {
    if (bytes.big(2) != 1)
        return true; // a version the decoder refuses
    bytes.skip(6);
    const std::uint32_t channels = bytes.big(2);
    const auto height = static_cast<std::int32_t>(bytes.big(4));
    const auto width = static_cast<std::int32_t>(bytes.big(4));
    const std::uint32_t depth = bytes.big(2);
    constexpr std::int32_t largest = 1 << 24;
    if (channels > 16 || height > largest || width > largest || (depth != 8 && depth != 16) ||
        bytes.big(2) != 3)
        return true;
    // Mode data, image resources, layers: each a length and its bytes.
    for (int section = 0; section < 3; ++section) {
        const std::uint32_t length = bytes.big(4);
        if (length > 0x7FFFFFFFU)
            return false;
        (void)bytes.advance(length); // at the end when the file is shorter
    }
    const std::uint32_t compression = bytes.big(2);
    if (compression > 1 || height < 0 || width < 0 || std::int64_t{width} * height * 4 > 0x7FFFFFFF)
        return true;
    if (channels < 4)
        return true; // no alpha, no matte removal

    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool runLength = compression == 1;
    if (runLength)
        (void)bytes.advance(std::uint64_t{static_cast<std::uint32_t>(height)} * channels *
                            2); // the rows' byte counts
    std::vector<std::uint8_t> darkest(pixels, 255);
    for (int channel = 0; channel < 3; ++channel) {
        const bool read = readChannel(
            bytes, pixels, runLength, depth == 16, [&darkest](std::size_t i, int value) {
                darkest[i] = static_cast<std::uint8_t>(std::min<int>(darkest[i], value));
            });
        if (!read)
            return true;
    }
    bool fits = true;
    const bool read = readChannel(
        bytes, pixels, runLength, depth == 16,
        [&darkest, &fits](std::size_t i, int alpha) { fits = fits && inRange(darkest[i], alpha); });
    return !read || fits;
}

} // namespace tovra::detail
