#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/layout.hpp>

#include "BuffersGL.hpp"

// The two forms of the growable buffer, for suites typed over both: how to make one, and
// where GL records the buffer its vertex array draws from.
namespace tovra::test::buffers {

struct VertexForm {
    using Type = VerticeBuffer;
    using Element = float;
    static constexpr GLenum target = GL_ARRAY_BUFFER;

    static std::unique_ptr<Type> make(const VertexArray& vertexArray, std::size_t capacity) {
        return std::make_unique<Type>(vertexArray, std::list{layout::VEC1}, capacity,
                                      EditMode::STATIC);
    }
    /// The buffer attribute 0 of the vertex array reads.
    static GLuint wiredIn(const VertexArray& vertexArray) {
        return static_cast<GLuint>(attributeOf(vertexArray.identifier(), 0).buffer);
    }
};

struct ElementForm {
    using Type = ElementBuffer;
    using Element = unsigned;
    static constexpr GLenum target = GL_ELEMENT_ARRAY_BUFFER;

    static std::unique_ptr<Type> make(const VertexArray& vertexArray, std::size_t capacity) {
        return std::make_unique<Type>(vertexArray, capacity, EditMode::STATIC);
    }
    /// The element-array buffer recorded in the vertex array.
    static GLuint wiredIn(const VertexArray& vertexArray) {
        return elementBufferOf(vertexArray.identifier());
    }
};

using Forms = ::testing::Types<VertexForm, ElementForm>;

class FormNames {
public:
    template <typename Form>
    static std::string GetName(int) {
        return std::is_same_v<Form, VertexForm> ? "Vertices" : "Elements";
    }
};

} // namespace tovra::test::buffers
