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
/// Growth happens on the GPU: an insertion that does not fit makes a new GL object beside the
/// old one, checks through GL_BUFFER_SIZE that GL made its store, copies the old contents into
/// it with glCopyBufferSubData (the elements behind the insertion point moved up in the same
/// copy), writes only the inserted elements from the CPU, and then lets the derived class take
/// the new object in place of the old one (a new name, wired again as `generate` wires it).
/// The old object is deleted only once the new one holds the contents, so a growth that GL
/// cannot allocate leaves the buffer as it was. The copies go through GL_COPY_READ_BUFFER and
/// GL_COPY_WRITE_BUFFER, which are left at 0.
///
/// How much room a growth leaves is the growth factor (`setGrowth`): 1, the default, grows to
/// exactly the new size, so that each append beyond the capacity costs one copy of the whole
/// store on the GPU (n appends one at a time cost O(n²) copied bytes); a factor f above 1
/// grows to f × the new size, so that n appends cost O(n) in all. `reserve` sets the room
/// ahead of time and `shrink_to_fit` gives it back.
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
    /// otherwise the buffer grows on the GPU to the size the growth factor gives (see the
    /// class), under a new name. An empty `data` changes nothing and makes no GL call.
    /// Throws std::out_of_range when `position` is past `size()`, std::runtime_error when
    /// the store cannot be mapped or a grown store cannot be made ("Cannot allocate <bytes>
    /// bytes for buffer <name>; it keeps its <size> elements.", the GL error left pending),
    /// and std::length_error when the grown store would not fit in a GLsizeiptr; in every
    /// case the buffer keeps its name, store and counts. Throws std::runtime_error "The store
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

    /// Makes room for at least `n` elements. When `n` is above `max_size()`, the store grows
    /// on the GPU to exactly `n` elements under a new name (one copy of the contents);
    /// otherwise nothing happens, without a GL call. Throws as a growing `insert` does, and
    /// then leaves the buffer as it was.
    void reserve(std::size_t n);
    /// Gives the spare room back: when `max_size()` is above `size()`, the store is made again
    /// on the GPU at exactly `size()` elements under a new name (one copy of the contents);
    /// otherwise nothing happens, without a GL call. Throws as a growing `insert` does.
    void shrink_to_fit();
    /// Sets how much room a growth leaves: a growth to n elements makes the store
    /// max(n, ⌊factor × n⌋) elements, so the spare room never exceeds factor − 1 times the
    /// contents. 1 (the default) is exact growth. Takes effect at the next growth; `set` and
    /// `shrink_to_fit` still make stores of exactly the contents. No GL call.
    /// Throws std::invalid_argument for a factor below 1, infinite or not a number.
    void setGrowth(double factor);
    /// The growth factor, 1 unless `setGrowth` changed it.
    [[nodiscard]] double growth() const { return factor; }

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
    /// Takes `store`, a GL object already holding the contents, in place of the current one:
    /// deletes the old name and wires `store` as `generate` wires a new object; leaves the
    /// vertex array and `store` bound. Makes no GL call that can fail for lack of memory.
    virtual void adopt(GLuint store) = 0;
    /// The usage hint the derived class creates its stores with.
    [[nodiscard]] virtual GLenum usage() const = 0;

    /// For `generate`: gives `fresh`, bound at `target`, a store of `max_size()` elements
    /// (from `data` when it is not empty) and checks its GL_BUFFER_SIZE. When GL did not make
    /// it, deletes `fresh`, binds the buffer's current name back and throws the "Cannot
    /// allocate" error of `set`; std::length_error, with no store asked for, when `max_size()`
    /// elements do not fit in a GLsizeiptr.
    void allocate(GLuint fresh, const std::vector<T>& data, GLenum usage) const;
    /// For a constructor that stored its data: every element of the store is in use.
    void useWholeStore() { count = capacity; }

private:
    /// Makes a store of `room` elements beside the current one holding the contents with
    /// `data` inserted at `position`, copied on the GPU, and hands it to `adopt`.
    void regrow(std::size_t room, const std::vector<T>& data, std::size_t position);

    std::size_t capacity;
    std::size_t count;
    double factor = 1.0;
};

extern template class DynamicBuffer<float, GL_ARRAY_BUFFER>;
extern template class DynamicBuffer<unsigned, GL_ELEMENT_ARRAY_BUFFER>;

} // namespace tovra
