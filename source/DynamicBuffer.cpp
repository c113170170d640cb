#include <GL/glew.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

#include <tovra/DynamicBuffer.hpp>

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
        std::vector<T> grown = extract();
        grown.insert(grown.begin() + static_cast<std::ptrdiff_t>(position), data.begin(),
                     data.end());
        set(grown);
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
    const auto bytes = static_cast<GLint64>(capacity * sizeof(T));
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data.empty() ? nullptr : data.data(),
                 usage);
    // GL_BUFFER_SIZE tells whether the store exists without taking the caller's GL errors.
    GLint64 made = -1;
    glGetBufferParameteri64v(target, GL_BUFFER_SIZE, &made);
    if (made == bytes)
        return;
    const GLuint kept = identifier();
    glBindBuffer(target, kept);
    glDeleteBuffers(1, &fresh);
    throw std::runtime_error("Cannot allocate " + std::to_string(bytes) + " bytes for buffer " +
                             std::to_string(kept) + "; it keeps its " + std::to_string(count) +
                             " elements.");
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
