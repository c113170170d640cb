#include "image/Encoder.hpp"

#include <GL/glew.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "detail/Hex.hpp"
#include "detail/PixelFormat.hpp"

// The encoder is compiled here with internal linkage, so that its symbols and its settings
// cannot clash with a copy that the application links itself.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace tovra::detail {

namespace {

enum class Kind { PNG, BMP, TGA, JPEG };

constexpr int jpegQuality = 95;

std::optional<Kind> kindOf(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (extension == ".png")
        return Kind::PNG;
    if (extension == ".bmp")
        return Kind::BMP;
    if (extension == ".tga")
        return Kind::TGA;
    if (extension == ".jpg" || extension == ".jpeg")
        return Kind::JPEG;
    return std::nullopt;
}

const char* nameOf(Kind kind) {
    constexpr const char* names[] = {"PNG", "BMP", "TGA", "JPEG"};
    return names[static_cast<int>(kind)];
}

/// Whether the encoder of `kind` takes an image of this size: it computes offsets and the
/// file's size in int, and TGA and JPEG keep each side in 16 bits.
bool encoderTakes(Kind kind, std::uint64_t width, std::uint64_t height, std::uint64_t channels) {
    if ((kind == Kind::TGA || kind == Kind::JPEG) && (width > 65535 || height > 65535))
        return false;
    // Each below 2^32: none of the products below overflows 64 bits.
    std::uint64_t bytes = 0;
    switch (kind) {
    case Kind::PNG: // each row filtered, with one byte for its filter
        bytes = (width * channels + 1) * height;
        break;
    case Kind::BMP: // rows of 3 bytes a pixel padded to 4 bytes, or 4 bytes a pixel
        bytes = channels == 4 ? width * height * 4 + 122 : (width * 3 + 3) / 4 * 4 * height + 54;
        break;
    default:
        bytes = width * height * channels + 18;
        break;
    }
    return bytes <= INT_MAX;
}

std::string errorText(int code) {
    return std::generic_category().message(code);
}

/// Writes all of `bytes` to `descriptor` and closes it: 0, or the first failure's errno.
int writeAll(int descriptor, const std::vector<std::uint8_t>& bytes) {
    int failure = 0;
    for (std::size_t at = 0; at < bytes.size() && failure == 0;) {
        const ::ssize_t wrote = ::write(descriptor, bytes.data() + at, bytes.size() - at);
        if (wrote > 0)
            at += static_cast<std::size_t>(wrote);
        else if (wrote == 0 || errno != EINTR)
            failure = wrote == 0 ? EIO : errno;
    }
    if (::close(descriptor) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    return failure;
}

/// Writes `bytes` to a file made beside `destination`, named after it, then renames it onto
/// the destination; the file is removed on failure. "", or why it failed; where the file
/// beside cannot even be made, its errno is left in `cannotMake`.
std::string writeBeside(const std::filesystem::path& destination,
                        const std::vector<std::uint8_t>& bytes, int& cannotMake) {
    const std::filesystem::path directory =
        destination.has_parent_path() ? destination.parent_path() : ".";
    std::random_device entropy;
    std::filesystem::path temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        // At most 200 bytes of the destination's name, so that the temporary name stays
        // within a file system's 255 when the destination's is longer.
        std::ostringstream name;
        name << '.' << destination.filename().string().substr(0, 200) << ".tovra-" << std::hex
             << entropy();
        temporary = directory / name.str();
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0) {
        cannotMake = errno;
        return "cannot create a file beside it (" + errorText(errno) + ")";
    }
    // A file being replaced keeps its permissions (a private picture stays private).
    struct stat replaced {};
    if (::lstat(destination.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        ::fchmod(descriptor, replaced.st_mode & 07777);
    if (const int failure = writeAll(descriptor, bytes); failure != 0) {
        ::unlink(temporary.c_str());
        return "cannot write it (" + errorText(failure) + ")";
    }
    if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        return "cannot put the written file in its place (" + errorText(failure) + ")";
    }
    return "";
}

/// Writes `bytes` over the regular file `destination` itself: "", or why it failed.
std::string writeInPlace(const std::filesystem::path& destination,
                         const std::vector<std::uint8_t>& bytes) {
    const int descriptor = ::open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return "cannot write it (" + errorText(errno) + ")";
    if (const int failure = writeAll(descriptor, bytes); failure != 0)
        return "cannot write it (" + errorText(failure) + ")";
    return "";
}

/// The rows of `data` (`rows` of `row` bytes) in the opposite order.
std::vector<std::uint8_t> flipped(const std::uint8_t* data, std::size_t rows, std::size_t row) {
    std::vector<std::uint8_t> copy;
    copy.reserve(rows * row);
    for (std::size_t i = rows; i-- > 0;)
        copy.insert(copy.end(), data + i * row, data + (i + 1) * row);
    return copy;
}

} // namespace

void writeImageFile(const std::filesystem::path& path, std::uint32_t imageWidth,
                    std::uint32_t imageHeight, GLenum format, std::span<const std::uint8_t> bytes,
                    bool flip) {
    const std::string prefix = "Cannot save file \"" + path.string() + "\": ";
    const auto fail = [&prefix](const std::string& why) {
        throw std::runtime_error(prefix + why + ".");
    };

    const std::optional<Kind> kind = kindOf(path);
    if (!kind) {
        const std::string extension = path.extension().string();
        fail((extension.empty() ? std::string("no extension")
                                : "unknown extension \"" + extension + "\"") +
             " (it writes .png, .bmp, .tga, .jpg and .jpeg)");
    }
    if (bytes.empty())
        fail("the buffer is empty");
    const int channels = channelsOf(format);
    if (channels == 0)
        fail("format " + detail::hex(format) + " is not GL_RED, GL_RG, GL_RGB or GL_RGBA");
    const std::uint64_t width = imageWidth;
    const std::uint64_t height = imageHeight;
    const auto size = [&] {
        return std::to_string(width) + " x " + std::to_string(height);
    };
    // Below 2^32 each: the product of the three cannot overflow 64 bits but for the widest
    // and tallest images, which the byte count of a real buffer never reaches.
    const bool countable = width == 0 || height <= UINT64_MAX / 4 / width;
    if (!countable || width * height * static_cast<std::uint64_t>(channels) != bytes.size())
        fail("it holds " + std::to_string(bytes.size()) + " bytes, where " + size() + " x " +
             std::to_string(channels) + " are needed");
    if (!encoderTakes(*kind, width, height, static_cast<std::uint64_t>(channels)))
        fail(size() + " pixels are more than the " + nameOf(*kind) + " encoder takes");

    // A symbolic link at the path is replaced, whatever it points to; anything else there but
    // a regular file (a pipe, a device) is left alone, and so is a file the caller may not
    // write, as opening it would refuse.
    struct stat there {};
    const bool exists = ::lstat(path.c_str(), &there) == 0;
    const bool regular = exists && S_ISREG(there.st_mode);
    if (exists && S_ISDIR(there.st_mode))
        fail("it is a directory");
    if (exists && !regular && !S_ISLNK(there.st_mode))
        fail("it is not a regular file");
    if (regular && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        fail("cannot write it (" + errorText(errno) + ")");

    // The rows are turned in a copy of the library's own: the encoder's flip setting is one
    // for the whole process, and saves on other threads would see it.
    const auto w = static_cast<int>(width);
    const auto h = static_cast<int>(height);
    const auto row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    const std::vector<std::uint8_t> turned =
        flip ? flipped(bytes.data(), static_cast<std::size_t>(height), row)
             : std::vector<std::uint8_t>();
    const std::uint8_t* data = flip ? turned.data() : bytes.data();
    std::vector<std::uint8_t> encoded;
    const auto append = [](void* context, void* from, int count) {
        auto& to = *static_cast<std::vector<std::uint8_t>*>(context);
        const auto* const begin = static_cast<const std::uint8_t*>(from);
        to.insert(to.end(), begin, begin + count);
    };
    int done = 0;
    switch (*kind) {
    case Kind::PNG:
        done = stbi_write_png_to_func(append, &encoded, w, h, channels, data, w * channels);
        break;
    case Kind::BMP:
        done = stbi_write_bmp_to_func(append, &encoded, w, h, channels, data);
        break;
    case Kind::TGA:
        done = stbi_write_tga_to_func(append, &encoded, w, h, channels, data);
        break;
    case Kind::JPEG:
        done = stbi_write_jpg_to_func(append, &encoded, w, h, channels, data, jpegQuality);
        break;
    }
    if (done == 0)
        fail("the " + std::string(nameOf(*kind)) + " encoder failed");

    int cannotMake = 0;
    std::string why = writeBeside(path, encoded, cannotMake);
    // A file the caller may write in a folder they may not: written in place, not atomically.
    if (regular && (cannotMake == EACCES || cannotMake == EPERM))
        why = writeInPlace(path, encoded);
    if (!why.empty())
        fail(why);
}

} // namespace tovra::detail
