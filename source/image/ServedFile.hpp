#pragma once

// An image file as the decoder and the checks before it read it: opened once, so that both see
// the same file. Internal to the library.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <streambuf>
#include <vector>

namespace tovra::detail {

/// A file handed to the decoder through its reading callbacks, through a buffer of its own.
/// The file's size is taken once, so a skip only moves a position, also past the end: a BMP of
/// a few dozen bytes that claims millions of rows has each row's padding skipped, and through
/// stdio each skip would cost two system calls. Reads the decoder asks for past the end return
/// nothing without a system call; a read at least as long as the buffer goes straight into the
/// decoder's memory, as the pixel data of a PNG does. A file whose size cannot be told (a pipe,
/// or a file of the proc file system, which reports 0) is read whole into the buffer instead.
/// A file that cannot be opened (a socket) serves no bytes, so the decoder then finds no image.
///
/// `stream()` reads the same bytes from the same position for the checks; `rewind()` then
/// starts again at the first byte for the decoder, usually from the bytes still buffered. A
/// file renamed over the path after the opening is not seen, and a pipe is read only once.
class ServedFile {
public:
    explicit ServedFile(const std::filesystem::path& path);
    ServedFile(const ServedFile&) = delete;
    ServedFile& operator=(const ServedFile&) = delete;

    /// The decoder's callbacks (read, skip, eof), with this object as their user pointer.
    static int read(void* user, char* data, int size);
    static void skip(void* user, int count);
    static int eof(void* user);

    /// The file as a read-only stream from the current position, which it moves; it seeks in
    /// the file's bytes, never past their end.
    [[nodiscard]] std::streambuf& stream() { return reader; }
    /// Back to the first byte, for the decoder after the checks.
    void rewind();

private:
    /// The stream of `stream()`: a small area filled from the file's buffer.
    class Reader : public std::streambuf {
    public:
        explicit Reader(ServedFile& file)
            : file(file) {
            discard();
        }
        void discard() { setg(area.data(), area.data(), area.data()); }

    protected:
        int_type underflow() override;
        std::streamsize xsgetn(char* data, std::streamsize count) override;
        pos_type seekoff(off_type offset, std::ios::seekdir from, std::ios::openmode) override;
        pos_type seekpos(pos_type position, std::ios::openmode) override;

    private:
        ServedFile& file;
        std::array<char, 4096> area{};
    };

    static constexpr std::size_t bufferSize = std::size_t{64} * 1024;

    /// Copies up to `count` bytes from the current position into `data`; how many it copied.
    std::size_t take(char* data, std::size_t count);
    /// Up to `count` bytes of the file from the current position, read into `into`.
    std::size_t fetch(char* into, std::uint64_t count);

    std::filebuf file;
    std::vector<char> buffer;
    std::uint64_t start = 0; // the file offset of the buffer's first byte
    std::size_t length = 0;  // how many bytes of the buffer hold the file's
    std::uint64_t at = 0;    // the position the decoder reads from
    std::uint64_t size = 0;  // the file's size, as far as it is served
    std::uint64_t filePosition = 0;
    Reader reader{*this};
};

} // namespace tovra::detail
