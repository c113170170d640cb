#include <GL/glew.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "detail/GLName.hpp"
#include "detail/Label.hpp"

namespace tovra {

VerticeBuffer::VerticeBuffer(const VertexArray& vertexArray,
                             const std::list<layout::Value>& attributes, std::size_t capacity,
                             EditMode mode)
    : DynamicBuffer(capacity, 0)
    , vertexArray(vertexArray)
    , mode(mode)
    , attributes(attributes)
    , floatsPerVertex(layout::weight(attributes)) {
    VerticeBuffer::generate({});
}

VerticeBuffer::VerticeBuffer(const VertexArray& vertexArray,
                             const std::list<layout::Value>& attributes,
                             const std::vector<float>& data, EditMode mode)
    : DynamicBuffer(data.size(), 0)
    , vertexArray(vertexArray)
    , mode(mode)
    , attributes(attributes)
    , floatsPerVertex(layout::weight(attributes)) {
    VerticeBuffer::generate(data);
    useWholeStore();
}

VerticeBuffer::VerticeBuffer(const VertexArray& vertexArray,
                             const std::list<layout::Value>& attributes, std::size_t capacity,
                             EditMode mode, PerInstance instancing)
    : DynamicBuffer(capacity, 0)
    , vertexArray(vertexArray)
    , mode(mode)
    , attributes(attributes)
    , floatsPerVertex(layout::weight(attributes)) {
    instance(instancing);
    VerticeBuffer::generate({});
}

VerticeBuffer::VerticeBuffer(const VertexArray& vertexArray,
                             const std::list<layout::Value>& attributes,
                             const std::vector<float>& data, EditMode mode, PerInstance instancing)
    : DynamicBuffer(data.size(), 0)
    , vertexArray(vertexArray)
    , mode(mode)
    , attributes(attributes)
    , floatsPerVertex(layout::weight(attributes)) {
    instance(instancing);
    VerticeBuffer::generate(data);
    useWholeStore();
}

VerticeBuffer::~VerticeBuffer() {
    VerticeBuffer::unbind();
    madeIn.release(GL_BUFFER, id);
}

void VerticeBuffer::bind() const {
    if (id == 0)
        return;
    vertexArray.bind();
    glBindBuffer(GL_ARRAY_BUFFER, id);
}

void VerticeBuffer::label(std::string_view text) {
    labelText = text;
    detail::applyLabel(GL_BUFFER, id, labelText);
}

void VerticeBuffer::unbind() const {
    GLint current = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &current);
    if (static_cast<GLuint>(current) != id)
        return;
    vertexArray.unbind();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

std::size_t VerticeBuffer::vertices() const {
    return floatsPerVertex == 0 ? 0 : size() / floatsPerVertex;
}

void VerticeBuffer::draw(GLenum mode) const {
    const std::size_t count = vertices();
    if (count == 0 || id == 0)
        return;
    vertexArray.bind();
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
}

void VerticeBuffer::draw(GLenum mode, GLsizei instances) const {
    const std::size_t count = vertices();
    if (count == 0 || id == 0 || instances == 0)
        return;
    vertexArray.bind();
    glDrawArraysInstanced(mode, 0, static_cast<GLsizei>(count), instances);
}

void VerticeBuffer::generate(const std::vector<float>& data) {
    // The new object is made and filled before the old one goes, so that a failure leaves
    // the buffer as it was.
    vertexArray.bind();
    GLuint fresh = 0;
    glGenBuffers(1, &fresh);
    detail::requireName(fresh, "VerticeBuffer", "glGenBuffers");
    glBindBuffer(GL_ARRAY_BUFFER, fresh);
    detail::relabel(GL_BUFFER, fresh, labelText);
    allocate(fresh, data, static_cast<GLenum>(mode));
    if (id != 0)
        glDeleteBuffers(1, &id);
    id = fresh;

    wire();
}

void VerticeBuffer::adopt(GLuint store) {
    vertexArray.bind();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &id);
    id = store;
    glBindBuffer(GL_ARRAY_BUFFER, id);
    detail::relabel(GL_BUFFER, id, labelText);
    wire();
}

void VerticeBuffer::wire() const {
    const auto stride = static_cast<GLsizei>(floatsPerVertex * sizeof(float));
    GLuint index = first;
    std::uintptr_t offset = 0;
    for (const layout::Value value : attributes) {
        // A matrix is four vec4 columns at consecutive locations.
        const int columns = value == layout::MAT4 ? 4 : 1;
        const GLint components = value == layout::MAT4 ? 4 : value;
        for (int column = 0; column < columns; ++column) {
            // GL takes the byte offset into the bound buffer as a pointer.
            glVertexAttribPointer(
                index, components, GL_FLOAT, GL_FALSE, stride,
                reinterpret_cast<const void*>( // NOLINT(performance-no-int-to-ptr)
                    offset * sizeof(float)));
            glEnableVertexAttribArray(index);
            if (divisor != 0)
                glVertexAttribDivisor(index, divisor);
            ++index;
            offset += static_cast<std::uintptr_t>(components);
        }
    }
}

void VerticeBuffer::instance(const PerInstance& instancing) {
    if (instancing.divisor == 0)
        throw std::invalid_argument("Cannot make a per-instance buffer with divisor 0: a layout "
                                    "that advances per vertex takes the other constructors.");
    if (attributes.empty())
        throw std::invalid_argument("Cannot make a per-instance buffer with an empty layout.");
    for (const layout::Value value : attributes)
        if ((value < layout::VEC1 || value > layout::VEC4) && value != layout::MAT4)
            throw std::invalid_argument("Cannot make a per-instance buffer with the layout value " +
                                        std::to_string(static_cast<unsigned>(value)) +
                                        ": it takes VEC1 to VEC4 and MAT4.");

    GLint most = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &most);
    const auto available = static_cast<GLuint>(most);
    GLuint start = 0;
    if (instancing.location) {
        start = *instancing.location;
    } else {
        GLint previous = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
        vertexArray.bind();
        for (GLuint index = 0; index < available; ++index) {
            GLint enabled = GL_FALSE;
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            if (enabled == GL_TRUE)
                start = index + 1;
        }
        glBindVertexArray(static_cast<GLuint>(previous));
    }
    const std::size_t taken = layout::locations(attributes);
    if (start > available || taken > available - start)
        throw std::invalid_argument("Cannot wire a per-instance layout of " +
                                    std::to_string(taken) + " locations from location " +
                                    std::to_string(start) + ": GL offers " +
                                    std::to_string(available) + " (GL_MAX_VERTEX_ATTRIBS).");
    first = start;
    divisor = instancing.divisor;
}

VerticeBuffer& operator<<(VerticeBuffer& buffer, std::initializer_list<float> data) {
    buffer.push_back(std::vector<float>(data));
    return buffer;
}

VerticeBuffer& operator<<(VerticeBuffer& buffer, const std::vector<float>& data) {
    buffer.push_back(data);
    return buffer;
}

} // namespace tovra
