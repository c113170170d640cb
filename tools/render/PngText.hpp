#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovra::render {

/// The CRC-32 PNG puts at the end of each chunk (ISO 3309, reflected polynomial 0xEDB88320),
/// over `size` bytes.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size);

/// `png` (a whole PNG file) with a tEXt chunk for each (keyword, text) pair inserted right
/// after IHDR. Keywords are 1 to 79 printable Latin-1 characters and texts hold no NUL, as
/// PNG requires; std::invalid_argument otherwise, or when `png` does not start with a PNG
/// signature and IHDR.
std::vector<std::uint8_t>
withTextChunks(const std::vector<std::uint8_t>& png,
               const std::vector<std::pair<std::string, std::string>>& texts);

/// A PNG of width × height RGBA pixels, rows top first, tightly packed. Throws
/// std::invalid_argument for a side outside 1 to 16384, std::runtime_error when the encoder
/// fails.
std::vector<std::uint8_t> encodePng(int width, int height, const std::uint8_t* rgba);

/// The tEXt chunks of a PNG file, in order; stops at the first chunk that overruns the file.
std::vector<std::pair<std::string, std::string>> textChunks(const std::vector<std::uint8_t>& png);

} // namespace tovra::render
