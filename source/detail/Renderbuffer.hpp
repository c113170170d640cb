#pragma once

// One GL renderbuffer, owned: made, given storage, attached and deleted once.

#include <GL/glew.h>

#include <tovra/OwnerContext.hpp>

namespace tovra::detail {

/// Owns one renderbuffer name. Default-constructed it holds none; `Renderbuffer::make` gets
/// one from GL. Not copyable; a moved-from owner holds 0 and deletes nothing.
class Renderbuffer {
public:
    Renderbuffer() = default;
    /// `glGenRenderbuffers` for one name; throws what `requireName` throws, naming `owner`,
    /// when GL gives 0 (no current context).
    [[nodiscard]] static Renderbuffer make(const char* owner);
    /// `glDeleteRenderbuffers` of the name, when there is one.
    ~Renderbuffer();
    Renderbuffer(const Renderbuffer&) = delete;
    Renderbuffer& operator=(const Renderbuffer&) = delete;
    Renderbuffer(Renderbuffer&& other) noexcept;
    Renderbuffer& operator=(Renderbuffer&& other) noexcept;

    [[nodiscard]] GLuint name() const { return id; }

    /// Binds it to GL_RENDERBUFFER (left bound) and gives it `format` storage of width ×
    /// height: `glRenderbufferStorage` for 0 samples, `glRenderbufferStorageMultisample`
    /// otherwise. GL errors stay pending.
    void allocate(GLenum format, GLsizei samples, GLsizei width, GLsizei height) const;
    /// Whether the bound renderbuffer's storage is width × height as GL reports it (two
    /// queries): false when GL did not make it.
    [[nodiscard]] static bool madeAt(GLsizei width, GLsizei height);
    /// Attaches it at `attachment` of the framebuffer bound to GL_FRAMEBUFFER.
    void attach(GLenum attachment) const;

private:
    explicit Renderbuffer(GLuint name, OwnerContext context)
        : id(name)
        , madeIn(context) {}
    void release() noexcept;

    GLuint id = 0;
    OwnerContext madeIn;
};

} // namespace tovra::detail
