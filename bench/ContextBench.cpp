// Starting to render headless: an OpenGL 3.3 core context made on the EGL device, an 8-bit
// frame buffer of the window's size (the Settings kind: one level, where the two-size
// constructor's texture also builds a mipmap chain, which costs several times the rest here),
// one clear and one pixel read back (which waits for the frame), then everything released. The
// library's HeadlessContext and FrameBuffer against the same EGL and GL calls written out by hand,
// glewInit included. Each start runs on a thread of its own, so the benchmark window's context
// stays current on the main thread.
#include <GL/glew.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include <tovra/FrameBuffer.hpp>
#include <tovra/HeadlessContext.hpp>

#include "Bench.hpp"

namespace tovra::bench {

namespace {

/// The first frame: clear and wait for one pixel of it.
std::uint8_t clearAndReadOnePixel() {
    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::array<std::uint8_t, 4> pixel{};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel[2];
}

std::uint8_t libraryStart() {
    HeadlessContext::Settings settings;
    settings.major = 3;
    settings.minor = 3;
    settings.profile = HeadlessContext::Profile::CORE;
    const HeadlessContext context(settings);
    const FrameBuffer target(windowWidth, windowHeight, FrameBuffer::Settings{});
    return clearAndReadOnePixel();
}

std::uint8_t rawStart() {
    const auto queryDevices =
        reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDeviceEXT device = EGL_NO_DEVICE_EXT;
    EGLint devices = 0;
    if (queryDevices == nullptr || getPlatformDisplay == nullptr ||
        queryDevices(1, &device, &devices) != EGL_TRUE || devices < 1)
        throw std::runtime_error("no EGL device");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
    if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE ||
        eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
        throw std::runtime_error("eglInitialize failed");
    const std::array<EGLint, 5> configAttributes = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                                    EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    eglChooseConfig(display, configAttributes.data(), &config, 1, &configs);
    const std::array<EGLint, 7> contextAttributes = {EGL_CONTEXT_MAJOR_VERSION,
                                                     3,
                                                     EGL_CONTEXT_MINOR_VERSION,
                                                     3,
                                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, configs > 0 ? config : EGL_NO_CONFIG_KHR,
                                          EGL_NO_CONTEXT, contextAttributes.data());
    if (context == EGL_NO_CONTEXT ||
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
        throw std::runtime_error("no EGL context");
    glewInit();

    // The library's 8-bit target: an RGBA8 texture of one level and a depth-stencil
    // renderbuffer.
    GLuint texture = 0;
    GLuint depth = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, windowWidth, windowHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, windowWidth, windowHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("incomplete framebuffer");
    const std::uint8_t blue = clearAndReadOnePixel();
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);

    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    return blue;
}

/// Runs `start` on a thread of its own; throws when the frame was not the one cleared.
template <typename Start>
void onAThread(Start start) {
    std::uint8_t blue = 0;
    std::thread thread([&blue, start] { blue = start(); });
    thread.join();
    if (blue != 191)
        throw std::runtime_error("the first frame was not cleared");
}

void contextFirstFrame(benchmark::State& state, Clock clock) {
    try {
        alternate(
            state, clock, 1, [] { onAThread(libraryStart); }, [] { onAThread(rawStart); });
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
    checkGL(state);
}

void addPairs() {
    pair("headless-context-first-frame", 1.05, Clock::Real, contextFirstFrame);
}

const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench
