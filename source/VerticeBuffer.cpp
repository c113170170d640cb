#include <GL/glew.h>

#include <cstdint>

#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "GLName.hpp"
#include "Label.hpp"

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

VerticeBuffer::~VerticeBuffer() {
    VerticeBuffer::unbind();
    glDeleteBuffers(1, &id);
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

    const auto stride = static_cast<GLsizei>(weight() * sizeof(float));
    GLuint index = 0;
    std::uintptr_t offset = 0;
    for (const layout::Value value : attributes) {
        // GL takes the byte offset into the bound buffer as a pointer.
        glVertexAttribPointer(index, value, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>( // NOLINT(performance-no-int-to-ptr)
                                  offset * sizeof(float)));
        glEnableVertexAttribArray(index);
        ++index;
        offset += value;
    }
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
