#include "image/Guards.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/ByteReader.hpp"
#include "image/PngGuard.hpp"
#include "image/PsdGuard.hpp"

// The decoder (Debian's stb_image 2.27) mishandles some malformed files of five kinds: it
// writes past a JPEG Huffman table, loops forever on a truncated run-length HDR, decodes a
// truncated flat HDR and a BMP or PNG whose pixels index past its palette from uninitialised
// memory, overflows an int on a long PNM number, reserves up to 2 GiB for a PNG chunk
// longer than the file, or passes memcpy a null pointer for an empty one, and converts an
// out-of-range float to a byte for a PSD whose colours are darker than its alpha allows.
// The checks below refuse exactly such files before they reach it; every well-formed file
// passes. Each mirrors the decoder's own reading of its kind, where bytes past the end read
// as 0.

namespace tovra::detail {

namespace {

/// Whether every Huffman table of a JPEG (its SOI marker read) holds at most 256 codes. The
/// decoder builds a table from the 16 code counts of a DHT segment without checking their sum.
/// Tables may also come between scans, so entropy-coded data is walked through too.
bool jpegTablesFit(Bytes& bytes) {
    constexpr int end = Bytes::end;
    int pending = end; // a marker the walk through entropy-coded data stopped at
    for (;;) {
        int marker = std::exchange(pending, end);
        if (marker == end) {
            int c = bytes.next();
            while (c != end && c != 0xFF)
                c = bytes.next();
            while (c == 0xFF)
                c = bytes.next();
            if (c == end)
                return true;
            marker = c;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;

        const int high = bytes.next();
        const int low = bytes.next();
        if (low == end)
            return true;
        long length = ((high << 8) | low) - 2;
        if (marker == 0xC4) {
            while (length > 0) {
                (void)bytes.next(); // table class and slot
                long codes = 0;
                for (int i = 0; i < 16; ++i)
                    codes += std::max(bytes.next(), 0);
                if (codes > 256)
                    return false;
                bytes.skip(codes);
                length -= 17 + codes;
            }
        } else if (marker == 0xDA) {
            // The scan header, then entropy-coded data up to the next marker: 0xFF 0x00 is a
            // stuffed 0xFF, 0xFF 0xD0 to 0xD7 a restart, other 0xFF pairs end the data.
            bytes.skip(length);
            while (pending == end) {
                int c = bytes.next();
                if (c == end)
                    return true;
                if (c != 0xFF)
                    continue;
                do
                    c = bytes.next();
                while (c == 0xFF);
                if (c == end)
                    return true;
                if (c != 0x00 && (c < 0xD0 || c > 0xD7))
                    pending = c;
            }
        } else {
            bytes.skip(length);
        }
    }
}

/// Whether the width, height and maximum value of a binary PNM (its "P5" or "P6" read) fit an
/// int, in which the decoder accumulates them without a check.
bool pnmNumbersFit(Bytes& bytes) {
    const auto space = [](int c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    int c = bytes.next();
    for (int field = 0; field < 3; ++field) {
        for (;;) {
            while (space(c))
                c = bytes.next();
            if (c != '#')
                break;
            while (c != Bytes::end && c != '\n' && c != '\r')
                c = bytes.next();
        }
        long long value = 0;
        while (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > INT_MAX)
                return false;
            c = bytes.next();
        }
    }
    return true;
}

/// Whether a Radiance HDR (its signature line read) holds all of its pixels. Run-length data
/// that ends early makes the decoder loop forever (past the end every run count reads 0), and
/// flat data that ends early leaves pixels decoded from uninitialised memory.
bool hdrPixelsComplete(Bytes& bytes) {
    constexpr int end = Bytes::end;
    // A header line as the decoder keeps it: up to the first zero byte, at most 1023
    // characters. False when the header runs into the end of the file: no pixels follow.
    const auto line = [&bytes](std::string& text) {
        text.clear();
        for (int c = bytes.next(); c != '\n'; c = bytes.next()) {
            if (c == end)
                return false;
            if (text.size() < 1023)
                text += static_cast<char>(c);
        }
        text.resize(std::strlen(text.c_str()));
        return true;
    };
    std::string text;
    do
        if (!line(text))
            return false;
    while (!text.empty());
    if (!line(text))
        return false;

    // "-Y height +X width", read as the decoder reads it; what it refuses passes here.
    const char* token = text.c_str();
    if (std::strncmp(token, "-Y ", 3) != 0)
        return true;
    char* rest = nullptr;
    const auto height = static_cast<int>(std::strtol(token + 3, &rest, 10));
    while (*rest == ' ')
        ++rest;
    if (std::strncmp(rest, "+X ", 3) != 0)
        return true;
    const auto width = static_cast<int>(std::strtol(rest + 3, nullptr, 10));
    if (width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24))
        return true;

    // Flat data must hold 4 bytes for each pixel still to come.
    const auto flat = [&bytes](std::uint64_t pixels) {
        for (std::uint64_t i = 0; i < pixels * 4; ++i)
            if (bytes.next() == end)
                return false;
        return true;
    };
    const auto pixels = std::uint64_t{static_cast<unsigned>(width)} * static_cast<unsigned>(height);
    if (width < 8 || width >= 32768)
        return flat(pixels);
    for (int row = 0; row < height; ++row) {
        const int c1 = std::max(bytes.next(), 0);
        const int c2 = std::max(bytes.next(), 0);
        const int high = std::max(bytes.next(), 0);
        if (c1 != 2 || c2 != 2 || (high & 0x80) != 0) {
            // Not run-length coded: these four bytes are the first pixel, and the decoder
            // reads all the others flat from here on.
            (void)bytes.next();
            return flat(pixels - 1);
        }
        if (((high << 8) | std::max(bytes.next(), 0)) != width)
            return true;
        for (int channel = 0; channel < 4; ++channel) {
            for (int x = 0; x < width;) {
                int count = bytes.next();
                if (count == end)
                    return false;
                if (count > 128) {
                    (void)bytes.next();
                    count -= 128;
                    if (count > width - x)
                        return true;
                } else {
                    if (count > width - x)
                        return true;
                    bytes.skip(count);
                }
                x += count;
            }
        }
    }
    return true;
}

/// Whether the chunks of a PNG (its signature read) lie within the file, its first image
/// data chunk is not empty, and, with a palette, every pixel indexes an entry the file gives.
/// The decoder reserves room for an image data chunk's claimed length (up to 2 GiB) before
/// reading it, hands a null pointer to memcpy for an empty chunk that comes first, and looks
/// indices up in a palette of 256 entries of which only those given are initialised; a chunk
/// that overruns the file fails the decoding anyway. The image data of a palette image is
/// read to be checked at the end chunk, where the decoder decodes it; other chunks' data is
/// skipped.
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

/// Whether every pixel of a BMP with a palette (its "B" read) indexes an entry the file
/// gives: the decoder keeps the palette in 256 uninitialised entries and fills only those the
/// file holds. The header is read as the decoder reads it; what it refuses passes here.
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

} // namespace

bool decoderSafe(std::streambuf& in) {
    Bytes bytes(in);
    const int first = bytes.next();
    if (first == 0xFF) {
        // A JPEG: SOI as the first marker, after any fill bytes.
        int c = first;
        while (c == 0xFF)
            c = bytes.next();
        if (c != 0xD8)
            return true;
        // The decoder finds the start marker, then rewinds within the first 128 bytes it
        // read: a marker past them, and everything after it, it would read from further on.
        return bytes.position() <= 128 && jpegTablesFit(bytes);
    }
    if (first == 'B')
        return bmpIndicesInPalette(bytes);
    if (first == 0x89) {
        const std::string_view signature = "PNG\r\n\x1A\n";
        for (const char expected : signature)
            if (bytes.next() != static_cast<unsigned char>(expected))
                return true;
        return pngChunksFit(bytes);
    }
    if (first == 'P') {
        const int kind = bytes.next();
        return (kind != '5' && kind != '6') || pnmNumbersFit(bytes);
    }
    if (first == '8') {
        for (const char expected : std::string_view("BPS"))
            if (bytes.next() != expected)
                return true;
        return psdMatteInRange(bytes);
    }
    if (first == '#') {
        std::string signature(1, '#');
        for (int c = bytes.next(); c != Bytes::end && signature.size() < 11; c = bytes.next()) {
            signature += static_cast<char>(c);
            if (c == '\n')
                break;
        }
        return (signature != "#?RADIANCE\n" && signature != "#?RGBE\n") || hdrPixelsComplete(bytes);
    }
    return true;
}

bool decoderSafe(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return decoderSafe(*file.rdbuf());
}

} // namespace tovra::detail
