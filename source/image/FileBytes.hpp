#pragma once

// An image file read whole into memory, so that the checks before the decoder and the decoder
// read the same bytes. Internal to the library.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tovra::detail {

/// An allocator that leaves new elements uninitialised where the vector would zero them: the
/// bytes of a file are read over them at once.
template <typename T>
struct Uninitialised : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <typename U>
    struct rebind {
        using other = Uninitialised<U>;
    };
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
};

/// The bytes of a file.
using FileContent = std::vector<std::uint8_t, Uninitialised<std::uint8_t>>;

/// Every byte of the file at `path`, read once from its start to its end: a regular file in
/// one allocation of the size it reports, then as many reads as it takes; a file whose size
/// cannot be told (a pipe, or a file of the proc file system, which reports 0) in growing
/// pieces until its end. A file that cannot be opened or read (a socket) gives no bytes.
/// Costs one system call per piece and the file's size in memory.
[[nodiscard]] FileContent readFileBytes(const std::filesystem::path& path);

} // namespace tovra::detail
