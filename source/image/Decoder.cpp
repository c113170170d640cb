#include "image/Decoder.hpp"

#include <GL/glew.h>

#include <cerrno>
#include <climits>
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

#include <tovra/TextureBuffer.hpp>

#include "detail/Hex.hpp"
#include "detail/PixelFormat.hpp"

// The encoder is compiled here with internal linkage, so that its symbols and its settings
// (the flip among them) cannot clash with a copy that the application links itself.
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
    switch (kind) {
    case Kind::PNG:
        return "PNG";
    case Kind::BMP:
        return "BMP";
    case Kind::TGA:
        return "TGA";
    default:
        return "JPEG";
    }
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

/// A file made beside the destination, named after it, that becomes the destination by a
/// rename once it is complete, and is removed otherwise. Written through stdio's buffer, as
/// the encoders hand over a few bytes at a time.
class Beside {
public:
    explicit Beside(const std::filesystem::path& destination) {
        const std::filesystem::path directory =
            destination.has_parent_path() ? destination.parent_path() : ".";
        std::random_device entropy;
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
            failure = errno;
            return;
        }
        created = true;
        // A file being replaced keeps its permissions (a private picture stays private).
        struct stat replaced {};
        if (::lstat(destination.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
            ::fchmod(descriptor, replaced.st_mode & 07777);
        stream = ::fdopen(descriptor, "wb");
        if (stream == nullptr) {
            failure = errno;
            ::close(descriptor);
            return;
        }
        std::setvbuf(stream, nullptr, _IOFBF, std::size_t{64} * 1024);
    }
    ~Beside() {
        if (stream != nullptr)
            std::fclose(stream);
        if (created && !renamed)
            ::unlink(temporary.c_str());
    }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;

    /// "" once the file is open, else why it could not be made.
    [[nodiscard]] std::string made() const {
        return stream != nullptr ? ""
                                 : "cannot create a file beside it (" + errorText(failure) + ")";
    }

    /// The encoders' output function; the first failure is kept, what follows it dropped.
    static void write(void* context, void* data, int size) {
        auto& file = *static_cast<Beside*>(context);
        if (file.failure != 0 || size <= 0)
            return;
        errno = 0;
        if (std::fwrite(data, 1, static_cast<std::size_t>(size), file.stream) !=
            static_cast<std::size_t>(size))
            file.failure = errno != 0 ? errno : EIO;
    }

    /// Closes the file and renames it to `destination`: "", or why writing or renaming failed.
    std::string commit(const std::filesystem::path& destination) {
        errno = 0;
        if (failure == 0 && std::fflush(stream) != 0)
            failure = errno != 0 ? errno : EIO;
        const int closed = std::fclose(stream);
        stream = nullptr;
        if (failure == 0 && closed != 0)
            failure = errno != 0 ? errno : EIO;
        if (failure != 0)
            return "cannot write it (" + errorText(failure) + ")";
        if (std::rename(temporary.c_str(), destination.c_str()) != 0)
            return "cannot put the written file in its place (" + errorText(errno) + ")";
        renamed = true;
        return "";
    }

private:
    std::filesystem::path temporary;
    std::FILE* stream = nullptr;
    int failure = 0;
    bool created = false;
    bool renamed = false;
};

} // namespace

void writeImageFile(const TextureBuffer& image, const std::filesystem::path& path, bool flip) {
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
    if (image.empty())
        fail("the buffer is empty");
    const int channels = channelsOf(image.format());
    if (channels == 0) {
        fail("format " + detail::hex(image.format()) + " is not GL_RED, GL_RG, GL_RGB or GL_RGBA");
    }
    const std::uint64_t width = image.width();
    const std::uint64_t height = image.height();
    const auto size = [&] {
        return std::to_string(width) + " x " + std::to_string(height);
    };
    // Below 2^32 each: the product of the three cannot overflow 64 bits but for the widest
    // and tallest images, which the byte count of a real buffer never reaches.
    const bool countable = width == 0 || height <= UINT64_MAX / 4 / width;
    if (!countable || width * height * static_cast<std::uint64_t>(channels) != image.size())
        fail("it holds " + std::to_string(image.size()) + " bytes, where " + size() + " x " +
             std::to_string(channels) + " are needed");
    if (!encoderTakes(*kind, width, height, static_cast<std::uint64_t>(channels)))
        fail(size() + " pixels are more than the " + nameOf(*kind) + " encoder takes");

    std::error_code status;
    // A symbolic link at the path is replaced, whatever it points to.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, status)))
        fail("it is a directory");

    Beside file(path);
    if (const std::string why = file.made(); !why.empty())
        fail(why);

    const auto w = static_cast<int>(width);
    const auto h = static_cast<int>(height);
    const std::uint8_t* data = image.data_ptr();
    // The flip setting is the encoder's own, compiled here: set for this call only.
    stbi_flip_vertically_on_write(flip ? 1 : 0);
    int encoded = 0;
    switch (*kind) {
    case Kind::PNG:
        encoded = stbi_write_png_to_func(Beside::write, &file, w, h, channels, data, w * channels);
        break;
    case Kind::BMP:
        encoded = stbi_write_bmp_to_func(Beside::write, &file, w, h, channels, data);
        break;
    case Kind::TGA:
        encoded = stbi_write_tga_to_func(Beside::write, &file, w, h, channels, data);
        break;
    case Kind::JPEG:
        encoded = stbi_write_jpg_to_func(Beside::write, &file, w, h, channels, data, jpegQuality);
        break;
    }
    stbi_flip_vertically_on_write(0);
    if (encoded == 0)
        fail("the " + std::string(nameOf(*kind)) + " encoder failed");
    if (const std::string why = file.commit(path); !why.empty())
        fail(why);
}

} // namespace tovra::detail
