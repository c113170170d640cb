#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include <tovra/DrawCommands.hpp>
#include <tovra/DynamicBuffer.hpp>
#include <tovra/StorageBuffer.hpp>
#include <tovra/VertexArray.hpp>

#include "detail/Capability.hpp"
#include "detail/GLName.hpp"
#include "detail/Label.hpp"

namespace tovra {

namespace {

/// Maps the store bound at `target`; throws, naming the buffer, when GL gives no pointer.
/// A mapping that failed leaves nothing to release, and a mapping someone else holds is
/// theirs to release, so nothing is unmapped here.
void* mapStore(GLenum target, GLenum access, GLuint name) {
    void* store = glMapBuffer(target, access);
    if (store == nullptr)
        throw std::runtime_error(
            "Cannot map the store of buffer " + std::to_string(name) +
            (access == GL_READ_ONLY ? " for reading." : " for reading and writing."));
    return store;
}

/// Releases the mapping; GL_FALSE means the store was lost while mapped (a mode change, the
/// screen given up), so what was read or written through the pointer is not to be trusted.
void unmapStore(GLenum target, GLuint name) {
    if (glUnmapBuffer(target) == GL_FALSE)
        throw std::runtime_error("The store of buffer " + std::to_string(name) +
                                 " was lost while mapped (glUnmapBuffer gave GL_FALSE); its "
                                 "contents are undefined.");
}

/// The query that names the buffer bound at `target`.
constexpr GLenum bindingOf(GLenum target) {
    switch (target) {
    case GL_ARRAY_BUFFER:
        return GL_ARRAY_BUFFER_BINDING;
    case GL_ELEMENT_ARRAY_BUFFER:
        return GL_ELEMENT_ARRAY_BUFFER_BINDING;
    case GL_SHADER_STORAGE_BUFFER:
        return GL_SHADER_STORAGE_BUFFER_BINDING;
    default:
        return GL_DRAW_INDIRECT_BUFFER_BINDING;
    }
}

/// GL's name of an error code, for messages.
std::string errorName(GLenum error) {
    static constexpr std::pair<GLenum, const char*> names[] = {
        {GL_INVALID_ENUM, "GL_INVALID_ENUM"},           {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
        {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"}, {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
        {GL_CONTEXT_LOST, "GL_CONTEXT_LOST"},
    };
    const auto* found = std::find_if(std::begin(names), std::end(names),
                                     [error](const auto& entry) { return entry.first == error; });
    return found != std::end(names) ? found->second : "GL error " + std::to_string(error);
}

constexpr auto largestBytes = static_cast<std::size_t>(std::numeric_limits<GLsizeiptr>::max());

std::string lengthMessage(std::size_t elements, GLuint name) {
    return "Cannot make a store of " + std::to_string(elements) + " elements for buffer " +
           std::to_string(name) + ": its size in bytes does not fit in a GLsizeiptr.";
}

std::string allocationMessage(std::size_t bytes, GLuint name, std::size_t count) {
    return "Cannot allocate " + std::to_string(bytes) + " bytes for buffer " +
           std::to_string(name) + "; it keeps its " + std::to_string(count) + " elements.";
}

} // namespace

template <typename T, GLenum target>
DynamicBuffer<T, target>::DynamicBuffer(const char* kind, const VertexArray* vertexArray,
                                        EditMode mode)
    : kind(kind)
    , mode(mode) {
    if (vertexArray != nullptr) {
        arrayName = vertexArray->identifier();
        if (arrayName == 0)
            throw std::invalid_argument(std::string("Cannot make a ") + kind +
                                        " for a vertex array that holds no name (moved from).");
    }
}

template <typename T, GLenum target>
DynamicBuffer<T, target>::DynamicBuffer(DynamicBuffer&& other) noexcept
    : Buffer(other)
    , kind(other.kind)
    , arrayName(std::exchange(other.arrayName, 0))
    , id(std::exchange(other.id, 0))
    , madeIn(other.madeIn)
    , mode(other.mode)
    , labelText(std::move(other.labelText))
    , capacity(std::exchange(other.capacity, 0))
    , count(std::exchange(other.count, 0))
    , factor(other.factor)
    , attached(std::exchange(other.attached, false))
    , attachedAt(other.attachedAt) {}

template <typename T, GLenum target>
DynamicBuffer<T, target>& DynamicBuffer<T, target>::operator=(DynamicBuffer&& other) noexcept {
    if (this != &other) {
        release();
        kind = other.kind;
        arrayName = std::exchange(other.arrayName, 0);
        id = std::exchange(other.id, 0);
        madeIn = other.madeIn;
        mode = other.mode;
        labelText = std::move(other.labelText);
        capacity = std::exchange(other.capacity, 0);
        count = std::exchange(other.count, 0);
        factor = other.factor;
        attached = std::exchange(other.attached, false);
        attachedAt = other.attachedAt;
    }
    return *this;
}

template <typename T, GLenum target>
DynamicBuffer<T, target>::~DynamicBuffer() {
    release();
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::release() noexcept {
    if (id == 0)
        return;
    DynamicBuffer::unbind();
    madeIn.release(GL_BUFFER, id);
    id = 0;
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::bindArray() const {
    if (arrayName != 0)
        glBindVertexArray(arrayName);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::bind() const {
    if (id == 0)
        return;
    bindArray();
    glBindBuffer(target, id);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::unbind() const {
    if (id == 0)
        return;
    GLint current = 0;
    glGetIntegerv(bindingOf(target), &current);
    if (static_cast<GLuint>(current) != id)
        return;
    if (arrayName != 0) {
        GLint array = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
        if (static_cast<GLuint>(array) == arrayName)
            glBindVertexArray(0);
    }
    glBindBuffer(target, 0);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::label(std::string_view text) {
    labelText = text;
    detail::applyLabel(GL_BUFFER, id, labelText);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::requireOwner(const char* operation) const {
    if (id == 0)
        throw std::logic_error(std::string("Cannot ") + operation + " a " + kind +
                               " that holds no buffer (moved from).");
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::create(std::size_t room) {
    generate(room, nullptr);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::create(const std::vector<T>& data) {
    create(data.data(), data.size());
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::create(const T* data, std::size_t n) {
    generate(n, data);
    count = n;
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::generate(std::size_t room, const T* data) {
    bindArray();
    GLuint fresh = 0;
    glGenBuffers(1, &fresh);
    detail::requireName(fresh, kind, "glGenBuffers");
    glBindBuffer(target, fresh);
    detail::relabel(GL_BUFFER, fresh, labelText);

    const bool fits = room <= largestBytes / sizeof(T);
    const std::size_t bytes = room * sizeof(T);
    if (fits) {
        glBufferData(target, static_cast<GLsizeiptr>(bytes), room == 0 ? nullptr : data,
                     static_cast<GLenum>(mode));
        // GL_BUFFER_SIZE tells whether the store exists without taking the caller's GL errors.
        GLint64 made = -1;
        glGetBufferParameteri64v(target, GL_BUFFER_SIZE, &made);
        if (made != static_cast<GLint64>(bytes)) {
            glBindBuffer(target, id);
            glDeleteBuffers(1, &fresh);
            throw std::runtime_error(allocationMessage(bytes, id, count));
        }
    } else {
        glBindBuffer(target, id);
        glDeleteBuffers(1, &fresh);
        throw std::length_error(lengthMessage(room, id));
    }
    if (id != 0)
        glDeleteBuffers(1, &id);
    id = fresh;
    capacity = room;
    wire();
    if (attached)
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, attachedAt, id);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::insert(const std::vector<T>& data, std::size_t position) {
    insert(data.data(), data.size(), position);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::checkInsert(std::size_t position, std::size_t size) {
    if (position > size)
        throw std::out_of_range("Cannot insert at position " + std::to_string(position) +
                                " in a buffer of size " + std::to_string(size) + ".");
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::checkExtract(std::size_t from, std::size_t to, std::size_t size,
                                            GLuint name) {
    if (to > size)
        throw std::overflow_error("Cannot extract datas out of buffer " + std::to_string(name) +
                                  ": the range " + std::to_string(from) + " to " +
                                  std::to_string(to) + " ends past its size " +
                                  std::to_string(size) + ".");
    if (from > to)
        throw std::out_of_range("Cannot extract from " + std::to_string(from) + " to " +
                                std::to_string(to) + ": the range ends before it begins.");
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::attachAt(GLuint binding) {
    attached = true;
    attachedAt = binding;
    if (id != 0)
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, id);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::checkStorageBinding(const char* who, GLuint binding) {
    detail::requireFeature(detail::storageFeature);
    GLint most = 0;
    glGetIntegerv(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, &most);
    if (binding >= static_cast<GLuint>(most))
        throw std::invalid_argument(
            std::string(who) + " cannot use storage binding " + std::to_string(binding) +
            ": GL offers " + std::to_string(most) + " (GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS).");
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::insert(const T* data, std::size_t n, std::size_t position) {
    checkInsert(position, count);
    if (n == 0)
        return;
    requireOwner("insert into");

    if (count + n > capacity) {
        const std::size_t needed = count + n;
        std::size_t room = needed;
        if (factor > 1.0) {
            // Rounded down, so that the room never exceeds the factor; capped where the
            // product leaves the range of sizes, which only an impossible store reaches.
            const double wanted = std::floor(factor * static_cast<double>(needed));
            if (wanted >= static_cast<double>(std::numeric_limits<std::size_t>::max()))
                room = std::numeric_limits<std::size_t>::max();
            else
                room = std::max(needed, static_cast<std::size_t>(wanted));
        }
        regrow(room, data, n, position);
        return;
    }

    bind();
    T* const elements = static_cast<T*>(mapStore(target, GL_READ_WRITE, id));
    if (position < count)
        std::memmove(elements + position + n, elements + position, (count - position) * sizeof(T));
    std::memcpy(elements + position, data, n * sizeof(T));
    unmapStore(target, id);
    count += n;
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::push_back(const std::vector<T>& data) {
    insert(data.data(), data.size(), count);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::set(const std::vector<T>& data) {
    set(data.data(), data.size());
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::set(const T* data, std::size_t n) {
    requireOwner("set");
    generate(n, data);
    count = n;
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::reserve(std::size_t n) {
    if (n > capacity) {
        requireOwner("reserve");
        regrow(n, nullptr, 0, count);
    }
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::shrink_to_fit() {
    if (capacity > count)
        regrow(count, nullptr, 0, count);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::setGrowth(double growth) {
    // Written so that a NaN fails too.
    if (!(growth >= 1.0) || std::isinf(growth))
        throw std::invalid_argument("Cannot grow buffers by a factor of " + std::to_string(growth) +
                                    ": the factor must be finite and at least 1.");
    factor = growth;
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::regrow(std::size_t room, const T* data, std::size_t n,
                                      std::size_t position) {
    const GLuint old = id;
    if (room > largestBytes / sizeof(T))
        throw std::length_error(lengthMessage(room, old));
    const auto bytes = static_cast<GLsizeiptr>(room * sizeof(T));
    // GL copies nothing out of a mapped store; a mapping someone else holds is theirs to end.
    if (count > 0) {
        GLint mapped = GL_FALSE;
        glBindBuffer(GL_COPY_READ_BUFFER, old);
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_MAPPED, &mapped);
        if (mapped != GL_FALSE) {
            glBindBuffer(GL_COPY_READ_BUFFER, 0);
            throw std::runtime_error("Cannot grow buffer " + std::to_string(old) +
                                     ": its store is mapped, and a mapped store cannot be "
                                     "copied.");
        }
    }

    GLuint store = 0;
    glGenBuffers(1, &store);
    if (store == 0) {
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        detail::requireName(store, kind, "glGenBuffers");
    }
    const auto abandon = [&store] {
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        glDeleteBuffers(1, &store);
    };
    glBindBuffer(GL_COPY_WRITE_BUFFER, store);
    glBufferData(GL_COPY_WRITE_BUFFER, bytes, nullptr, static_cast<GLenum>(mode));
    // GL's own record of the store, not glGetError: the error, if any, stays the caller's.
    GLint64 made = -1;
    glGetBufferParameteri64v(GL_COPY_WRITE_BUFFER, GL_BUFFER_SIZE, &made);
    if (made != static_cast<GLint64>(bytes)) {
        abandon();
        throw std::runtime_error(allocationMessage(static_cast<std::size_t>(bytes), old, count));
    }

    const auto at = [](std::size_t elements) {
        return static_cast<GLintptr>(elements * sizeof(T));
    };
    // Every caller asks for room for the contents and `data`; the elements from `position`
    // on move up by the inserted ones in the same copy.
    if (count > 0) {
        if (position > 0)
            glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, at(position));
        if (count > position)
            glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, at(position),
                                at(position + n), at(count - position));
    }
    if (n > 0)
        glBufferSubData(GL_COPY_WRITE_BUFFER, at(position), at(n), data);
    // A copy or an upload GL could not make (out of memory) leaves only its error behind, and
    // the new store with undefined contents: the old store is kept unless GL reports none.
    if (count + n > 0) {
        if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
            abandon();
            throw std::runtime_error("Cannot fill a new store of " + std::to_string(bytes) +
                                     " bytes for buffer " + std::to_string(old) + " (GL gave " +
                                     errorName(error) + "); it keeps its " + std::to_string(count) +
                                     " elements.");
        }
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);

    bindArray();
    glBindBuffer(target, 0);
    glDeleteBuffers(1, &id);
    id = store;
    glBindBuffer(target, id);
    detail::relabel(GL_BUFFER, id, labelText);
    wire();
    if (attached)
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, attachedAt, id);
    capacity = room;
    count += n;
}

template <typename T, GLenum target>
std::vector<T> DynamicBuffer<T, target>::extract() const {
    return extract(0, count);
}

template <typename T, GLenum target>
std::vector<T> DynamicBuffer<T, target>::extract(std::size_t from, std::size_t to) const {
    checkExtract(from, to, count, id);
    // Allocated before mapping, so that an allocation failure leaves nothing mapped.
    std::vector<T> elements(to - from);
    extract(elements.data(), from, to);
    return elements;
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::extract(T* into, std::size_t from, std::size_t to) const {
    if (from == to)
        return;
    bind();
    const T* const store = static_cast<const T*>(mapStore(target, GL_READ_ONLY, id));
    std::memcpy(into, store + from, (to - from) * sizeof(T));
    unmapStore(target, id);
}

template class DynamicBuffer<float, GL_ARRAY_BUFFER>;
template class DynamicBuffer<unsigned, GL_ELEMENT_ARRAY_BUFFER>;
template class DynamicBuffer<std::byte, GL_SHADER_STORAGE_BUFFER>;
template class DynamicBuffer<DrawElementsCommand, GL_DRAW_INDIRECT_BUFFER>;

} // namespace tovra
