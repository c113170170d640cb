#pragma once

// The reading of an image file's bytes by the checks that keep malformed files away from the
// image decoder (Guards.hpp). Internal to the library.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovra::detail {

/// The bytes of a file held in memory, read front to back.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> file)
        : file(file) {}
    /// The next byte, or `end` past the last.
    int next() { return at < file.size() ? file[at++] : end; }
    /// Moves `bytes` on, stopping at the end.
    void skip(long long bytes) {
        if (bytes > 0)
            (void)advance(static_cast<std::uint64_t>(bytes));
    }
    /// Moves `bytes` on, as `skip` does; false, at the end, when fewer remain.
    bool advance(std::uint64_t bytes) {
        const std::uint64_t left = file.size() - at;
        at += static_cast<std::size_t>(std::min(bytes, left));
        return bytes <= left;
    }
    /// Appends the next `size` bytes to `to`; false, at the end, when fewer remain.
    bool append(std::vector<std::uint8_t>& to, std::uint32_t size) {
        const std::size_t moved = std::min<std::size_t>(size, file.size() - at);
        to.insert(to.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                  file.begin() + static_cast<std::ptrdiff_t>(at + moved));
        at += moved;
        return moved == size;
    }
    /// A little-endian value of `size` bytes, those past the end read as 0.
    std::uint32_t little(int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(std::max(next(), 0)) << (8 * i);
        return value;
    }
    /// A big-endian value of `size` bytes, those past the end read as 0.
    std::uint32_t big(int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | static_cast<std::uint32_t>(std::max(next(), 0));
        return value;
    }
    /// How many bytes were read or skipped.
    [[nodiscard]] std::uint64_t position() const { return at; }
    static constexpr int end = -1;

private:
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
};

} // namespace tovra::detail
