#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <tovra/DynamicBuffer.hpp>
#include <tovra/EditMode.hpp>
#include <tovra/OwnerContext.hpp>

namespace tovra {

class VertexArray;

/// The index buffer: 32-bit unsigned vertex indices at GL_ELEMENT_ARRAY_BUFFER. Sizes and
/// positions count indices; index values are stored as given, never checked.
///
/// It binds its vertex array before itself, so the element-array binding is recorded in that
/// vertex array, also each time the GL object is re-created (on `set` and on every growth);
/// both stay bound. The vertex array is referenced, not owned, and must outlive the buffer.
/// Neither copyable nor movable.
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
    // The buffer keeps a reference to its vertex array: a temporary one would dangle.
    ElementBuffer(const VertexArray&&, std::size_t, EditMode) = delete;
    ElementBuffer(const VertexArray&&, const std::vector<unsigned>&, EditMode) = delete;
    /// Releases the bindings if this is the current element-array buffer, then deletes the
    /// name.
    virtual ~ElementBuffer();

    ElementBuffer(const ElementBuffer&) = delete;
    ElementBuffer& operator=(const ElementBuffer&) = delete;

    /// Binds the vertex array, then the buffer at GL_ELEMENT_ARRAY_BUFFER.
    void bind() const override;
    /// If GL_ELEMENT_ARRAY_BUFFER_BINDING names this buffer: unbinds the vertex array (if it
    /// is the current one), then binds element-array buffer 0 in whichever vertex array is
    /// then bound. Otherwise nothing.
    void unbind() const override;
    [[nodiscard]] GLuint identifier() const override { return id; }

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
    /// Names the buffer for debuggers and debug messages with `glObjectLabel` (cut to
    /// GL_MAX_LABEL_LENGTH - 1 characters); the label moves to every new GL name
    /// `set` and growth create. An empty text removes it. A buffer never
    /// labelled makes no label call.
    void label(std::string_view text);
    /// The label given, in full; empty when none.
    [[nodiscard]] const std::string& label() const { return labelText; }

protected:
    /// Creates and fills the new GL object, then deletes the old one (see the class); on
    /// failure throws as `set` does, the old object untouched.
    void generate(const std::vector<unsigned>& data) override;
    /// Binds the vertex array, releases and deletes the old name, then binds `store` and
    /// so records it in the vertex array.
    void adopt(GLuint store) override;
    [[nodiscard]] GLenum usage() const override { return static_cast<GLenum>(mode); }

private:
    const VertexArray& vertexArray;
    GLuint id = 0;
    OwnerContext madeIn; // where the name is deleted
    EditMode mode;
    std::string labelText;
};

/// Appends the indices; chains. (A braced list is not an operand of `<<` in C++, so this one
/// is reached as `buffer << std::initializer_list<unsigned>{...}` or `operator<<(buffer,
/// {...})`.)
ElementBuffer& operator<<(ElementBuffer& buffer, std::initializer_list<unsigned> data);
/// Appends the indices; chains.
ElementBuffer& operator<<(ElementBuffer& buffer, const std::vector<unsigned>& data);

} // namespace tovra
