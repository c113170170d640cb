#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovra::test {

/// Pixels of a `width` × `height` picture of `channels` bytes each, rows top first and
/// tightly packed, in which no two of the first 256 bytes are alike: a misplaced row,
/// pixel or channel shows.
inline std::vector<std::uint8_t> pattern(int width, int height, int channels) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * channels);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 11);
    return bytes;
}

/// The same picture with its rows in the opposite order.
inline std::vector<std::uint8_t> flipRows(const std::vector<std::uint8_t>& bytes, int width,
                                          int height, int channels) {
    const auto row = static_cast<std::size_t>(width) * channels;
    std::vector<std::uint8_t> flipped(bytes.size());
    for (int y = 0; y < height; ++y)
        for (std::size_t i = 0; i < row; ++i)
            flipped[static_cast<std::size_t>(height - 1 - y) * row + i] = bytes[y * row + i];
    return flipped;
}

} // namespace tovra::test
