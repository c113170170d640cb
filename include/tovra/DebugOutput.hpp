#pragma once

#include <GL/glew.h>

#include <functional>
#include <iosfwd>
#include <string_view>

#include <tovra/DebugMessage.hpp>

namespace tovra {

namespace detail {

/// The handles of a current context, EGL or GLX (opaque here, so that this header does not
/// bring in EGL's or X's); all zero where none is current.
struct ContextHandles {
    void* display = nullptr;
    void* context = nullptr;
    // EGL's surfaces, or GLX's drawables (X ids).
    void* drawSurface = nullptr;
    void* readSurface = nullptr;
    unsigned long drawable = 0;
    unsigned long readDrawable = 0;
    bool glx = false;
};

} // namespace detail

/// Routes GL's debug output (GL 4.3 or `GL_KHR_debug`) of the current context to a handler.
///
/// Construction saves the context's debug callback and the states GL_DEBUG_OUTPUT and
/// GL_DEBUG_OUTPUT_SYNCHRONOUS, enables both (so that a message arrives inside the GL call
/// that caused it, on the caller's thread), installs its own callback and pushes a debug
/// group in which every message is let through (GL silences low-severity ones by default);
/// `filter` changes the message selection of that group only. Neither copyable nor movable:
/// GL holds a pointer to it.
///
/// Owners may be destroyed in any order; each context keeps its chain of owners, newest last.
/// The newest owner of its context, destroyed, pops its group (and those of older owners
/// destroyed before it), which brings back the selection before them, and restores the
/// callback and states that were there before it: the next owner, or what was there before
/// all of them. An owner that is not the newest makes no GL call: the next newer owner of its
/// context takes over what it saved and its group, so that GL always calls a live owner or the
/// callback from before. Debug groups the caller pushes meanwhile must be popped first.
///
/// An owner remembers its context (EGL or GLX, whichever was current). Destroyed while
/// another context is current, it makes its own current for the teardown and puts the other
/// back. Where its context cannot be made current (current on another thread, or destroyed),
/// it detaches instead: it makes no GL call, its group stays pushed, and the messages GL still
/// sends to it go to the callback that was there before it (or nowhere). A new owner made at
/// the same address takes those messages over.
///
/// Synchronous output slows GL down a little on some drivers (it may not run work on another
/// thread); each message costs a copy of its text, a look-up among the live owners under a
/// lock and the handler's call, and GL calls that raise nothing cost nothing more. A message
/// that names an object ("program 3") is looked up with `glIs*` and `glGetObjectLabel` from
/// inside the callback, which KHR_debug leaves to the driver; Mesa allows it.
///
///     tovra::DebugOutput debug(tovra::DebugOutput::ThrowingHandler());
///     glEnable(0x7fff); // throws tovra::error::debug_error from this line
class DebugOutput {
public:
    using Handler = std::function<void(const DebugMessage&)>;

    /// Writes every message to std::cerr, as `StreamHandler(std::cerr)`.
    DebugOutput();
    /// Installs `handler`. Throws `std::runtime_error` "Debug output needs OpenGL 4.3 or
    /// GL_KHR_debug; this context is OpenGL <version>" on a context without them, before
    /// changing anything.
    explicit DebugOutput(Handler handler);
    /// Undoes the construction in the owner's own context, or hands it on (see the class).
    ~DebugOutput();

    DebugOutput(const DebugOutput&) = delete;
    DebugOutput& operator=(const DebugOutput&) = delete;

    /// Whether the current context offers debug output (GL 4.3, or `GL_KHR_debug`).
    [[nodiscard]] static bool Available();

    /// Lets through (`enabled`) or silences the messages of `source`, `type` and `severity`,
    /// each GL_DONT_CARE for any, with one `glDebugMessageControl` on the current context.
    /// A severity together with a source or type other than GL_DONT_CARE: see docs/errors.md
    /// for what the drivers do.
    void filter(GLenum source, GLenum type, GLenum severity, bool enabled);
    /// Silences every severity below `severity` (GL_DEBUG_SEVERITY_NOTIFICATION < LOW <
    /// MEDIUM < HIGH) and lets the others through: four `glDebugMessageControl` calls.
    void minimumSeverity(GLenum severity);

    /// A handler writing one line per message: `GL <source> <type> <severity> <id>: <text>`,
    /// with ` (object "<label>")` when the message names a labelled object, and the line
    /// breaks of the text replaced by spaces.
    [[nodiscard]] static Handler StreamHandler(std::ostream& stream);
    /// A handler throwing `error::debug_error` for every GL_DEBUG_TYPE_ERROR message, from
    /// inside the GL call that raised it, so that the stack goes through the caller's line.
    /// The error is then not recorded for `glGetError`: the exception takes its place. Other
    /// messages go to `others`, when given. For finding the faulty call, not for recovering:
    /// the exception unwinds through the driver, which may hold a lock of its own then (Mesa
    /// does for its multi-bind calls, and the next GL call waits for ever), and it leaves a
    /// library operation whose GL call failed half done, its failure guarantees lost
    /// (docs/errors.md). Report the error, then end the context.
    [[nodiscard]] static Handler ThrowingHandler(Handler others = {});

    /// The words the stream handler uses for a source, a type and a severity ("api",
    /// "error", "high"); "unknown" for another value.
    [[nodiscard]] static std::string_view SourceName(GLenum source);
    [[nodiscard]] static std::string_view TypeName(GLenum type);
    [[nodiscard]] static std::string_view SeverityName(GLenum severity);

private:
    /// Puts back the callback and the two states saved at construction.
    void restore() const;
    /// Pops this owner's groups and restores, in its own context, made current for it.
    void tearDown();
    static void GLAPIENTRY Deliver(GLenum source, GLenum type, GLuint id, GLenum severity,
                                   GLsizei length, const GLchar* text, const void* self);

    Handler handler;
    GLDEBUGPROC previousCallback = nullptr;
    const void* previousParameter = nullptr;
    bool previousOutput = false;
    bool previousSynchronous = false;
    detail::ContextHandles context;
    // Its own group and those of the older owners of its context destroyed before it.
    int groups = 1;
};

} // namespace tovra
