#pragma once

// Which GL context owns a name, and names held back until their own context is current: the
// machinery behind tovra::OwnerContext, for every GL owner of the library.

#include <GL/glew.h>

#include <cstddef>
#include <string>

namespace tovra::detail {

/// The context current on this thread: EGL's, else GLX's (GLVND's libGLX, else libGL); null
/// for none. Read through the libraries' own handles, and only from libraries the process has
/// already loaded, so that it loads nothing and a preloaded tracer records no call.
[[nodiscard]] const void* currentContext();

/// Deletes `name` of kind `identifier` at once when `context` is current, and then any names
/// of it that wait; otherwise keeps it waiting and reports the first name so kept for
/// `context`.
void releaseName(const void* context, GLenum identifier, GLuint name) noexcept;
/// Deletes the waiting names of `context`, which must be current; answers how many.
std::size_t deleteWaiting(const void* context);
/// Whether any name waits; one atomic read.
[[nodiscard]] bool anyWaiting();
[[nodiscard]] std::size_t waitingCount();

using StrandedHandler = void (*)(const std::string& message);
void setStrandedHandler(StrandedHandler handler);
/// Drops the waiting names of `context` and its report, without a GL call.
void forget(const void* context);

} // namespace tovra::detail
