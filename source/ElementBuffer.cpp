#include <GL/glew.h>

#include <tovra/ElementBuffer.hpp>
#include <tovra/VertexArray.hpp>

#include "detail/GLName.hpp"
#include "detail/Label.hpp"

namespace tovra {

ElementBuffer::ElementBuffer(const VertexArray& vertexArray, std::size_t capacity, EditMode mode)
    : DynamicBuffer(capacity, 0)
    , vertexArray(vertexArray)
    , mode(mode) {
    ElementBuffer::generate({});
}

ElementBuffer::ElementBuffer(const VertexArray& vertexArray, const std::vector<unsigned>& data,
                             EditMode mode)
    : DynamicBuffer(data.size(), 0)
    , vertexArray(vertexArray)
    , mode(mode) {
    ElementBuffer::generate(data);
    useWholeStore();
}

ElementBuffer::~ElementBuffer() {
    ElementBuffer::unbind();
    madeIn.release(GL_BUFFER, id);
}

void ElementBuffer::bind() const {
    if (id == 0)
        return;
    vertexArray.bind();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, id);
}

void ElementBuffer::label(std::string_view text) {
    labelText = text;
    detail::applyLabel(GL_BUFFER, id, labelText);
}

void ElementBuffer::unbind() const {
    GLint current = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &current);
    if (static_cast<GLuint>(current) != id)
        return;
    vertexArray.unbind();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ElementBuffer::draw(GLenum mode) const {
    if (size() == 0 || id == 0)
        return;
    bind();
    glDrawElements(mode, static_cast<GLsizei>(size()), GL_UNSIGNED_INT, nullptr);
}

void ElementBuffer::draw(GLenum mode, GLsizei instances) const {
    if (size() == 0 || id == 0 || instances == 0)
        return;
    bind();
    glDrawElementsInstanced(mode, static_cast<GLsizei>(size()), GL_UNSIGNED_INT, nullptr,
                            instances);
}

void ElementBuffer::generate(const std::vector<unsigned>& data) {
    // The new object is made and filled before the old one goes, so that a failure leaves
    // the buffer as it was.
    vertexArray.bind();
    GLuint fresh = 0;
    glGenBuffers(1, &fresh);
    detail::requireName(fresh, "ElementBuffer", "glGenBuffers");
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fresh);
    detail::relabel(GL_BUFFER, fresh, labelText);
    allocate(fresh, data, static_cast<GLenum>(mode));
    if (id != 0)
        glDeleteBuffers(1, &id);
    id = fresh;
}

void ElementBuffer::adopt(GLuint store) {
    vertexArray.bind();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &id);
    id = store;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, id);
    detail::relabel(GL_BUFFER, id, labelText);
}

ElementBuffer& operator<<(ElementBuffer& buffer, std::initializer_list<unsigned> data) {
    buffer.push_back(std::vector<unsigned>(data));
    return buffer;
}

ElementBuffer& operator<<(ElementBuffer& buffer, const std::vector<unsigned>& data) {
    buffer.push_back(data);
    return buffer;
}

} // namespace tovra
