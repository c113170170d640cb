#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/HeadlessContext.hpp>
#include <tovra/OwnerContext.hpp>

namespace tovra {

namespace {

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
    return std::string(call) + " failed with " + eglErrorName(eglGetError());
}

bool hasExtension(const char* extensions, const char* name) {
    if (extensions == nullptr)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at != nullptr;
         at = std::strstr(at + length, name)) {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// EGL displays are per process, not per caller, and eglTerminate ends every context on one:
// each display is initialised once and terminated when its last context goes.
std::mutex displaysMutex;
std::map<EGLDisplay, int>& displayUsers() {
    // Never destroyed: a context kept in a static may be released after this would be.
    static auto* users = new std::map<EGLDisplay, int>;
    return *users;
}

bool acquireDisplay(EGLDisplay display, std::string& why) {
    const std::lock_guard lock(displaysMutex);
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
        eglTerminate(display);
        displayUsers().erase(found);
    }
}

struct Candidate {
    std::string platform;
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string failure; // why there is no display, when there is none
};

/// The displays to try, in order: every EGL device, the surfaceless platform, the default.
std::vector<Candidate> candidates(std::string& noEGL) {
    std::vector<Candidate> found;
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    const bool platforms = hasExtension(client, "EGL_EXT_platform_base") && getPlatformDisplay;

    if (platforms && hasExtension(client, "EGL_EXT_platform_device")) {
        const auto queryDevices =
            reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        EGLint count = 0;
        if (queryDevices != nullptr && queryDevices(0, nullptr, &count) == EGL_TRUE && count > 0) {
            std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
            queryDevices(count, devices.data(), &count);
            for (EGLint i = 0; i < count; ++i) {
                Candidate device{"device", EGL_NO_DISPLAY, {}};
                device.display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT,
                                                    devices[static_cast<std::size_t>(i)], nullptr);
                if (device.display == EGL_NO_DISPLAY)
                    device.failure = failed("eglGetPlatformDisplayEXT(device)");
                found.push_back(std::move(device));
            }
        }
    }
    if (platforms && hasExtension(client, "EGL_MESA_platform_surfaceless")) {
        Candidate surfaceless{"surfaceless", EGL_NO_DISPLAY, {}};
        surfaceless.display =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (surfaceless.display == EGL_NO_DISPLAY)
            surfaceless.failure = failed("eglGetPlatformDisplayEXT(surfaceless)");
        found.push_back(std::move(surfaceless));
    }
    Candidate fallback{"default", eglGetDisplay(EGL_DEFAULT_DISPLAY), {}};
    if (fallback.display == EGL_NO_DISPLAY)
        fallback.failure = failed("eglGetDisplay(EGL_DEFAULT_DISPLAY)");
    found.push_back(std::move(fallback));

    if (found.size() == 1 && found.back().display == EGL_NO_DISPLAY)
        noEGL = "no EGL driver answers (no device, no surfaceless platform, no default display)";
    return found;
}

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

std::string glString(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

/// Loads the entry points into the context just made current. Debian's GLEW is built for
/// GLX: on an EGL context glewInit loads the GL functions, then reports
/// GLEW_ERROR_NO_GLX_DISPLAY for the GLX ones; that status is taken only when the functions
/// are really there.
bool loadEntryPoints(std::string& why) {
    const GLenum status = glewInit();
    const bool loaded = glGenBuffers != nullptr && glGenFramebuffers != nullptr &&
                        glGetString(GL_VERSION) != nullptr;
    if ((status == GLEW_OK || status == GLEW_ERROR_NO_GLX_DISPLAY) && loaded)
        return true;
    why = "glewInit failed with status " + std::to_string(status) +
          (loaded ? "" : " and left the GL entry points unloaded");
    return false;
}

} // namespace

HeadlessContext::HeadlessContext()
    : HeadlessContext(0, 0, Profile::COMPATIBILITY, false) {}

HeadlessContext::HeadlessContext(int major, int minor, Profile profile, bool debug) {
    const std::string wanted = describe(major, minor, profile, debug);
    if (major < 0 || minor < 0)
        throw std::invalid_argument("HeadlessContext: no such version as " + std::to_string(major) +
                                    "." + std::to_string(minor));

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

    std::string noEGL;
    std::vector<std::string> failures;
    const std::vector<EGLint> attributes = contextAttributes(major, minor, profile, debug);
    for (const Candidate& candidate : candidates(noEGL)) {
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
        made = eglCreateContext(candidate.display, config, EGL_NO_CONTEXT, attributes.data());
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
    , platformName(std::move(other.platformName)) {}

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
    }
    return *this;
}

void HeadlessContext::makeCurrent() const {
    if (context == nullptr)
        throw std::runtime_error("HeadlessContext: makeCurrent on a moved-from context");
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
        throw std::runtime_error("HeadlessContext: " + failed("eglMakeCurrent"));
}

void HeadlessContext::release() noexcept {
    if (context == nullptr)
        return;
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
