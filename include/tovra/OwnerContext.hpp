#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <string>

namespace tovra {

/// The GL context a GL owner was made in, read when the owner is made: the context current on
/// the thread (EGL's, else GLX's), read straight from the EGL and GLX libraries already
/// loaded in the process, without a GL call. Every owner of the library holds one and deletes
/// its names through `release`, so that a name is deleted only in its own context:
///
/// - with that context current, `release` deletes at once;
/// - with another context current (or none), the name is not deleted there — deleting it would
///   delete the other context's object of the same number. It waits, and is deleted the next
///   time an owner is made or released while its own context is current (or by
///   `DeletePending()`). The first name so held back for a context is reported once through
///   the handler of `SetStrandedHandler` (standard error by default).
///
/// A context that is destroyed while names wait leaks them (GL frees them with the context).
/// `HeadlessContext` drops its waiting names when it is destroyed; a program that destroys
/// another context with owners of it still alive calls `Forget` with it first, so that a later
/// context at the same address never receives them. Copyable: a copy names the same context.
class OwnerContext {
public:
    /// Reads the current context. Costs two function calls into the EGL and GLX libraries;
    /// first deletes the waiting names of the current context, when any wait.
    OwnerContext();

    /// The context read, or null when none was current.
    [[nodiscard]] const void* handle() const { return context; }
    /// Whether it is the context current on this thread now.
    [[nodiscard]] bool current() const;

    /// Deletes GL object `name` of kind `identifier` (GL_TEXTURE, GL_FRAMEBUFFER,
    /// GL_RENDERBUFFER, GL_BUFFER, GL_VERTEX_ARRAY, GL_PROGRAM, GL_SHADER, GL_SAMPLER or
    /// GL_QUERY) with its `glDelete*` call when this context is current; otherwise keeps it to
    /// be deleted there later, as the class says. Nothing for the name 0.
    void release(GLenum identifier, GLuint name) const noexcept;

    /// Receives the one line that says names of a context were held back; null restores the
    /// default (standard error).
    using StrandedHandler = void (*)(const std::string& message);
    static void SetStrandedHandler(StrandedHandler handler);
    /// Deletes the waiting names of the context current now; answers how many.
    static std::size_t DeletePending();
    /// How many names wait, for every context.
    [[nodiscard]] static std::size_t Pending();
    /// Drops the waiting names of `context` without a GL call: they leak with it.
    static void Forget(const void* context);

private:
    const void* context;
};

} // namespace tovra
