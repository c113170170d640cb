#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <tovra/HeadlessContext.hpp>
#include <tovra/OwnerContext.hpp>

#include "detail/DriverModules.hpp"
#include "detail/EglDevices.hpp"

// GLX's front of the dispatch library (in libGL, which GLEW is built against) checks for a
// fork on its own; declared here to spare the library X11's headers.
extern "C" void* glXGetCurrentContext();

namespace tovra {

namespace {

// A code outside the list is given as a decimal number, so 12345 reads "EGL error 12345".
std::string eglErrorName(EGLint error) {
    switch (error) {
    case EGL_SUCCESS:
        return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
        return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
        return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE:
        return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP:
        return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW:
        return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE:
        return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST:
        return "EGL_CONTEXT_LOST";
    default:
        return "EGL error " + std::to_string(error);
    }
}

/// "eglCreateContext failed with EGL_BAD_MATCH", from the error EGL holds now.
std::string failed(const char* call) {
    // eglGetError resets the stored error as it returns it, so this must run once, right after the
    // call that failed and before any other EGL call.
    return std::string(call) + " failed with " + eglErrorName(eglGetError());
}

// Looks for `name` as a whole word in a space-separated list. A plain strstr would also accept a
// longer name that merely contains it: "EGL_EXT_platform" is found inside "EGL_EXT_platform_base",
// but the character after the match is '_', so the search goes on behind it. A null list, which
// EGL returns when the query fails, holds nothing.
bool hasExtension(const char* extensions, const char* name) {
    if (extensions == nullptr)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at != nullptr;
         at = std::strstr(at + length, name)) {
        // The order matters: at[-1] is read only when the match is not at the start of the list.
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// EGL displays are per process, not per caller, and eglTerminate ends every context on one:
// each display is initialised once and terminated when its last context goes. The driver's
// modules are kept mapped past that (see releaseDisplay).
std::mutex displaysMutex;
// Number of users per display. Outside the lock an entry exists only with a count above 0, and
// callers must hold displaysMutex while they use the map.
std::map<EGLDisplay, int>& displayUsers() {
    // Never destroyed: a context kept in a static may be released after this would be.
    static auto* users = new std::map<EGLDisplay, int>;
    return *users;
}

// Displays initialised in the parent of a fork: their driver state came along, its threads did
// not, so a context made on one in the child would hang at its first frame.
std::vector<EGLDisplay>& parentDisplays() {
    static auto* displays = new std::vector<EGLDisplay>;
    return *displays;
}

bool acquireDisplay(EGLDisplay display, std::string& why) {
    const std::lock_guard lock(displaysMutex);
    for (EGLDisplay inherited : parentDisplays()) {
        if (inherited == display) {
            why = "the display was initialised before a fork, in the parent process, whose "
                  "driver threads the child lacks";
            return false;
        }
    }
    int& users = displayUsers()[display];
    if (users == 0 && eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
        why = failed("eglInitialize");
        displayUsers().erase(display);
        return false;
    }
    ++users;
    return true;
}

void releaseDisplay(EGLDisplay display) {
    const std::lock_guard lock(displaysMutex);
    const auto found = displayUsers().find(display);
    if (found == displayUsers().end())
        return;
    if (--found->second == 0) {
        // The driver stays mapped after eglTerminate: a leak check at exit can then still
        // name it and its allocations (and their suppressions match).
        detail::pinDriverModules();
        eglTerminate(display);
        displayUsers().erase(found);
    }
}

// A fork copies EGL's and the driver's state but not the driver's threads: in the child, a
// context of the parent would wait for them forever. Around a fork the display counts are
// held still; in the child the parent's displays are set aside, and one EGL and one GLX call
// let the dispatch library see the new process and drop the parent's current context, so that
// GL calls there do nothing (tovra's owners then throw for want of a context) instead of
// hanging. Either front seeing the fork later (glewInit calls GLX) would drop the child's own
// context.
void lockDisplays() {
    displaysMutex.lock();
}
void unlockDisplays() {
    displaysMutex.unlock();
}
void forgetParentDisplays() {
    for (const auto& [display, users] : displayUsers())
        parentDisplays().push_back(display);
    displayUsers().clear();
    displaysMutex.unlock();
    eglGetCurrentContext();
    glXGetCurrentContext();
}
void watchForks() {
    static std::once_flag once;
    std::call_once(once,
                   [] { pthread_atfork(lockDisplays, unlockDisplays, forgetParentDisplays); });
}

struct Candidate {
    std::string platform;
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string failure;       // why there is no display, when there is none
    std::optional<int> device; // the EGL device's index, on the device platform
};

/// The displays to try, in order: every EGL device, the surfaceless platform, the default.
std::vector<Candidate> candidates(std::string& noEGL) {
    std::vector<Candidate> found;
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    const bool platforms = hasExtension(client, "EGL_EXT_platform_base") && getPlatformDisplay;

    if (platforms && hasExtension(client, "EGL_EXT_platform_device")) {
        int index = 0;
        for (const detail::EglDevice& each : detail::eglDevices()) {
            Candidate device{"device", detail::eglDeviceDisplay(each.handle), {}, index++};
            if (device.display == EGL_NO_DISPLAY)
                device.failure = failed("eglGetPlatformDisplayEXT(device)");
            found.push_back(std::move(device));
        }
    }
    if (platforms && hasExtension(client, "EGL_MESA_platform_surfaceless")) {
        Candidate surfaceless{"surfaceless", EGL_NO_DISPLAY, {}, {}};
        surfaceless.display =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (surfaceless.display == EGL_NO_DISPLAY)
            surfaceless.failure = failed("eglGetPlatformDisplayEXT(surfaceless)");
        found.push_back(std::move(surfaceless));
    }
    Candidate fallback{"default", eglGetDisplay(EGL_DEFAULT_DISPLAY), {}, {}};
    if (fallback.display == EGL_NO_DISPLAY)
        fallback.failure = failed("eglGetDisplay(EGL_DEFAULT_DISPLAY)");
    found.push_back(std::move(fallback));

    if (found.size() == 1 && found.back().display == EGL_NO_DISPLAY)
        noEGL = "no EGL driver answers (no device, no surfaceless platform, no default display)";
    return found;
}

// Builds the list that eglCreateContext reads up to EGL_NONE. A major version of 0 leaves version
// and profile to the driver. Profiles exist from OpenGL 3.2 on, so 3.1 gets no profile entry,
// while 3.3 with debug gives four pairs and the terminator, 9 values.
std::vector<EGLint> contextAttributes(int major, int minor, HeadlessContext::Profile profile,
                                      bool debug) {
    std::vector<EGLint> attributes;
    if (major > 0) {
        attributes.insert(attributes.end(),
                          {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor});
        if (major > 3 || (major == 3 && minor >= 2)) {
            attributes.insert(attributes.end(),
                              {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               profile == HeadlessContext::Profile::CORE
                                   ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                   : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT});
        }
    }
    if (debug)
        attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
    attributes.push_back(EGL_NONE);
    return attributes;
}

// Words for the error message: 4.5, core and debug give "OpenGL 4.5 core debug context", and a
// major version of 0 gives "OpenGL default context".
std::string describe(int major, int minor, HeadlessContext::Profile profile, bool debug) {
    std::string text = "OpenGL ";
    if (major > 0) {
        text += std::to_string(major) + "." + std::to_string(minor) +
                (profile == HeadlessContext::Profile::CORE ? " core" : " compatibility");
    } else {
        text += "default";
    }
    return text + (debug ? " debug" : "") + " context";
}

// glGetString returns null on failure, from which a std::string must not be built; the text is
// then empty.
std::string glString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

/// Loads the entry points into the context just made current. Debian's GLEW is built for
/// GLX: on an EGL context glewInit loads the GL functions, then reports
/// GLEW_ERROR_NO_GLX_DISPLAY for the GLX ones; that status is taken only when the functions
/// are really there.
///
/// GLEW's pointers and flags are process-wide, and the same for every context of one driver
/// and version: they are loaded again only for a context of another kind, so that a thread
/// making its context does not rewrite them while others draw through them.
bool loadEntryPoints(std::string& why) {
    static std::mutex loading;
    static std::string loadedFor;
    const std::lock_guard lock(loading);
    const std::string kind =
        glString(GL_VENDOR) + '\n' + glString(GL_RENDERER) + '\n' + glString(GL_VERSION);
    if (!loadedFor.empty() && kind == loadedFor)
        return true;
    loadedFor.clear();
    const GLenum status = glewInit();
    const bool loaded = glGenBuffers != nullptr && glGenFramebuffers != nullptr &&
                        glGetString(GL_VERSION) != nullptr;
    if ((status == GLEW_OK || status == GLEW_ERROR_NO_GLX_DISPLAY) && loaded) {
        loadedFor = kind;
        return true;
    }
    why = "glewInit failed with status " + std::to_string(status) +
          (loaded ? "" : " and left the GL entry points unloaded");
    return false;
}

/// "there is 1: 0 (llvmpipe (LLVM 15.0.6, 256 bits), software)", or "there are none".
std::string listDevices() {
    const std::vector<HeadlessContext::Device> devices = HeadlessContext::devices();
    if (devices.empty())
        return "there are none";
    std::string text =
        devices.size() == 1 ? "there is 1: " : "there are " + std::to_string(devices.size()) + ": ";
    for (const HeadlessContext::Device& device : devices) {
        text += (device.index == 0 ? "" : ", ") + std::to_string(device.index) + " (" +
                (device.renderer.empty() ? "no context" : device.renderer);
        if (device.software)
            text += ", software";
        if (!device.drmNode.empty())
            text += ", " + device.drmNode;
        if (device.cudaDevice)
            text += ", CUDA " + std::to_string(*device.cudaDevice);
        text += ")";
    }
    return text;
}

/// The device TOVRA_EGL_DEVICE names; unset when it is unset or empty.
std::optional<int> deviceFromEnvironment() {
    const char* value = std::getenv("TOVRA_EGL_DEVICE");
    if (value == nullptr || *value == '\0')
        return {};
    char* end = nullptr;
    const long index = std::strtol(value, &end, 10);
    if (*end != '\0' || index < 0 || index > 1'000'000 || *value < '0' || *value > '9')
        throw std::runtime_error(std::string("HeadlessContext: TOVRA_EGL_DEVICE is \"") + value +
                                 "\", not an EGL device index (0, 1, ...)");
    return static_cast<int>(index);
}

/// The index of the device `settings` (or else the environment) ask for; unset for any.
std::optional<int> chosenDevice(const HeadlessContext::Settings& settings, bool sharing,
                                std::string& askedBy) {
    std::optional<int> chosen = settings.device;
    askedBy = "asked in the settings";
    if (settings.cudaDevice) {
        const std::vector<detail::EglDevice> devices = detail::eglDevices();
        int index = 0;
        while (index < static_cast<int>(devices.size()) &&
               devices[static_cast<std::size_t>(index)].cudaDevice != settings.cudaDevice)
            ++index;
        const std::string cuda = "CUDA device " + std::to_string(*settings.cudaDevice);
        if (index == static_cast<int>(devices.size()))
            throw std::runtime_error("HeadlessContext: no EGL device is " + cuda + "; " +
                                     listDevices());
        if (chosen && *chosen != index)
            throw std::runtime_error("HeadlessContext: EGL device " + std::to_string(*chosen) +
                                     " asked, but " + cuda + " is EGL device " +
                                     std::to_string(index));
        chosen = index;
    }
    if (!chosen && !sharing) {
        chosen = deviceFromEnvironment();
        askedBy = "asked by TOVRA_EGL_DEVICE";
    }
    return chosen;
}

/// The candidates `settings` allow: only the device chosen, only the display shared with.
std::vector<Candidate> allowedCandidates(const HeadlessContext::Settings& settings,
                                         EGLDisplay shared, std::string& noEGL) {
    std::string askedBy;
    const std::optional<int> chosen = chosenDevice(settings, shared != EGL_NO_DISPLAY, askedBy);
    std::vector<Candidate> all = candidates(noEGL);
    std::vector<Candidate> allowed;
    for (Candidate& candidate : all) {
        if ((!chosen || candidate.device == chosen) &&
            (shared == EGL_NO_DISPLAY || candidate.display == shared))
            allowed.push_back(std::move(candidate));
    }
    if (chosen && allowed.empty() && (shared == EGL_NO_DISPLAY || !settings.device))
        throw std::runtime_error("HeadlessContext: no EGL device " + std::to_string(*chosen) +
                                 " (" + askedBy + "); " + listDevices());
    if (allowed.empty())
        throw std::runtime_error(
            "HeadlessContext: the context to share with is on another display than " +
            (chosen ? "EGL device " + std::to_string(*chosen) : std::string("any offered")));
    return allowed;
}

} // namespace

std::vector<HeadlessContext::Device> HeadlessContext::devices() {
    const std::vector<detail::EglDevice> found = detail::eglDevices();
    std::vector<Device> devices;
    for (std::size_t i = 0; i < found.size(); ++i) {
        Device device;
        device.index = static_cast<int>(i);
        device.software = found[i].software;
        device.drmNode = found[i].drmNode;
        device.cudaDevice = found[i].cudaDevice;
        try {
            Settings settings;
            settings.device = device.index;
            device.renderer = HeadlessContext(settings).renderer();
        } catch (const std::exception&) {
            // Listed all the same: a device no context can be made on is still there.
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

HeadlessContext::HeadlessContext()
    : HeadlessContext(Settings{}) {}

HeadlessContext::HeadlessContext(int major, int minor, Profile profile, bool debug)
    : HeadlessContext(Settings{major, minor, profile, debug, {}, {}, nullptr}) {}

HeadlessContext::HeadlessContext(const Settings& settings) {
    const auto [major, minor, profile, debug, device, cudaDevice, share] = settings;
    const std::string wanted = describe(major, minor, profile, debug);
    if (major < 0 || minor < 0)
        throw std::invalid_argument("HeadlessContext: no such version as " + std::to_string(major) +
                                    "." + std::to_string(minor));
    if (share != nullptr && share->context == nullptr)
        throw std::invalid_argument("HeadlessContext: the context to share with was moved from");
    if (share != nullptr && share->process != static_cast<long>(getpid()))
        throw std::runtime_error("HeadlessContext: the context to share with was made before a "
                                 "fork, in the parent process");
    watchForks();
    std::string noEGL;
    const std::vector<Candidate> allowed = allowedCandidates(
        settings, share != nullptr ? static_cast<EGLDisplay>(share->display) : EGL_NO_DISPLAY,
        noEGL);

    previousDisplay = eglGetCurrentDisplay();
    previousDraw = eglGetCurrentSurface(EGL_DRAW);
    previousRead = eglGetCurrentSurface(EGL_READ);
    previousContext = eglGetCurrentContext();
    const auto restorePrevious = [this] {
        if (previousContext != EGL_NO_CONTEXT)
            eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
        else
            eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    };

    std::vector<std::string> failures;
    const std::vector<EGLint> attributes = contextAttributes(major, minor, profile, debug);
    const EGLContext shareContext = share != nullptr ? share->context : EGL_NO_CONTEXT;
    for (const Candidate& candidate : allowed) {
        const auto fail = [&](const std::string& why) {
            failures.push_back(candidate.platform + ": " + why);
        };
        if (candidate.display == EGL_NO_DISPLAY) {
            fail("no display (" + candidate.failure + ")");
            continue;
        }
        std::string why;
        if (!acquireDisplay(candidate.display, why)) {
            fail(why);
            continue;
        }
        EGLContext made = EGL_NO_CONTEXT;
        const auto abandon = [&](const std::string& reason) {
            fail(reason);
            if (made != EGL_NO_CONTEXT) {
                restorePrevious();
                eglDestroyContext(candidate.display, made);
            }
            releaseDisplay(candidate.display);
        };

        if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
            abandon("no OpenGL API (" + failed("eglBindAPI") + ")");
            continue;
        }
        // Surfaceless displays offer their configs for pbuffers only; a context made on
        // one is never bound to a surface anyway.
        const EGLint configAttributes[] = {
            EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE,
        };
        EGLConfig config = nullptr;
        EGLint configs = 0;
        if (eglChooseConfig(candidate.display, configAttributes, &config, 1, &configs) !=
                EGL_TRUE ||
            configs == 0) {
            const char* extensions = eglQueryString(candidate.display, EGL_EXTENSIONS);
            if (!hasExtension(extensions, "EGL_KHR_no_config_context")) {
                abandon("no config for OpenGL (eglChooseConfig found none)");
                continue;
            }
            config = EGL_NO_CONFIG_KHR;
        }
        made = eglCreateContext(candidate.display, config, shareContext, attributes.data());
        if (made == EGL_NO_CONTEXT) {
            abandon("no context (" + failed("eglCreateContext") + ")");
            continue;
        }
        if (eglMakeCurrent(candidate.display, EGL_NO_SURFACE, EGL_NO_SURFACE, made) != EGL_TRUE) {
            abandon("context not made current (" + failed("eglMakeCurrent") + ")");
            continue;
        }
        if (!loadEntryPoints(why)) {
            abandon(why);
            continue;
        }
        GLint gotMajor = 0;
        GLint gotMinor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &gotMajor);
        glGetIntegerv(GL_MINOR_VERSION, &gotMinor);
        if (gotMajor < major || (gotMajor == major && gotMinor < minor)) {
            abandon("context version " + std::to_string(gotMajor) + "." + std::to_string(gotMinor) +
                    " is lower than asked");
            continue;
        }
        GLint flags = 0;
        glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
        if (debug && (flags & GL_CONTEXT_FLAG_DEBUG_BIT) == 0) {
            abandon("the context made has no debug flag");
            continue;
        }
        // Loading may leave an error behind on some drivers; the caller starts clean.
        while (glGetError() != GL_NO_ERROR) {
        }
        display = candidate.display;
        context = made;
        rendererText = glString(GL_RENDERER);
        versionText = glString(GL_VERSION);
        platformName = candidate.platform;
        deviceIndex = candidate.device;
        process = static_cast<long>(getpid());
        // Displays tried before this one and given up were released as they failed.
        return;
    }

    std::string message = "HeadlessContext: cannot make an " + wanted + ": ";
    if (!noEGL.empty())
        message += noEGL + "; ";
    for (std::size_t i = 0; i < failures.size(); ++i)
        message += (i == 0 ? "" : "; ") + failures[i];
    throw std::runtime_error(message);
}

HeadlessContext::~HeadlessContext() {
    release();
}

HeadlessContext::HeadlessContext(HeadlessContext&& other) noexcept
    : display(std::exchange(other.display, nullptr))
    , context(std::exchange(other.context, nullptr))
    , previousDisplay(std::exchange(other.previousDisplay, nullptr))
    , previousDraw(std::exchange(other.previousDraw, nullptr))
    , previousRead(std::exchange(other.previousRead, nullptr))
    , previousContext(std::exchange(other.previousContext, nullptr))
    , rendererText(std::move(other.rendererText))
    , versionText(std::move(other.versionText))
    , platformName(std::move(other.platformName))
    , deviceIndex(std::exchange(other.deviceIndex, std::nullopt))
    , process(std::exchange(other.process, 0)) {}

HeadlessContext& HeadlessContext::operator=(HeadlessContext&& other) noexcept {
    if (this != &other) {
        release();
        display = std::exchange(other.display, nullptr);
        context = std::exchange(other.context, nullptr);
        previousDisplay = std::exchange(other.previousDisplay, nullptr);
        previousDraw = std::exchange(other.previousDraw, nullptr);
        previousRead = std::exchange(other.previousRead, nullptr);
        previousContext = std::exchange(other.previousContext, nullptr);
        rendererText = std::move(other.rendererText);
        versionText = std::move(other.versionText);
        platformName = std::move(other.platformName);
        deviceIndex = std::exchange(other.deviceIndex, std::nullopt);
        process = std::exchange(other.process, 0);
    }
    return *this;
}

void HeadlessContext::makeCurrent() const {
    if (context == nullptr)
        throw std::runtime_error("HeadlessContext: makeCurrent on a moved-from context");
    if (process != static_cast<long>(getpid()))
        throw std::runtime_error("HeadlessContext: makeCurrent in process " +
                                 std::to_string(getpid()) + " on a context made in process " +
                                 std::to_string(process) +
                                 " before a fork: make the child's context after the fork");
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
        throw std::runtime_error("HeadlessContext: " + failed("eglMakeCurrent"));
}

void HeadlessContext::release() noexcept {
    if (context == nullptr)
        return;
    // In the child of a fork the parent's context is a copy the driver cannot serve: it is
    // forgotten there and released by the parent.
    if (process != static_cast<long>(getpid())) {
        context = nullptr;
        display = nullptr;
        return;
    }
    // Names its owners left waiting go now, or never: a later context may get this address.
    if (eglGetCurrentContext() == context)
        OwnerContext::DeletePending();
    OwnerContext::Forget(context);
    if (eglGetCurrentContext() == context) {
        if (previousContext != EGL_NO_CONTEXT &&
            eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext) ==
                EGL_TRUE) {
            // The context current before this one is current again.
        } else {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
    }
    eglDestroyContext(display, context);
    releaseDisplay(display);
    context = nullptr;
    display = nullptr;
}

} // namespace tovra
