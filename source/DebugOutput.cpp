#include <GL/glew.h>
#include <GL/glx.h>

#include <EGL/egl.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/DebugOutput.hpp>
#include <tovra/debug_error.hpp>

#include "detail/Label.hpp"

namespace tovra {

namespace {

/// The id of the debug group each owner pushes, "tovr" in ASCII; its own push and pop
/// messages are not handed on.
constexpr GLuint groupId = 0x746f7672;

using IsName = GLboolean(GLAPIENTRY*)(GLuint);

/// GL 1.1's query, which GLEW leaves to the GL library itself, held as GLEW holds the others.
const IsName isTexture = &glIsTexture;

/// A kind of object a message may name as "<kind> <number>", with the query telling whether a
/// name of that kind exists: an object label query on any other name raises an error, which
/// would come back into the callback. The query is held as the address of GLEW's function
/// pointer, which GLEW sets once a context is made, and read at each call.
struct ObjectKind {
    std::string_view word;
    GLenum identifier;
    const IsName* exists;
};

constexpr std::array<ObjectKind, 9> objectKinds = {{
    {"program", GL_PROGRAM, &glIsProgram},
    {"shader", GL_SHADER, &glIsShader},
    {"buffer", GL_BUFFER, &glIsBuffer},
    {"texture", GL_TEXTURE, &isTexture},
    {"framebuffer", GL_FRAMEBUFFER, &glIsFramebuffer},
    {"renderbuffer", GL_RENDERBUFFER, &glIsRenderbuffer},
    {"vertex array", GL_VERTEX_ARRAY, &glIsVertexArray},
    {"sampler", GL_SAMPLER, &glIsSampler},
    {"query", GL_QUERY, &glIsQuery},
}};

/// The label of the first object the text names as "<kind> <number>", or empty.
std::string namedLabel(std::string_view text) {
    for (const auto& [word, identifier, exists] : objectKinds) {
        for (std::size_t at = text.find(word); at != std::string_view::npos;
             at = text.find(word, at + 1)) {
            const bool starts =
                at == 0 || std::isalpha(static_cast<unsigned char>(text[at - 1])) == 0;
            std::size_t digit = at + word.size();
            if (!starts || digit >= text.size() || text[digit] != ' ')
                continue;
            ++digit;
            GLuint name = 0;
            std::size_t end = digit;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0)
                name = name * 10 + static_cast<GLuint>(text[end++] - '0');
            if (end == digit || name == 0 || (*exists)(name) == GL_FALSE)
                continue;
            return detail::objectLabel(identifier, name);
        }
    }
    return {};
}

/// Which of the three enumerations a word names.
enum class Field : unsigned char { SOURCE, TYPE, SEVERITY };

struct Word {
    Field field;
    GLenum value;
    std::string_view word;
};

/// The stream handler's words for sources, types and severities.
constexpr std::array<Word, 19> words = {{
    {Field::SOURCE, GL_DEBUG_SOURCE_API, "api"},
    {Field::SOURCE, GL_DEBUG_SOURCE_WINDOW_SYSTEM, "window-system"},
    {Field::SOURCE, GL_DEBUG_SOURCE_SHADER_COMPILER, "shader-compiler"},
    {Field::SOURCE, GL_DEBUG_SOURCE_THIRD_PARTY, "third-party"},
    {Field::SOURCE, GL_DEBUG_SOURCE_APPLICATION, "application"},
    {Field::SOURCE, GL_DEBUG_SOURCE_OTHER, "other"},
    {Field::TYPE, GL_DEBUG_TYPE_ERROR, "error"},
    {Field::TYPE, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, "deprecated"},
    {Field::TYPE, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, "undefined-behaviour"},
    {Field::TYPE, GL_DEBUG_TYPE_PORTABILITY, "portability"},
    {Field::TYPE, GL_DEBUG_TYPE_PERFORMANCE, "performance"},
    {Field::TYPE, GL_DEBUG_TYPE_MARKER, "marker"},
    {Field::TYPE, GL_DEBUG_TYPE_PUSH_GROUP, "push-group"},
    {Field::TYPE, GL_DEBUG_TYPE_POP_GROUP, "pop-group"},
    {Field::TYPE, GL_DEBUG_TYPE_OTHER, "other"},
    {Field::SEVERITY, GL_DEBUG_SEVERITY_HIGH, "high"},
    {Field::SEVERITY, GL_DEBUG_SEVERITY_MEDIUM, "medium"},
    {Field::SEVERITY, GL_DEBUG_SEVERITY_LOW, "low"},
    {Field::SEVERITY, GL_DEBUG_SEVERITY_NOTIFICATION, "notification"},
}};

std::string_view wordFor(Field field, GLenum value) {
    for (const Word& entry : words)
        if (entry.field == field && entry.value == value)
            return entry.word;
    return "unknown";
}

// Needs a current context. The entry points are tested first because they are loaded function
// pointers, and calling a null one would crash.
bool offered() {
    if (glDebugMessageCallback == nullptr || glDebugMessageControl == nullptr ||
        glPushDebugGroup == nullptr)
        return false;
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Debug output became core in 4.3, so 4.3 passes here, while 4.2 has to list the extension.
    // Both numbers start at 0, so a query that writes nothing falls through to the extension
    // search.
    if (major > 4 || (major == 4 && minor >= 3))
        return true;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint index = 0; index < count; ++index) {
        const auto* name =
            reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(index)));
        if (name != nullptr && std::strcmp(name, "GL_KHR_debug") == 0)
            return true;
    }
    return false;
}

/// Where a detached owner's messages go: the callback that was there before it.
struct Detached {
    const void* owner;
    GLDEBUGPROC callback;
    const void* parameter;
};

/// The live owners of every context, oldest first, and the detached ones. Never destroyed: GL
/// may call back during the process's exit. Recursive, because GL calls made under it (the
/// teardown's pops, a handler's own calls) come back into the callback on the same thread.
struct Registry {
    std::recursive_mutex mutex;
    std::vector<DebugOutput*> owners;
    std::vector<Detached> detached;
};

Registry& registry() {
    static auto* const shared = new Registry;
    return *shared;
}

detail::ContextHandles currentContext() {
    detail::ContextHandles current;
    if (const EGLContext egl = eglGetCurrentContext(); egl != EGL_NO_CONTEXT) {
        current.display = eglGetCurrentDisplay();
        current.context = egl;
        current.drawSurface = eglGetCurrentSurface(EGL_DRAW);
        current.readSurface = eglGetCurrentSurface(EGL_READ);
    } else if (const GLXContext glx = glXGetCurrentContext(); glx != nullptr) {
        current.display = glXGetCurrentDisplay();
        current.context = glx;
        current.drawable = glXGetCurrentDrawable();
        current.readDrawable = glXGetCurrentReadDrawable();
        current.glx = true;
    }
    return current;
}

bool sameContext(const detail::ContextHandles& a, const detail::ContextHandles& b) {
    return a.context == b.context && a.glx == b.glx;
}

/// Makes `wanted` current on this thread; false where the window system refuses (the context
/// is current on another thread, or gone).
bool makeCurrent(const detail::ContextHandles& wanted) {
    if (wanted.glx)
        return glXMakeContextCurrent(static_cast<Display*>(wanted.display), wanted.drawable,
                                     wanted.readDrawable,
                                     static_cast<GLXContext>(wanted.context)) == True;
    return eglMakeCurrent(wanted.display, wanted.drawSurface, wanted.readSurface, wanted.context) ==
           EGL_TRUE;
}

/// Puts `previous` back after `borrowed` was made current, or leaves no context current.
void putBack(const detail::ContextHandles& previous, const detail::ContextHandles& borrowed) {
    if (previous.context != nullptr && makeCurrent(previous))
        return;
    if (borrowed.glx)
        glXMakeContextCurrent(static_cast<Display*>(borrowed.display), None, None, nullptr);
    else
        eglMakeCurrent(borrowed.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace

DebugOutput::DebugOutput()
    : DebugOutput(StreamHandler(std::cerr)) {}

DebugOutput::DebugOutput(Handler handler)
    : handler(std::move(handler)) {
    if (!offered()) {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        throw std::runtime_error(
            std::string("Debug output needs OpenGL 4.3 or GL_KHR_debug; this context is OpenGL ") +
            (version != nullptr ? version : "(none current)"));
    }
    void* callback = nullptr;
    void* parameter = nullptr;
    glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, &callback);
    glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &parameter);
    previousCallback = reinterpret_cast<GLDEBUGPROC>(callback);
    previousParameter = parameter;
    previousOutput = glIsEnabled(GL_DEBUG_OUTPUT) == GL_TRUE;
    previousSynchronous = glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS) == GL_TRUE;

    context = currentContext();

    Registry& shared = registry();
    const std::lock_guard lock(shared.mutex);
    shared.owners.push_back(this);
    // An owner at the address of a detached one takes over the messages sent to that one.
    std::erase_if(shared.detached, [this](const Detached& old) { return old.owner == this; });
    glDebugMessageCallback(&DebugOutput::Deliver, this);
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // A throwing handler may meet an error of the push itself (a full group stack): GL must
    // then not keep a callback to an owner that was never made.
    try {
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, groupId, -1, "tovra::DebugOutput");
    } catch (...) {
        restore();
        shared.owners.pop_back();
        throw;
    }
    // GL starts with the low-severity messages silenced; the handler decides what it shows.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
}

DebugOutput::~DebugOutput() {
    Registry& shared = registry();
    const std::lock_guard lock(shared.mutex);
    std::vector<DebugOutput*>& owners = shared.owners;
    const auto at = std::find(owners.begin(), owners.end(), this);
    if (at == owners.end())
        return;
    const auto newer = std::find_if(at + 1, owners.end(), [this](const DebugOutput* other) {
        return sameContext(other->context, context);
    });
    if (newer != owners.end()) {
        // The newer owner restores, in the end, what this one saved, and pops its group.
        DebugOutput& heir = **newer;
        if (heir.previousCallback == &DebugOutput::Deliver && heir.previousParameter == this) {
            heir.previousCallback = previousCallback;
            heir.previousParameter = previousParameter;
        }
        heir.previousOutput = previousOutput;
        heir.previousSynchronous = previousSynchronous;
        heir.groups += groups;
        owners.erase(at);
        return;
    }
    owners.erase(at);
    tearDown();
}

void DebugOutput::tearDown() {
    const detail::ContextHandles current = currentContext();
    const bool borrowed = !sameContext(current, context);
    if (borrowed && (context.context == nullptr || !makeCurrent(context))) {
        registry().detached.push_back({this, previousCallback, previousParameter});
        return;
    }
    for (int group = 0; group < groups; ++group)
        glPopDebugGroup();
    restore();
    if (borrowed)
        putBack(current, context);
}

// Only ever switches off: the constructor left both switches on, so one that was on before needs
// nothing. The constructor calls this itself when the push throws, since no destructor runs then.
void DebugOutput::restore() const {
    glDebugMessageCallback(previousCallback, previousParameter);
    if (!previousSynchronous)
        glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    if (!previousOutput)
        glDisable(GL_DEBUG_OUTPUT);
}

bool DebugOutput::Available() {
    return offered();
}

void DebugOutput::filter(GLenum source, GLenum type, GLenum severity, bool enabled) {
    // The count 0 with a null list selects whole classes of messages rather than single ids, and
    // GL_DONT_CARE matches any value. The setting belongs to the current debug group and ends with
    // it.
    glDebugMessageControl(source, type, severity, 0, nullptr, enabled ? GL_TRUE : GL_FALSE);
}

void DebugOutput::minimumSeverity(GLenum severity) {
    static constexpr std::array<GLenum, 4> rising = {
        GL_DEBUG_SEVERITY_NOTIFICATION, GL_DEBUG_SEVERITY_LOW, GL_DEBUG_SEVERITY_MEDIUM,
        GL_DEBUG_SEVERITY_HIGH};
    bool reached = false;
    for (const GLenum level : rising) {
        // Once the wanted level is met, it and the higher ones stay on: GL_DEBUG_SEVERITY_MEDIUM
        // gives off, off, on, on. A value outside the array turns all four off. Each step covers
        // every source and type, so it overrides earlier `filter` calls at that severity.
        reached = reached || level == severity;
        filter(GL_DONT_CARE, GL_DONT_CARE, level, reached);
    }
}

void GLAPIENTRY DebugOutput::Deliver(GLenum source, GLenum type, GLuint id, GLenum severity,
                                     GLsizei length, const GLchar* text, const void* self) {
    if (source == GL_DEBUG_SOURCE_APPLICATION && id == groupId &&
        (type == GL_DEBUG_TYPE_PUSH_GROUP || type == GL_DEBUG_TYPE_POP_GROUP))
        return;
    Registry& shared = registry();
    const std::lock_guard lock(shared.mutex);
    // A detached owner's messages go to what was there before it, which may be another owner.
    while (std::find(shared.owners.begin(), shared.owners.end(), self) == shared.owners.end()) {
        const auto old = std::find_if(shared.detached.begin(), shared.detached.end(),
                                      [self](const Detached& gone) { return gone.owner == self; });
        if (old == shared.detached.end() || old->callback == nullptr)
            return;
        if (old->callback != &DebugOutput::Deliver) {
            old->callback(source, type, id, severity, length, text, old->parameter);
            return;
        }
        self = old->parameter;
    }
    const auto* output = static_cast<const DebugOutput*>(self);
    if (!output->handler)
        return;
    DebugMessage message{source,
                         type,
                         id,
                         severity,
                         length >= 0 ? std::string(text, static_cast<std::size_t>(length))
                                     : std::string(text),
                         {}};
    message.label = namedLabel(message.text);
    output->handler(message);
}

DebugOutput::Handler DebugOutput::StreamHandler(std::ostream& stream) {
    // Holds the stream by reference, so the stream must outlive the handler.
    return [&stream](const DebugMessage& message) {
        std::string text = message.text;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        // Inner line breaks become spaces, which keeps each message on one output line.
        for (char& character : text)
            if (character == '\n' || character == '\r')
                character = ' ';
        stream << "GL " << SourceName(message.source) << ' ' << TypeName(message.type) << ' '
               << SeverityName(message.severity) << ' ' << message.id << ": " << text;
        if (!message.label.empty())
            stream << " (object \"" << message.label << "\")";
        stream << '\n';
    };
}

DebugOutput::Handler DebugOutput::ThrowingHandler(Handler others) {
    return [others = std::move(others)](const DebugMessage& message) {
        // Errors never reach `others`; the rest do, or are dropped when it is empty.
        if (message.type == GL_DEBUG_TYPE_ERROR)
            throw error::debug_error(message);
        if (others)
            others(message);
    };
}

std::string_view DebugOutput::SourceName(GLenum source) {
    return wordFor(Field::SOURCE, source);
}

std::string_view DebugOutput::TypeName(GLenum type) {
    return wordFor(Field::TYPE, type);
}

std::string_view DebugOutput::SeverityName(GLenum severity) {
    return wordFor(Field::SEVERITY, severity);
}

} // namespace tovra
