#include <GL/glew.h>

#include <tovra/VertexArray.hpp>

#include "GLName.hpp"

namespace tovra {

VertexArray::VertexArray(bool bindNow) {
    glGenVertexArrays(1, &id);
    detail::requireName(id, "VertexArray", "glGenVertexArrays");
    if (bindNow)
        VertexArray::bind();
}

VertexArray::~VertexArray() {
    VertexArray::unbind();
    glDeleteVertexArrays(1, &id);
}

void VertexArray::bind() const {
    if (id != 0)
        glBindVertexArray(id);
}

void VertexArray::unbind() const {
    GLint current = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &current);
    if (static_cast<GLuint>(current) == id)
        glBindVertexArray(0);
}

} // namespace tovra
