#pragma once

#include <GL/glew.h>

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <list>
#include <optional>
#include <ranges>
#include <type_traits>
#include <vector>

#include <tovra/DynamicBuffer.hpp>
#include <tovra/EditMode.hpp>
#include <tovra/Transformable.hpp>
#include <tovra/layout.hpp>

namespace tovra {

class VertexArray;

/// The vertex buffer: interleaved 32-bit floats at GL_ARRAY_BUFFER with their attribute
/// layout (the spelling `VerticeBuffer` is the library's). Sizes and positions count floats,
/// not vertices.
///
/// Each time it creates its GL object (at construction, on `set` and on every growth) it
/// binds its vertex array, then the new buffer, and records one attribute per layout value in
/// the vertex array: attribute i takes that value's count of floats, not normalised, the
/// stride being the layout's weight; each attribute is enabled. Both stay bound. The vertex
/// array is referenced, not owned, and must outlive the buffer; it may move (its GL name is
/// kept). Movable, not copyable (see `DynamicBuffer`); a moved-from buffer draws nothing.
/// Vertex buffers compare by GL name alone. A `layout::MAT4` value takes four locations, one
/// `vec4` column each.
///
/// A buffer made with `PerInstance` carries per-instance data instead: its attributes advance
/// once every `divisor` instances (glVertexAttribDivisor, set again with the pointers each
/// time they are wired), and their locations start at the one given, or else after the
/// highest location already enabled in the vertex array, so that it sits beside the
/// per-vertex buffer made before it on the same vertex array.
///
///     VertexArray quad(false);
///     VerticeBuffer vertices(quad, {layout::VEC3, layout::VEC2}, 64, EditMode::STATIC);
///     vertices << std::vector<float>{-1, -1, 0, 0, 0, /* ... */};
///     VerticeBuffer offsets(quad, {layout::VEC2}, 2000, EditMode::DYNAMIC, {}); // location 2
class VerticeBuffer : public DynamicBuffer<float, GL_ARRAY_BUFFER> {
public:
    /// How a per-instance buffer's attributes advance and where they start.
    struct PerInstance {
        /// Instances drawn with each record; at least 1.
        GLuint divisor = 1;
        /// The first attribute location; by default one past the highest location enabled
        /// in the vertex array when the buffer is made (0 when none is).
        std::optional<GLuint> location;
    };

    /// An uninitialised store of `capacity` floats (not vertices), none in use. Throws
    /// std::runtime_error, leaving no GL object behind, when GL gives no name ("VerticeBuffer got
    /// no GL name from glGenBuffers: no current OpenGL context on this thread?") or no store of
    /// that size ("Cannot allocate <bytes> bytes for buffer 0; it keeps its 0 elements."), and
    /// std::length_error, also leaving nothing behind, when `capacity` floats take more bytes than
    /// a GLsizeiptr counts.
    VerticeBuffer(const VertexArray& vertexArray, const std::list<layout::Value>& attributes,
                  std::size_t capacity, EditMode mode);
    /// A store holding exactly `data`, all in use; throws as the other constructor.
    VerticeBuffer(const VertexArray& vertexArray, const std::list<layout::Value>& attributes,
                  const std::vector<float>& data, EditMode mode);
    /// A per-instance buffer with an uninitialised store of `capacity` floats, none in use.
    /// Finding the default location binds the vertex array, asks GL whether each of its
    /// GL_MAX_VERTEX_ATTRIBS locations is enabled (one glGetVertexAttribiv each, once, at
    /// construction) and binds back the vertex array bound before; each wiring then costs
    /// one glVertexAttribDivisor per location more than a per-vertex buffer's. Throws
    /// std::invalid_argument, before any buffer is made, when the divisor is 0, the layout is empty
    /// or holds a value other than VEC1 to VEC4 and MAT4, or its locations would reach past
    /// GL_MAX_VERTEX_ATTRIBS; and std::runtime_error as the per-vertex constructors do.
    VerticeBuffer(const VertexArray& vertexArray, const std::list<layout::Value>& attributes,
                  std::size_t capacity, EditMode mode, PerInstance instancing);
    /// A per-instance buffer holding exactly `data`, all in use; throws as the one above.
    VerticeBuffer(const VertexArray& vertexArray, const std::list<layout::Value>& attributes,
                  const std::vector<float>& data, EditMode mode, PerInstance instancing);
    // A temporary vertex array would be deleted before the buffer is first drawn.
    VerticeBuffer(const VertexArray&&, const std::list<layout::Value>&, std::size_t,
                  EditMode) = delete;
    VerticeBuffer(const VertexArray&&, const std::list<layout::Value>&, const std::vector<float>&,
                  EditMode) = delete;
    VerticeBuffer(const VertexArray&&, const std::list<layout::Value>&, std::size_t, EditMode,
                  PerInstance) = delete;
    VerticeBuffer(const VertexArray&&, const std::list<layout::Value>&, const std::vector<float>&,
                  EditMode, PerInstance) = delete;
    ~VerticeBuffer() override = default;

    VerticeBuffer(const VerticeBuffer&) = delete;
    VerticeBuffer& operator=(const VerticeBuffer&) = delete;
    VerticeBuffer(VerticeBuffer&&) noexcept = default;
    VerticeBuffer& operator=(VerticeBuffer&&) noexcept = default;

    using DynamicBuffer::push_back;
    using DynamicBuffer::set;

    /// Replaces the content with the `model()` of each object, 16 floats (one `MAT4`, column
    /// by column) per object, in the range's order; then as `set(data)`. For a buffer whose
    /// layout is one `MAT4`: any other throws std::invalid_argument before any GL call (a
    /// moved-from buffer std::logic_error, as `set` does).
    template <std::ranges::input_range Objects>
    requires std::is_base_of_v<Transformable,
                               std::remove_cvref_t<std::ranges::range_reference_t<Objects>>>
    void set(const Objects& objects) {
        requireModelLayout("set");
        std::vector<float> floats;
        if constexpr (std::ranges::sized_range<Objects>)
            floats.reserve(std::ranges::size(objects) * modelFloats);
        for (const Transformable& object : objects)
            appendModel(floats, object);
        set(floats);
    }
    /// Appends the object's `model()` as one record, as `push_back` does; for a layout of one
    /// `MAT4` (std::invalid_argument otherwise, before any GL call; a moved-from buffer
    /// std::logic_error as `push_back`).
    void push_back(const Transformable& object);

    /// Binds the vertex array and draws the `vertices()` whole vertices held, from the first,
    /// with `glDrawArrays(mode, 0, vertices())`; the vertex array stays bound. An empty
    /// buffer (no whole vertex) draws nothing and makes no GL call at all. Costs one bind and
    /// the draw. GL errors (a mode GL refuses, no usable program) stay pending.
    void draw(GLenum mode = GL_TRIANGLES) const;
    /// Draws `instances` instances of the vertices as `draw(mode)` does, with
    /// `glDrawArraysInstanced`. No GL call when there is no vertex or `instances` is 0; a
    /// negative count reaches GL, which refuses it (GL_INVALID_VALUE).
    void draw(GLenum mode, GLsizei instances) const;
    /// Floats per vertex.
    [[nodiscard]] std::size_t weight() const { return layout::weight(attributes); }
    /// Whole vertices held: `size()` / `weight()`, truncated; 0 for an empty layout. For a
    /// per-instance buffer, the whole records held.
    [[nodiscard]] std::size_t vertices() const;
    /// The instances a per-instance buffer's records cover: `vertices()` × `divisor()`; 0
    /// for a per-vertex buffer.
    [[nodiscard]] std::size_t instances() const { return vertices() * divisor; }
    /// The divisor of the attributes: 0 for a per-vertex buffer.
    [[nodiscard]] GLuint attributeDivisor() const { return divisor; }
    /// The first attribute location the layout is wired to (0 for a per-vertex buffer).
    [[nodiscard]] GLuint firstLocation() const { return first; }
    /// True when `other` has the same values as the layout, in the same order.
    [[nodiscard]] bool compare(const std::list<layout::Value>& other) const {
        return attributes == other;
    }

    /// Equality, and with `<=>` every ordering, compares the GL names.
    [[nodiscard]] bool operator==(const VerticeBuffer& other) const {
        return identifier() == other.identifier();
    }
    [[nodiscard]] std::strong_ordering operator<=>(const VerticeBuffer& other) const {
        return identifier() <=> other.identifier();
    }
    /// `*this < other`: as an ordering predicate it sorts by ascending GL name (a vertex
    /// array's sorts descending).
    [[nodiscard]] bool operator()(const VerticeBuffer& other) const { return *this < other; }

protected:
    /// Points and enables the layout's attributes at the bound buffer.
    void wire() const override;

private:
    static constexpr std::size_t modelFloats = 16;
    /// Throws as `requireOwner(operation)` for a moved-from buffer, then
    /// std::invalid_argument unless the layout is one `MAT4`.
    void requireModelLayout(const char* operation) const;
    /// Appends the 16 floats of `object.model()`.
    static void appendModel(std::vector<float>& floats, const Transformable& object);
    /// Checks a per-instance layout and settles its first location (see the constructor).
    void instance(const VertexArray& vertexArray, const PerInstance& instancing);

    std::list<layout::Value> attributes;
    GLuint first = 0;
    GLuint divisor = 0;
    // `weight()` once: a draw reads it without walking the list.
    std::size_t floatsPerVertex;
};

/// Appends the floats; chains. (A braced list is not an operand of `<<` in C++, so this one
/// is reached as `buffer << std::initializer_list<float>{...}` or `operator<<(buffer, {...})`.)
VerticeBuffer& operator<<(VerticeBuffer& buffer, std::initializer_list<float> data);
/// Appends the floats; chains.
VerticeBuffer& operator<<(VerticeBuffer& buffer, const std::vector<float>& data);
/// Appends the object's `model()` (`push_back(object)`); chains.
VerticeBuffer& operator<<(VerticeBuffer& buffer, const Transformable& object);

} // namespace tovra
