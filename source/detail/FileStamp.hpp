#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include <tovra/Source.hpp>

namespace tovra::detail {

/// The stamp of a file whose content was just read: its modification time, size and the hash
/// of `content`. A time that cannot be read is left at its minimum.
[[nodiscard]] Source::File stampOf(const std::filesystem::path& file, std::string_view content);

/// What a file is now, compared with `stamp`.
enum class FileState { SAME, CHANGED, MISSING };

/// Compares the file with its stamp: its time, then its size, then, where both tie, the hash
/// of its content (read in pieces into a buffer on the stack: nothing is allocated). Updates
/// `stamp` to what it found when the file changed.
[[nodiscard]] FileState compareStamp(Source::File& stamp);

} // namespace tovra::detail
