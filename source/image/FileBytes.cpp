/*
 * Reads a whole file into a buffer sized from what the system reports, doubles it while data keeps
 * coming, then trims it to the bytes received.
 */
#include "image/FileBytes.hpp"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra::detail {

namespace {

/// Closes a descriptor when it goes.
struct Descriptor {
    explicit Descriptor(int number)
        : number(number) {}
    int number;
    // A copy would close the same number a second time.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (number >= 0)
            ::close(number);
    }
};

} // namespace

FileContent readFileBytes(const std::filesystem::path& path) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.number < 0)
        return {};
    constexpr std::size_t piece = std::size_t{64} * 1024;
    struct stat status {};
    std::size_t reported = 0;
    if (::fstat(file.number, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        reported = static_cast<std::size_t>(status.st_size);
    // One byte more than reported, so that a file read whole is seen to end without growing.
    FileContent bytes(reported > 0 ? reported + 1 : piece);
    std::size_t length = 0;
    for (;;) {
        // With no room left, the read would ask for 0 bytes and its 0 would pass for the end. A
        // 1000-byte file gets 1001: after 1000 arrive, the next read asks for 1 and gets 0.
        if (length == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ::ssize_t got = ::read(file.number, bytes.data() + length, bytes.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    // Drops the tail that no read filled, whose bytes are uninitialised.
    bytes.resize(length);
    return bytes;
}

} // namespace tovra::detail
