#include "image/Decoder.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

// The decoder is compiled here with internal linkage, so that its symbols and its settings
// cannot clash with a copy that the application links itself.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
// Some kinds (uncompressed TGA, PNM) are decoded into a store of the size the header claims,
// and a file that ends early leaves the rest of it unwritten: zeroed first, those bytes read
// as 0 instead of whatever the heap held before.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace tovra::detail {

namespace {

/// The file's bytes served to the decoder through its reading callbacks, as a file would be
/// read: a read that runs past the end gives the bytes there are, which a few kinds keep (the
/// decoder's reading from memory drops a row cut short whole).
struct Served {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;

    static int read(void* user, char* data, int size) {
        auto& served = *static_cast<Served*>(user);
        const std::size_t count =
            std::min(static_cast<std::size_t>(std::max(size, 0)), served.file.size() - served.at);
        if (count > 0) // an empty file's bytes have no address
            std::memcpy(data, served.file.data() + served.at, count);
        served.at += count;
        return static_cast<int>(count);
    }
    static void skip(void* user, int count) {
        auto& served = *static_cast<Served*>(user);
        const auto at = static_cast<long long>(served.at) + count;
        served.at = static_cast<std::size_t>(
            std::clamp(at, 0LL, static_cast<long long>(served.file.size())));
    }
    static int eof(void* user) {
        const auto& served = *static_cast<const Served*>(user);
        return served.at >= served.file.size() ? 1 : 0;
    }
};

/// Decodes with `load` (stbi_load_from_callbacks or stbi_loadf_from_callbacks) and copies the rows
/// out in the order asked for, row by row into reserved memory, so that nothing is written
/// twice.
template <typename Value, typename Load>
std::optional<Decoded<Value>> decodeWith(Load load, std::span<const std::uint8_t> file, bool flip) {
    int width = 0;
    int height = 0;
    int channels = 0;
    const stbi_io_callbacks callbacks{Served::read, Served::skip, Served::eof};
    Served served{file};
    const std::unique_ptr<Value, void (*)(void*)> image(
        load(&callbacks, &served, &width, &height, &channels, 0), stbi_image_free);
    // The decoder accepts a PNM header of zero rows or columns; no other kind has an image
    // without pixels.
    if (!image || width <= 0 || height <= 0)
        return std::nullopt;

    const auto rows = static_cast<std::size_t>(height);
    const auto row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    Decoded<Value> decoded{
        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), channels, {}};
    decoded.values.reserve(rows * row);
    for (std::size_t i = 0; i < rows; ++i) {
        const Value* from = image.get() + (flip ? rows - 1 - i : i) * row;
        decoded.values.insert(decoded.values.end(), from, from + row);
    }
    return decoded;
}

} // namespace

std::optional<Decoded<std::uint8_t>> decodeBytes(std::span<const std::uint8_t> file, bool flip) {
    return decodeWith<std::uint8_t>(stbi_load_from_callbacks, file, flip);
}

std::optional<Decoded<float>> decodeFloats(std::span<const std::uint8_t> file, bool flip) {
    return decodeWith<float>(stbi_loadf_from_callbacks, file, flip);
}

std::optional<std::vector<std::uint8_t>>
inflateAsDecoder(const std::vector<std::uint8_t>& compressed, std::size_t guess, bool zlibHeader) {
    constexpr auto most = static_cast<std::size_t>(std::numeric_limits<int>::max());
    if (compressed.empty() || compressed.size() > most || guess == 0 || guess > most)
        return std::nullopt;
    int length = 0;
    const std::unique_ptr<char, decltype(&std::free)> inflated(
        stbi_zlib_decode_malloc_guesssize_headerflag(
            reinterpret_cast<const char*>(compressed.data()), static_cast<int>(compressed.size()),
            static_cast<int>(guess), &length, zlibHeader ? 1 : 0),
        std::free);
    if (!inflated || length < 0)
        return std::nullopt;
    const auto* const begin = reinterpret_cast<const std::uint8_t*>(inflated.get());
    return std::vector<std::uint8_t>(begin, begin + length);
}

} // namespace tovra::detail
