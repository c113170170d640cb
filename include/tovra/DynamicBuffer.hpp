#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <tovra/Buffer.hpp>
#include <tovra/EditMode.hpp>
#include <tovra/OwnerContext.hpp>

namespace tovra {

class VertexArray;

/// A growable, typed GPU buffer at the binding point `target`: the base of the vertex, the
/// element, the storage and the draw-command buffers. It owns the GL buffer object, its usage
/// hint and its label, and (for the first two) the vertex array it records itself in.
///
/// It counts the elements in use (`size()`) and the elements the GL store was created for
/// (`max_size()`). Contents are written and read through glMapBuffer on `target`, after
/// `bind()`, and every mapping is released before the operation returns. Operations that touch
/// the store leave the vertex array (if any) and the buffer bound; none restores earlier
/// bindings. Not copyable; movable: the moved-from buffer holds name 0 and no elements, binds
/// and deletes nothing, and refuses the operations that would make a store (std::logic_error).
///
/// Each new GL object (at construction, on `set` and on every growth) is made and filled
/// beside the old one, bound behind the vertex array, given the label and wired by the derived
/// class (`wire`); the old object is deleted only once the new one holds the contents, so a
/// failure leaves the buffer as it was.
///
/// Growth happens on the GPU: an insertion that does not fit makes a new GL object, checks
/// through GL_BUFFER_SIZE that GL made its store, copies the old contents into it with
/// glCopyBufferSubData (the elements behind the insertion point moved up in the same copy) and
/// writes only the inserted elements from the CPU. GL's error state is then read once
/// (glGetError): an error means the copy or the upload may not have been made, and the growth
/// fails as an allocation does, the old store kept. The copies go through GL_COPY_READ_BUFFER
/// and GL_COPY_WRITE_BUFFER, which are left at 0.
///
/// How much room a growth leaves is the growth factor (`setGrowth`): 1, the default, grows to
/// exactly the new size, so that each append beyond the capacity costs one copy of the whole
/// store on the GPU (n appends one at a time cost O(n²) copied bytes); a factor f above 1
/// grows to f × the new size, so that n appends cost O(n) in all. `reserve` sets the room
/// ahead of time and `shrink_to_fit` gives it back.
///
/// Instantiated for `float` at GL_ARRAY_BUFFER, `unsigned` at GL_ELEMENT_ARRAY_BUFFER, bytes at
/// GL_SHADER_STORAGE_BUFFER (under `StorageBuffer<T>`) and draw commands at
/// GL_DRAW_INDIRECT_BUFFER. The exact error texts are in docs/errors.md.
template <typename T, GLenum target>
class DynamicBuffer : public Buffer {
public:
    DynamicBuffer(const DynamicBuffer&) = delete;
    DynamicBuffer& operator=(const DynamicBuffer&) = delete;

    /// Releases the bindings if this is the buffer bound at `target`, then deletes the name.
    virtual ~DynamicBuffer();

    /// Binds the vertex array (if any), then the buffer at `target`; nothing for name 0.
    void bind() const override;
    /// If the binding of `target` names this buffer: unbinds the vertex array (if it is the
    /// current one), then binds buffer 0 at `target`. Otherwise, and for name 0, nothing.
    void unbind() const override;
    [[nodiscard]] GLuint identifier() const override { return id; }

    /// Names the buffer for debuggers and debug messages with `glObjectLabel` (cut to
    /// GL_MAX_LABEL_LENGTH - 1 characters); the label moves to every new GL name `set` and
    /// growth create. An empty text removes it. A buffer never labelled makes no label call.
    void label(std::string_view text);
    /// The label given, in full; empty when none.
    [[nodiscard]] const std::string& label() const { return labelText; }

    /// Number of elements in use.
    [[nodiscard]] std::size_t size() const { return count; }
    /// Number of elements the GL store was created for.
    [[nodiscard]] std::size_t max_size() const { return capacity; }

    /// Inserts `data` before the element at `position` (`size()` appends). When it fits, the
    /// store is mapped read-write and the elements behind `position` are moved up in place;
    /// otherwise the buffer grows on the GPU to the size the growth factor gives (see the
    /// class), under a new name. An empty `data` changes nothing and makes no GL call.
    /// Throws std::out_of_range when `position` is past `size()`, std::runtime_error when
    /// the store cannot be mapped, a grown store cannot be made or GL reports an error after
    /// the copy, and std::length_error when the grown store would not fit in a GLsizeiptr;
    /// in every case the buffer keeps its name, store, contents and counts. A store lost
    /// while mapped (glUnmapBuffer gives GL_FALSE) throws too: both counts stay as they were
    /// and the store keeps its size, its contents undefined until the next `set`.
    void insert(const std::vector<T>& data, std::size_t position);
    /// `insert(data, size())`.
    void push_back(const std::vector<T>& data);
    /// Replaces the content: both counts become `data.size()` and the GL object is re-created
    /// holding exactly `data`, under a name that differs from the old one. Throws as the
    /// constructors do, and then the buffer keeps its name, store, size and capacity.
    void set(const std::vector<T>& data);

    /// `extract(0, size())`.
    [[nodiscard]] std::vector<T> extract() const;
    /// The elements `from` to `to` − 1, read through a read-only mapping of the store. An
    /// empty range returns an empty array without a GL call.
    /// Throws std::overflow_error when `to` is past `size()` (before any GL call; the text
    /// names the range and the size), std::out_of_range when `from` is past `to`, and
    /// std::runtime_error when the store cannot be mapped (the GL error stays pending), or
    /// was lost while mapped (the counts stay, nothing is returned).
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
    /// Issues no GL call; the derived constructor then calls `create`. `kind` is the class name
    /// messages give; `vertexArray`, when not null, is bound before the buffer every time (its
    /// GL name is kept, so the vertex array may move). Throws std::invalid_argument for a
    /// vertex array that holds no name (moved from).
    DynamicBuffer(const char* kind, const VertexArray* vertexArray, EditMode mode);
    DynamicBuffer(DynamicBuffer&& other) noexcept;
    DynamicBuffer& operator=(DynamicBuffer&& other) noexcept;

    /// For the derived constructor: makes the first GL object, uninitialised with room for
    /// `capacity` elements, none in use.
    void create(std::size_t capacity);
    /// For the derived constructor: makes the first GL object holding exactly `data`, all in
    /// use.
    void create(const std::vector<T>& data);
    /// `create(data)` from `n` elements at `data`.
    void create(const T* data, std::size_t n);

    /// Called with each new GL object bound at `target` (behind the vertex array), so that the
    /// derived class records it where it must (attribute pointers).
    virtual void wire() const = 0;

    /// Binds the vertex array, when there is one (glBindVertexArray).
    void bindArray() const;

    /// The pointer forms of `insert`, `set` and `extract` (no range check in `extract`), for a
    /// typed front over bytes.
    void insert(const T* data, std::size_t n, std::size_t position);
    void set(const T* data, std::size_t n);
    void extract(T* into, std::size_t from, std::size_t to) const;
    /// The range checks of `insert` and `extract`, in the caller's elements.
    static void checkInsert(std::size_t position, std::size_t size);
    static void checkExtract(std::size_t from, std::size_t to, std::size_t size, GLuint name);

    /// For a typed front over bytes: the messages count elements of `bytes` elements of T.
    void countIn(std::size_t bytes) { unit = bytes; }

    /// Binds the buffer at `binding` of GL_SHADER_STORAGE_BUFFER (glBindBufferBase), now and
    /// after every re-creation, so that a growth keeps it attached.
    void attachAt(GLuint binding);
    /// Throws std::runtime_error when the context has no storage buffers, and
    /// std::invalid_argument when `binding` is not below GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS
    /// (naming the limit); `who` begins the text.
    static void checkStorageBinding(const char* who, GLuint binding);
    /// Throws std::logic_error "Cannot <operation> a <class> that holds no buffer (moved
    /// from)." for a moved-from buffer.
    void requireOwner(const char* operation) const;

private:
    /// Makes, fills and wires a new object of `room` elements holding `data`, then deletes the
    /// old one.
    void generate(std::size_t room, const T* data);
    /// Makes a store of `room` elements beside the current one holding the contents with
    /// `data` inserted at `position`, copied on the GPU, and takes it in place of the old one.
    void regrow(std::size_t room, const T* data, std::size_t n, std::size_t position);
    /// Deletes the current name (after `unbind`); name 0 makes no call.
    void release() noexcept;

    const char* kind;
    GLuint arrayName = 0;
    GLuint id = 0;
    OwnerContext madeIn; // where the name is deleted
    EditMode mode;
    std::string labelText;
    std::size_t capacity = 0;
    std::size_t count = 0;
    double factor = 1.0;
    // Elements of T per element the messages count (a typed front over bytes: its size).
    std::size_t unit = 1;
    bool attached = false;
    GLuint attachedAt = 0;
};

extern template class DynamicBuffer<float, GL_ARRAY_BUFFER>;
extern template class DynamicBuffer<unsigned, GL_ELEMENT_ARRAY_BUFFER>;

} // namespace tovra
