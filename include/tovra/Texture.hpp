#pragma once

#include <GL/glew.h>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tovra/FloatTextureBuffer.hpp>
#include <tovra/OwnerContext.hpp>
#include <tovra/PendingImage.hpp>
#include <tovra/TextureBuffer.hpp>

namespace tovra {

/// Owns one GL texture object, the target it binds to and the texture unit (its slot) it is
/// bound on.
///
/// `store` uploads an image into a fresh texture object with the store defaults: a mipmap
/// chain, S and T clamped to the border, both filters GL_NEAREST. The sampling chosen with the
/// setters (wrap modes, filters, anisotropy, border colour, whether to build the chain) is
/// remembered and applied again by every later `store`, so a texture configured once stays
/// configured; what was never chosen gets the store default. The setters and queries bind the
/// texture on whichever unit is active and leave it bound there; only `bind` picks the unit.
/// Not copyable; a moved-from texture holds name 0, binds and sets nothing, has the store
/// defaults again and becomes usable again through `store`.
///
///     tovra::Texture bricks(0, "bricks.png");             // decoded, stored, flipped
///     bricks.setFiltering(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
///     bricks.setWraping(tovra::Texture::REPEAT, 3);
///     bricks.setAnisotropy(8.0f);                         // clamped to what the driver allows
class Texture {
public:
    /// GL wrap modes, handed to GL unchanged (the spelling `Wraping` is the library's); both
    /// `Texture::CLAMP_TO_EDGE` and `Texture::Wraping::CLAMP_TO_EDGE` name a mode.
    enum Wraping : GLenum {
        CLAMP_TO_BORDER = GL_CLAMP_TO_BORDER,
        CLAMP_TO_EDGE = GL_CLAMP_TO_EDGE,
        REPEAT = GL_REPEAT,
        MIRRORED_REPEAT = GL_MIRRORED_REPEAT,
        MIRROR_CLAMP_TO_EDGE = GL_MIRROR_CLAMP_TO_EDGE,
    };

    /// Generates a texture name with `glGenTextures`; nothing is bound or stored. Throws
    /// std::runtime_error "Texture got no GL name from glGenTextures: no current OpenGL
    /// context on this thread?" when GL gives name 0.
    Texture(GLuint slot, GLenum target);
    /// A GL_TEXTURE_2D texture on unit `slot` holding the image file: decoded with
    /// `TextureBuffer::load(image, flip)` (flipped by default, GL's row order), then stored
    /// with the store defaults; the decoded pixels are freed before it returns. Throws what
    /// `TextureBuffer::load` and `store` throw (the texture name is deleted then). Leaves the
    /// texture bound on the active unit.
    Texture(GLuint slot, const std::filesystem::path& image, bool flip = true);
    /// The same, stored with `internalFormat` (`store(buffer, internalFormat)`): GL_SRGB8 or
    /// GL_SRGB8_ALPHA8 for a picture painted in sRGB, or any format of the file's channel
    /// count. Throws what the other constructor throws and what that store throws.
    Texture(GLuint slot, const std::filesystem::path& image, bool flip, GLenum internalFormat);
    /// Deletes the texture name.
    ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    Texture(Texture&& other) noexcept;
    /// Deletes this texture's name, then takes the other's.
    Texture& operator=(Texture&& other) noexcept;

    [[nodiscard]] GLuint identifier() const { return id; }
    /// True while the texture holds a GL name.
    [[nodiscard]] bool valid() const { return id != 0; }

    /// Activates unit GL_TEXTURE0 + slot and binds the texture there; the unit stays active.
    void bind() const;
    /// Remembers `slot` for this and later binds, then binds as `bind()` does.
    void bind(GLuint slot) const;
    /// Remembers `slot` for later binds; no GL call.
    void changeSlot(GLuint slot) { this->slot = slot; }
    /// Binds texture 0 to `target` on the active unit only.
    static void Unbind(GLenum target);

    /// The width of level 0 as GL reports it (of face +X for a cube map), 0 without a GL call
    /// when there is no name.
    /// Binds the texture on the active unit.
    [[nodiscard]] GLint width() const;
    /// The height of level 0, as `width()`.
    [[nodiscard]] GLint height() const;

    /// Sets `mode` for each axis whose bit is set in `axes`: 1 S, 2 T, 4 R; other bits are
    /// ignored. Binds the texture on the active unit, also when `axes` is 0. The mode of each
    /// axis set is kept for later stores. A value that is none of the five modes (made by a
    /// cast) throws std::invalid_argument "Invalid wrap mode: 0x<hex>" before any GL call.
    void setWraping(Wraping mode, GLuint axes);
    /// Both filters GL_LINEAR when `smooth`, GL_NEAREST otherwise (never a mipmap filter).
    /// Binds the texture on the active unit. Kept for later stores.
    void setSmoothing(bool smooth);
    /// Sets GL_TEXTURE_MIN_FILTER to `minification` (GL_NEAREST, GL_LINEAR or one of the four
    /// GL_*_MIPMAP_* filters) and GL_TEXTURE_MAG_FILTER to `magnification` (GL_NEAREST or
    /// GL_LINEAR); binds the texture on the active unit; kept for later stores. A mipmap
    /// filter samples the chain `store` builds, so with `setMipmapping(false)` it leaves the
    /// texture incomplete (it samples as black) until `generateMipmap`. Throws
    /// `std::invalid_argument` naming the value, before any GL call and with nothing changed,
    /// for any other value.
    void setFiltering(GLenum minification, GLenum magnification);
    /// Sets GL_TEXTURE_MAX_ANISOTROPY to `amount` clamped to [1, `MaxAnisotropy()`]; binds the
    /// texture on the active unit; kept for later stores. Where the driver lacks anisotropic
    /// filtering (neither GL_EXT_ nor GL_ARB_texture_filter_anisotropic) it does nothing at
    /// all: no GL call, nothing kept. Costs one `glGetFloatv` for the limit. Throws
    /// `std::invalid_argument` for a NaN, before any GL call.
    void setAnisotropy(float amount);
    /// The driver's largest anisotropy (GL_MAX_TEXTURE_MAX_ANISOTROPY), 1 where anisotropic
    /// filtering is missing (then without a GL call).
    [[nodiscard]] static float MaxAnisotropy();
    /// Sets GL_TEXTURE_BORDER_COLOR, the colour sampled outside the image by an axis wrapped
    /// with CLAMP_TO_BORDER (GL's default is transparent black); binds the texture on the
    /// active unit; kept for later stores. Components are taken as given, not clamped.
    void setBorderColour(const glm::vec4& colour);
    /// Whether `store` builds the mipmap chain (`glGenerateMipmap` after the upload): on by
    /// default. Off saves most of a large store's cost for a texture whose minifying filter
    /// uses no mipmaps. No GL call; kept for later stores.
    void setMipmapping(bool build) { sampling.mipmaps = build; }
    [[nodiscard]] bool mipmapping() const { return sampling.mipmaps; }
    /// Builds the mipmap chain from level 0 now (`glGenerateMipmap`); binds the texture on the
    /// active unit. Nothing without a name.
    void generateMipmap();

    /// Replaces the texture name with a fresh one, binds it on the active unit and uploads
    /// width × height pixels of `format` (used as internal and pixel format, one byte per
    /// channel, rows tightly packed); null `data` allocates level 0 without contents. Then
    /// generates the mipmap chain (unless `setMipmapping(false)`) and applies the sampling
    /// chosen so far, the store defaults for the rest: a texture never configured gets
    /// exactly the calls of the store defaults. GL errors stay pending.
    /// The new image is made under its new name before the old name is deleted. When GL did
    /// not make it (level 0's GL_TEXTURE_WIDTH and GL_TEXTURE_HEIGHT are not the size asked:
    /// out of memory, a size or format GL refuses), the new name is deleted and
    /// std::runtime_error "Cannot make a <w> x <h> image of format <format> for texture
    /// <name>; it keeps its <w> x <h> image." is thrown, the texture keeping its name, image
    /// and parameters (and bound on the active unit). A name of 0 from GL throws as the
    /// constructor does, with nothing changed. Costs two level queries beside the upload.
    void store(GLsizei width, GLsizei height, const std::uint8_t* data, GLenum format);
    /// Immutable storage (`glTexStorage2D`) of `levels` levels of width × height in the sized
    /// `internalFormat`, contents undefined, under a fresh name (the old one deleted after),
    /// with the sampling kept and the store defaults for the rest. From then on a store of
    /// the same size and format writes level 0 in place (`glTexSubImage2D`, then the chain when
    /// mipmapping and `levels` > 1); a store of another size or format is
    /// std::invalid_argument "Texture <name> has immutable storage of <w> x <h> <F>; a store of
    /// <w'> x <h'> <F'> needs allocate again", before any GL call. Throws
    /// std::invalid_argument for a side below 1, levels below 1 or more than the size has, a
    /// format not in the library's table or unsized, and std::runtime_error "Cannot allocate
    /// <w> x <h> x <levels> levels of <F> for texture <name>." when GL does not make it, the
    /// texture unchanged. For GL_TEXTURE_2D and GL_TEXTURE_CUBE_MAP (six faces of that size).
    void allocate(GLsizei width, GLsizei height, GLsizei levels, GLenum internalFormat);
    /// Immutable storage of a GL_TEXTURE_2D_ARRAY (`layers` layers) or GL_TEXTURE_3D (`layers`
    /// slices deep) texture with `glTexStorage3D`, otherwise as the 2D form (also its errors);
    /// std::logic_error for a texture of another target.
    void allocate(GLsizei width, GLsizei height, GLsizei layers, GLsizei levels,
                  GLenum internalFormat);
    /// Writes `image` into layer (or slice) `layer` of level 0 with `glTexSubImage3D`, then
    /// builds the chain when mipmapping and there are levels to build. Throws std::logic_error
    /// for a texture without layered storage from `allocate`, std::out_of_range for a layer it
    /// does not have, std::invalid_argument for an image of another size or format than the
    /// storage or one `store(buffer)` would refuse; nothing changed then.
    void store(GLint layer, const TextureBuffer& image);
    /// Loads every file (`TextureBuffer::load(file, flip)`), allocates a GL_TEXTURE_2D_ARRAY
    /// of one layer each (or a GL_TEXTURE_3D of one slice each) in the 8-bit format of their
    /// channel count (the full chain when mipmapping, else one level) and stores them in order.
    /// Throws std::logic_error for a texture of another target, std::invalid_argument for no files
    /// or "Texture layer <i> <file> is <w> x <h> <F>, not <w0> x <h0> <F0> as layer 0" (every layer
    /// must match layer 0), what `load` throws; the texture unchanged then.
    void storeLayers(const std::vector<std::filesystem::path>& files, bool flip);
    /// Layer (or slice) `layer` of `level` of layered storage as GL_RGBA bytes, rows bottom
    /// first, tightly packed (`glGetTextureSubImage`); the pack state is left as found. Throws
    /// std::logic_error without layered storage, std::out_of_range for a layer or level it
    /// does not have.
    [[nodiscard]] TextureBuffer readLayer(GLint layer, GLint level = 0) const;
    /// A texture of `target` that views levels [firstLevel, firstLevel + levels) and layers
    /// [firstLayer, firstLayer + layers) of this one's immutable storage in its format
    /// (`glTextureView`): GL_TEXTURE_2D for one layer of an array or one face of a cube map,
    /// GL_TEXTURE_2D_ARRAY for a range of layers, the texture's own target for a range of
    /// levels. The view owns a name of its own on this texture's unit and shares the storage:
    /// drawing into one shows in the other. It gets the store defaults for its sampling.
    /// Throws std::logic_error for a texture without immutable storage, std::invalid_argument
    /// for an empty range or one beyond the storage, std::runtime_error "Cannot make a view of
    /// texture <name>." when GL makes none (a target it does not allow for this one).
    [[nodiscard]] Texture view(GLenum target, GLint firstLevel, GLsizei levels, GLint firstLayer,
                               GLsizei layers) const;
    /// Whether the storage is immutable (made by `allocate`).
    [[nodiscard]] bool immutableStorage() const { return immutable.levels > 0; }

    /// Stores the buffer's image; the buffer may go right after. Throws std::runtime_error
    /// "Cannot store texture.", with nothing changed, when the buffer is empty, holds fewer
    /// bytes than its size and format call for, has a side GL cannot take (beyond INT_MAX),
    /// or has a format whose byte count is not known here: anything but GL_RED, GL_RG,
    /// GL_RGB, GL_RGBA and GL_DEPTH_COMPONENT.
    void store(const TextureBuffer& buffer);

    /// As `store(width, height, data, format)`, with the internal format, the pixel format
    /// and the component type of `data` (GL_UNSIGNED_BYTE, GL_FLOAT, ...) given apart, such as
    /// GL_SRGB8_ALPHA8 from GL_RGBA bytes or GL_RGBA16F from GL_RGBA floats. The chain, the
    /// sampling kept and the store defaults apply as there, and it fails as there: when GL
    /// does not make level 0 at the size asked (a combination GL refuses, out of memory) it
    /// throws std::runtime_error "Cannot make a <w> x <h> image of format <internalFormat>
    /// for texture <name>; it keeps its <w> x <h> image.", the texture unchanged; GL's error
    /// stays pending.
    void store(GLsizei width, GLsizei height, const void* data, GLenum internalFormat,
               GLenum format, GLenum type);
    /// Stores the buffer's bytes with `internalFormat`: GL_SRGB8 or GL_SRGB8_ALPHA8 for a
    /// colour image, so that GL decodes the sRGB bytes and sampling returns linear values.
    /// Throws what `store(buffer)` throws, for the same buffers, with nothing changed.
    void store(const TextureBuffer& buffer, GLenum internalFormat);
    /// Stores the float buffer with `internalFormat`, such as GL_RGB16F or GL_RGBA16F for an
    /// HDR image (half floats keep about three decimal digits up to 65504) or GL_RGBA32F.
    /// Throws std::runtime_error "Cannot store texture.", with nothing changed, for an empty
    /// buffer or a side beyond INT_MAX.
    void store(const FloatTextureBuffer& buffer, GLenum internalFormat);

    /// Stores the six square faces of a GL_TEXTURE_CUBE_MAP texture with `internalFormat`
    /// (GL_SRGB8 for a sky painted in sRGB, for example) into a fresh name, in GL's order:
    /// faces[0] +X, [1] −X, [2] +Y, [3] −Y, [4] +Z, [5] −Z. Each face is seen from the centre
    /// with rows top first, as a file holds them (load it without flip): the first row of the
    /// four side faces lies toward +Y, that of +Y toward −Z and that of −Y toward +Z; the
    /// first column of +X lies toward +Z, of −X toward −Z, of ±Y and +Z toward −X, of −Z
    /// toward +X. Generates the mipmap chain (unless `setMipmapping(false)`) and applies the
    /// sampling kept, with a cube's defaults for the rest: S, T and R clamped to the edge,
    /// both filters GL_LINEAR. Leaves GL_TEXTURE_CUBE_MAP_SEAMLESS as it was (see
    /// `SetSeamlessCubeMaps`). Leaves the texture bound on the active unit. The faces are made
    /// under a new name before the old one goes: when GL does not make one of them at the size
    /// asked it throws std::runtime_error "Cannot make a <s> x <s> cube map of format
    /// <internalFormat> for texture <name>; it keeps its <w> x <h> cube map.", the texture keeping
    /// its name, faces and parameters; a name of 0 from GL throws as the constructor does.
    ///
    /// Throws std::logic_error when this texture's target is not GL_TEXTURE_CUBE_MAP, and
    /// std::invalid_argument naming the face when one is empty, not square, of another size
    /// or format than face 0, or holds fewer bytes than its size and format call for;
    /// nothing is changed then.
    void storeCube(const std::array<TextureBuffer, 6>& faces, GLenum internalFormat);
    /// The same for float faces, such as an HDR sky stored as GL_RGB16F.
    void storeCube(const std::array<FloatTextureBuffer, 6>& faces, GLenum internalFormat);
    /// Turns GL_TEXTURE_CUBE_MAP_SEAMLESS on or off, so that linear filtering of every cube
    /// map crosses the edges between faces (on) or clamps at them (off, GL's default). It is
    /// the current context's switch for all its cube maps, as core GL has no switch per
    /// texture; the library never turns it on by itself.
    static void SetSeamlessCubeMaps(bool seamless);

    /// The pixels of `level` as GL_RGBA bytes, converted by GL (a GL_RGB texture reads alpha
    /// 255, a GL_RED one green and blue 0 and alpha 255), bottom row first as GL keeps them,
    /// rows tightly packed: what `store` took comes back, so `save(path, true)` of a texture
    /// stored from `load(file, true)` writes the picture upright. For GL_TEXTURE_1D,
    /// GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE and GL_TEXTURE_1D_ARRAY (whose layers are the
    /// rows). One `glGetTexImage`, after four queries of the level. The binding of the
    /// target on the active unit, GL_PIXEL_PACK_BUFFER and the pack state (GL_PACK_ALIGNMENT
    /// and the rest) are left as they were found. Throws std::runtime_error, with nothing
    /// changed, "Cannot read texture N: it holds no GL name." for name 0, "Cannot read
    /// texture N: target T is not one that holds one image per level." for another target (T
    /// in hexadecimal), "Cannot read level L of texture N: there is no image at that level."
    /// for a level below 0, beyond the levels GL allows, or without an image, and "Cannot
    /// read level L of texture N: it holds depth or stencil, not colour.".
    [[nodiscard]] TextureBuffer read(GLint level = 0) const;
    /// The texels of `level` as GL holds them in the format stored, each with that format's
    /// own components in GL's order (a GL_RG32UI texture gives two values a texel), bottom
    /// row first, tightly packed: one `glGetTexImage` in the format table's pixel format with
    /// T's type. T is float (normalised, sRGB — the encoded values — and float formats),
    /// std::uint8_t or std::uint16_t (normalised formats, or unsigned integer ones), std::int16_t
    /// or std::int32_t (signed integer formats), std::uint32_t (unsigned integer formats).
    /// Throws what `read` throws, and std::invalid_argument naming the format when T does not
    /// suit it (float of an integer format, an integer type of a float one, an unknown format).
    template <class T>
    [[nodiscard]] std::vector<T> readAs(GLint level = 0) const;
    /// Starts the read of `level` into a new pixel-pack buffer and returns at once; `get()` of
    /// the result gives what `read(level)` would have. Leaves the bindings and the pack state
    /// as `read` does; throws as `read` does, before any buffer is made.
    [[nodiscard]] PendingImage readAsync(GLint level = 0) const;

    /// Binds `level` of the texture to image unit `unit` for a shader's image load and store
    /// (`glBindImageTexture`; every layer of a cube map), with `access` GL_READ_ONLY,
    /// GL_WRITE_ONLY or GL_READ_WRITE and `format` the image format the shader sees, whose
    /// texel must be as large as that of the format stored (GL's compatibility by size, e.g.
    /// GL_R32UI on GL_RGBA8). Stays bound until another texture is bound there. Throws, before
    /// any GL call, std::logic_error for a texture that holds no name or nothing stored, and
    /// std::invalid_argument naming the value for another access, a format that is not an
    /// image format, one of another texel size than the stored format, or a level below 0;
    /// then std::invalid_argument for a unit at or beyond GL_MAX_IMAGE_UNITS (named with its
    /// value, the one query made) and std::runtime_error for a context without image load and
    /// store (OpenGL 4.2 or GL_ARB_shader_image_load_store).
    void bindImage(GLuint unit, GLenum access, GLenum format, GLint level = 0) const;
    /// The same for layer (or slice, or cube face) `layer` alone of an array, 3D or cube-map
    /// texture, which the shader sees as a 2D image; also std::out_of_range for a layer the
    /// storage does not have, and std::logic_error for a texture of one image per level.
    void bindImageLayer(GLuint unit, GLint layer, GLenum access, GLenum format,
                        GLint level = 0) const;

    /// Names the texture for debuggers and debug messages with `glObjectLabel` (cut to
    /// GL_MAX_LABEL_LENGTH - 1 characters); a texture never bound is bound once on the
    /// active unit for that and stays bound there. The label moves to the new name of every
    /// `store` and with a move. An empty text removes it. A texture never
    /// labelled makes no label call.
    void label(std::string_view text);
    /// The label given, in full; empty when none.
    [[nodiscard]] const std::string& label() const { return labelText; }

    /// Textures compare by GL name alone.
    [[nodiscard]] bool operator==(const Texture& other) const { return id == other.id; }
    [[nodiscard]] std::strong_ordering operator<=>(const Texture& other) const {
        return id <=> other.id;
    }

private:
    // A target allocates its textures' storage itself and records the format here.
    friend class FrameBuffer;

    /// Checks that `level` can be read as `read` says and gives its width and height.
    [[nodiscard]] std::pair<GLint, GLint> readableLevel(GLint level) const;
    /// The sampling chosen through the setters; 0 (or false) where nothing was chosen, which
    /// `store` replaces with its default (CLAMP_TO_BORDER for S and T, GL_NEAREST, R, the
    /// anisotropy and the border colour left as GL makes them).
    struct Sampling {
        std::array<GLint, 3> wrap{};
        GLint minification = 0;
        GLint magnification = 0;
        float anisotropy = 0.0f;
        bool border = false;
        glm::vec4 borderColour{0.0f};
        bool mipmaps = true;
    };

    void release() noexcept;
    /// Applies the kept sampling to the fresh object, and for the rest the store's defaults:
    /// `wraping` on the axes in `axes` (1 S, 2 T, 4 R), `filter` for both filters.
    void applySampling(GLint wraping, GLint filter, GLuint axes);
    /// Binds and sets the wrap mode of the axes in `axes`, without keeping it.
    void applyWraping(GLint mode, GLuint axes) const;
    /// Binds and sets both filters, without keeping them.
    void applyFilters(GLint minification, GLint magnification) const;
    /// Binds the texture on the active unit and reads a parameter of its level 0.
    [[nodiscard]] GLint levelParameter(GLenum name) const;
    /// Makes a new name, uploads `count` images (1 on the texture's target, or 6 cube faces in
    /// GL's order) and checks through level 0's size that GL made each; then deletes the old
    /// name and takes the new one. On failure deletes the new name and throws "Cannot make
    /// ...", the texture keeping its name and images; a name of 0 throws as the constructor.
    void upload(GLsizei width, GLsizei height, const void* const* images, std::size_t count,
                GLenum internalFormat, GLenum format, GLenum type);
    /// bindImage's checks and call; `layer` below 0 binds every layer.
    void bindImageAt(GLuint unit, GLint layer, GLenum access, GLenum format, GLint level) const;
    /// Builds the chain (not for an integer format) and applies the sampling kept, the
    /// defaults for the rest; an integer format gets nearest filters whatever was kept.
    void finishStore(GLint wraping, GLint filter, GLuint axes);
    /// Throws std::invalid_argument when the stored format is integer and either filter is not
    /// GL_NEAREST (GL samples such a texture as zeros).
    void refuseFilterOfInteger(GLenum minification, GLenum magnification) const;
    /// Uploads the six faces of `size`, then sets the cube's defaults.
    void storeFaces(GLsizei size, const std::array<const void*, 6>& faces, GLenum internalFormat,
                    GLenum format, GLenum type);

    GLuint id = 0;
    // The context of `id`, where it is deleted.
    OwnerContext madeIn;
    GLenum target;
    // The internal format of the last store; 0 before any.
    GLenum stored = 0;
    // The shape of immutable storage made by `allocate`; 0 levels while the storage is mutable.
    struct Shape {
        GLsizei width = 0;
        GLsizei height = 0;
        GLsizei levels = 0;
        // Layers or slices; 0 for storage of one image (or six faces) per level.
        GLsizei depth = 0;
    } immutable;
    /// glTexSubImage3D of `image` into level 0 of layer `layer` (checked by the caller), the
    /// texture bound on the active unit, the unpack state put back.
    void writeLayer(GLint layer, const TextureBuffer& image) const;
    /// The immutable storage of both `allocate` forms: `depth` 0 for glTexStorage2D.
    void allocateStorage(GLsizei width, GLsizei height, GLsizei depth, GLsizei levels,
                         GLenum internalFormat);
    // Set by the const `bind(slot)`.
    mutable GLuint slot;
    Sampling sampling;
    std::string labelText;
};

} // namespace tovra
