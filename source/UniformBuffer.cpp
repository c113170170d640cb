#include <GL/glew.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include <tovra/UniformBuffer.hpp>

#include "detail/GLName.hpp"
#include "detail/Label.hpp"

namespace tovra {

UniformBuffer::UniformBuffer(GLuint binding, std::size_t bytes, EditMode mode)
    : point(binding)
    , bytes(bytes) {
    GLint points = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &points);
    // Without a current context the query answers nothing; glGenBuffers then says so.
    if (points > 0 && binding >= static_cast<GLuint>(points))
        throw std::out_of_range("Cannot attach a uniform buffer to binding point " +
                                std::to_string(binding) + ": GL offers " + std::to_string(points) +
                                " (GL_MAX_UNIFORM_BUFFER_BINDINGS).");
    if (bytes > static_cast<std::size_t>(std::numeric_limits<GLsizeiptr>::max()))
        throw std::runtime_error("Cannot allocate " + std::to_string(bytes) +
                                 " bytes for a uniform buffer: the size does not fit in a "
                                 "GLsizeiptr.");
    glGenBuffers(1, &id);
    detail::requireName(id, "UniformBuffer", "glGenBuffers");
    glBindBuffer(GL_UNIFORM_BUFFER, id);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr,
                 static_cast<GLenum>(mode));
    // GL's own record of the store, not glGetError: the error stays the caller's.
    GLint64 made = -1;
    glGetBufferParameteri64v(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &made);
    if (made != static_cast<GLint64>(bytes)) {
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        glDeleteBuffers(1, &id);
        throw std::runtime_error("Cannot allocate " + std::to_string(bytes) +
                                 " bytes for a uniform buffer.");
    }
    attach();
}

UniformBuffer::~UniformBuffer() {
    if (id == 0)
        return;
    UniformBuffer::unbind();
    madeIn.release(GL_BUFFER, id);
}

UniformBuffer::UniformBuffer(UniformBuffer&& other) noexcept
    : id(std::exchange(other.id, 0))
    , madeIn(other.madeIn)
    , point(other.point)
    , bytes(std::exchange(other.bytes, 0))
    , labelText(std::move(other.labelText)) {
    other.labelText.clear();
}

UniformBuffer& UniformBuffer::operator=(UniformBuffer&& other) noexcept {
    if (this == &other)
        return *this;
    if (id != 0) {
        UniformBuffer::unbind();
        madeIn.release(GL_BUFFER, id);
    }
    id = std::exchange(other.id, 0);
    madeIn = other.madeIn;
    point = other.point;
    bytes = std::exchange(other.bytes, 0);
    labelText = std::move(other.labelText);
    other.labelText.clear();
    return *this;
}

void UniformBuffer::bind() const {
    if (id != 0)
        glBindBuffer(GL_UNIFORM_BUFFER, id);
}

void UniformBuffer::unbind() const {
    GLint current = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &current);
    if (id != 0 && static_cast<GLuint>(current) == id)
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void UniformBuffer::label(std::string_view text) {
    labelText = text;
    detail::applyLabel(GL_BUFFER, id, labelText);
}

void UniformBuffer::attach() const {
    if (id != 0)
        glBindBufferBase(GL_UNIFORM_BUFFER, point, id);
}

void UniformBuffer::write(std::size_t offset, const void* data, std::size_t count) {
    if (offset > bytes || count > bytes - offset)
        throw std::out_of_range("Cannot write " + std::to_string(count) + " bytes at offset " +
                                std::to_string(offset) + " of a uniform buffer of " +
                                std::to_string(bytes) + " bytes.");
    if (count == 0)
        return;
    bind();
    glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(offset),
                    static_cast<GLsizeiptr>(count), data);
}

} // namespace tovra
