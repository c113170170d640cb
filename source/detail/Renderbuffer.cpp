/*
 * Keeps a renderbuffer name together with the OwnerContext captured when it was made, and gives
 * the name up through that context on destruction or move assignment. allocate() leaves the
 * renderbuffer bound because madeAt() queries the current binding, so nothing may rebind
 * GL_RENDERBUFFER between them.
 */
#include "detail/Renderbuffer.hpp"

#include <utility>

#include "detail/GLName.hpp"

namespace tovra::detail {

Renderbuffer Renderbuffer::make(const char* owner) {
    const OwnerContext context;
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    requireName(name, owner, "glGenRenderbuffers");
    return Renderbuffer(name, context);
}

Renderbuffer::~Renderbuffer() {
    release();
}

Renderbuffer::Renderbuffer(Renderbuffer&& other) noexcept
    : id(std::exchange(other.id, 0))
    , madeIn(other.madeIn) {}

Renderbuffer& Renderbuffer::operator=(Renderbuffer&& other) noexcept {
    // On self-assignment, release() would give up the very name being kept.
    if (this != &other) {
        // Runs before madeIn is overwritten, so the old name goes through its own context.
        release();
        id = std::exchange(other.id, 0);
        madeIn = other.madeIn;
    }
    return *this;
}

void Renderbuffer::release() noexcept {
    madeIn.release(GL_RENDERBUFFER, id);
    id = 0;
}

void Renderbuffer::allocate(GLenum format, GLsizei samples, GLsizei width, GLsizei height) const {
    glBindRenderbuffer(GL_RENDERBUFFER, id);
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}

bool Renderbuffer::madeAt(GLsizei width, GLsizei height) {
    GLint madeWidth = 0;
    GLint madeHeight = 0;
    // A failed query leaves 0, which matches no non-zero size.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &madeWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &madeHeight);
    return madeWidth == width && madeHeight == height;
}

void Renderbuffer::attach(GLenum attachment) const {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, id);
}

} // namespace tovra::detail
