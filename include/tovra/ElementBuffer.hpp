#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

#include <tovra/DynamicBuffer.hpp>
#include <tovra/EditMode.hpp>

namespace tovra {

class DrawCommands;
class VertexArray;

/// The index buffer: 32-bit unsigned vertex indices at GL_ELEMENT_ARRAY_BUFFER. Sizes and
/// positions count indices; index values are stored as given, never checked.
///
/// It binds its vertex array before itself, so the element-array binding is recorded in that
/// vertex array, also each time the GL object is re-created (on `set` and on every growth);
/// both stay bound. The vertex array is not owned: the buffer keeps its GL name, so the vertex
/// array may move, but must outlive the buffer. Movable, not copyable (see `DynamicBuffer`); a
/// moved-from buffer draws nothing.
///
///     VertexArray mesh(false);
///     ElementBuffer indices(mesh, 6, EditMode::STATIC);
///     indices << std::vector<unsigned>{0, 1, 2, 2, 3, 0};
class ElementBuffer : public DynamicBuffer<unsigned, GL_ELEMENT_ARRAY_BUFFER> {
public:
    /// An uninitialised store of `capacity` indices, none in use. Throws
    /// std::runtime_error, leaving no GL object behind, when GL gives no name ("ElementBuffer got
    /// no GL name from glGenBuffers: no current OpenGL context on this thread?") or no store of
    /// that size ("Cannot allocate <bytes> bytes for buffer 0; it keeps its 0 elements."), and
    /// std::length_error, also leaving nothing behind, when `capacity` indices take more bytes than
    /// a GLsizeiptr counts.
    ElementBuffer(const VertexArray& vertexArray, std::size_t capacity, EditMode mode);
    /// A store holding exactly `data`, all in use; throws as the other constructor.
    ElementBuffer(const VertexArray& vertexArray, const std::vector<unsigned>& data, EditMode mode);
    // A temporary vertex array would be deleted before the buffer is first drawn.
    ElementBuffer(const VertexArray&&, std::size_t, EditMode) = delete;
    ElementBuffer(const VertexArray&&, const std::vector<unsigned>&, EditMode) = delete;
    ~ElementBuffer() override = default;

    ElementBuffer(const ElementBuffer&) = delete;
    ElementBuffer& operator=(const ElementBuffer&) = delete;
    ElementBuffer(ElementBuffer&&) noexcept = default;
    ElementBuffer& operator=(ElementBuffer&&) noexcept = default;

    /// Binds the vertex array and this buffer (`bind()`, so that the indices drawn are this
    /// buffer's even where another element buffer was bound in the vertex array since), then
    /// draws the `size()` indices held with `glDrawElements(mode, size(), GL_UNSIGNED_INT, 0)`;
    /// both stay bound. An empty buffer draws nothing and makes no GL call at all. Costs two
    /// binds and the draw. GL errors (a mode GL refuses, no usable program) stay pending.
    void draw(GLenum mode = GL_TRIANGLES) const;
    /// Draws `instances` instances as `draw(mode)` does, with `glDrawElementsInstanced`. No
    /// GL call when there is no index or `instances` is 0; a negative count reaches GL, which
    /// refuses it (GL_INVALID_VALUE).
    void draw(GLenum mode, GLsizei instances) const;
    /// Draws every command of `commands` with these indices in one
    /// `glMultiDrawElementsIndirect(mode, GL_UNSIGNED_INT, 0, commands.size(), 0)`, after
    /// `bind()` and binding `commands` at GL_DRAW_INDIRECT_BUFFER; all stay bound. No GL call
    /// when either buffer is empty. Commands are not checked (see `DrawCommands`); GL errors
    /// stay pending as for `draw(mode)`.
    void draw(const DrawCommands& commands, GLenum mode = GL_TRIANGLES) const;

protected:
    /// Nothing: binding the buffer behind its vertex array has recorded it there.
    void wire() const override {}
};

/// Appends the indices; chains. (A braced list is not an operand of `<<` in C++, so this one
/// is reached as `buffer << std::initializer_list<unsigned>{...}` or `operator<<(buffer,
/// {...})`.)
ElementBuffer& operator<<(ElementBuffer& buffer, std::initializer_list<unsigned> data);
/// Appends the indices; chains.
ElementBuffer& operator<<(ElementBuffer& buffer, const std::vector<unsigned>& data);

} // namespace tovra
