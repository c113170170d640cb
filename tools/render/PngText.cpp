/*
 * Encodes RGBA pixels as a PNG in memory, and adds and reads back the text chunks of such a file.
 * The bytes encodePng returns can go straight to withTextChunks, which splices the chunks in
 * behind IHDR and copies the rest unchanged; textChunks walks the result chunk by chunk. Both
 * sides rely on the same layout: big-endian length, type, data, CRC, where the length counts the
 * data alone. The input vectors are never modified.
 */
#include "PngText.hpp"

#include <array>
#include <cstring>
#include <stdexcept>

// The tool's own copy of the encoder, private to this file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace tovra::render {

namespace {

constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The signature, then IHDR: length (4), type (4), 13 bytes of data, CRC (4).
constexpr std::size_t afterHeader = 8 + 4 + 4 + 13 + 4;

// Entry n is what eight single-bit CRC steps make of byte n, which lets crc32 take a whole byte at
// a time. For n = 128, seven shifts bring the bit down to 1 and the eighth step gives 0xEDB88320.
std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Reads four bytes, so the caller checks the bounds first. The casts come before the shifts
// because a byte promotes to int, where 0x89 << 24 does not fit.
std::uint32_t bigEndian(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Copies the bytes, since the encoder frees its buffer after the callback.
void append(std::vector<std::uint8_t>* out, void* data, int size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = crcTable();
    std::uint32_t c = 0xFFFFFFFFU;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ bytes[i]) & 0xFFU] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}

std::vector<std::uint8_t>
withTextChunks(const std::vector<std::uint8_t>& png,
               const std::vector<std::pair<std::string, std::string>>& texts) {
    // The size test comes first because the later ones read up to byte 15, and the copy below
    // takes 33 bytes.
    if (png.size() < afterHeader || !std::equal(signature.begin(), signature.end(), png.begin()) ||
        std::memcmp(png.data() + 12, "IHDR", 4) != 0 || bigEndian(png.data() + 8) != 13)
        throw std::invalid_argument("not a PNG that starts with its signature and IHDR");
    std::vector<std::uint8_t> out(png.begin(), png.begin() + afterHeader);
    for (const auto& [keyword, text] : texts) {
        bool printable = !keyword.empty() && keyword.size() <= 79 && keyword.front() != ' ' &&
                         keyword.back() != ' ';
        // Goes through unsigned char because char may be signed: 0xE9 would otherwise be negative
        // and fail the test for 32.
        for (const char c : keyword)
            printable =
                printable && static_cast<unsigned char>(c) >= 32 &&
                (static_cast<unsigned char>(c) <= 126 || static_cast<unsigned char>(c) >= 161);
        if (!printable || text.find('\0') != std::string::npos)
            throw std::invalid_argument("PNG text keyword \"" + keyword +
                                        "\" is not 1 to 79 printable characters, or its text "
                                        "holds a NUL");
        // The type leads the buffer because the CRC covers type and data but not the length.
        std::vector<std::uint8_t> chunk = {'t', 'E', 'X', 't'};
        chunk.insert(chunk.end(), keyword.begin(), keyword.end());
        chunk.push_back(0);
        chunk.insert(chunk.end(), text.begin(), text.end());
        // Takes off the 4 type bytes: "Title" with "Hi" makes 5 + 1 + 2 = 8 data bytes in a
        // 12-byte buffer, so 8 is written.
        putBigEndian(out, static_cast<std::uint32_t>(chunk.size() - 4));
        out.insert(out.end(), chunk.begin(), chunk.end());
        putBigEndian(out, crc32(chunk.data(), chunk.size()));
    }
    out.insert(out.end(), png.begin() + afterHeader, png.end());
    return out;
}

std::vector<std::uint8_t> encodePng(int width, int height, const std::uint8_t* rgba) {
    // At the upper limit the pixels take 16384 x 16384 x 4 = 1,073,741,824 bytes, which still fits
    // an int.
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw std::invalid_argument("a PNG of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels cannot be written");
    std::vector<std::uint8_t> png;
    if (stbi_write_png_to_func(
            [](void* context, void* data, int size) {
                append(static_cast<std::vector<std::uint8_t>*>(context), data, size);
            },
            &png, width, height, 4, rgba, width * 4) == 0)
        throw std::runtime_error("the PNG encoder failed on " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels");
    return png;
}

// Checks neither the signature nor any CRC.
std::vector<std::pair<std::string, std::string>> textChunks(const std::vector<std::uint8_t>& png) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (std::size_t at = signature.size(); at + 12 <= png.size();) {
        const std::uint32_t length = bigEndian(png.data() + at);
        // The loop condition keeps this subtraction from wrapping below zero.
        if (length > png.size() - at - 12)
            break;
        if (std::memcmp(png.data() + at + 4, "tEXt", 4) == 0) {
            const std::string data(reinterpret_cast<const char*>(png.data() + at + 8), length);
            const std::size_t nul = data.find('\0');
            // Data without a NUL has no keyword to split off, so that chunk is passed over and the
            // walk goes on.
            if (nul != std::string::npos)
                texts.emplace_back(data.substr(0, nul), data.substr(nul + 1));
        }
        at += 12 + length;
    }
    return texts;
}

} // namespace tovra::render
