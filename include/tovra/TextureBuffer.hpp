#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace tovra {

/// A CPU-side image: 8-bit pixel bytes with a width, a height and the GL pixel format that
/// describes them. It makes no GL call, so it may be filled before a context exists.
///
/// Decoded files hold width × height pixels of their own channel count, rows tightly packed,
/// and record GL_RED, GL_RG, GL_RGB or GL_RGBA for one to four channels. The four-argument
/// constructor and `load(data, size)` set the bytes apart from the size and format.
///
/// A value type: copies copy the bytes. A moved-from buffer is empty, as after `free()`.
class TextureBuffer {
public:
    /// Width 0, height 0, format GL_RED, no bytes.
    TextureBuffer() = default;
    /// Copies width × height bytes from `data` (one byte per pixel position whatever the
    /// format; the product is taken in 32 bits) and records the size and format as given.
    TextureBuffer(std::uint32_t width, std::uint32_t height, const std::uint8_t* data,
                  GLenum format);
    /// Takes `bytes` as they are, without a copy, and records the size and format as given;
    /// nothing checks the byte count against them (`save` and `Texture::store` do). What the
    /// read operations of `FrameBuffer` and `Texture` return is made this way.
    TextureBuffer(std::uint32_t width, std::uint32_t height, GLenum format,
                  std::vector<std::uint8_t> bytes);

    TextureBuffer(const TextureBuffer&) = default;
    TextureBuffer& operator=(const TextureBuffer&) = default;
    TextureBuffer(TextureBuffer&& other) noexcept;
    TextureBuffer& operator=(TextureBuffer&& other) noexcept;
    ~TextureBuffer() = default;

    [[nodiscard]] std::uint32_t width() const { return imageWidth; }
    [[nodiscard]] std::uint32_t height() const { return imageHeight; }
    [[nodiscard]] GLenum format() const { return pixelFormat; }
    /// The first byte; only meaningful when the buffer is not empty.
    [[nodiscard]] const std::uint8_t* data_ptr() const { return pixels.data(); }
    /// The number of bytes held.
    [[nodiscard]] std::size_t size() const { return pixels.size(); }
    [[nodiscard]] bool empty() const { return pixels.empty(); }

    /// The byte at index x + y × width (bytes, not pixels, whatever the format).
    /// Throws std::out_of_range when the index is at or past the byte count.
    [[nodiscard]] std::uint8_t getPixel(std::uint32_t x, std::uint32_t y) const;
    /// Writes the byte at index x + y × width. Throws std::out_of_range, writing nothing,
    /// when the index is at or past the byte count.
    void setPixel(std::uint32_t x, std::uint32_t y, std::uint8_t value);

    /// Replaces the bytes with a copy of `size` bytes from `data`; the width, height and
    /// format stay as they are.
    void load(const std::uint8_t* data, std::uint64_t size);

    /// Decodes an image file with its own channel count, 8 bits per channel; with `flip` the
    /// bottom row comes first (GL's row order). Any kind the decoder reads is accepted.
    ///
    /// Throws std::runtime_error "Cannot load file : \"path\"" when the path is a directory
    /// or names nothing, and "File is NULL : \"path\"" when the file cannot be decoded,
    /// decodes to no pixels, or is a malformed JPEG, PNG, BMP, PNM or HDR file that the decoder
    /// would mishandle (docs/errors.md); the path is shown as the caller wrote it. Pixels that
    /// a truncated file lacks but its kind's decoder accepts (TGA, BMP, PNM, PSD, GIF) read as
    /// 0. A failing status query throws std::filesystem::filesystem_error. On any failure the
    /// buffer is left unchanged. The file is read whole into memory once, and the checks and
    /// the decoder read those same bytes (a named pipe works too, and so does a file that
    /// reports a size of 0 but has content, as those of /proc do); the decoder allocates the
    /// size a header claims before it reads the pixels. Costs the file's size in memory, the
    /// decoding and one copy of the pixels, which also turns them upside down when asked; a
    /// PNG with a palette of fewer entries than its indices can name costs one more
    /// inflation of its data, for the check of every index. Loads on different threads share
    /// no state: the flip is done by the copy, never by a setting of the decoder.
    void load(const std::filesystem::path& path, bool flip);

    /// Back to width 0, height 0, format GL_RED, no bytes.
    void free();

    /// Writes the image to a file of the kind its extension names, in any case: .png, .bmp,
    /// .tga, .jpg or .jpeg (quality 95), with the buffer's 1 to 4 channels (GL_RED, GL_RG,
    /// GL_RGB, GL_RGBA). With `flip` the buffer's first row is the bottom row (GL's order, as
    /// `load(path, true)` gives), so the file shows the picture upright; without it the first
    /// row is the top. BMP keeps 3 channels, or 4 (grey is written as RGB, grey and alpha
    /// loses its alpha), JPEG 3 (no alpha); PNG and TGA keep what the buffer holds.
    ///
    /// The file is written beside the path under a temporary name, then renamed onto it: a
    /// failed save leaves no file behind and whatever was at the path unchanged; a file it
    /// replaces keeps its permission bits; a symbolic link at the path is replaced, not
    /// followed. A writable file in a folder where no file can be made is written in place
    /// instead: not atomic then, a failure may leave it cut short. Throws std::runtime_error
    /// "Cannot save file \"path\": <why>." (path as the caller wrote it) for an unknown or
    /// missing extension, an empty buffer, a format of another kind, a byte count other than
    /// width × height × channels, a size the encoder cannot take (over 2^31 bytes, or a side
    /// over 65535 for TGA and JPEG), a directory or anything else but a regular file at the
    /// path (a pipe, a device), a file the caller may not write, and a file that cannot be
    /// made, written or renamed there (with the system's reason); docs/errors.md lists the
    /// texts. Makes no GL call. Costs the encoding (zlib for PNG) into memory, a copy of the
    /// pixels when flipped, and the writing. Saves on different threads share no state: the
    /// rows are flipped in the copy, never by a setting of the encoder.
    void save(const std::filesystem::path& path, bool flip) const;

private:
    [[nodiscard]] std::uint64_t indexOf(std::uint32_t x, std::uint32_t y) const;

    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
    GLenum pixelFormat = GL_RED;
    std::vector<std::uint8_t> pixels;
};

} // namespace tovra
