#pragma once

// The image decoder (Debian's stb_image), compiled in Decoder.cpp and reached only through
// these functions, which take the bytes of a file and give pixels. Internal to the library.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovra::detail {

/// Decoded pixels of `channels` values each (1 to 4), rows tightly packed.
template <typename Value>
struct Decoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 0;
    std::vector<Value> values;
};

/// The image in `file` with its own channel count, 8 bits per channel, top row first, or
/// bottom row first with `flip`; nothing where the decoder finds no image or one without
/// pixels. The decoder's own flip settings are never set: the rows are put in order by the
/// copy out of the decoder's memory, which costs nothing over the copy itself, so decodings
/// on different threads share no state. The file must have passed `decoderSafe`.
[[nodiscard]] std::optional<Decoded<std::uint8_t>> decodeBytes(std::span<const std::uint8_t> file,
                                                               bool flip);

/// As `decodeBytes`, in linear floats: HDR files as they are, 8-bit files through the
/// decoder's gamma 2.2.
[[nodiscard]] std::optional<Decoded<float>> decodeFloats(std::span<const std::uint8_t> file,
                                                         bool flip);

/// The decoder's own inflation of zlib data (raw deflate data without `zlibHeader`), starting
/// with room for `guess` bytes; nothing where the decoder's inflation fails.
[[nodiscard]] std::optional<std::vector<std::uint8_t>>
inflateAsDecoder(const std::vector<std::uint8_t>& compressed, std::size_t guess, bool zlibHeader);

} // namespace tovra::detail
