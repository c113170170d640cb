#include "image/Guards.hpp"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "image/BmpGuard.hpp"
#include "image/ByteReader.hpp"
#include "image/FileBytes.hpp"
#include "image/HdrGuard.hpp"
#include "image/JpegGuard.hpp"
#include "image/PngGuard.hpp"
#include "image/PnmGuard.hpp"
#include "image/PsdGuard.hpp"

// The decoder (Debian's stb_image 2.27) mishandles some malformed files of five kinds: it
// writes past a JPEG Huffman table, loops forever on a truncated run-length HDR, decodes a
// truncated flat HDR and a BMP or PNG whose pixels index past its palette from uninitialised
// memory, overflows an int on a long PNM number, reserves up to 2 GiB for a PNG chunk
// longer than the file, or passes memcpy a null pointer for an empty one, and converts an
// out-of-range float to a byte for a PSD whose colours are darker than its alpha allows.
// The checks, one unit per kind, refuse exactly such files before they reach it; every
// well-formed file passes. Each mirrors the decoder's own reading of its kind, where bytes past the
// end read as 0.

namespace tovra::detail {

bool decoderSafe(std::span<const std::uint8_t> file) {
    Bytes bytes(file);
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

bool decoderSafe(std::streambuf& in) {
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(&in),
                                         std::istreambuf_iterator<char>()};
    return decoderSafe(file);
}

bool decoderSafe(const std::filesystem::path& path) {
    return decoderSafe(readFileBytes(path));
}

} // namespace tovra::detail
