#include "detail/FileStamp.hpp"

#include <array>
#include <fcntl.h>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace tovra::detail {

namespace {

constexpr std::uint64_t fnvStart = 14695981039346656037ULL;

/// FNV-1a, carried on from `hash`.
std::uint64_t hashOf(std::string_view bytes, std::uint64_t hash = fnvStart) {
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

/// The hash of the file's content and its size as read; nothing when it cannot be read.
std::optional<std::pair<std::uint64_t, std::uintmax_t>>
hashFile(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    std::array<char, 4096> chunk{};
    std::uint64_t hash = fnvStart;
    std::uintmax_t size = 0;
    ssize_t got = 0;
    while ((got = ::read(descriptor, chunk.data(), chunk.size())) > 0) {
        hash = hashOf({chunk.data(), static_cast<std::size_t>(got)}, hash);
        size += static_cast<std::uintmax_t>(got);
    }
    ::close(descriptor);
    if (got < 0)
        return std::nullopt;
    return std::pair{hash, size};
}

} // namespace

Source::File stampOf(const std::filesystem::path& file, std::string_view content) {
    std::error_code failed;
    const auto time = std::filesystem::last_write_time(file, failed);
    return {file, failed ? std::filesystem::file_time_type::min() : time, content.size(),
            hashOf(content)};
}

FileState compareStamp(Source::File& stamp) {
    std::error_code failed;
    const auto time = std::filesystem::last_write_time(stamp.path, failed);
    if (failed)
        return FileState::MISSING;
    const std::uintmax_t size = std::filesystem::file_size(stamp.path, failed);
    if (failed)
        return FileState::MISSING;
    const bool tie = time == stamp.time && size == stamp.size;
    // Read where the time and size tie too: a file rewritten within the clock's resolution,
    // or given back its old time, is seen by its content.
    const auto content = hashFile(stamp.path);
    if (tie && content && content->first == stamp.hash && content->second == stamp.size)
        return FileState::SAME;
    if (tie && !content)
        return FileState::MISSING;
    stamp.time = time;
    stamp.size = content ? content->second : size;
    stamp.hash = content ? content->first : 0;
    return FileState::CHANGED;
}

} // namespace tovra::detail
