#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GLContext.hpp"

// GL readings for the tests of the vertex array and the buffers. Every helper that binds
// something to read binds back what was bound before, so the state under test stays as the
// code under test left it.
namespace tovra::test::buffers {

/// One value of `glGetIntegerv`.
inline GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

inline GLuint boundVertexArray() {
    return static_cast<GLuint>(integer(GL_VERTEX_ARRAY_BINDING));
}
inline GLuint boundArrayBuffer() {
    return static_cast<GLuint>(integer(GL_ARRAY_BUFFER_BINDING));
}
/// The element-array buffer of the vertex array bound now.
inline GLuint boundElementBuffer() {
    return static_cast<GLuint>(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING));
}

/// Runs `read` with `vertexArray` bound, then binds back the vertex array bound before.
template <typename Read>
auto inVertexArray(GLuint vertexArray, Read read) {
    const GLuint previous = boundVertexArray();
    glBindVertexArray(vertexArray);
    auto result = read();
    glBindVertexArray(previous);
    return result;
}

/// The element-array buffer recorded in `vertexArray`.
inline GLuint elementBufferOf(GLuint vertexArray) {
    return inVertexArray(vertexArray, [] { return boundElementBuffer(); });
}

/// Runs `read` with buffer `name` bound to GL_COPY_READ_BUFFER, a binding point the code
/// under test never uses, then binds back what was there.
template <typename Read>
auto withCopyReadBuffer(GLuint name, Read read) {
    const GLint previous = integer(GL_COPY_READ_BUFFER_BINDING);
    glBindBuffer(GL_COPY_READ_BUFFER, name);
    auto result = read();
    glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(previous));
    return result;
}

/// `glGetBufferParameteriv` of buffer `name`: GL_BUFFER_SIZE, GL_BUFFER_USAGE,
/// GL_BUFFER_MAPPED...
inline GLint bufferParameter(GLuint name, GLenum parameter) {
    return withCopyReadBuffer(name, [&] {
        GLint value = -1;
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, parameter, &value);
        return value;
    });
}

inline bool isMapped(GLuint name) {
    return bufferParameter(name, GL_BUFFER_MAPPED) == GL_TRUE;
}

/// Where buffer `name` is mapped, null when it is not.
inline void* mapPointer(GLuint name) {
    return withCopyReadBuffer(name, [] {
        void* pointer = nullptr;
        glGetBufferPointerv(GL_COPY_READ_BUFFER, GL_BUFFER_MAP_POINTER, &pointer);
        return pointer;
    });
}

/// The first `count` elements of buffer `name`'s store, read with glGetBufferSubData.
template <typename T>
std::vector<T> storeOf(GLuint name, std::size_t count) {
    return withCopyReadBuffer(name, [&] {
        std::vector<T> elements(count);
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(T)),
                           elements.data());
        return elements;
    });
}

/// One attribute's pointer and switch as recorded in a vertex array.
struct Attribute {
    GLint size = -1;
    GLint stride = -1;
    GLint type = -1;
    GLint normalized = -1;
    GLint enabled = -1;
    GLint buffer = -1;
    std::uintptr_t offset = 0;
};

/// Attribute `index` of `vertexArray`, read with glGetVertexAttribiv and
/// glGetVertexAttribPointerv.
inline Attribute attributeOf(GLuint vertexArray, GLuint index) {
    return inVertexArray(vertexArray, [&] {
        Attribute attribute;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &attribute.size);
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &attribute.stride);
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &attribute.type);
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &attribute.normalized);
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribute.enabled);
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &attribute.buffer);
        void* pointer = nullptr;
        glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        attribute.offset = reinterpret_cast<std::uintptr_t>(pointer);
        return attribute;
    });
}

/// Base of the buffer suites: every test starts with vertex array 0 bound and no array or
/// element-array buffer bound, whatever an earlier test of the process left.
class BuffersTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
};

} // namespace tovra::test::buffers
