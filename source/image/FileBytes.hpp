#pragma once

// An image file read whole into memory, so that the checks before the decoder and the decoder
// read the same bytes. Internal to the library.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tovra::detail {

/// Every byte of the file at `path`, read once from its start to its end: a regular file in
/// one allocation of the size it reports, then as many reads as it takes; a file whose size
/// cannot be told (a pipe, or a file of the proc file system, which reports 0) in growing
/// pieces until its end. A file that cannot be opened or read (a socket) gives no bytes.
/// Costs one system call per piece and the file's size in memory.
[[nodiscard]] std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);

} // namespace tovra::detail
