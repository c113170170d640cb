#pragma once

// The check of a PNG's palette indices, part of the checks that keep malformed image files
// away from the image decoder (ImageGuards.hpp). Internal to the library.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovra::detail {

/// What the decoder reads the image data of a PNG with a palette (colour type 3) with.
struct PalettedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned depth = 8;      ///< bits per index: 1, 2, 4 or 8
    bool interlaced = false; ///< Adam7
    bool zlibHeader = true;  ///< false after a CgBI chunk: raw deflate data
    unsigned entries = 0;    ///< palette entries the file gives, the most of any PLTE chunk
};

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
[[nodiscard]] bool pngIndicesInPalette(const PalettedPng& png,
                                       const std::vector<std::uint8_t>& compressed);

/// The decoder's own inflation of zlib data (raw deflate data without `zlibHeader`), starting
/// with room for `guess` bytes; nothing where the decoder's inflation fails. Defined in
/// TextureBuffer.cpp, where the decoder is compiled.
[[nodiscard]] std::optional<std::vector<std::uint8_t>>
inflateAsDecoder(const std::vector<std::uint8_t>& compressed, std::size_t guess, bool zlibHeader);

} // namespace tovra::detail
