#include "image/BmpGuard.hpp"

#include <cstdint>
#include <cstdlib>

namespace tovra::detail {

bool bmpIndicesInPalette(Bytes& bytes) {
    if (bytes.next() != 'M')
        return true;
    bytes.skip(8); // file size, reserved
    const auto offset = static_cast<std::int32_t>(bytes.little(4));
    const std::uint32_t header = bytes.little(4);
    if (offset < 0 ||
        (header != 12 && header != 40 && header != 56 && header != 108 && header != 124))
        return true;
    const std::uint32_t width = bytes.little(header == 12 ? 2 : 4);
    const auto height = static_cast<std::int32_t>(bytes.little(header == 12 ? 2 : 4));
    if (bytes.little(2) != 1)
        return true;
    const std::uint32_t depth = bytes.little(2);
    if (depth != 1 && depth != 4 && depth != 8)
        return true;
    // The decoder refuses compression 1 to 3 with these depths, and any from 4 on, but takes a
    // negative one as none.
    if (header != 12 && static_cast<std::int32_t>(bytes.little(4)) > 0)
        return true;
    // Entries of 3 bytes after a 12-byte header, of 4 otherwise, up to the pixels' offset.
    const long long entries =
        header == 12 ? (offset - 14LL - 24) / 3 : (offset - 14LL - header) >> 2;
    // An offset inside the header: the decoder then reads no entry at all.
    if (entries < 0)
        return false;
    if (entries == 0 || entries > 256 || entries >= (1LL << depth) || width == 0)
        return true;

    // The pixels start at the offset: rows of `width` indices, each row padded to 4 bytes.
    bytes.skip(static_cast<long long>(offset) - static_cast<long long>(bytes.position()));
    const std::uint64_t rowBytes = (std::uint64_t{width} * depth + 7) / 8;
    const std::uint64_t rows =
        static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(height)));
    const int perByte = static_cast<int>(8 / depth);
    for (std::uint64_t row = 0; row < rows; ++row) {
        std::uint64_t pixel = 0;
        for (std::uint64_t i = 0; i < rowBytes; ++i) {
            const int c = bytes.next();
            if (c == Bytes::end)
                return true; // the rest reads as 0, an index every palette has
            for (int k = perByte - 1; k >= 0 && pixel < width; --k, ++pixel)
                if (((c >> (k * static_cast<int>(depth))) & ((1 << depth) - 1)) >= entries)
                    return false;
        }
        bytes.skip(static_cast<long long>((4 - rowBytes % 4) % 4));
    }
    return true;
}

} // namespace tovra::detail
