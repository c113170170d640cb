// libFuzzer target: TextureBuffer::load on arbitrary file bytes.
//
// The first byte of an input chooses how to load (bit 0: flipped; bit 1: into a buffer that
// already holds an image); the other bytes are written to a file, which is then loaded.
// A success must hold exactly width × height × channels bytes with the format of that channel
// count, and loading the same file the other way up must give the same image with its rows in
// the opposite order. A failure must be the decoder's "File is NULL" error and leave the
// buffer exactly as it was. Anything else aborts, and libFuzzer keeps the input.
#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <tovra/TextureBuffer.hpp>

namespace {

using tovra::TextureBuffer;

std::filesystem::path file;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "TextureBuffer::load: %s\n", what);
    std::abort();
}

void require(bool holds, const char* what) {
    if (!holds)
        fail(what);
}

std::size_t channelsOf(GLenum format) {
    switch (format) {
    case GL_RED:
        return 1;
    case GL_RG:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 0;
    }
}

bool same(const TextureBuffer& a, const TextureBuffer& b) {
    return a.width() == b.width() && a.height() == b.height() && a.format() == b.format() &&
           a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data_ptr(), b.data_ptr(), a.size()) == 0);
}

/// A 3 × 2 RGBA image of distinct bytes, to load over.
TextureBuffer filledBuffer() {
    std::vector<std::uint8_t> bytes(24);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 11 + 3);
    TextureBuffer buffer(3, 2, bytes.data(), GL_RGBA);
    buffer.load(bytes.data(), bytes.size());
    return buffer;
}

/// Loads `file` into `buffer`; true on success. A failure must be the decoder's, with the
/// buffer untouched.
bool load(TextureBuffer& buffer, bool flip) {
    const TextureBuffer before = buffer;
    try {
        buffer.load(file, flip);
        return true;
    } catch (const std::runtime_error& error) {
        const std::string expected = "File is NULL : \"" + file.string() + "\"";
        require(error.what() == expected, "a failed load gave another message");
        require(same(buffer, before), "a failed load changed the buffer");
        return false;
    } catch (...) {
        fail("an exception other than std::runtime_error");
    }
}

/// The pixel count an input's header claims, read from where each kind keeps its size.
///
/// A header may claim up to 2^24 × 2^24 pixels, and most kinds are decoded into stores of the
/// claimed size, row by row, whatever the data holds: tens of bytes can cost gigabytes and
/// seconds. The tests cover such files; here inputs of more than 2^20 pixels would only slow
/// the search down and trip the memory limit, so they are skipped. (Not with the decoder's own
/// stbi_info: it shares the faults of the decoder that TextureBuffer.cpp keeps files away
/// from.)
std::uint64_t claimedPixels(const std::uint8_t* bytes, std::size_t length) {
    const auto at = [&](std::size_t i) -> std::uint64_t {
        return i < length ? bytes[i] : 0;
    };
    const auto be16 = [&](std::size_t i) {
        return (at(i) << 8) | at(i + 1);
    };
    const auto le16 = [&](std::size_t i) {
        return at(i) | (at(i + 1) << 8);
    };
    const auto be32 = [&](std::size_t i) {
        return (be16(i) << 16) | be16(i + 2);
    };
    const auto le32 = [&](std::size_t i) {
        return le16(i) | (le16(i + 2) << 16);
    };
    const auto starts = [&](const char* magic) {
        const std::size_t n = std::strlen(magic);
        return length >= n && std::memcmp(bytes, magic, n) == 0;
    };
    // Any size as a 32-bit signed value, as the decoders read them.
    const auto size = [](std::uint64_t value) {
        const auto s = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return static_cast<std::uint64_t>(s < 0 ? -static_cast<std::int64_t>(s) : s);
    };

    if (starts("\x89PNG"))
        return be32(16) * be32(20);
    if (starts("BM"))
        return size(le32(18)) * size(le32(22));
    if (starts("GIF8"))
        return le16(6) * le16(8);
    if (starts("8BPS"))
        return be32(14) * be32(18);
    if (starts("\x53\x80\xF6\x34"))
        return be16(88) * be16(90);
    std::size_t soi = 0;
    while (soi < length && bytes[soi] == 0xFF)
        ++soi;
    if (soi > 0 && soi < length && bytes[soi] == 0xD8) {
        for (std::size_t i = soi; i + 8 < length; ++i) {
            const std::uint8_t m = bytes[i + 1];
            if (bytes[i] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
                return be16(i + 5) * be16(i + 7);
        }
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(bytes),
                           std::min<std::size_t>(length, 4096));
    if (starts("P5") || starts("P6")) {
        // The first two numbers, comments (to the end of the line, "\n" or "\r", as the
        // decoder reads them) aside; capped, as anything that long is refused.
        std::uint64_t numbers[2] = {0, 0};
        std::size_t i = 2;
        for (std::uint64_t& number : numbers) {
            while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i])))
                i = text[i] == '#' ? text.find_first_of("\n\r", i) : i + 1;
            for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
                number = std::min<std::uint64_t>(number * 10 + (text[i] - '0'), 1U << 30);
        }
        return numbers[0] * numbers[1];
    }
    if (starts("#?")) {
        const std::size_t y = text.find("-Y ");
        const std::size_t x = text.find("+X ");
        if (y == std::string::npos || x == std::string::npos)
            return 0;
        return std::min<std::uint64_t>(std::strtoul(text.c_str() + y + 3, nullptr, 10), 1U << 30) *
               std::min<std::uint64_t>(std::strtoul(text.c_str() + x + 3, nullptr, 10), 1U << 30);
    }
    return le16(12) * le16(14); // TGA, the kind of last resort
}

void writeInput(const std::uint8_t* data, std::size_t size) {
    FILE* out = std::fopen(file.c_str(), "wb");
    require(out != nullptr, "cannot create the input file");
    require(size == 0 || std::fwrite(data, 1, size, out) == size, "cannot write the input file");
    require(std::fclose(out) == 0, "cannot write the input file");
}

void removeInput() {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = std::filesystem::temp_directory_path() /
           ("tovra-fuzz-image-" + std::to_string(getpid()) + ".bin");
    std::atexit(removeInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool flip = (data[0] & 1U) != 0;
    const bool overFilled = (data[0] & 2U) != 0;
    const std::uint8_t* const bytes = data + 1;
    const std::size_t length = size - 1;

    if (claimedPixels(bytes, length) > (1U << 20))
        return 0;

    writeInput(bytes, length);
    TextureBuffer buffer = overFilled ? filledBuffer() : TextureBuffer();
    if (!load(buffer, flip))
        return 0;

    const std::size_t pixelBytes = channelsOf(buffer.format());
    require(pixelBytes != 0, "a decoded image has a format of no known channel count");
    require(buffer.width() > 0 && buffer.height() > 0, "a decoded image has no pixels");
    require(buffer.size() == std::size_t{buffer.width()} * buffer.height() * pixelBytes,
            "the byte count is not width x height x channels");

    // The other way up: the same image, rows in the opposite order.
    TextureBuffer other;
    require(load(other, !flip), "the file loads one way up but not the other");
    require(other.width() == buffer.width() && other.height() == buffer.height() &&
                other.format() == buffer.format() && other.size() == buffer.size(),
            "the two ways up differ in size or format");
    const std::size_t row = std::size_t{buffer.width()} * pixelBytes;
    for (std::size_t y = 0; y < buffer.height(); ++y)
        require(std::memcmp(buffer.data_ptr() + y * row,
                            other.data_ptr() + (buffer.height() - 1 - y) * row, row) == 0,
                "the flipped image is not the other with its rows reversed");
    return 0;
}
