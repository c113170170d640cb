#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include <tovra/DynamicBuffer.hpp>

#include "detail/GLName.hpp"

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

} // namespace

template <typename T, GLenum target>
void DynamicBuffer<T, target>::insert(const std::vector<T>& data, std::size_t position) {
    if (position > count)
        throw std::out_of_range("Cannot insert at position " + std::to_string(position) +
                                " in a buffer of size " + std::to_string(count) + ".");
    const std::size_t n = data.size();
    if (n == 0)
        return;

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
        regrow(room, data, position);
        return;
    }

    bind();
    T* const elements = static_cast<T*>(mapStore(target, GL_READ_WRITE, identifier()));
    if (position < count)
        std::memmove(elements + position + n, elements + position, (count - position) * sizeof(T));
    std::memcpy(elements + position, data.data(), n * sizeof(T));
    unmapStore(target, identifier());
    count += n;
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::push_back(const std::vector<T>& data) {
    insert(data, count);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::set(const std::vector<T>& data) {
    // `generate` sizes the new store by the capacity; the count changes only once it is there.
    const std::size_t kept = capacity;
    capacity = data.size();
    try {
        generate(data);
    } catch (...) {
        capacity = kept;
        throw;
    }
    count = data.size();
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::allocate(GLuint fresh, const std::vector<T>& data,
                                        GLenum usage) const {
    constexpr auto largest = static_cast<std::size_t>(std::numeric_limits<GLsizeiptr>::max());
    const bool fits = capacity <= largest / sizeof(T);
    const auto bytes = static_cast<GLint64>(capacity * sizeof(T));
    if (fits) {
        glBufferData(target, static_cast<GLsizeiptr>(bytes), data.empty() ? nullptr : data.data(),
                     usage);
        // GL_BUFFER_SIZE tells whether the store exists without taking the caller's GL errors.
        GLint64 made = -1;
        glGetBufferParameteri64v(target, GL_BUFFER_SIZE, &made);
        if (made == bytes)
            return;
    }
    const GLuint kept = identifier();
    glBindBuffer(target, kept);
    glDeleteBuffers(1, &fresh);
    if (!fits)
        throw std::length_error("Cannot make a store of " + std::to_string(capacity) +
                                " elements for buffer " + std::to_string(kept) +
                                ": its size in bytes does not fit in a GLsizeiptr.");
    throw std::runtime_error("Cannot allocate " + std::to_string(bytes) + " bytes for buffer " +
                             std::to_string(kept) + "; it keeps its " + std::to_string(count) +
                             " elements.");
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::reserve(std::size_t n) {
    if (n > capacity)
        regrow(n, {}, count);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::shrink_to_fit() {
    if (capacity > count)
        regrow(count, {}, count);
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
void DynamicBuffer<T, target>::regrow(std::size_t room, const std::vector<T>& data,
                                      std::size_t position) {
    const GLuint old = identifier();
    constexpr auto largest = static_cast<std::size_t>(std::numeric_limits<GLsizeiptr>::max());
    if (room > largest / sizeof(T))
        throw std::length_error("Cannot make a store of " + std::to_string(room) +
                                " elements for buffer " + std::to_string(old) +
                                ": its size in bytes does not fit in a GLsizeiptr.");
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
        // The two forms this template is instantiated for, by the name their users know.
        detail::requireName(store, target == GL_ARRAY_BUFFER ? "VerticeBuffer" : "ElementBuffer",
                            "glGenBuffers");
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, store);
    glBufferData(GL_COPY_WRITE_BUFFER, bytes, nullptr, usage());
    // GL's own record of the store, not glGetError: the error, if any, stays the caller's.
    GLint64 made = -1;
    glGetBufferParameteri64v(GL_COPY_WRITE_BUFFER, GL_BUFFER_SIZE, &made);
    if (made != static_cast<GLint64>(bytes)) {
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        glDeleteBuffers(1, &store);
        throw std::runtime_error("Cannot allocate " + std::to_string(bytes) + " bytes for buffer " +
                                 std::to_string(old) + "; it keeps its " + std::to_string(count) +
                                 " elements.");
    }

    const auto at = [](std::size_t elements) {
        return static_cast<GLintptr>(elements * sizeof(T));
    };
    // Every caller asks for room for the contents and `data`; the elements from `position`
    // on move up by the inserted ones in the same copy.
    const std::size_t n = data.size();
    if (count > 0) {
        if (position > 0)
            glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, at(position));
        if (count > position)
            glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, at(position),
                                at(position + n), at(count - position));
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
    }
    if (n > 0)
        glBufferSubData(GL_COPY_WRITE_BUFFER, at(position), at(n), data.data());
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);

    adopt(store);
    capacity = room;
    count += n;
}

template <typename T, GLenum target>
std::vector<T> DynamicBuffer<T, target>::extract() const {
    return extract(0, count);
}

template <typename T, GLenum target>
std::vector<T> DynamicBuffer<T, target>::extract(std::size_t from, std::size_t to) const {
    if (to > count)
        throw std::overflow_error("Cannot extract datas out of buffer.");
    if (from > to)
        throw std::out_of_range("Cannot extract from " + std::to_string(from) + " to " +
                                std::to_string(to) + ": the range ends before it begins.");
    if (from == to)
        return {};

    // Allocated before mapping, so that an allocation failure leaves nothing mapped.
    std::vector<T> elements(to - from);
    bind();
    const T* const store = static_cast<const T*>(mapStore(target, GL_READ_ONLY, identifier()));
    std::memcpy(elements.data(), store + from, elements.size() * sizeof(T));
    unmapStore(target, identifier());
    return elements;
}

template class DynamicBuffer<float, GL_ARRAY_BUFFER>;
template class DynamicBuffer<unsigned, GL_ELEMENT_ARRAY_BUFFER>;

} // namespace tovra
