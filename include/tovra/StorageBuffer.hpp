#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <tovra/DynamicBuffer.hpp>
#include <tovra/EditMode.hpp>

namespace tovra {

extern template class DynamicBuffer<std::byte, GL_SHADER_STORAGE_BUFFER>;

/// A growable buffer of `T` at GL_SHADER_STORAGE_BUFFER, for shaders to read and write
/// (`buffer Name { T items[]; };` at its binding point). `T` is trivially copyable and laid
/// out as the block's std430 layout expects (float, glm vectors but vec3, a caller's struct
/// padded to it); sizes and positions count `T`s.
///
/// It has the operations of `DynamicBuffer` (growth on the GPU, nothing lost on failure, the
/// same error texts, counting elements of `T`) and one binding point: `attach()` binds the buffer
/// there (glBindBufferBase) and every later re-creation (`set`, a growth) binds the new GL
/// object there again, so a shader keeps seeing the contents. No vertex array: `bind()` binds
/// it at GL_SHADER_STORAGE_BUFFER only. Movable, not copyable.
///
/// A compute write is seen by `extract()` after `memoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT)`,
/// by a later shader after GL_SHADER_STORAGE_BARRIER_BIT (see memoryBarrier.hpp).
///
///     tovra::StorageBuffer<glm::vec4> particles(0, positions, tovra::EditMode::DYNAMIC_COPY);
///     particles.attach();                           // binding = 0 in the shaders
template <class T>
class StorageBuffer : private DynamicBuffer<std::byte, GL_SHADER_STORAGE_BUFFER> {
    static_assert(std::is_trivially_copyable_v<T>, "a storage buffer holds plain bytes");
    using Base = DynamicBuffer<std::byte, GL_SHADER_STORAGE_BUFFER>;

public:
    /// An uninitialised store of `capacity` elements, none in use, for binding point
    /// `binding`. Throws std::runtime_error "Storage buffers need OpenGL 4.3 or
    /// GL_ARB_shader_storage_buffer_object; this context is OpenGL <version>." on a context
    /// without them and std::invalid_argument for a binding at or beyond
    /// GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS (naming it), both before any GL object is made;
    /// otherwise as the vertex buffer's constructors ("StorageBuffer got no GL name ...",
    /// "Cannot allocate ...").
    StorageBuffer(GLuint binding, std::size_t capacity, EditMode mode)
        : Base("StorageBuffer", nullptr, mode)
        , point(binding) {
        checkStorageBinding("StorageBuffer", binding);
        countIn(sizeof(T));
        create(bytes(capacity));
    }
    /// A store holding exactly `data`, all in use; throws as the other constructor.
    StorageBuffer(GLuint binding, const std::vector<T>& data, EditMode mode)
        : Base("StorageBuffer", nullptr, mode)
        , point(binding) {
        checkStorageBinding("StorageBuffer", binding);
        countIn(sizeof(T));
        create(asBytes(data.data()), bytes(data.size()));
    }

    using Base::bind;
    using Base::growth;
    using Base::identifier;
    using Base::label;
    using Base::setGrowth;
    using Base::shrink_to_fit;
    using Base::unbind;

    /// Binds the buffer at its binding point of GL_SHADER_STORAGE_BUFFER (glBindBufferBase),
    /// now and after every re-creation.
    void attach() { attachAt(point); }
    /// The binding point given at construction.
    [[nodiscard]] GLuint binding() const { return point; }

    /// Number of elements in use.
    [[nodiscard]] std::size_t size() const { return Base::size() / sizeof(T); }
    /// Number of elements the GL store holds room for.
    [[nodiscard]] std::size_t max_size() const { return Base::max_size() / sizeof(T); }

    /// As `DynamicBuffer::insert`.
    void insert(const std::vector<T>& data, std::size_t position) {
        checkInsert(position, size());
        Base::insert(asBytes(data.data()), bytes(data.size()), position * sizeof(T));
    }
    /// `insert(data, size())`.
    void push_back(const std::vector<T>& data) { insert(data, size()); }
    /// As `DynamicBuffer::set`.
    void set(const std::vector<T>& data) { Base::set(asBytes(data.data()), bytes(data.size())); }
    /// As `DynamicBuffer::reserve`.
    void reserve(std::size_t n) { Base::reserve(bytes(n)); }

    /// `extract(0, size())`.
    [[nodiscard]] std::vector<T> extract() const { return extract(0, size()); }
    /// As `DynamicBuffer::extract`: the elements `from` to `to` − 1, through a read-only map.
    [[nodiscard]] std::vector<T> extract(std::size_t from, std::size_t to) const {
        checkExtract(from, to, size(), identifier());
        std::vector<T> elements(to - from);
        Base::extract(reinterpret_cast<std::byte*>(elements.data()), from * sizeof(T),
                      to * sizeof(T));
        return elements;
    }

protected:
    void wire() const override {}

private:
    static const std::byte* asBytes(const T* data) {
        return reinterpret_cast<const std::byte*>(data);
    }
    /// The bytes of `n` elements; std::length_error when they do not fit in a size.
    static std::size_t bytes(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::length_error("Cannot make a store of " + std::to_string(n) +
                                    " elements of " + std::to_string(sizeof(T)) +
                                    " bytes: its size in bytes does not fit in a size_t.");
        return n * sizeof(T);
    }

    GLuint point;
};

} // namespace tovra
