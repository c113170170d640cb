/*
 * Holds the unsigned indices of a vertex array and draws with them. Each draw returns quietly when
 * there is nothing to draw or no buffer left; otherwise it binds the array and its indices through
 * bind and issues the call for the whole buffer.
 */
#include <GL/glew.h>

#include <tovra/DrawCommands.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/VertexArray.hpp>

namespace tovra {

ElementBuffer::ElementBuffer(const VertexArray& vertexArray, std::size_t capacity, EditMode mode)
    : DynamicBuffer("ElementBuffer", &vertexArray, mode) {
    create(capacity);
}

ElementBuffer::ElementBuffer(const VertexArray& vertexArray, const std::vector<unsigned>& data,
                             EditMode mode)
    : DynamicBuffer("ElementBuffer", &vertexArray, mode) {
    create(data);
}

void ElementBuffer::draw(GLenum mode) const {
    if (size() == 0 || identifier() == 0)
        return;
    bind();
    // With an element buffer bound, the null pointer is a byte offset: drawing starts at the first
    // index.
    glDrawElements(mode, static_cast<GLsizei>(size()), GL_UNSIGNED_INT, nullptr);
}

void ElementBuffer::draw(GLenum mode, GLsizei instances) const {
    if (size() == 0 || identifier() == 0 || instances == 0)
        return;
    bind();
    glDrawElementsInstanced(mode, static_cast<GLsizei>(size()), GL_UNSIGNED_INT, nullptr,
                            instances);
}

void ElementBuffer::draw(const DrawCommands& commands, GLenum mode) const {
    if (size() == 0 || identifier() == 0 || commands.size() == 0)
        return;
    bind();
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, commands.identifier());
    // The null pointer is again an offset, here into the bound command buffer, and a stride of 0
    // means that the commands are tightly packed.
    glMultiDrawElementsIndirect(mode, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(commands.size()), 0);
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
