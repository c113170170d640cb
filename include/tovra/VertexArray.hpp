#pragma once

#include <GL/glew.h>

#include <compare>
#include <string>
#include <string_view>

#include <tovra/Buffer.hpp>
#include <tovra/OwnerContext.hpp>

namespace tovra {

/// Owns one GL vertex array object, which records the attribute pointers and the
/// element-array binding of the buffers created for it.
///
/// Vertex and element buffers keep its GL name and bind it before themselves, so it must
/// outlive them, and may move: the buffers made for it keep working with the vertex array it
/// moved into. Not copyable; a moved-from vertex array holds name 0, binds nothing and its
/// destructor deletes nothing. Vertex arrays compare by GL name alone.
///
///     VertexArray quad(false);
///     VerticeBuffer vertices(quad, {layout::VEC3, layout::VEC2}, 64, EditMode::STATIC);
///     ...
///     quad.bind();
///     glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.vertices()));
class VertexArray : public Buffer {
public:
    /// Generates the name with glGenVertexArrays; binds it at once when `bindNow` is true,
    /// otherwise leaves the current vertex-array binding alone. Throws std::runtime_error
    /// "VertexArray got no GL name from glGenVertexArrays: no current OpenGL context on this
    /// thread?" when GL gives name 0.
    explicit VertexArray(bool bindNow);
    /// Releases the binding if this vertex array is current, then deletes the name.
    virtual ~VertexArray();

    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;
    VertexArray(VertexArray&& other) noexcept;
    /// Deletes the name held (as the destructor does), then takes the other's.
    VertexArray& operator=(VertexArray&& other) noexcept;

    /// glBindVertexArray(id).
    void bind() const override;
    /// Binds vertex array 0 if GL_VERTEX_ARRAY_BINDING names this one; otherwise, and for
    /// name 0, nothing.
    void unbind() const override;
    [[nodiscard]] GLuint identifier() const override { return id; }

    /// Names the vertex array for debuggers and debug messages with `glObjectLabel` (cut to
    /// GL_MAX_LABEL_LENGTH - 1 characters); a vertex array never bound is bound
    /// once for that, and the binding before is restored. An empty text removes it. A vertex array
    /// never labelled makes no label call.
    void label(std::string_view text);
    /// The label given, in full; empty when none.
    [[nodiscard]] const std::string& label() const { return labelText; }

    /// Equality, and with `<=>` every ordering, compares the GL names.
    [[nodiscard]] bool operator==(const VertexArray& other) const { return id == other.id; }
    [[nodiscard]] std::strong_ordering operator<=>(const VertexArray& other) const {
        return id <=> other.id;
    }
    /// `*this > other`: as an ordering predicate it sorts by descending GL name (a vertex
    /// buffer's sorts ascending).
    [[nodiscard]] bool operator()(const VertexArray& other) const { return *this > other; }

private:
    void release() noexcept;

    GLuint id = 0;
    OwnerContext madeIn; // where the name is deleted
    std::string labelText;
};

} // namespace tovra
