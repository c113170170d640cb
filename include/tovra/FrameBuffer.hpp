#pragma once

#include <GL/glew.h>

#include <string>
#include <string_view>

#include <tovra/Buffer.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

namespace tovra {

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
/// What was drawn comes back with `read()`, and `texture()` samples it in a later pass:
///
///     tovra::FrameBuffer target(1200, 720);
///     target.bind();
///     // ... draw ...
///     target.read().save("picture.png", true);
class FrameBuffer : public Buffer {
public:
    /// Builds and attaches the three objects, then checks completeness. Throws
    /// std::runtime_error "Incomplete FrameBuffer." (zero size, beyond the driver's limits, a
    /// colour image or depth-stencil storage GL could not make), after deleting every object
    /// it made; GL errors the attempt raised stay pending. When GL gives a name of 0 (no
    /// current context) it throws "<Texture or FrameBuffer> got no GL name from <call>: no
    /// current OpenGL context on this thread?" instead, also after deleting what it made.
    FrameBuffer(GLuint width, GLuint height);
    /// Deletes the renderbuffer, the framebuffer, then the colour texture.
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
    /// colour texture `text` + " colour". An empty text removes it. A frame buffer never
    /// labelled makes no label call.
    void label(std::string_view text);
    /// The label given, in full; empty when none.
    [[nodiscard]] const std::string& label() const { return labelText; }

    /// Binds the window's framebuffer to GL_FRAMEBUFFER.
    static void BindDefaultFrameBuffer();

    /// The colour attachment, e.g. to sample what was drawn here in a later pass with
    /// `texture().bind(slot)`. Holds name 0 in a moved-from frame buffer.
    [[nodiscard]] const Texture& texture() const { return colour; }

    /// The colour attachment's pixels: width × height GL_RGBA bytes (alpha 255, the
    /// attachment being GL_RGB), bottom row first as GL keeps them, rows tightly packed; so
    /// `save(path, true)` writes the picture upright. One `glReadPixels`, which waits for the
    /// drawing queued before it. Whatever it binds (GL_READ_FRAMEBUFFER, the texture on the
    /// active unit for the size query, the read buffer, GL_PIXEL_PACK_BUFFER) and the pack
    /// state (GL_PACK_ALIGNMENT and the rest) are left as they were found. Throws
    /// std::runtime_error "Cannot read a FrameBuffer that holds no framebuffer (moved from)."
    /// on a moved-from frame buffer, without a GL call.
    [[nodiscard]] TextureBuffer read() const;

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
    void release() noexcept;

    GLuint id = 0;
    GLuint renderBuffer = 0;
    // Named `colour`: `texture()` is the accessor.
    Texture colour{0, GL_TEXTURE_2D};
    std::string labelText;
};

} // namespace tovra
