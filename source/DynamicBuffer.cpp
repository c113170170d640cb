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
    glUnmapBuffer(target);
    count += n;
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::push_back(const std::vector<T>& data) {
    insert(data, count);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::set(const std::vector<T>& data) {
    capacity = data.size();
    count = data.size();
    generate(data);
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
    glUnmapBuffer(target);
    return elements;
}

template class DynamicBuffer<float, GL_ARRAY_BUFFER>;
template class DynamicBuffer<unsigned, GL_ELEMENT_ARRAY_BUFFER>;

} // namespace tovra
