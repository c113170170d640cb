#pragma once

#include <string>

namespace tovra {

/// An OpenGL context with no window and no display server, made through EGL.
///
/// The constructor finds an EGL display (a device platform first, as on a GPU server, then
/// Mesa's surfaceless platform, then the default display), creates an OpenGL context on it,
/// makes it current on the calling thread with no surface and loads the GL entry points with
/// GLEW, so that every tovra class works right after it. There is no default framebuffer:
/// render into a `FrameBuffer`. Not copyable; a moved-from context holds nothing.
///
///     tovra::HeadlessContext context;        // or (3, 3, HeadlessContext::Profile::CORE)
///     tovra::FrameBuffer target(1200, 720);  // draw, then target.read().save(...)
class HeadlessContext {
public:
    enum class Profile {
        CORE,
        COMPATIBILITY,
    };

    /// The driver's default context: the compatibility profile of the highest version it
    /// gives. Throws as the other constructor.
    HeadlessContext();
    /// A context of at least GL `major`.`minor` in `profile` (the profile matters from 3.2
    /// on), with the debug flag when `debug`. Throws std::runtime_error naming the step that
    /// failed on each display tried and the EGL error (no EGL, no display, no config, no
    /// context, a version lower than asked, GL entry points that cannot be loaded); nothing
    /// is left made and the context current before stays current.
    HeadlessContext(int major, int minor, Profile profile = Profile::CORE, bool debug = false);
    /// Releases the context and its display. When it is current on the calling thread, the
    /// EGL context that was current when it was made is made current again (none if there
    /// was none).
    ~HeadlessContext();

    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;
    HeadlessContext(HeadlessContext&& other) noexcept;
    /// Releases this context as the destructor does, then takes the other's.
    HeadlessContext& operator=(HeadlessContext&& other) noexcept;

    /// Makes the context current on the calling thread again (eglMakeCurrent, no surface).
    /// Throws std::runtime_error when EGL refuses or the context was moved from.
    void makeCurrent() const;

    /// GL_RENDERER as GL reported it once the context was made, e.g. "llvmpipe (LLVM ...)".
    [[nodiscard]] const std::string& renderer() const { return rendererText; }
    /// GL_VERSION as GL reported it, e.g. "4.5 (Core Profile) Mesa 22.3.6".
    [[nodiscard]] const std::string& version() const { return versionText; }
    /// The EGL display it was made on: "device", "surfaceless" or "default".
    [[nodiscard]] const std::string& platform() const { return platformName; }

private:
    void release() noexcept;

    // EGLDisplay and EGLContext, kept opaque so that this header does not bring in EGL's.
    void* display = nullptr;
    void* context = nullptr;
    void* previousDisplay = nullptr;
    void* previousDraw = nullptr;
    void* previousRead = nullptr;
    void* previousContext = nullptr;
    std::string rendererText;
    std::string versionText;
    std::string platformName;
};

} // namespace tovra
