#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Image files built byte by byte, for the bad-input tests and the fuzzers' starting inputs:
// PNG with any bit depth, colour type and size in its header, and the headers of the other
// kinds the decoder reads. Nothing here checks what it is asked for, so it makes broken and
// absurd files as readily as good ones.
namespace tovra::test::images {

inline std::string be16(std::uint32_t value) {
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}
inline std::string be32(std::uint32_t value) {
    return be16(value >> 16) + be16(value & 0xFFFF);
}
inline std::string le16(std::uint32_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
inline std::string le32(std::uint32_t value) {
    return le16(value & 0xFFFF) + le16(value >> 16);
}

/// The CRC-32 that PNG chunks carry.
inline std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return crc ^ 0xFFFFFFFFU;
}

/// A zlib stream holding `raw` in stored (uncompressed) blocks.
inline std::string zlibStored(std::string_view raw) {
    std::string out = "\x78\x01";
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += le16(static_cast<std::uint32_t>(length));
        out += le16(static_cast<std::uint32_t>(~length & 0xFFFF));
        out.append(raw.substr(at, length));
        at += length;
    } while (at < raw.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char byte : raw) {
        a = (a + static_cast<std::uint8_t>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    return out + be32((b << 16) | a);
}

inline std::string pngChunk(std::string_view type, std::string_view data) {
    const std::string typed = std::string(type) + std::string(data);
    return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(crc32(typed));
}

inline const std::string pngSignature = "\x89PNG\r\n\x1a\n";

/// The IHDR chunk: size, bit depth, colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha,
/// 6 RGBA), no interlacing.
inline std::string pngHeader(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                             std::uint8_t colourType) {
    std::string data = be32(width) + be32(height);
    data += static_cast<char>(depth);
    data += static_cast<char>(colourType);
    data += std::string(3, '\0');
    return pngChunk("IHDR", data);
}

/// A whole PNG: signature, IHDR, one IDAT holding `scanlines` (each row led by its filter
/// byte) in stored zlib blocks, IEND.
inline std::string png(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                       std::uint8_t colourType, std::string_view scanlines) {
    return pngSignature + pngHeader(width, height, depth, colourType) +
           pngChunk("IDAT", zlibStored(scanlines)) + pngChunk("IEND", "");
}

/// A PNG with a palette of `entries` greys (entry i is i × 16) and `depth`-bit indices:
/// signature, IHDR (Adam7 with `interlaced`), PLTE, one IDAT holding `scanlines` (each row,
/// of each pass, led by its filter byte) in stored zlib blocks, IEND.
inline std::string pngWithPalette(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                                  std::uint32_t entries, std::string_view scanlines,
                                  bool interlaced = false) {
    std::string header = be32(width) + be32(height);
    header += static_cast<char>(depth);
    header += '\x03';
    header += std::string(2, '\0');
    header += static_cast<char>(interlaced ? 1 : 0);
    std::string palette;
    for (std::uint32_t i = 0; i < entries; ++i)
        palette += std::string(3, static_cast<char>(i * 16));
    return pngSignature + pngChunk("IHDR", header) + pngChunk("PLTE", palette) +
           pngChunk("IDAT", zlibStored(scanlines)) + pngChunk("IEND", "");
}

/// The PNG colour type for a channel count of 1 to 4.
inline std::uint8_t pngColourType(int channels) {
    constexpr std::array<std::uint8_t, 4> types{0, 4, 2, 6};
    return types.at(static_cast<std::size_t>(channels - 1));
}

/// A 16-bit PNG of `channels` samples per pixel, rows top first; samples big-endian as PNG
/// wants them.
inline std::string png16(std::uint32_t width, std::uint32_t height, int channels,
                         const std::vector<std::uint16_t>& samples) {
    std::string scanlines;
    const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (std::uint32_t y = 0; y < height; ++y) {
        scanlines += '\0';
        for (std::size_t i = 0; i < row; ++i)
            scanlines += be16(samples.at(y * row + i));
    }
    return png(width, height, 16, pngColourType(channels), scanlines);
}

/// A Windows bitmap header (BITMAPINFOHEADER) of `width` × `height` at `bitsPerPixel`,
/// uncompressed, followed by `pixels`.
inline std::string bmp(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel,
                       std::string_view pixels) {
    const std::uint32_t offset = 14 + 40;
    std::string out =
        "BM" + le32(offset + static_cast<std::uint32_t>(pixels.size())) + le32(0) + le32(offset);
    out += le32(40) + le32(static_cast<std::uint32_t>(width)) +
           le32(static_cast<std::uint32_t>(height)) + le16(1) + le16(bitsPerPixel) + le32(0) +
           le32(static_cast<std::uint32_t>(pixels.size())) + le32(2835) + le32(2835) + le32(0) +
           le32(0);
    return out + std::string(pixels);
}

/// A BMP of 8-bit indices into a palette of `entries` grey levels (entry i is grey i × 16),
/// rows bottom first, each padded to 4 bytes.
inline std::string bmpWithPalette(std::int32_t width, std::int32_t height, std::uint32_t entries,
                                  std::string_view indices) {
    const std::uint32_t offset = 14 + 40 + 4 * entries;
    std::string out =
        "BM" + le32(offset + static_cast<std::uint32_t>(indices.size())) + le32(0) + le32(offset);
    out += le32(40) + le32(static_cast<std::uint32_t>(width)) +
           le32(static_cast<std::uint32_t>(height)) + le16(1) + le16(8) + le32(0) +
           le32(static_cast<std::uint32_t>(indices.size())) + le32(2835) + le32(2835) +
           le32(entries) + le32(0);
    for (std::uint32_t i = 0; i < entries; ++i)
        out += std::string(3, static_cast<char>(i * 16)) + std::string(1, '\0');
    return out + std::string(indices);
}

/// A TGA of image type `type` (2 true colour, 3 grey, 10 and 11 their run-length forms),
/// rows top first, followed by `pixels`.
inline std::string tga(std::uint16_t width, std::uint16_t height, std::uint8_t type,
                       std::uint8_t bitsPerPixel, std::string_view pixels) {
    std::string out(2, '\0');
    out += static_cast<char>(type);
    out += std::string(5, '\0');
    out += le16(0) + le16(0) + le16(width) + le16(height);
    out += static_cast<char>(bitsPerPixel);
    out += static_cast<char>(0x20);
    return out + std::string(pixels);
}

/// A GIF89a of logical size `width` × `height` with a two-colour table and one image whose
/// data covers a single pixel.
inline std::string gif(std::uint16_t width, std::uint16_t height) {
    std::string out = "GIF89a" + le16(width) + le16(height);
    out += std::string("\x80\x00\x00", 3);             // global table of 2, background 0
    out += std::string("\xFF\x00\x00\x00\x00\xFF", 6); // red, blue
    out += std::string("\x2C", 1) + le16(0) + le16(0) + le16(width) + le16(height);
    out += std::string("\x00\x02\x02\x44\x01\x00\x3B", 7);
    return out;
}

/// A binary PNM: "P5" grey or "P6" RGB, with samples of one byte below `maxValue` 256 and
/// two bytes (big-endian) from 256 on.
inline std::string pnm(char kind, std::uint32_t width, std::uint32_t height, std::uint32_t maxValue,
                       std::string_view samples) {
    return std::string("P") + kind + "\n" + std::to_string(width) + " " + std::to_string(height) +
           "\n" + std::to_string(maxValue) + "\n" + std::string(samples);
}

/// A Photoshop file of RGB(A) planes, 8-bit and uncompressed unless given; with compression 1
/// `planes` holds the rows' byte counts and the run-length data.
inline std::string psd(std::uint32_t width, std::uint32_t height, std::uint16_t channels,
                       std::string_view planes, std::uint16_t depth = 8,
                       std::uint16_t compression = 0) {
    std::string out = "8BPS" + be16(1) + std::string(6, '\0') + be16(channels) + be32(height) +
                      be32(width) + be16(depth) + be16(3);
    out += be32(0) + be32(0) + be32(0) + be16(compression);
    return out + std::string(planes);
}

/// A Radiance HDR header of `width` × `height`, followed by flat RGBE pixels.
inline std::string hdr(std::uint32_t width, std::uint32_t height, std::string_view pixels) {
    return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
           std::to_string(width) + "\n" + std::string(pixels);
}

} // namespace tovra::test::images
