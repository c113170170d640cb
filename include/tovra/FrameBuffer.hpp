#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tovra/Buffer.hpp>
#include <tovra/OwnerContext.hpp>
#include <tovra/PendingImage.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

namespace tovra {

namespace detail {
class Renderbuffer;
enum class FormatKind;
} // namespace detail

/// An offscreen render target of a fixed size: a GL framebuffer with a colour texture
/// (GL_RGB, clamped to the edge, nearest filtering, mipmap chain) at colour attachment 0 and
/// a GL_DEPTH24_STENCIL8 renderbuffer at the depth-and-stencil attachment. It owns all
/// three objects.
///
/// A successful construction leaves the frame buffer bound to GL_FRAMEBUFFER, its
/// renderbuffer to GL_RENDERBUFFER and its texture to GL_TEXTURE_2D on the active unit; the
/// viewport is not touched. Not copyable; a moved-from frame buffer holds no names, binds
/// nothing and is not usable.
///
/// The Settings constructor makes the other kinds of target: a sized colour format
/// (8-bit, sRGB, half or full float), multisampled storage, depth in a texture. A multisampled
/// target holds no colour texture at all (its colour is a renderbuffer), so an accessor of
/// the colour texture must refuse it. Every target, of either constructor, can be blitted
/// (resolved) into another, resized in place and read back as floats.
///
/// What was drawn comes back with `read()`, and `texture()` samples it in a later pass:
///
///     tovra::FrameBuffer target(1200, 720);
///     target.bind();
///     // ... draw ...
///     target.read().save("picture.png", true);
class FrameBuffer : public Buffer {
public:
    /// What a frame buffer made by the Settings constructor holds. Every field has the value
    /// of a plain 8-bit target by default, so a caller names only what differs:
    /// `FrameBuffer hdr(w, h, {.colour = GL_RGBA16F, .samples = 4});`.
    struct Settings {
        /// The colour's sized format: GL_RGBA8, GL_SRGB8_ALPHA8 (GL encodes linear values
        /// written with GL_FRAMEBUFFER_SRGB enabled, and decodes them when sampled),
        /// GL_RGBA16F or GL_RGBA32F (values outside [0, 1] kept).
        GLenum colour = GL_RGBA8;
        /// 0: the colour is a texture. Above 0: colour and depth are multisampled
        /// renderbuffers of at least that many samples, and there is no colour texture to
        /// sample; `blitTo` resolves them into a single-sampled target.
        GLsizei samples = 0;
        /// Depth (and stencil, where the format has it) in a sampleable texture, clamped to
        /// the edge, nearest filtering, no comparison, instead of a renderbuffer.
        bool depthTexture = false;
        /// The depth format: GL_DEPTH24_STENCIL8 (attached at the depth-and-stencil
        /// attachment), GL_DEPTH32F_STENCIL8 (likewise), GL_DEPTH_COMPONENT24 or
        /// GL_DEPTH_COMPONENT32F (depth attachment only, no stencil).
        GLenum depth = GL_DEPTH24_STENCIL8;
        /// How many colour attachments, all of `colour`'s format and kind, at
        /// GL_COLOR_ATTACHMENT0 onwards; the fragment shader's output `i` goes to attachment
        /// `i` (glDrawBuffers). At most GL_MAX_COLOR_ATTACHMENTS and GL_MAX_DRAW_BUFFERS.
        GLsizei colourAttachments = 1;
        /// When set, the colour attachments instead, one sized format each, at
        /// GL_COLOR_ATTACHMENT0 onwards (`colour` and `colourAttachments` are then unused):
        /// any colour-renderable format of GL_RGBA8, GL_SRGB8_ALPHA8, the 8, 16 and 32-bit
        /// normalised, float and integer formats (GL_R32UI for object IDs, GL_RGBA16F for
        /// normals), e.g. `{GL_RGBA16F, GL_RGBA8, GL_R32UI}`. An integer attachment's texture
        /// filters nearest. An empty list makes a depth-only target (no colour, glDrawBuffer
        /// and glReadBuffer GL_NONE), e.g. a shadow map with `depthTexture`.
        std::optional<std::vector<GLenum>> colours = std::nullopt;

        [[nodiscard]] bool operator==(const Settings&) const = default;
    };

    /// Builds and attaches the three objects, then checks completeness. Throws
    /// std::runtime_error "Incomplete FrameBuffer." (zero size, beyond the driver's limits, a
    /// colour image or depth-stencil storage GL could not make), after deleting every object
    /// it made; GL errors the attempt raised stay pending. When GL gives a name of 0 (no
    /// current context) it throws "<Texture or FrameBuffer> got no GL name from <call>: no
    /// current OpenGL context on this thread?" instead, also after deleting what it made.
    FrameBuffer(GLuint width, GLuint height);
    /// Builds a target as `settings` says. A single-sampled colour texture has one level,
    /// linear filtering and edges clamped. Leaves the frame buffer bound to GL_FRAMEBUFFER;
    /// the texture, renderbuffer and pixel-unpack bindings are left as they were. When GL gives
    /// a name of 0 (no current context) it throws std::runtime_error "<Texture or FrameBuffer>
    /// got no GL name from <call>: no current OpenGL context on this thread?", every name it
    /// made deleted and the previous framebuffer bound again. Costs the
    /// storage, width × height × samples (at least 1) × the bytes of a colour and a depth
    /// pixel (4 to 16 and 4 to 8), a few limit queries and one completeness check.
    ///
    /// Every setting is checked before an object is made, so a refused one raises no GL
    /// error and leaves nothing allocated: std::invalid_argument for a side of 0, a colour or
    /// depth format not listed in Settings, negative samples, or a multisampled depth
    /// texture; error::framebuffer_error for samples beyond GL_MAX_SAMPLES (or what the
    /// driver offers for the colour format), a side beyond GL_MAX_TEXTURE_SIZE or
    /// GL_MAX_RENDERBUFFER_SIZE, and, after building, a target GL reports incomplete (its
    /// objects deleted again, the previous framebuffer bound). Each message names the
    /// setting and its value.
    FrameBuffer(GLuint width, GLuint height, const Settings& settings);
    /// Deletes the renderbuffers, the framebuffer, then the textures.
    virtual ~FrameBuffer();

    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
    FrameBuffer(FrameBuffer&& other) noexcept;
    /// Deletes this frame buffer's objects, then takes the other's.
    FrameBuffer& operator=(FrameBuffer&& other) noexcept;

    /// Binds the framebuffer to GL_FRAMEBUFFER (drawing and reading).
    void bind() const override;
    /// Binds the window's framebuffer to GL_FRAMEBUFFER, whichever framebuffer was bound.
    void unbind() const override;
    [[nodiscard]] GLuint identifier() const override { return id; }

    /// Binds the frame buffer and answers whether GL reports it complete; it stays bound.
    [[nodiscard]] bool usable() const;

    /// Names the framebuffer for debuggers and debug messages with `glObjectLabel` (cut to
    /// GL_MAX_LABEL_LENGTH - 1 characters); its renderbuffer gets `text` + " depth-stencil" and its
    /// colour texture `text` + " colour". A target of the Settings constructor labels its
    /// storage the same way whatever its kind: the colour (texture or renderbuffer) " colour",
    /// further attachments " colour 1", " colour 2" ..., the depth " depth-stencil" or " depth"
    /// (a format without stencil), renderbuffer or texture. An empty text removes them. A frame
    /// buffer never labelled makes no label call; `resize` keeps the names, so the labels stay.
    void label(std::string_view text);
    /// The label given, in full; empty when none.
    [[nodiscard]] const std::string& label() const { return labelText; }

    /// Binds the window's framebuffer to GL_FRAMEBUFFER.
    static void BindDefaultFrameBuffer();

    /// The settings the target was made with; a target of the two-size constructor reports
    /// colour GL_RGB (its unsized texture), no samples, a GL_DEPTH24_STENCIL8 renderbuffer.
    [[nodiscard]] const Settings& settings() const { return kind; }
    [[nodiscard]] GLuint width() const { return frameWidth; }
    [[nodiscard]] GLuint height() const { return frameHeight; }
    /// The depth texture of a target made with `depthTexture`. Throws std::logic_error for
    /// a target whose depth is a renderbuffer.
    [[nodiscard]] const Texture& depthTexture() const;
    /// The same texture, to choose its sampling (filters, border colour, comparison for a
    /// shadow lookup); a later `resize` keeps what was chosen.
    [[nodiscard]] Texture& depthTexture();
    /// Attaches layer `layer` of `depthArray` as this target's depth
    /// (`glFramebufferTextureLayer`), in place of its own, so that drawing into the target
    /// writes that layer: a cascaded shadow map renders each cascade into one layer of a
    /// depth array. `depthArray` must be a GL_TEXTURE_2D_ARRAY allocated (immutable storage)
    /// in the target's depth format at the target's size; it must outlive its attachment.
    /// Another call attaches another layer; `resize` attaches the target's own depth again.
    /// Leaves the draw framebuffer binding as it was. Throws, before any GL call,
    /// std::logic_error for a moved-from target, std::invalid_argument for a multisampled
    /// target or a texture of another target, format or size, std::out_of_range for a layer
    /// outside [0, layers).
    void attachDepthLayer(const Texture& depthArray, GLint layer);

    /// Copies the buffers of `mask` (GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT,
    /// GL_STENCIL_BUFFER_BIT) of the whole target onto the whole of `target` with
    /// `glBlitFramebuffer`, scaling with `filter` (GL_NEAREST or GL_LINEAR) when the sizes
    /// differ; from a multisampled target this is the resolve. Between two targets of several
    /// colour attachments, attachment `i` goes onto attachment `i`, one blit each, for as many
    /// as both have (the read and draw buffers are put back); otherwise the read buffer
    /// (attachment 0) goes onto the draw buffers. The scissor test applies, as
    /// to every blit. The read and draw framebuffer bindings are left as they were. Costs one
    /// pass over the target's pixels.
    ///
    /// Throws error::framebuffer_error naming both targets' settings, with no GL call made,
    /// for a blit GL would refuse: onto a multisampled target, integer colour onto another
    /// kind, integer colour with GL_LINEAR. A blit GL cannot make (out of memory) copies
    /// nothing and leaves GL's error pending.
    /// Throws std::invalid_argument, with no GL call made, for a mask or filter GL would
    /// refuse (GL_LINEAR with depth or stencil, an unknown bit), a multisampled source and a
    /// target that is multisampled too or of another size, depth or stencil between different
    /// depth formats; std::logic_error when either frame buffer was moved from.
    void blitTo(FrameBuffer& target, GLbitfield mask = GL_COLOR_BUFFER_BIT,
                GLenum filter = GL_NEAREST) const;
    /// Blits as `blitTo` does onto the window's framebuffer of width × height (its size in
    /// pixels, as the framebuffer-size callback reports it). Throws error::framebuffer_error
    /// when the context has no window framebuffer (a headless context), with the bindings
    /// left as they were.
    void blitToDefaultFrameBuffer(GLuint width, GLuint height,
                                  GLbitfield mask = GL_COLOR_BUFFER_BIT,
                                  GLenum filter = GL_NEAREST) const;

    /// Re-creates the storage of every attachment at width × height with the same settings,
    /// contents undefined. The names stay (so do labels and attachments): textures are
    /// re-specified with glTexImage2D, renderbuffers with glRenderbufferStorage*; the colour
    /// texture of the two-size constructor gets a new mipmap chain. The framebuffer binding
    /// is not touched; texture, renderbuffer and pixel-unpack bindings are left as they
    /// were. Throws as the Settings constructor does for the size (std::invalid_argument
    /// for 0, error::framebuffer_error beyond the limits), with nothing changed, and
    /// std::logic_error for a moved-from frame buffer. Each allocation's size is read back
    /// (two queries each): when GL did not make one (out of memory), the storage of the old
    /// size is made again and error::framebuffer_error "FrameBuffer::resize: GL could not
    /// make the storage of <w> x <h>; the target keeps its size <w0> x <h0>, contents
    /// undefined" is thrown, or, when GL cannot make that either, "...; nor that of its size
    /// <w0> x <h0> again: it is incomplete until a resize succeeds"; width() and height()
    /// stay the old size.
    void resize(GLuint width, GLuint height);

    /// The colour as RGBA floats, width × height × 4 of them, bottom row first: the stored
    /// values of a float target (outside [0, 1] too), normalised values of the others (of an
    /// sRGB target the encoded values, as stored: GL decodes nothing on a read).
    /// Reads with glReadPixels from GL_COLOR_ATTACHMENT0; the read framebuffer binding, the
    /// frame buffer's read buffer and the pack state (alignment, row length, skips,
    /// pixel-pack buffer) are left as they were. Costs a wait for the GPU and the copy. Throws
    /// std::logic_error for a multisampled target (blit it into a single-sampled one first) or a
    /// moved-from one.
    /// Colour attachment `attachment` is read the same way; std::out_of_range for one the
    /// target does not have.
    [[nodiscard]] std::vector<float> readFloats(GLsizei attachment = 0) const;
    /// The depth in [0, 1], width × height floats, bottom row first; otherwise as
    /// `readFloats`.
    [[nodiscard]] std::vector<float> readDepth() const;
    /// Colour attachment `attachment` in its format's own components per pixel, in GL's
    /// order (a GL_R32UI attachment: one value a pixel), bottom row first, with one
    /// glReadPixels in the format table's pixel format and T's type: float for normalised,
    /// sRGB (encoded) and float formats, std::uint32_t for unsigned and std::int32_t for
    /// signed integer ones. Leaves bindings and pack state as `readFloats`. Throws what
    /// `readFloats` throws, and std::invalid_argument naming the format when T does not suit it.
    template <class T>
    [[nodiscard]] std::vector<T> readAs(GLsizei attachment) const;
    /// The value of one pixel of an unsigned integer attachment (an object ID for picking),
    /// (x, y) from the lower left corner: one glReadPixels of one pixel, which waits for the
    /// drawing before it. Throws std::out_of_range for a pixel outside the target, and what
    /// `readAs<std::uint32_t>` throws.
    [[nodiscard]] std::uint32_t readId(GLuint x, GLuint y, GLsizei attachment) const;

    /// Clears colour attachment `attachment` to `value` with glClearBuffer*: a vec4 for a
    /// normalised, sRGB or float attachment, a uvec4 for an unsigned and an ivec4 for a signed
    /// integer one. The scissor test and the colour mask apply, as to every clear; the draw
    /// framebuffer binding is put back. Throws std::invalid_argument naming the format when
    /// the value's kind is not the attachment's, std::out_of_range for an attachment the
    /// target does not have, std::logic_error for a moved-from target.
    void clear(GLsizei attachment, const glm::vec4& value);
    void clear(GLsizei attachment, const glm::uvec4& value);
    void clear(GLsizei attachment, const glm::ivec4& value);

    /// The colour attachment, e.g. to sample what was drawn here in a later pass with
    /// `texture().bind(slot)`. Holds name 0 in a moved-from frame buffer. Throws
    /// std::logic_error for a multisampled target, whose colour is a renderbuffer: resolve it
    /// with `blitTo` into a single-sampled target and sample that one's texture.
    [[nodiscard]] const Texture& texture() const;
    /// The texture of colour attachment `attachment`, as `texture()`; throws
    /// std::out_of_range for an attachment the target does not have.
    [[nodiscard]] const Texture& texture(GLsizei attachment) const;
    /// The same textures, to choose their sampling (filters, wrap modes, border colour).
    [[nodiscard]] Texture& texture();
    [[nodiscard]] Texture& texture(GLsizei attachment);

    /// The colour attachment's pixels: width × height GL_RGBA bytes (alpha 255 for the
    /// GL_RGB attachment of the two-size constructor; a float colour clamped to [0, 1] and
    /// scaled), bottom row first as GL keeps them, rows tightly packed; so
    /// `save(path, true)` writes the picture upright. One `glReadPixels`, which waits for the
    /// drawing queued before it. Whatever it binds (GL_READ_FRAMEBUFFER, the texture on the
    /// active unit for the size query, the read buffer, GL_PIXEL_PACK_BUFFER) and the pack
    /// state (GL_PACK_ALIGNMENT and the rest) are left as they were found. Throws
    /// std::runtime_error "Cannot read a FrameBuffer that holds no framebuffer (moved from)."
    /// on a moved-from frame buffer, without a GL call, and std::logic_error for a
    /// multisampled target, as `readFloats` does.
    [[nodiscard]] TextureBuffer read() const;
    /// Starts the read of colour attachment `attachment` as `format` bytes (GL_RED, GL_RG,
    /// GL_RGB or GL_RGBA, converted as `read()` converts) into a new pixel-pack buffer and
    /// returns at once, before the drawing is done; `get()` of the result gives what `read()`
    /// would have (for GL_RGBA and attachment 0, the same bytes). Leaves bindings, read buffer
    /// and pack state as `read()` does. Costs a buffer of width × height × channels bytes and a
    /// fence. Throws std::invalid_argument for another format and std::out_of_range for an
    /// attachment the target lacks (no GL call made), std::logic_error for a multisampled or
    /// moved-from target.
    [[nodiscard]] PendingImage readAsync(GLenum format = GL_RGBA, GLsizei attachment = 0) const;

    /// A screenshot: the lower left width × height pixels of the window's framebuffer (its
    /// read buffer, GL_BACK for a double-buffered window unless `glReadBuffer` chose another:
    /// read after drawing and before the swap), as GL_RGBA bytes, bottom row first, rows
    /// tightly packed. Pixels outside the window are undefined. Leaves the bindings and the
    /// pack state as `read()` does. Throws std::runtime_error "Cannot read a region of W x H
    /// pixels of the default framebuffer." for a side of 0 or less, without a GL call, and
    /// "Cannot read the default framebuffer: the context has none (it has no window)." when
    /// GL reports it undefined (a context made without a surface, e.g. `HeadlessContext`).
    [[nodiscard]] static TextureBuffer ReadDefaultFrameBuffer(GLsizei width, GLsizei height);

private:
    /// The one construction path: checks `settings` when `checked`, then makes the
    /// framebuffer and each attachment in turn (storage, then attachment), and checks
    /// completeness. An unsized colour (the two-size constructor's GL_RGB) is a texture with a
    /// mipmap chain stored through `Texture::store`, whose bindings stay set.
    FrameBuffer(GLuint width, GLuint height, const Settings& settings, bool checked);
    void release() noexcept;
    /// Makes colour attachment `index` with its storage and attaches it.
    void makeColour(GLsizei index);
    /// Makes the depth (texture or renderbuffer) with its storage and attaches it.
    void makeDepth();
    /// The first attachment of the bound framebuffer that does not hold the object made for
    /// it (read back with GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME), GL_NONE when all do.
    [[nodiscard]] GLenum missingAttachment() const;
    /// Gives every attachment storage of the current size, binding each on its own target;
    /// false when GL did not make all of it at that size.
    [[nodiscard]] bool specifyStorage();
    /// Checks a blit's arguments and makes it from this target onto framebuffer `draw`.
    void blitOnto(GLuint draw, GLuint drawWidth, GLuint drawHeight, GLsizei drawAttachments,
                  GLbitfield mask, GLenum filter) const;
    /// The number of colour attachments.
    [[nodiscard]] GLsizei attachments() const { return static_cast<GLsizei>(formats.size()); }
    /// The attachment argument of the reads that read depth.
    static constexpr GLsizei depthRead = -1;
    /// Throws for a moved-from or multisampled target or an attachment it does not have.
    void requireReadable(const char* what, GLsizei attachment) const;
    /// glReadPixels of a region of colour attachment `attachment` (or of depth for
    /// `depthRead`), the read binding, read buffer and pack state put back.
    void readRegion(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                    void* data, GLsizei attachment) const;
    /// Checks the value's kind against the attachment's format, then glClearBuffer*.
    void clearAttachment(GLsizei attachment, detail::FormatKind kindOfValue, const void* value);
    /// Reads the colour attachment or the depth as floats.
    [[nodiscard]] std::vector<float> readPixels(GLenum format, std::size_t components,
                                                const char* what, GLsizei attachment) const;

    GLuint id = 0;
    // The context of `id`, where it is deleted.
    OwnerContext madeIn;
    // Named `colour`: `texture()` is the accessor. Holds no name in a multisampled target.
    Texture colour{0, GL_TEXTURE_2D};
    // Colour attachments 1 onwards of a single-sampled target.
    std::vector<Texture> moreColours;
    // The colour attachments of a multisampled target, 0 onwards.
    std::vector<detail::Renderbuffer> colourBuffers;
    // The depth renderbuffer (one at most): none for a target with `depthTexture`.
    std::vector<detail::Renderbuffer> depthBuffers;
    // Set for a target with `depthTexture`.
    std::optional<Texture> depthTextureObject;
    Settings kind;
    // The format of each colour attachment, as the settings give them.
    std::vector<GLenum> formats;
    GLuint frameWidth = 0;
    GLuint frameHeight = 0;
    /// Puts the target's own depth back at its attachment after `attachDepthLayer`.
    void attachOwnDepth();
    // Whether a caller's texture layer is at the depth attachment (`attachDepthLayer`).
    bool depthLayerAttached = false;
    std::string labelText;
};

} // namespace tovra
