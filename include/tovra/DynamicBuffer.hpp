#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <vector>

#include <tovra/Buffer.hpp>

namespace tovra {

/// A growable, typed GPU buffer at the binding point `target`: the base of the vertex and
/// the element buffer.
///
/// It counts the elements in use (`size()`) and the elements the GL store was created for
/// (`max_size()`); the derived class owns the GL object and (re)creates it in `generate`.
/// Contents are written and read through glMapBuffer on `target`, after `bind()`, and every
/// mapping is released before the operation returns. Operations that touch the store leave
/// the derived class's vertex array and the buffer bound; none restores earlier bindings.
///
/// Growth is exact: an insertion that does not fit reads the whole content back, creates a new
/// GL object of exactly the new size and only then deletes the old one, so every append
/// beyond the capacity costs a full read-back and upload, and the GL name changes. A
/// capacity given at construction avoids this.
///
/// Instantiated for `float` at GL_ARRAY_BUFFER and `unsigned` at GL_ELEMENT_ARRAY_BUFFER.
template <typename T, GLenum target>
class DynamicBuffer : public Buffer {
public:
    DynamicBuffer(const DynamicBuffer&) = delete;
    DynamicBuffer& operator=(const DynamicBuffer&) = delete;

    /// Number of elements in use.
    [[nodiscard]] std::size_t size() const { return count; }
    /// Number of elements the GL store was created for.
    [[nodiscard]] std::size_t max_size() const { return capacity; }

    /// Inserts `data` before the element at `position` (`size()` appends). When it fits, the
    /// store is mapped read-write and the elements behind `position` are moved up in place;
    /// otherwise the buffer grows exactly (see the class). An empty `data` changes nothing
    /// and makes no GL call.
    /// Throws std::out_of_range when `position` is past `size()`, and std::runtime_error when
    /// the store cannot be mapped (the GL error stays pending) or a growth cannot make its
    /// new store (as `set`); either way nothing changes. Throws std::runtime_error "The store
    /// of buffer <name> was lost while mapped (glUnmapBuffer gave GL_FALSE); its contents are
    /// undefined." when GL reports the store lost at unmapping: both counts stay as they were
    /// and the store keeps its size, its contents undefined until the next `set`.
    void insert(const std::vector<T>& data, std::size_t position);
    /// `insert(data, size())`.
    void push_back(const std::vector<T>& data);
    /// Replaces the content: both counts become `data.size()` and the GL object is re-created
    /// holding exactly `data`. The new object is made and filled before the old one is
    /// deleted, so its name differs from the old one.
    /// Throws std::runtime_error "Cannot allocate <bytes> bytes for buffer <name>; it keeps
    /// its <size> elements." when GL makes no store of that size (GL_BUFFER_SIZE differs after
    /// glBufferData), and "<class> got no GL name from glGenBuffers: ..." when GL gives no
    /// name; either way the buffer keeps its name, store, size and capacity, and the GL error
    /// stays pending.
    void set(const std::vector<T>& data);

    /// `extract(0, size())`.
    [[nodiscard]] std::vector<T> extract() const;
    /// The elements `from` to `to` − 1, read through a read-only mapping of the store. An
    /// empty range returns an empty array without a GL call.
    /// Throws std::overflow_error "Cannot extract datas out of buffer." when `to` is past
    /// `size()` (before any GL call), std::out_of_range when `from` is past `to`, and
    /// std::runtime_error when the store cannot be mapped (the GL error stays pending), or
    /// was lost while mapped (the message of `insert`; the counts stay, nothing is returned).
    [[nodiscard]] std::vector<T> extract(std::size_t from, std::size_t to) const;

protected:
    /// Issues no GL call; the derived constructor then calls `generate`.
    DynamicBuffer(std::size_t capacity, std::size_t count)
        : capacity(capacity)
        , count(count) {}
    ~DynamicBuffer() = default;

    /// (Re)creates the GL object with a store of `max_size()` elements, filled from `data`
    /// when it is not empty (it then holds exactly `max_size()` elements) and uninitialised
    /// otherwise; leaves the vertex array and the new buffer bound.
    virtual void generate(const std::vector<T>& data) = 0;

    /// For `generate`: gives `fresh`, bound at `target`, a store of `max_size()` elements
    /// (from `data` when it is not empty) and checks its GL_BUFFER_SIZE. When GL did not make
    /// it, deletes `fresh`, binds the buffer's current name back and throws the "Cannot
    /// allocate" error of `set`.
    void allocate(GLuint fresh, const std::vector<T>& data, GLenum usage) const;
    /// For a constructor that stored its data: every element of the store is in use.
    void useWholeStore() { count = capacity; }

private:
    std::size_t capacity;
    std::size_t count;
};

extern template class DynamicBuffer<float, GL_ARRAY_BUFFER>;
extern template class DynamicBuffer<unsigned, GL_ELEMENT_ARRAY_BUFFER>;

} // namespace tovra
