#pragma once

// The reading of an image file by the checks that keep malformed files away from the image
// decoder (ImageGuards.hpp). Internal to the library.

#include <algorithm>
#include <cstdint>
#include <ios>
#include <streambuf>
#include <string>
#include <vector>

namespace tovra::detail {

/// The bytes of a file, each read once.
class Bytes {
public:
    explicit Bytes(std::streambuf& in)
        : in(in) {}
    /// The next byte, or `end` past the last.
    int next() {
        const auto c = in.sbumpc();
        if (c == std::char_traits<char>::eof())
            return end;
        ++count;
        return static_cast<int>(c);
    }
    void skip(long long bytes) {
        for (; bytes > 0; --bytes)
            if (next() == end)
                return;
    }
    /// Moves `bytes` on, as `skip` does, without reading them where the stream can seek;
    /// false, at the end, when fewer remain.
    bool advance(std::uint64_t bytes) {
        using Offset = std::streambuf::off_type;
        const auto here = in.pubseekoff(0, std::ios::cur, std::ios::in);
        const auto last = here == -1 ? here : in.pubseekoff(0, std::ios::end, std::ios::in);
        if (here == -1 || last == -1) {
            for (; bytes > 0; --bytes)
                if (next() == end)
                    return false;
            return true;
        }
        const auto left = static_cast<std::uint64_t>(Offset(last) - Offset(here));
        const std::uint64_t moved = std::min(bytes, left);
        in.pubseekoff(Offset(here) + static_cast<Offset>(moved), std::ios::beg, std::ios::in);
        count += moved;
        return moved == bytes;
    }
    /// Appends the next `size` bytes to `to`, a piece at a time, so that a length the file
    /// does not hold reserves nothing; false, at the end, when fewer remain.
    bool append(std::vector<std::uint8_t>& to, std::uint32_t size) {
        constexpr std::uint32_t piece = 1U << 16;
        while (size > 0) {
            const std::uint32_t wanted = std::min(size, piece);
            const std::size_t at = to.size();
            to.resize(at + wanted);
            const auto got = in.sgetn(reinterpret_cast<char*>(to.data() + at), wanted);
            count += static_cast<std::uint64_t>(got);
            to.resize(at + static_cast<std::size_t>(got));
            if (got != static_cast<std::streamsize>(wanted))
                return false;
            size -= wanted;
        }
        return true;
    }
    /// A little-endian value of `size` bytes, those past the end read as 0.
    std::uint32_t little(int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= static_cast<std::uint32_t>(std::max(next(), 0)) << (8 * i);
        return value;
    }
    /// How many bytes were read.
    [[nodiscard]] std::uint64_t position() const { return count; }
    static constexpr int end = -1;

private:
    std::streambuf& in;
    std::uint64_t count = 0;
};

} // namespace tovra::detail
