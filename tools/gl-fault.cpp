// libtovra-gl-fault: loaded with LD_PRELOAD, it makes one chosen GL call fail the way a driver
// fails it, and keeps a ledger of the GL names handed out and deleted.
//
//   TOVRA_GL_FAULT=glBufferData@3     the 3rd call of glBufferData fails, later ones work
//   TOVRA_GL_FAULT=glBufferData@3+    the 3rd call and every later one fail
//   TOVRA_GL_FAULT_REPORT=FILE        at exit, write the calls counted, the faults made, every
//                                     name still alive and every deletion of a name that was
//                                     not alive (deleted twice, or never made)
//   TOVRA_GL_FAULT_ARMED=0            count and fail nothing until the program calls
//                                     tovra_gl_fault_arm (see the functions at the end)
//
// GL entry points beyond 1.1 are reached through the pointers GLEW loads with
// glXGetProcAddressARB or eglGetProcAddress, so those loaders are wrapped to hand out the
// wrappers below; the 1.1 entry points (textures, glGetError) are wrapped as symbols.
//
// A failure looks like what GL does when it runs out of memory or has no context: an
// allocation (glBufferData, glTexImage2D, glRenderbufferStorage, its multisample form) is made with
// size 0 and GL_OUT_OF_MEMORY is raised; glGen* give name 0 and glCreate* return 0; glMapBuffer
// gives null and raises GL_OUT_OF_MEMORY; glBufferSubData and glCopyBufferSubData write nothing and
// raise GL_OUT_OF_MEMORY; glUnmapBuffer unmaps but answers GL_FALSE;
// glFramebufferTexture2D, glFramebufferRenderbuffer and glBlitFramebuffer do nothing and raise
// GL_INVALID_OPERATION, as GL does for an attachment or blit it refuses;
// eglCreateContext gives EGL_NO_CONTEXT and the next eglGetError EGL_BAD_ALLOC;
// glGetUniformLocation answers -1; glCheckFramebufferStatus answers
// GL_FRAMEBUFFER_UNSUPPORTED; glGetShaderiv and glGetProgramiv answer GL_FALSE for the compile
// and link status (only those queries are counted). Raised errors are handed out by
// glGetError before GL's own.
// Only EGL's types and names: no window-system headers.
#define EGL_NO_X11
#include <GL/gl.h>
#include <GL/glext.h>

#include <EGL/egl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Fault {
    std::string function;
    unsigned long at = 0;
    bool forGood = false;
};

struct Ledger {
    bool armed = true;
    Fault fault;
    std::map<std::string, unsigned long> calls;
    unsigned long fired = 0;
    std::deque<GLenum> raised;
    EGLint eglRaised = EGL_SUCCESS;
    std::map<std::string, std::set<GLuint>> live;
    std::vector<std::string> badDeletes;
};

Fault parse(const char* text) {
    Fault fault;
    if (text == nullptr || *text == '\0')
        return fault;
    const std::string request(text);
    const auto at = request.find('@');
    if (at == std::string::npos)
        return fault;
    fault.function = request.substr(0, at);
    fault.at = std::strtoul(request.c_str() + at + 1, nullptr, 10);
    fault.forGood = request.back() == '+';
    return fault;
}

Ledger& ledger() {
    static Ledger* const state = [] {
        auto* made = new Ledger; // NOLINT(cppcoreguidelines-owning-memory): lives to the end
        const char* armed = std::getenv("TOVRA_GL_FAULT_ARMED");
        made->armed = armed == nullptr || std::strcmp(armed, "0") != 0;
        made->fault = parse(std::getenv("TOVRA_GL_FAULT"));
        return made;
    }();
    return *state;
}

/// Counts a call of `function` and answers whether it is to fail.
bool failing(const char* function) {
    Ledger& state = ledger();
    if (!state.armed)
        return false;
    const unsigned long number = ++state.calls[function];
    const Fault& fault = state.fault;
    if (fault.function != function || fault.at == 0)
        return false;
    const bool fails = fault.forGood ? number >= fault.at : number == fault.at;
    if (fails)
        ++state.fired;
    return fails;
}

void raise(GLenum error) {
    ledger().raised.push_back(error);
}

void made(const char* kind, GLsizei n, const GLuint* names) {
    for (GLsizei i = 0; i < n; ++i)
        if (names[i] != 0)
            ledger().live[kind].insert(names[i]);
}

void deleted(const char* kind, GLsizei n, const GLuint* names) {
    for (GLsizei i = 0; i < n; ++i) {
        if (names[i] == 0)
            continue;
        if (ledger().live[kind].erase(names[i]) == 0)
            ledger().badDeletes.push_back(std::string(kind) + " " + std::to_string(names[i]));
    }
}

void report() {
    const char* file = std::getenv("TOVRA_GL_FAULT_REPORT");
    if (file == nullptr)
        return;
    FILE* out = std::fopen(file, "w");
    if (out == nullptr)
        return;
    const Ledger& state = ledger();
    for (const auto& [function, count] : state.calls)
        std::fprintf(out, "calls %s %lu\n", function.c_str(), count);
    std::fprintf(out, "fired %lu\n", state.fired);
    for (const auto& [kind, names] : state.live)
        for (const GLuint name : names)
            std::fprintf(out, "leaked %s %u\n", kind.c_str(), name);
    for (const std::string& bad : state.badDeletes)
        std::fprintf(out, "bad-delete %s\n", bad.c_str());
    std::fclose(out);
}

struct ReportAtExit {
    ReportAtExit(const ReportAtExit&) = delete;
    ReportAtExit& operator=(const ReportAtExit&) = delete;
    ReportAtExit() = default;
    ~ReportAtExit() { report(); }
};
const ReportAtExit reportAtExit;

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The real entry points behind the loaded pointers, filled in as GLEW asks for them.
std::map<std::string, void*>& realEntries() {
    static std::map<std::string, void*> entries;
    return entries;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(realEntries()[name]);
}

// --- wrappers of the loaded entry points -------------------------------------------------

void genNames(const char* function, const char* kind, GLsizei n, GLuint* names) {
    using Gen = void(APIENTRY*)(GLsizei, GLuint*);
    if (failing(function)) {
        for (GLsizei i = 0; i < n; ++i)
            names[i] = 0;
        return;
    }
    real<Gen>(function)(n, names);
    made(kind, n, names);
}

void deleteNames(const char* function, const char* kind, GLsizei n, const GLuint* names) {
    using Delete = void(APIENTRY*)(GLsizei, const GLuint*);
    deleted(kind, n, names);
    real<Delete>(function)(n, names);
}

void APIENTRY wrapGenBuffers(GLsizei n, GLuint* names) {
    genNames("glGenBuffers", "buffer", n, names);
}
void APIENTRY wrapDeleteBuffers(GLsizei n, const GLuint* names) {
    deleteNames("glDeleteBuffers", "buffer", n, names);
}
void APIENTRY wrapGenVertexArrays(GLsizei n, GLuint* names) {
    genNames("glGenVertexArrays", "vertex-array", n, names);
}
void APIENTRY wrapDeleteVertexArrays(GLsizei n, const GLuint* names) {
    deleteNames("glDeleteVertexArrays", "vertex-array", n, names);
}
void APIENTRY wrapGenFramebuffers(GLsizei n, GLuint* names) {
    genNames("glGenFramebuffers", "framebuffer", n, names);
}
void APIENTRY wrapDeleteFramebuffers(GLsizei n, const GLuint* names) {
    deleteNames("glDeleteFramebuffers", "framebuffer", n, names);
}
void APIENTRY wrapGenRenderbuffers(GLsizei n, GLuint* names) {
    genNames("glGenRenderbuffers", "renderbuffer", n, names);
}
void APIENTRY wrapDeleteRenderbuffers(GLsizei n, const GLuint* names) {
    deleteNames("glDeleteRenderbuffers", "renderbuffer", n, names);
}

GLuint APIENTRY wrapCreateProgram() {
    if (failing("glCreateProgram"))
        return 0;
    const GLuint name = real<PFNGLCREATEPROGRAMPROC>("glCreateProgram")();
    made("program", 1, &name);
    return name;
}
void APIENTRY wrapDeleteProgram(GLuint name) {
    deleted("program", 1, &name);
    real<PFNGLDELETEPROGRAMPROC>("glDeleteProgram")(name);
}
GLuint APIENTRY wrapCreateShader(GLenum stage) {
    if (failing("glCreateShader"))
        return 0;
    const GLuint name = real<PFNGLCREATESHADERPROC>("glCreateShader")(stage);
    made("shader", 1, &name);
    return name;
}
void APIENTRY wrapDeleteShader(GLuint name) {
    deleted("shader", 1, &name);
    real<PFNGLDELETESHADERPROC>("glDeleteShader")(name);
}

void APIENTRY wrapBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    if (failing("glBufferData")) {
        real<PFNGLBUFFERDATAPROC>("glBufferData")(target, 0, nullptr, usage);
        raise(GL_OUT_OF_MEMORY);
        return;
    }
    real<PFNGLBUFFERDATAPROC>("glBufferData")(target, size, data, usage);
}
void APIENTRY wrapRenderbufferStorage(GLenum target, GLenum format, GLsizei width, GLsizei height) {
    if (failing("glRenderbufferStorage")) {
        real<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage")(target, format, 0, 0);
        raise(GL_OUT_OF_MEMORY);
        return;
    }
    real<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage")(target, format, width, height);
}
void APIENTRY wrapBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    if (failing("glBufferSubData")) {
        raise(GL_OUT_OF_MEMORY);
        return;
    }
    real<PFNGLBUFFERSUBDATAPROC>("glBufferSubData")(target, offset, size, data);
}
void APIENTRY wrapCopyBufferSubData(GLenum from, GLenum to, GLintptr readOffset,
                                    GLintptr writeOffset, GLsizeiptr size) {
    if (failing("glCopyBufferSubData")) {
        raise(GL_OUT_OF_MEMORY);
        return;
    }
    real<PFNGLCOPYBUFFERSUBDATAPROC>("glCopyBufferSubData")(from, to, readOffset, writeOffset,
                                                            size);
}
void* APIENTRY wrapMapBuffer(GLenum target, GLenum access) {
    if (failing("glMapBuffer")) {
        raise(GL_OUT_OF_MEMORY);
        return nullptr;
    }
    return real<PFNGLMAPBUFFERPROC>("glMapBuffer")(target, access);
}
GLboolean APIENTRY wrapUnmapBuffer(GLenum target) {
    const GLboolean done = real<PFNGLUNMAPBUFFERPROC>("glUnmapBuffer")(target);
    return failing("glUnmapBuffer") ? GL_FALSE : done;
}
GLint APIENTRY wrapGetUniformLocation(GLuint program, const GLchar* name) {
    const GLint where = real<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation")(program, name);
    return failing("glGetUniformLocation") ? -1 : where;
}
void APIENTRY wrapRenderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum format,
                                                 GLsizei width, GLsizei height) {
    const auto storage =
        real<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>("glRenderbufferStorageMultisample");
    if (failing("glRenderbufferStorageMultisample")) {
        storage(target, samples, format, 0, 0);
        raise(GL_OUT_OF_MEMORY);
        return;
    }
    storage(target, samples, format, width, height);
}
void APIENTRY wrapFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget,
                                       GLuint texture, GLint level) {
    if (failing("glFramebufferTexture2D")) {
        raise(GL_INVALID_OPERATION);
        return;
    }
    real<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D")(target, attachment, textureTarget,
                                                                  texture, level);
}
void APIENTRY wrapFramebufferRenderbuffer(GLenum target, GLenum attachment,
                                          GLenum renderbufferTarget, GLuint renderbuffer) {
    if (failing("glFramebufferRenderbuffer")) {
        raise(GL_INVALID_OPERATION);
        return;
    }
    real<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer")(
        target, attachment, renderbufferTarget, renderbuffer);
}
void APIENTRY wrapBlitFramebuffer(GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0,
                                  GLint dx1, GLint dy1, GLbitfield mask, GLenum filter) {
    if (failing("glBlitFramebuffer")) {
        raise(GL_INVALID_OPERATION);
        return;
    }
    real<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer")(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask,
                                                        filter);
}
GLenum APIENTRY wrapCheckFramebufferStatus(GLenum target) {
    const GLenum status = real<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus")(target);
    return failing("glCheckFramebufferStatus") ? GLenum{GL_FRAMEBUFFER_UNSUPPORTED} : status;
}
void APIENTRY wrapGetShaderiv(GLuint shader, GLenum name, GLint* value) {
    real<PFNGLGETSHADERIVPROC>("glGetShaderiv")(shader, name, value);
    if (name == GL_COMPILE_STATUS && failing("glGetShaderiv"))
        *value = GL_FALSE;
}
void APIENTRY wrapGetProgramiv(GLuint program, GLenum name, GLint* value) {
    real<PFNGLGETPROGRAMIVPROC>("glGetProgramiv")(program, name, value);
    if (name == GL_LINK_STATUS && failing("glGetProgramiv"))
        *value = GL_FALSE;
}

struct Wrapper {
    const char* name;
    void* function;
};

const Wrapper wrappers[] = {
    {"glGenBuffers", reinterpret_cast<void*>(&wrapGenBuffers)},
    {"glDeleteBuffers", reinterpret_cast<void*>(&wrapDeleteBuffers)},
    {"glGenVertexArrays", reinterpret_cast<void*>(&wrapGenVertexArrays)},
    {"glDeleteVertexArrays", reinterpret_cast<void*>(&wrapDeleteVertexArrays)},
    {"glGenFramebuffers", reinterpret_cast<void*>(&wrapGenFramebuffers)},
    {"glDeleteFramebuffers", reinterpret_cast<void*>(&wrapDeleteFramebuffers)},
    {"glGenRenderbuffers", reinterpret_cast<void*>(&wrapGenRenderbuffers)},
    {"glDeleteRenderbuffers", reinterpret_cast<void*>(&wrapDeleteRenderbuffers)},
    {"glCreateProgram", reinterpret_cast<void*>(&wrapCreateProgram)},
    {"glDeleteProgram", reinterpret_cast<void*>(&wrapDeleteProgram)},
    {"glCreateShader", reinterpret_cast<void*>(&wrapCreateShader)},
    {"glDeleteShader", reinterpret_cast<void*>(&wrapDeleteShader)},
    {"glBufferData", reinterpret_cast<void*>(&wrapBufferData)},
    {"glRenderbufferStorage", reinterpret_cast<void*>(&wrapRenderbufferStorage)},
    {"glBufferSubData", reinterpret_cast<void*>(&wrapBufferSubData)},
    {"glCopyBufferSubData", reinterpret_cast<void*>(&wrapCopyBufferSubData)},
    {"glMapBuffer", reinterpret_cast<void*>(&wrapMapBuffer)},
    {"glUnmapBuffer", reinterpret_cast<void*>(&wrapUnmapBuffer)},
    {"glGetUniformLocation", reinterpret_cast<void*>(&wrapGetUniformLocation)},
    {"glCheckFramebufferStatus", reinterpret_cast<void*>(&wrapCheckFramebufferStatus)},
    {"glRenderbufferStorageMultisample",
     reinterpret_cast<void*>(&wrapRenderbufferStorageMultisample)},
    {"glFramebufferTexture2D", reinterpret_cast<void*>(&wrapFramebufferTexture2D)},
    {"glFramebufferRenderbuffer", reinterpret_cast<void*>(&wrapFramebufferRenderbuffer)},
    {"glBlitFramebuffer", reinterpret_cast<void*>(&wrapBlitFramebuffer)},
    {"glGetShaderiv", reinterpret_cast<void*>(&wrapGetShaderiv)},
    {"glGetProgramiv", reinterpret_cast<void*>(&wrapGetProgramiv)},
};

/// What a loader hands out for `name`: the wrapper when there is one (remembering the real
/// entry point behind it), else the real entry point.
void* wrapped(const char* name, void* entry) {
    if (entry == nullptr || name == nullptr)
        return entry;
    for (const Wrapper& wrapper : wrappers) {
        if (std::strcmp(wrapper.name, name) == 0) {
            void*& kept = realEntries()[wrapper.name];
            if (kept == nullptr)
                kept = entry;
            return wrapper.function;
        }
    }
    return entry;
}

} // namespace

// --- the loaders -------------------------------------------------------------------------

using Loaded = void (*)();

extern "C" Loaded glXGetProcAddressARB(const GLubyte* name) {
    using Loader = Loaded (*)(const GLubyte*);
    static const auto loader = next<Loader>("glXGetProcAddressARB");
    if (loader == nullptr)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(name);
    return reinterpret_cast<Loaded>(wrapped(text, reinterpret_cast<void*>(loader(name))));
}

extern "C" Loaded glXGetProcAddress(const GLubyte* name) {
    using Loader = Loaded (*)(const GLubyte*);
    static const auto loader = next<Loader>("glXGetProcAddress");
    if (loader == nullptr)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(name);
    return reinterpret_cast<Loaded>(wrapped(text, reinterpret_cast<void*>(loader(name))));
}

extern "C" Loaded eglGetProcAddress(const char* name) {
    using Loader = Loaded (*)(const char*);
    static const auto loader = next<Loader>("eglGetProcAddress");
    if (loader == nullptr)
        return nullptr;
    return reinterpret_cast<Loaded>(wrapped(name, reinterpret_cast<void*>(loader(name))));
}

// --- the 1.1 entry points, linked directly -----------------------------------------------

extern "C" void glGenTextures(GLsizei n, GLuint* names) {
    using Gen = void (*)(GLsizei, GLuint*);
    static const auto gen = next<Gen>("glGenTextures");
    if (failing("glGenTextures")) {
        for (GLsizei i = 0; i < n; ++i)
            names[i] = 0;
        return;
    }
    gen(n, names);
    made("texture", n, names);
}

extern "C" void glDeleteTextures(GLsizei n, const GLuint* names) {
    using Delete = void (*)(GLsizei, const GLuint*);
    static const auto remove = next<Delete>("glDeleteTextures");
    deleted("texture", n, names);
    remove(n, names);
}

extern "C" void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const void* pixels) {
    using Image =
        void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    static const auto image = next<Image>("glTexImage2D");
    if (failing("glTexImage2D")) {
        image(target, level, internalFormat, 0, 0, border, format, type, nullptr);
        raise(GL_OUT_OF_MEMORY);
        return;
    }
    image(target, level, internalFormat, width, height, border, format, type, pixels);
}

extern "C" GLenum glGetError() {
    using GetError = GLenum (*)();
    static const auto getError = next<GetError>("glGetError");
    Ledger& state = ledger();
    if (!state.raised.empty()) {
        const GLenum error = state.raised.front();
        state.raised.pop_front();
        return error;
    }
    return getError();
}

// --- EGL, linked directly -----------------------------------------------------------------

extern "C" EGLContext eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext share,
                                       const EGLint* attributes) {
    using Create = EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*);
    static const auto create = next<Create>("eglCreateContext");
    if (failing("eglCreateContext")) {
        ledger().eglRaised = EGL_BAD_ALLOC;
        return EGL_NO_CONTEXT;
    }
    return create(display, config, share, attributes);
}

extern "C" EGLint eglGetError() {
    using GetError = EGLint (*)();
    static const auto getError = next<GetError>("eglGetError");
    Ledger& state = ledger();
    if (state.eglRaised != EGL_SUCCESS) {
        const EGLint error = state.eglRaised;
        state.eglRaised = EGL_SUCCESS;
        getError(); // EGL's own error state is reset by the read, as a real failure's would be
        return error;
    }
    return getError();
}

// --- control, for a program that runs its own cases --------------------------------------

/// Counts from zero again and fails as `request` says, e.g. "glBufferData@3" or
/// "glGenBuffers@1+" (null: nothing fails).
extern "C" void tovra_gl_fault_arm(const char* request) {
    Ledger& state = ledger();
    state.calls.clear();
    state.fired = 0;
    state.fault = parse(request);
    state.armed = true;
}

/// Stops counting and failing.
extern "C" void tovra_gl_fault_disarm() {
    ledger().armed = false;
}

extern "C" unsigned long tovra_gl_fault_fired() {
    return ledger().fired;
}

/// Calls of `function` counted since the last arming.
extern "C" unsigned long tovra_gl_fault_calls(const char* function) {
    const auto& calls = ledger().calls;
    const auto found = calls.find(function);
    return found == calls.end() ? 0 : found->second;
}

/// Names of every kind alive now.
extern "C" unsigned long tovra_gl_fault_live() {
    unsigned long count = 0;
    for (const auto& [kind, names] : ledger().live)
        count += names.size();
    return count;
}

/// Deletions of names that were not alive, since the start.
extern "C" unsigned long tovra_gl_fault_bad_deletes() {
    return ledger().badDeletes.size();
}
