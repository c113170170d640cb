/*
 * Implements a typed GL buffer that grows like a vector: count elements are in use out of a
 * capacity held in GL memory. An insertion that fits is written through a mapping; anything larger
 * goes through regrow, while create and set replace the whole store through generate. Both of
 * these swap in a new buffer name, so they run wire again and renew the storage binding that
 * attachAt recorded. An id of 0 marks a moved-from object.
 */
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

#include "detail/BufferStore.hpp"
#include "detail/Capability.hpp"
#include "detail/GLName.hpp"
#include "detail/Label.hpp"

namespace tovra {

namespace {

/// The query that names the buffer bound at `target`.
constexpr GLenum bindingOf(GLenum target) {
    // The four instantiations at the end of the file use exactly these targets, so the default
    // stands for GL_DRAW_INDIRECT_BUFFER. A further target needs a case of its own.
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

/// The class name with its article, as messages say it: "a VerticeBuffer", "an ElementBuffer".
std::string named(const char* kind) {
    const std::string vowels = "AEIOU";
    return (vowels.find(kind[0]) != std::string::npos ? "an " : "a ") + std::string(kind);
}

// GL takes byte sizes as a signed GLsizeiptr. Sizes are compared as room <= largestBytes /
// sizeof(T), because multiplying first could wrap round and pass.
constexpr auto largestBytes = static_cast<std::size_t>(std::numeric_limits<GLsizeiptr>::max());

} // namespace

template <typename T, GLenum target>
DynamicBuffer<T, target>::DynamicBuffer(const char* kind, const VertexArray* vertexArray,
                                        EditMode mode)
    : kind(kind)
    , mode(mode) {
    if (vertexArray != nullptr) {
        // Only the name is kept, not the VertexArray. An arrayName of 0 means that the buffer
        // belongs to no vertex array, and bindArray then leaves the binding alone.
        arrayName = vertexArray->identifier();
        if (arrayName == 0)
            throw std::invalid_argument("Cannot make " + named(kind) +
                                        " for a vertex array that holds no name (moved from).");
    }
}

// The source keeps its mode and growth factor but gives up its name, count, capacity and
// attachment, so its destructor finds id 0 and deletes nothing.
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
    , unit(other.unit)
    , attached(std::exchange(other.attached, false))
    , attachedAt(other.attachedAt) {}

template <typename T, GLenum target>
DynamicBuffer<T, target>& DynamicBuffer<T, target>::operator=(DynamicBuffer&& other) noexcept {
    if (this != &other) {
        // The buffer held so far has to go first: the next lines overwrite its id, and nothing
        // else remembers the name.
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
        unit = other.unit;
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
    // unbind compares the current binding with id, so it has to run before id is cleared.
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
    // The element buffer binding is part of the vertex array's state, so the array has to be bound
    // before the buffer.
    bindArray();
    glBindBuffer(target, id);
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::unbind() const {
    if (id == 0)
        return;
    GLint current = 0;
    glGetIntegerv(bindingOf(target), &current);
    // Another buffer bound at this target is left as it is.
    if (static_cast<GLuint>(current) != id)
        return;
    if (arrayName != 0) {
        GLint array = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
        // The array is unbound before the buffer. With the array still bound, binding 0 to
        // GL_ELEMENT_ARRAY_BUFFER would remove the index buffer from the array itself.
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
        throw std::logic_error(std::string("Cannot ") + operation + " " + named(kind) +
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

// Makes a fresh buffer of room elements and replaces the old one only once GL has confirmed the
// store. On failure the old name is bound again and id, capacity and count are unchanged. It does
// not set count: the callers that pass data do so afterwards.
template <typename T, GLenum target>
void DynamicBuffer<T, target>::generate(std::size_t room, const T* data) {
    bindArray();
    GLuint fresh = 0;
    glGenBuffers(1, &fresh);
    detail::requireName(fresh, kind, "glGenBuffers");
    glBindBuffer(target, fresh);
    detail::relabel(GL_BUFFER, fresh, labelText);

    const bool fits = room <= largestBytes / sizeof(T);
    // This product may wrap when fits is false, but it is used only in the branch where it cannot.
    const std::size_t bytes = room * sizeof(T);
    if (fits) {
        glBufferData(target, static_cast<GLsizeiptr>(bytes), room == 0 ? nullptr : data,
                     static_cast<GLenum>(mode));
        // GL_BUFFER_SIZE tells whether the store exists without taking the caller's GL errors.
        GLint64 made = -1;
        glGetBufferParameteri64v(target, GL_BUFFER_SIZE, &made);
        // The -1 set beforehand matches no size, so a query that GL does not answer counts as a
        // failure too, even for an empty store.
        if (made != static_cast<GLint64>(bytes)) {
            glBindBuffer(target, id);
            glDeleteBuffers(1, &fresh);
            throw std::runtime_error(detail::allocationMessage(bytes, id, count / unit));
        }
    } else {
        glBindBuffer(target, id);
        glDeleteBuffers(1, &fresh);
        throw std::length_error(detail::lengthMessage(room / unit, id));
    }
    // From here on nothing is rolled back. The fresh buffer is still bound at the target when wire
    // runs.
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
    // A position equal to size is allowed and means appending.
    if (position > size)
        throw std::out_of_range("Cannot insert at position " + std::to_string(position) +
                                " in a buffer of size " + std::to_string(size) + ".");
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::checkExtract(std::size_t from, std::size_t to, std::size_t size,
                                            GLuint name) {
    // Both checks together guarantee from <= to <= size, so the caller can subtract from from to
    // without wrapping. An empty range passes.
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
    // Remembered even without a buffer, because generate and regrow bind each new name to this
    // point again.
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
    // Bindings count from 0: with a limit of 16, 15 is the last one accepted.
    if (binding >= static_cast<GLuint>(most))
        throw std::invalid_argument(
            std::string(who) + " cannot use storage binding " + std::to_string(binding) +
            ": GL offers " + std::to_string(most) + " (GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS).");
}

// Shifts the tail and copies in place while the capacity suffices, otherwise hands the insertion
// to regrow. Inserting nothing returns before the owner check, so it is accepted on a moved-from
// buffer too.
template <typename T, GLenum target>
void DynamicBuffer<T, target>::insert(const T* data, std::size_t n, std::size_t position) {
    checkInsert(position, count);
    if (n == 0)
        return;
    requireOwner("insert into");

    if (count + n > capacity) {
        const std::size_t needed = count + n;
        std::size_t room = needed;
        // With factor 1.5, 10 elements, capacity 12 and 3 more to insert, needed is 13 and 19.5 is
        // rounded down to a room of 19. A factor of 1 allocates exactly what is needed.
        if (factor > 1.0) {
            // Rounded down, so that the room never exceeds the factor; capped where the
            // product leaves the range of sizes, which only an impossible store reaches.
            const double wanted = std::floor(factor * static_cast<double>(needed));
            // Converting a double beyond the range of size_t is undefined, hence the cap. regrow
            // then rejects that room with a length_error.
            if (wanted >= static_cast<double>(std::numeric_limits<std::size_t>::max()))
                room = std::numeric_limits<std::size_t>::max();
            else
                room = std::max(needed, static_cast<std::size_t>(wanted));
        }
        regrow(room, data, n, position);
        return;
    }

    bind();
    T* const elements = static_cast<T*>(detail::mapStore(target, GL_READ_WRITE, id));
    // The old and new places of the tail can overlap, which memcpy does not allow. With 5 elements
    // and 1 inserted at position 2, elements 2 to 4 move to 3 to 5.
    if (position < count)
        std::memmove(elements + position + n, elements + position, (count - position) * sizeof(T));
    std::memcpy(elements + position, data, n * sizeof(T));
    detail::unmapStore(target, id);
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

// Replaces contents and store together: the capacity becomes exactly n, even if it was larger
// before.
template <typename T, GLenum target>
void DynamicBuffer<T, target>::set(const T* data, std::size_t n) {
    requireOwner("set");
    generate(n, data);
    count = n;
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::reserve(std::size_t n) {
    // A request within the capacity does nothing; reserve never shrinks.
    if (n > capacity) {
        requireOwner("reserve");
        regrow(n, nullptr, 0, count);
    }
}

template <typename T, GLenum target>
void DynamicBuffer<T, target>::shrink_to_fit() {
    // A moved-from buffer has capacity and count 0, so it never reaches regrow and needs no owner
    // check.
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

// Moves the contents to a store of room elements and inserts n new ones at position on the way;
// reserve and shrink_to_fit pass n as 0. Sizes arrive in elements and go to grownStore in bytes.
template <typename T, GLenum target>
void DynamicBuffer<T, target>::regrow(std::size_t room, const T* data, std::size_t n,
                                      std::size_t position) {
    const GLuint old = id;
    if (room > largestBytes / sizeof(T))
        throw std::length_error(detail::lengthMessage(room / unit, old));
    // No member has changed yet, so an exception from here leaves the buffer as it was.
    const GLuint store =
        detail::grownStore({old, count * sizeof(T), room * sizeof(T), data, n * sizeof(T),
                            position * sizeof(T), static_cast<GLenum>(mode), kind, count / unit});

    bindArray();
    glBindBuffer(target, 0);
    glDeleteBuffers(1, &id);
    id = store;
    glBindBuffer(target, id);
    detail::relabel(GL_BUFFER, id, labelText);
    wire();
    // The indexed storage binding refers to a name, and the old name was just deleted.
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
    // Checked before the vector is sized, since to - from would wrap for a reversed range.
    checkExtract(from, to, count, id);
    // Allocated before mapping, so that an allocation failure leaves nothing mapped.
    std::vector<T> elements(to - from);
    extract(elements.data(), from, to);
    return elements;
}

// Checks no bounds: the range must lie within count and into must have room for to - from
// elements. An empty range returns without mapping, which also covers a moved-from buffer.
template <typename T, GLenum target>
void DynamicBuffer<T, target>::extract(T* into, std::size_t from, std::size_t to) const {
    if (from == to)
        return;
    bind();
    const T* const store = static_cast<const T*>(detail::mapStore(target, GL_READ_ONLY, id));
    std::memcpy(into, store + from, (to - from) * sizeof(T));
    detail::unmapStore(target, id);
}

// The member definitions are visible only in this source file, so each element type and target in
// use has to be instantiated here.
template class DynamicBuffer<float, GL_ARRAY_BUFFER>;
template class DynamicBuffer<unsigned, GL_ELEMENT_ARRAY_BUFFER>;
template class DynamicBuffer<std::byte, GL_SHADER_STORAGE_BUFFER>;
template class DynamicBuffer<DrawElementsCommand, GL_DRAW_INDIRECT_BUFFER>;

} // namespace tovra
