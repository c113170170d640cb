/*
 * Ties the deletion of GL names to the context that owns them. currentContext identifies the
 * thread's context by its EGL or GLX handle; releaseName compares that with the owner and either
 * deletes at once or queues the name in one process-wide registry, which deleteWaiting drains once
 * the owner is current. The registry's lists and handler are used under its mutex, while an atomic
 * copy of the queue length lets anyWaiting and waitingCount answer without locking. Deletions and
 * the handler run with the mutex released.
 */
#include "detail/ContextNames.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace tovra::detail {

namespace {

using CurrentContext = void* (*)();

/// The current-context query of the first of `libraries` the process has loaded, or null.
/// Looked up through the library's own handle, so that a tracer preloaded in front of it
/// records nothing.
CurrentContext lookup(const std::array<const char*, 2>& libraries, const char* function) {
    for (const char* library : libraries) {
        if (library == nullptr)
            continue;
        // RTLD_NOLOAD yields a handle only for a library already in the process and takes a
        // reference on it; the dlclose below gives back just that reference.
        void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr)
            continue;
        auto* found = reinterpret_cast<CurrentContext>(dlsym(handle, function));
        dlclose(handle);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

/// The query of one API, found once its library is loaded; until then each read looks again.
class Reader {
public:
    Reader(const std::array<const char*, 2>& libraries, const char* function)
        : libraries(libraries)
        , function(function) {}
    void* read() {
        CurrentContext query = found.load(std::memory_order_acquire);
        // A failed lookup is not cached, so a library loaded later is still found. Threads that
        // race here each look the query up and store it, without a lock.
        if (query == nullptr) {
            query = lookup(libraries, function);
            if (query == nullptr)
                return nullptr;
            found.store(query, std::memory_order_release);
        }
        return query();
    }

private:
    std::array<const char*, 2> libraries;
    const char* function;
    std::atomic<CurrentContext> found{nullptr};
};

} // namespace

const void* currentContext() {
    static Reader egl({"libEGL.so.1", nullptr}, "eglGetCurrentContext");
    // GLVND's GLX library where there is one, the GL library of a driver without GLVND
    // otherwise.
    static Reader glx({"libGLX.so.0", "libGL.so.1"}, "glXGetCurrentContext");
    // GLX is asked only when EGL reports no context or is not loaded.
    if (const void* context = egl.read())
        return context;
    return glx.read();
}

namespace {

struct Waiting {
    const void* context;
    GLenum identifier;
    GLuint name;
};

// `count` mirrors waiting.size() and must be stored again, under `lock`, after each change to the
// list.
struct Registry {
    std::mutex lock;
    std::vector<Waiting> waiting;
    std::vector<const void*> reported;
    StrandedHandler handler = nullptr;
    std::atomic<std::size_t> count{0};
};

// Built on first use, so a caller running during static initialisation finds it ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

void deleteNow(GLenum identifier, GLuint name) {
    switch (identifier) {
    case GL_TEXTURE:
        glDeleteTextures(1, &name);
        break;
    case GL_FRAMEBUFFER:
        glDeleteFramebuffers(1, &name);
        break;
    case GL_RENDERBUFFER:
        glDeleteRenderbuffers(1, &name);
        break;
    case GL_BUFFER:
        glDeleteBuffers(1, &name);
        break;
    case GL_VERTEX_ARRAY:
        glDeleteVertexArrays(1, &name);
        break;
    case GL_PROGRAM:
        glDeleteProgram(name);
        break;
    case GL_SHADER:
        glDeleteShader(name);
        break;
    case GL_SAMPLER:
        glDeleteSamplers(1, &name);
        break;
    case GL_QUERY:
        glDeleteQueries(1, &name);
        break;
    default:
        break;
    }
}

// GL_SHADER has no case of its own and takes the default.
const char* kindName(GLenum identifier) {
    switch (identifier) {
    case GL_TEXTURE:
        return "texture";
    case GL_FRAMEBUFFER:
        return "framebuffer";
    case GL_RENDERBUFFER:
        return "renderbuffer";
    case GL_BUFFER:
        return "buffer";
    case GL_VERTEX_ARRAY:
        return "vertex array";
    case GL_PROGRAM:
        return "program";
    case GL_SAMPLER:
        return "sampler";
    case GL_QUERY:
        return "query";
    default:
        return "shader";
    }
}

std::string address(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

} // namespace

std::size_t deleteWaiting(const void* context) {
    Registry& names = registry();
    std::vector<Waiting> due;
    {
        const std::lock_guard<std::mutex> held(names.lock);
        // Names of other contexts move to the front in their old order, and `mine` marks where
        // this context's begin. With A1, B2, A3 waiting and context A given, the list becomes B2,
        // A1, A3: A1 and A3 are due, the count drops to 1 and the answer is 2.
        const auto mine = std::stable_partition(
            names.waiting.begin(), names.waiting.end(),
            [&](const Waiting& waiting) { return waiting.context != context; });
        due.assign(mine, names.waiting.end());
        names.waiting.erase(mine, names.waiting.end());
        names.count.store(names.waiting.size(), std::memory_order_release);
    }
    // Works from the local copy, so other threads can queue names during the GL calls.
    for (const Waiting& waiting : due)
        deleteNow(waiting.identifier, waiting.name);
    return due.size();
}

bool anyWaiting() {
    return registry().count.load(std::memory_order_acquire) != 0;
}

std::size_t waitingCount() {
    return registry().count.load(std::memory_order_acquire);
}

void releaseName(const void* context, GLenum identifier, GLuint name) noexcept {
    if (name == 0)
        return;
    const void* now = currentContext();
    if (now == context) {
        deleteNow(identifier, name);
        // The atomic read spares a release the mutex when nothing waits.
        if (now != nullptr && anyWaiting())
            deleteWaiting(now);
        return;
    }
    Registry& names = registry();
    try {
        std::string message;
        StrandedHandler handler = nullptr;
        {
            const std::lock_guard<std::mutex> held(names.lock);
            names.waiting.push_back({context, identifier, name});
            names.count.store(names.waiting.size(), std::memory_order_release);
            // Only the first name stranded for a context builds a message; for later ones it stays
            // empty, which ends the call below.
            if (std::find(names.reported.begin(), names.reported.end(), context) ==
                names.reported.end()) {
                names.reported.push_back(context);
                // Copied under the lock but called after it is dropped, so that a handler may
                // itself use functions that lock the registry: the mutex is not recursive.
                handler = names.handler;
                message = std::string("tovra: ") + kindName(identifier) + " " +
                          std::to_string(name) + " of GL context " + address(context) +
                          " was released while " +
                          (now == nullptr ? std::string("no context") : "context " + address(now)) +
                          " is current; it and the other names of its context are deleted when "
                          "that context is current again";
            }
        }
        if (message.empty())
            return;
        if (handler != nullptr)
            handler(message);
        else
            std::cerr << message << '\n';
    } catch (...) {
        // Out of memory while keeping it: the name leaks rather than going in a wrong context.
    }
}

void setStrandedHandler(StrandedHandler handler) {
    Registry& names = registry();
    const std::lock_guard<std::mutex> held(names.lock);
    names.handler = handler;
}

// Contexts are told apart by address alone, so clearing both lists keeps a later context at the
// same address from inheriting old names or going unreported.
void forget(const void* context) {
    Registry& names = registry();
    const std::lock_guard<std::mutex> held(names.lock);
    names.waiting.erase(
        std::remove_if(names.waiting.begin(), names.waiting.end(),
                       [&](const Waiting& waiting) { return waiting.context == context; }),
        names.waiting.end());
    names.reported.erase(std::remove(names.reported.begin(), names.reported.end(), context),
                         names.reported.end());
    names.count.store(names.waiting.size(), std::memory_order_release);
}

} // namespace tovra::detail
