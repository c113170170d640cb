#include "image/PngGuard.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "image/Decoder.hpp"

namespace tovra::detail {

namespace {

/// What the decoder reads the image data of a PNG with a palette (colour type 3) with.
struct PalettedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned depth = 8;      ///< bits per index: 1, 2, 4 or 8
    bool interlaced = false; ///< Adam7
    bool zlibHeader = true;  ///< false after a CgBI chunk: raw deflate data
    unsigned entries = 0;    ///< palette entries the file gives, the most of any PLTE chunk
};

/// One Adam7 pass (or the whole image): its first column and row, and its spacing.
struct Pass {
    std::uint32_t x0;
    std::uint32_t y0;
    std::uint32_t dx;
    std::uint32_t dy;
};

constexpr std::array<Pass, 7> adam7{{
    {0, 0, 8, 8},
    {4, 0, 8, 8},
    {0, 4, 4, 8},
    {2, 0, 4, 4},
    {0, 2, 2, 4},
    {1, 0, 2, 2},
    {0, 1, 1, 2},
}};

/// The number of columns (or rows) of a pass starting at `origin` with `spacing` over `size`.
std::uint32_t extent(std::uint32_t size, std::uint32_t origin, std::uint32_t spacing) {
    return size > origin ? (size - origin + spacing - 1) / spacing : 0;
}

int paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int toLeft = std::abs(p - left);
    const int toUp = std::abs(p - up);
    const int toUpLeft = std::abs(p - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft)
        return left;
    return toUp <= toUpLeft ? up : upLeft;
}

/// Reverses the filter `type` of a row of `size` bytes in place, one byte per step as for
/// every palette image, with `prior` the previous row of the pass, unfiltered (zeros for its
/// first). One loop per filter, so that the common ones run at memory speed.
void unfilter(int type, std::uint8_t* row, const std::uint8_t* prior, std::size_t size) {
    switch (type) {
    case 1:
        for (std::size_t i = 1; i < size; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - 1]);
        break;
    case 2:
        for (std::size_t i = 0; i < size; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
        break;
    case 3:
        row[0] = static_cast<std::uint8_t>(row[0] + (prior[0] >> 1));
        for (std::size_t i = 1; i < size; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - 1] + prior[i]) >> 1));
        break;
    case 4:
        row[0] = static_cast<std::uint8_t>(row[0] + prior[0]);
        for (std::size_t i = 1; i < size; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + paeth(row[i - 1], prior[i], prior[i - 1]));
        break;
    default:
        break;
    }
}

/// Whether each of the `columns` indices of an unfiltered row is below `entries`.
bool rowInPalette(const std::uint8_t* row, std::uint32_t columns, unsigned depth,
                  unsigned entries) {
    if (depth == 8)
        return *std::max_element(row, row + columns) < entries;
    const unsigned mask = (1U << depth) - 1;
    for (std::uint32_t x = 0; x < columns; ++x) {
        const std::size_t bit = std::size_t{x} * depth;
        if (((row[bit / 8] >> (8 - depth - bit % 8)) & mask) >= entries)
            return false;
    }
    return true;
}

/// Whether every pixel of a PNG with a palette indexes one of the entries its file gives.
/// The decoder keeps the palette in 256 uninitialised entries, fills only those of the PLTE
/// chunks, and looks every index up without a check. `compressed` is the image data of all
/// IDAT chunks in order; it is inflated and unfiltered as the decoder does it (each Adam7 pass
/// on its own), and the indices are read as the decoder unpacks them, the padding bits at the
/// end of a row left out. Data the decoder refuses (a bad stream, too few bytes, an unknown
/// filter, a depth other than 1, 2, 4 or 8, an image over its size limits) passes: it then
/// finds no image on its own.
/// Costs one inflation of the data and one pass over it, except for a palette with an entry
/// for every index the depth can hold, which needs no look at the data.
bool pngIndicesInPalette(const PalettedPng& png, const std::vector<std::uint8_t>& compressed) {
    constexpr std::uint32_t largest = 1U << 24; // the decoder's limit on either side
    const bool depthTaken = png.depth == 1 || png.depth == 2 || png.depth == 4 || png.depth == 8;
    if (!depthTaken || png.width == 0 || png.height == 0 || png.width > largest ||
        png.height > largest || (1U << 30) / png.width / 4 < png.height)
        return true;
    if (png.entries >= (1U << png.depth))
        return true; // every index the depth can hold has its entry
    const std::size_t rowBytes = (std::size_t{png.width} * png.depth + 7) / 8;
    auto raw = inflateAsDecoder(compressed, (rowBytes + 1) * png.height, png.zlibHeader);
    if (!raw)
        return true;

    const std::array<Pass, 1> whole{{{0, 0, 1, 1}}};
    const Pass* const first = png.interlaced ? adam7.data() : whole.data();
    const Pass* const last = png.interlaced ? adam7.data() + adam7.size() : whole.data() + 1;
    std::vector<std::uint8_t>& data = *raw;
    std::vector<std::uint8_t> zeros;
    std::size_t at = 0;
    for (const Pass* pass = first; pass != last; ++pass) {
        const std::uint32_t columns = extent(png.width, pass->x0, pass->dx);
        const std::uint32_t rows = extent(png.height, pass->y0, pass->dy);
        if (columns == 0 || rows == 0)
            continue;
        const std::size_t bytes = (std::size_t{columns} * png.depth + 7) / 8;
        if (data.size() - at < (bytes + 1) * rows)
            return true; // the decoder finds too few pixels
        zeros.assign(bytes, 0);
        const std::uint8_t* prior = zeros.data();
        // Rows are unfiltered where they lie, each after its filter byte.
        for (std::uint32_t y = 0; y < rows; ++y, at += bytes + 1) {
            const int type = data[at];
            if (type > 4)
                return true; // the decoder knows no such filter
            std::uint8_t* const row = data.data() + at + 1;
            unfilter(type, row, prior, bytes);
            if (!rowInPalette(row, columns, png.depth, png.entries))
                return false;
            prior = row;
        }
    }
    return true;
}

} // namespace

bool pngChunksFit(Bytes& bytes) {
    const auto word = [&bytes] {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = bytes.next();
            if (c == Bytes::end)
                return std::optional<std::uint32_t>();
            value = (value << 8) | static_cast<std::uint32_t>(c);
        }
        return std::optional<std::uint32_t>(value);
    };
    constexpr std::uint32_t header = 0x49484452;    // "IHDR"
    constexpr std::uint32_t palette = 0x504C5445;   // "PLTE"
    constexpr std::uint32_t imageData = 0x49444154; // "IDAT"
    constexpr std::uint32_t imageEnd = 0x49454E44;  // "IEND"
    constexpr std::uint32_t apple = 0x43674249;     // "CgBI": raw deflate data follows
    constexpr int paletteColour = 3;
    PalettedPng png;
    bool paletted = false;
    bool headerRead = false;
    bool data = false;
    std::vector<std::uint8_t> compressed;
    for (;;) {
        const auto length = word();
        const auto type = word();
        if (!length || !type)
            return true;
        if (*type == imageEnd)
            return !paletted || !data || pngIndicesInPalette(png, compressed);
        std::uint32_t left = *length;
        if (*type == header && !headerRead && left == 13) {
            headerRead = true;
            png.width = word().value_or(0);
            png.height = word().value_or(0);
            png.depth = static_cast<unsigned>(std::max(bytes.next(), 0));
            paletted = bytes.next() == paletteColour && png.depth <= 8;
            bytes.skip(2); // compression and filter methods
            png.interlaced = bytes.next() == 1;
            left = 0;
        } else if (*type == palette && left <= 256 * 3 && left % 3 == 0) {
            png.entries = std::max(png.entries, static_cast<unsigned>(left / 3));
        } else if (*type == apple) {
            png.zlibHeader = false;
        } else if (*type == imageData) {
            if (!data && left == 0)
                return false;
            data = true;
            if (paletted) {
                if (!bytes.append(compressed, left))
                    return false;
                left = 0;
            }
        }
        // The rest of the chunk's data, and its CRC.
        if (!bytes.advance(std::uint64_t{left} + 4))
            return false;
    }
}

} // namespace tovra::detail
