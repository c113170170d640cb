#pragma once

#include <GL/glew.h>

#include <tovra/Buffer.hpp>
#include <tovra/Texture.hpp>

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

    /// Binds the window's framebuffer to GL_FRAMEBUFFER.
    static void BindDefaultFrameBuffer();

private:
    void release() noexcept;

    GLuint id = 0;
    GLuint renderBuffer = 0;
    Texture texture{0, GL_TEXTURE_2D};
};

} // namespace tovra
