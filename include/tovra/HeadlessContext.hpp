#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovra {

/// An OpenGL context with no window and no display server, made through EGL.
///
/// The constructor finds an EGL display (a device platform first, as on a GPU server, then
/// Mesa's surfaceless platform, then the default display), creates an OpenGL context on it,
/// makes it current on the calling thread with no surface and loads the GL entry points with
/// GLEW, so that every tovra class works right after it. There is no default framebuffer:
/// render into a `FrameBuffer`. Not copyable; a moved-from context holds nothing.
///
/// `Settings` chooses the EGL device (or `TOVRA_EGL_DEVICE` does) and a context to share
/// objects with. Each thread may have a context of its own; a context belongs to the process
/// that made it: made before a `fork`, it does not work in the child (make one there).
///
///     tovra::HeadlessContext context;        // or (3, 3, HeadlessContext::Profile::CORE)
///     tovra::FrameBuffer target(1200, 720);  // draw, then target.read().save(...)
class HeadlessContext {
public:
    enum class Profile {
        CORE,
        COMPATIBILITY,
    };

    /// One EGL device (`EGL_EXT_device_enumeration`), as `devices()` lists it.
    struct Device {
        int index = 0;         ///< its place in EGL's list: what `Settings::device` takes
        bool software = false; ///< a CPU renderer (`EGL_MESA_device_software`)
        std::string renderer;  ///< GL_RENDERER of a context on it; empty when none can be made
        std::string drmNode;   ///< its DRM render node (or primary node); empty when none
        std::optional<int> cudaDevice; ///< its CUDA ordinal (`EGL_NV_device_cuda`)
    };

    /// What to make. The defaults give what `HeadlessContext()` gives.
    struct Settings {
        int major = 0; ///< 0: the driver's default version (`minor` and `profile` unused)
        int minor = 0;
        Profile profile = Profile::COMPATIBILITY;
        bool debug = false;
        /// The index of the EGL device to use, and no other; unset: `TOVRA_EGL_DEVICE` if set,
        /// else each display in turn as the other constructors do.
        std::optional<int> device;
        /// The EGL device the driver maps to this CUDA device number (`EGL_NV_device_cuda`),
        /// and no other: CUDA and EGL may list the same GPUs in different orders.
        std::optional<int> cudaDevice;
        /// A context to share objects (buffers, textures, programs; not vertex arrays or frame
        /// buffers) with; the new one is made on its display. It must outlive the new one's
        /// use of the shared objects. See docs/threads.md for when the other sees a change.
        const HeadlessContext* share = nullptr;
    };

    /// Every EGL device, in EGL's order. Makes (and releases) one context per device to read
    /// its renderer; the current context stays current. Empty without device enumeration.
    [[nodiscard]] static std::vector<Device> devices();

    /// The driver's default context: the compatibility profile of the highest version it
    /// gives. Throws as the other constructor.
    HeadlessContext();
    /// A context of at least GL `major`.`minor` in `profile` (the profile matters from 3.2
    /// on), with the debug flag when `debug`. Throws std::runtime_error naming the step that
    /// failed on each display tried and the EGL error (no EGL, no display, no config, no
    /// context, a version lower than asked, GL entry points that cannot be loaded); nothing
    /// is left made and the context current before stays current. `TOVRA_EGL_DEVICE`, when
    /// set, chooses the device as for the Settings constructor.
    HeadlessContext(int major, int minor, Profile profile = Profile::CORE, bool debug = false);
    /// A context as `settings` ask. A device chosen (by the settings or `TOVRA_EGL_DEVICE`) is
    /// the only display tried: one that does not exist throws std::runtime_error naming the
    /// index asked and the devices there are, and a failure on it is not followed by another
    /// display. A bad `TOVRA_EGL_DEVICE` (not an index) throws std::runtime_error; a `share`
    /// that was moved from throws std::invalid_argument. Messages: docs/errors.md.
    explicit HeadlessContext(const Settings& settings);
    /// Releases the context and its display: the last context of a display terminates it
    /// (eglTerminate), but the GL driver's modules (vendor library, DRI/Gallium driver, LLVM)
    /// stay mapped until the process ends, so that a leak checker at exit can still attribute
    /// (and suppress) the driver's own allocations. When it is current on the calling thread, the
    /// EGL context that was current when it was made is made current again (none if there was
    /// none).
    ~HeadlessContext();

    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;
    HeadlessContext(HeadlessContext&& other) noexcept;
    /// Releases this context as the destructor does, then takes the other's.
    HeadlessContext& operator=(HeadlessContext&& other) noexcept;

    /// Makes the context current on the calling thread (eglMakeCurrent, no surface); a
    /// context is current on one thread at a time. Throws std::runtime_error when EGL
    /// refuses, the context was moved from or it was made in the parent of a `fork`.
    void makeCurrent() const;

    /// GL_RENDERER as GL reported it once the context was made, e.g. "llvmpipe (LLVM ...)".
    [[nodiscard]] const std::string& renderer() const { return rendererText; }
    /// GL_VERSION as GL reported it, e.g. "4.5 (Core Profile) Mesa 22.3.6".
    [[nodiscard]] const std::string& version() const { return versionText; }
    /// The EGL display it was made on: "device", "surfaceless" or "default".
    [[nodiscard]] const std::string& platform() const { return platformName; }
    /// The index of the EGL device it was made on; unset on the other platforms.
    [[nodiscard]] std::optional<int> device() const { return deviceIndex; }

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
    std::optional<int> deviceIndex;
    long process = 0; // the id of the process that made it
};

} // namespace tovra
