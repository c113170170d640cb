/*
 * Owns one GL vertex array name and binds, labels and releases it; id 0 means nothing is owned and
 * turns those GL calls off. The destructor and move assignment share release, which unbinds the
 * array, gives the name back and zeroes id, so running it twice is harmless.
 */
#include <GL/glew.h>

#include <utility>

#include <tovra/VertexArray.hpp>

#include "detail/GLName.hpp"
#include "detail/Label.hpp"

namespace tovra {

VertexArray::VertexArray(bool bindNow) {
    glGenVertexArrays(1, &id);
    detail::requireName(id, "VertexArray", "glGenVertexArrays");
    if (bindNow)
        VertexArray::bind();
}

VertexArray::~VertexArray() {
    release();
}

// Exchanging id for 0 leaves the source with nothing to release.
VertexArray::VertexArray(VertexArray&& other) noexcept
    : Buffer(other)
    , id(std::exchange(other.id, 0))
    , madeIn(other.madeIn)
    , labelText(std::move(other.labelText)) {}

VertexArray& VertexArray::operator=(VertexArray&& other) noexcept {
    if (this != &other) {
        release();
        id = std::exchange(other.id, 0);
        madeIn = other.madeIn;
        labelText = std::move(other.labelText);
    }
    return *this;
}

void VertexArray::release() noexcept {
    if (id == 0)
        return;
    VertexArray::unbind();
    madeIn.release(GL_VERTEX_ARRAY, id);
    id = 0;
}

void VertexArray::bind() const {
    if (id != 0)
        glBindVertexArray(id);
}

void VertexArray::label(std::string_view text) {
    labelText = text;
    if (id != 0 && glIsVertexArray(id) == GL_FALSE) {
        // A generated name becomes an object at its first binding; only an object takes a
        // label.
        GLint current = 0;
        // The current binding is saved so that the brief bind below does not disturb the caller's
        // vertex array.
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &current);
        glBindVertexArray(id);
        glBindVertexArray(static_cast<GLuint>(current));
    }
    detail::applyLabel(GL_VERTEX_ARRAY, id, labelText);
}

// Another vertex array that is current stays bound.
void VertexArray::unbind() const {
    if (id == 0)
        return;
    GLint current = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &current);
    if (static_cast<GLuint>(current) == id)
        glBindVertexArray(0);
}

} // namespace tovra
