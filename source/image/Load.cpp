#include "image/Load.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "image/FileBytes.hpp"
#include "image/Guards.hpp"

namespace tovra::detail {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return '"' + path.string() + '"';
}

template <typename Value, typename Decode>
Decoded<Value> load(const std::filesystem::path& path, bool flip, Decode decode) {
    // A missing path is not an error of the status query; other failures of it propagate.
    const auto status = std::filesystem::status(path);
    if (std::filesystem::is_directory(status) || !std::filesystem::exists(status))
        throw std::runtime_error("Cannot load file : " + quoted(path));
    // Read once: the checks and the decoder see the same bytes, of a named pipe too.
    const FileContent file = readFileBytes(path);
    std::optional<Decoded<Value>> decoded;
    if (decoderSafe(file))
        decoded = decode(file, flip);
    if (!decoded)
        throw std::runtime_error("File is NULL : " + quoted(path));
    return std::move(*decoded);
}

} // namespace

Decoded<std::uint8_t> loadBytes(const std::filesystem::path& path, bool flip) {
    return load<std::uint8_t>(path, flip, decodeBytes);
}

Decoded<float> loadFloats(const std::filesystem::path& path, bool flip) {
    return load<float>(path, flip, decodeFloats);
}

GLenum formatOfChannels(int channels) {
    constexpr GLenum formats[] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    return formats[std::clamp(channels, 1, 4) - 1];
}

} // namespace tovra::detail
