#pragma once

#include <GL/glew.h>

#include <array>
#include <concepts>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat2x2.hpp>
#include <glm/mat2x3.hpp>
#include <glm/mat2x4.hpp>
#include <glm/mat3x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat3x4.hpp>
#include <glm/mat4x2.hpp>
#include <glm/mat4x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace tovra {

/// The one table from a C++ value type to the GL uniform call that sets it, used by every
/// `Program::setUniform`. A specialisation gives `Component` (what GL reads per component),
/// `components` (per value), `glsl` (the GL type enumerant of the matching GLSL type, as
/// `glGetActiveUniform` reports it), `set(location, value)` (one GL call) and, where GL takes
/// arrays of it, `set(location, count, first)`. A type it has no entry for has no setter.
///
/// Scalars: `int`, `unsigned`, `float`, `double` (glUniform1i/1ui/1f/1d), `char` (an `int`,
/// sign-extended) and `bool` (glUniform1i of 0 or 1). Vectors: `glm::vecN`, `ivecN`,
/// `uvecN`, `dvecN` and `bvecN` for N of 2 to 4 (glUniformN{f,i,ui,d} with the components;
/// a `bvec` as ints of 0 or 1). Matrices: every `glm::matCxR` of floats
/// (glUniformMatrixCxRfv, count 1, not transposed). Arrays: a `std::vector` of any of these
/// but `char` and `bool` (`std::vector<bool>` holds no array), in one `...v` call of as many
/// elements as it holds (a `bvec` array through a copy into ints).
template <typename T>
struct UniformValue {};

/// A type `Program::setUniform` takes.
template <typename T>
concept Settable = requires {
    UniformValue<T>::glsl;
};

namespace detail {

/// GL's pair of calls for values of N components of type C: one value, and an array.
template <typename C, int N>
struct UniformCalls;

template <auto& One, auto& Many>
struct CallPair {
    template <typename... Components>
    static void one(GLint where, Components... components) {
        One(where, components...);
    }
    template <typename C>
    static void many(GLint where, GLsizei count, const C* first) {
        Many(where, count, first);
    }
};

// clang-format off
template <> struct UniformCalls<GLfloat, 1> : CallPair<__glewUniform1f, __glewUniform1fv> {};
template <> struct UniformCalls<GLfloat, 2> : CallPair<__glewUniform2f, __glewUniform2fv> {};
template <> struct UniformCalls<GLfloat, 3> : CallPair<__glewUniform3f, __glewUniform3fv> {};
template <> struct UniformCalls<GLfloat, 4> : CallPair<__glewUniform4f, __glewUniform4fv> {};
template <> struct UniformCalls<GLint, 1> : CallPair<__glewUniform1i, __glewUniform1iv> {};
template <> struct UniformCalls<GLint, 2> : CallPair<__glewUniform2i, __glewUniform2iv> {};
template <> struct UniformCalls<GLint, 3> : CallPair<__glewUniform3i, __glewUniform3iv> {};
template <> struct UniformCalls<GLint, 4> : CallPair<__glewUniform4i, __glewUniform4iv> {};
template <> struct UniformCalls<GLuint, 1> : CallPair<__glewUniform1ui, __glewUniform1uiv> {};
template <> struct UniformCalls<GLuint, 2> : CallPair<__glewUniform2ui, __glewUniform2uiv> {};
template <> struct UniformCalls<GLuint, 3> : CallPair<__glewUniform3ui, __glewUniform3uiv> {};
template <> struct UniformCalls<GLuint, 4> : CallPair<__glewUniform4ui, __glewUniform4uiv> {};
template <> struct UniformCalls<GLdouble, 1> : CallPair<__glewUniform1d, __glewUniform1dv> {};
template <> struct UniformCalls<GLdouble, 2> : CallPair<__glewUniform2d, __glewUniform2dv> {};
template <> struct UniformCalls<GLdouble, 3> : CallPair<__glewUniform3d, __glewUniform3dv> {};
template <> struct UniformCalls<GLdouble, 4> : CallPair<__glewUniform4d, __glewUniform4dv> {};

/// GL's matrix call for C columns of R rows.
template <int C, int R> struct MatrixCall;
template <auto& Call> struct MatrixCallOf {
    static void many(GLint where, GLsizei count, const GLfloat* first) { Call(where, count, GL_FALSE, first); }
};
template <> struct MatrixCall<2, 2> : MatrixCallOf<__glewUniformMatrix2fv> {};
template <> struct MatrixCall<3, 3> : MatrixCallOf<__glewUniformMatrix3fv> {};
template <> struct MatrixCall<4, 4> : MatrixCallOf<__glewUniformMatrix4fv> {};
template <> struct MatrixCall<2, 3> : MatrixCallOf<__glewUniformMatrix2x3fv> {};
template <> struct MatrixCall<3, 2> : MatrixCallOf<__glewUniformMatrix3x2fv> {};
template <> struct MatrixCall<2, 4> : MatrixCallOf<__glewUniformMatrix2x4fv> {};
template <> struct MatrixCall<4, 2> : MatrixCallOf<__glewUniformMatrix4x2fv> {};
template <> struct MatrixCall<3, 4> : MatrixCallOf<__glewUniformMatrix3x4fv> {};
template <> struct MatrixCall<4, 3> : MatrixCallOf<__glewUniformMatrix4x3fv> {};

/// The GL type enumerants of scalars and vectors of 1 to 4 components, by component type.
template <typename C> inline constexpr GLenum vectorTypes[4] = {};
template <> inline constexpr GLenum vectorTypes<GLfloat>[4] = {GL_FLOAT, GL_FLOAT_VEC2, GL_FLOAT_VEC3, GL_FLOAT_VEC4};
template <> inline constexpr GLenum vectorTypes<GLint>[4] = {GL_INT, GL_INT_VEC2, GL_INT_VEC3, GL_INT_VEC4};
template <> inline constexpr GLenum vectorTypes<GLuint>[4] = {GL_UNSIGNED_INT, GL_UNSIGNED_INT_VEC2, GL_UNSIGNED_INT_VEC3, GL_UNSIGNED_INT_VEC4};
template <> inline constexpr GLenum vectorTypes<GLdouble>[4] = {GL_DOUBLE, GL_DOUBLE_VEC2, GL_DOUBLE_VEC3, GL_DOUBLE_VEC4};
template <> inline constexpr GLenum vectorTypes<bool>[4] = {GL_BOOL, GL_BOOL_VEC2, GL_BOOL_VEC3, GL_BOOL_VEC4};
/// The GL type enumerants of float matrices, by columns and rows from 2 to 4.
inline constexpr GLenum matrixTypes[3][3] = {{GL_FLOAT_MAT2, GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4},
                                      {GL_FLOAT_MAT3x2, GL_FLOAT_MAT3, GL_FLOAT_MAT3x4},
                                      {GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3, GL_FLOAT_MAT4}};
// clang-format on

/// The numeric component types GL sets as they are.
template <typename C>
concept GLComponent = std::same_as<C, GLfloat> || std::same_as<C, GLint> ||
    std::same_as<C, GLuint> || std::same_as<C, GLdouble>;

} // namespace detail

template <typename C>
requires detail::GLComponent<C>
struct UniformValue<C> {
    using Component = C;
    static constexpr int components = 1;
    static constexpr GLenum glsl = detail::vectorTypes<C>[0];
    static void set(GLint where, C value) { detail::UniformCalls<C, 1>::one(where, value); }
    static void set(GLint where, GLsizei count, const C* first) {
        detail::UniformCalls<C, 1>::many(where, count, first);
    }
};

/// `char` sets an `int` uniform to its value, sign-extended; `bool` sets 0 or 1 with
/// glUniform1i, which GL takes for a `bool` uniform.
template <typename T>
requires std::same_as<T, char> || std::same_as<T, bool>
struct UniformValue<T> {
    using Component = GLint;
    static constexpr int components = 1;
    static constexpr GLenum glsl = std::same_as<T, bool> ? GL_BOOL : GL_INT;
    static void set(GLint where, T value) { glUniform1i(where, static_cast<GLint>(value)); }
};

template <glm::length_t N, typename C>
requires(N >= 2 && (detail::GLComponent<C> ||
                    std::same_as<C, bool>)) struct UniformValue<glm::vec<N, C, glm::defaultp>> {
    using Value = glm::vec<N, C, glm::defaultp>;
    /// A `bvec` reaches GL as ints, as GL takes a `bvec` uniform.
    using Component = std::conditional_t<std::same_as<C, bool>, GLint, C>;
    static constexpr int components = N;
    static constexpr GLenum glsl = detail::vectorTypes<C>[N - 1];
    static void set(GLint where, const Value& value) {
        if constexpr (std::same_as<C, bool>)
            unpack(where, glm::vec<N, Component>(value));
        else
            unpack(where, value);
    }
    /// An array of `bvec`s reaches GL as ints too, through a copy.
    static void set(GLint where, GLsizei count, const Value* first) {
        if constexpr (std::same_as<C, bool>) {
            const std::vector<glm::vec<N, GLint>> ints(first, first + count);
            UniformValue<glm::vec<N, GLint>>::set(where, count, ints.data());
        } else {
            detail::UniformCalls<C, N>::many(where, count,
                                             first == nullptr ? nullptr : &(*first)[0]);
        }
    }

private:
    static void unpack(GLint where, const glm::vec<N, Component>& value) {
        if constexpr (N == 2)
            detail::UniformCalls<Component, 2>::one(where, value.x, value.y);
        else if constexpr (N == 3)
            detail::UniformCalls<Component, 3>::one(where, value.x, value.y, value.z);
        else
            detail::UniformCalls<Component, 4>::one(where, value.x, value.y, value.z, value.w);
    }
};

template <glm::length_t C, glm::length_t R>
struct UniformValue<glm::mat<C, R, GLfloat, glm::defaultp>> {
    using Value = glm::mat<C, R, GLfloat, glm::defaultp>;
    using Component = GLfloat;
    static constexpr int components = C * R;
    static constexpr GLenum glsl = detail::matrixTypes[C - 2][R - 2];
    static void set(GLint where, const Value& value) { set(where, 1, &value); }
    /// Column-major, as glm stores it: GL_FALSE for transpose.
    static void set(GLint where, GLsizei count, const Value* first) {
        detail::MatrixCall<C, R>::many(where, count,
                                       first == nullptr ? nullptr : glm::value_ptr(*first));
    }
};

namespace detail {

/// The components of one value as its table entry's `Component`s, in GL's order (a matrix
/// column by column).
template <typename Value>
auto componentsOf(const Value& value) {
    using Table = UniformValue<Value>;
    std::array<typename Table::Component, Table::components> parts{};
    if constexpr (Table::components == 1) {
        parts[0] = static_cast<typename Table::Component>(value);
    } else {
        std::size_t next = 0;
        for (glm::length_t outer = 0; outer < value.length(); ++outer) {
            if constexpr (requires { value[outer][0]; }) {
                for (glm::length_t inner = 0; inner < value[outer].length(); ++inner)
                    parts[next++] = value[outer][inner];
            } else {
                parts[next++] = static_cast<typename Table::Component>(value[outer]);
            }
        }
    }
    return parts;
}

} // namespace detail

/// An array sets as many consecutive elements as it holds, from the element named, in one call.
template <typename T>
requires requires(GLint where, GLsizei count, const T* first) {
    UniformValue<T>::set(where, count, first);
}
struct UniformValue<std::vector<T>> {
    using Component = typename UniformValue<T>::Component;
    static constexpr int components = UniformValue<T>::components;
    static constexpr GLenum glsl = UniformValue<T>::glsl;
    static void set(GLint where, const std::vector<T>& values) {
        UniformValue<T>::set(where, static_cast<GLsizei>(values.size()),
                             values.empty() ? nullptr : values.data());
    }
    /// Every component of every element, in order, as `Component`s: what a conversion reads.
    static std::vector<Component> flat(const std::vector<T>& values) {
        std::vector<Component> parts;
        parts.reserve(values.size() * components);
        for (const T& value : values) {
            const auto one = detail::componentsOf(value);
            parts.insert(parts.end(), one.begin(), one.end());
        }
        return parts;
    }
};

} // namespace tovra
