/*
 * Describes GL uniform types by GLSL name, kind and component count, and sets a uniform from a
 * value of another type. setConverted looks up both types with shapeOf, widens the given
 * components to double, checks that the target can hold them, and narrows them again for the GL
 * call of the target's type. takesAsIs picks out the pairs that need no such conversion. glslName
 * and columnsAndRows answer from the same type table, apart from the matrix sizes, which
 * columnsAndRows lists itself.
 */
#include "detail/UniformTypes.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/UniformValue.hpp>

namespace tovra::detail {

namespace {

enum class Kind { FLOAT, DOUBLE, INT, UINT, BOOL, MATRIX, OPAQUE };

// `components` counts the scalars of one element, so mat2x3 has 6. `name` is null for a sampler or
// image that the table lacks; glslName then writes the number of the type.
struct Shape {
    GLenum type;
    const char* name;
    Kind kind;
    int components;
};

// clang-format off
constexpr Shape shapes[] = {
    {GL_FLOAT, "float", Kind::FLOAT, 1}, {GL_FLOAT_VEC2, "vec2", Kind::FLOAT, 2},
    {GL_FLOAT_VEC3, "vec3", Kind::FLOAT, 3}, {GL_FLOAT_VEC4, "vec4", Kind::FLOAT, 4},
    {GL_DOUBLE, "double", Kind::DOUBLE, 1}, {GL_DOUBLE_VEC2, "dvec2", Kind::DOUBLE, 2},
    {GL_DOUBLE_VEC3, "dvec3", Kind::DOUBLE, 3}, {GL_DOUBLE_VEC4, "dvec4", Kind::DOUBLE, 4},
    {GL_INT, "int", Kind::INT, 1}, {GL_INT_VEC2, "ivec2", Kind::INT, 2},
    {GL_INT_VEC3, "ivec3", Kind::INT, 3}, {GL_INT_VEC4, "ivec4", Kind::INT, 4},
    {GL_UNSIGNED_INT, "uint", Kind::UINT, 1}, {GL_UNSIGNED_INT_VEC2, "uvec2", Kind::UINT, 2},
    {GL_UNSIGNED_INT_VEC3, "uvec3", Kind::UINT, 3}, {GL_UNSIGNED_INT_VEC4, "uvec4", Kind::UINT, 4},
    {GL_BOOL, "bool", Kind::BOOL, 1}, {GL_BOOL_VEC2, "bvec2", Kind::BOOL, 2},
    {GL_BOOL_VEC3, "bvec3", Kind::BOOL, 3}, {GL_BOOL_VEC4, "bvec4", Kind::BOOL, 4},
    {GL_FLOAT_MAT2, "mat2", Kind::MATRIX, 4}, {GL_FLOAT_MAT3, "mat3", Kind::MATRIX, 9},
    {GL_FLOAT_MAT4, "mat4", Kind::MATRIX, 16}, {GL_FLOAT_MAT2x3, "mat2x3", Kind::MATRIX, 6},
    {GL_FLOAT_MAT2x4, "mat2x4", Kind::MATRIX, 8}, {GL_FLOAT_MAT3x2, "mat3x2", Kind::MATRIX, 6},
    {GL_FLOAT_MAT3x4, "mat3x4", Kind::MATRIX, 12}, {GL_FLOAT_MAT4x2, "mat4x2", Kind::MATRIX, 8},
    {GL_FLOAT_MAT4x3, "mat4x3", Kind::MATRIX, 12}, {GL_DOUBLE_MAT4, "dmat4", Kind::MATRIX, 16},
    {GL_SAMPLER_1D, "sampler1D", Kind::OPAQUE, 1}, {GL_SAMPLER_2D, "sampler2D", Kind::OPAQUE, 1},
    {GL_SAMPLER_3D, "sampler3D", Kind::OPAQUE, 1}, {GL_SAMPLER_CUBE, "samplerCube", Kind::OPAQUE, 1},
    {GL_SAMPLER_2D_SHADOW, "sampler2DShadow", Kind::OPAQUE, 1},
    {GL_SAMPLER_2D_ARRAY, "sampler2DArray", Kind::OPAQUE, 1},
    {GL_SAMPLER_2D_MULTISAMPLE, "sampler2DMS", Kind::OPAQUE, 1},
    {GL_INT_SAMPLER_2D, "isampler2D", Kind::OPAQUE, 1},
    {GL_UNSIGNED_INT_SAMPLER_2D, "usampler2D", Kind::OPAQUE, 1},
    {GL_IMAGE_2D, "image2D", Kind::OPAQUE, 1},
};
// clang-format on

/// Samplers and images GL names in these ranges (besides the vectors inside one of them).
bool opaque(GLenum type) {
    return (type >= GL_SAMPLER_1D && type <= GL_SAMPLER_2D_RECT_SHADOW) ||
           (type >= GL_SAMPLER_1D_ARRAY && type <= GL_SAMPLER_CUBE_SHADOW) ||
           (type >= GL_INT_SAMPLER_1D && type <= GL_UNSIGNED_INT_SAMPLER_BUFFER) ||
           (type >= GL_SAMPLER_CUBE_MAP_ARRAY && type <= GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY) ||
           (type >= GL_IMAGE_1D && type <= GL_UNSIGNED_INT_IMAGE_2D_MULTISAMPLE_ARRAY) ||
           (type >= GL_SAMPLER_2D_MULTISAMPLE &&
            type <= GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY);
}

std::optional<Shape> shapeOf(GLenum type) {
    const auto* found = std::find_if(std::begin(shapes), std::end(shapes),
                                     [type](const Shape& shape) { return shape.type == type; });
    // The table goes first, so a type listed there keeps its own kind even if its value lies in
    // one of the ranges of opaque().
    if (found != std::end(shapes))
        return *found;
    if (opaque(type))
        return Shape{type, nullptr, Kind::OPAQUE, 1};
    return std::nullopt;
}

/// The components given, each as a double (exact for every int, uint and float).
std::vector<double> widened(const Shape& given, GLsizei count, const void* components) {
    // Both factors are widened before the product, so a large array cannot overflow an int.
    // `count` must not be negative, as the cast would make it huge.
    const auto total = static_cast<std::size_t>(count) * static_cast<std::size_t>(given.components);
    std::vector<double> values(total);
    for (std::size_t i = 0; i < total; ++i) {
        switch (given.kind) {
        case Kind::FLOAT:
        case Kind::MATRIX:
            values[i] = static_cast<const GLfloat*>(components)[i];
            break;
        case Kind::DOUBLE:
            values[i] = static_cast<const GLdouble*>(components)[i];
            break;
        case Kind::UINT:
            values[i] = static_cast<const GLuint*>(components)[i];
            break;
        default: // int, and bool and opaque values, which reach GL as ints
            values[i] = static_cast<const GLint*>(components)[i];
        }
    }
    return values;
}

/// Whether every value fits the integer type `T`.
template <typename T>
bool fit(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double value) {
        // Both limits of GLint and GLuint are exact as doubles, so 4294967295 fits a GLuint, while
        // 4294967296 and -1 do not.
        return value >= static_cast<double>(std::numeric_limits<T>::min()) &&
               value <= static_cast<double>(std::numeric_limits<T>::max());
    });
}

// The cast is undefined for a value outside an integer `T`, so such values must pass fit<T>()
// first or, for bool, be made 0 or 1.
template <typename T>
std::vector<T> narrowed(const std::vector<double>& values) {
    std::vector<T> out(values.size());
    std::transform(values.begin(), values.end(), out.begin(),
                   [](double value) { return static_cast<T>(value); });
    return out;
}

/// Converts `values` to `T` and makes the GL call of the uniform's own type: the call of one
/// value with its components (glUniform3f, ...) for one, the array call for more.
template <typename T>
void call(GLint where, int components, GLsizei count, const std::vector<double>& values) {
    const std::vector<T> v = narrowed<T>(values);
    if (count == 1) {
        // The component count is a template argument of UniformCalls, so a run-time value needs a
        // switch; 4 is the default. Callers must have ruled out matrices.
        switch (components) {
        case 1:
            UniformCalls<T, 1>::one(where, v[0]);
            return;
        case 2:
            UniformCalls<T, 2>::one(where, v[0], v[1]);
            return;
        case 3:
            UniformCalls<T, 3>::one(where, v[0], v[1], v[2]);
            return;
        default:
            UniformCalls<T, 4>::one(where, v[0], v[1], v[2], v[3]);
            return;
        }
    }
    // `count` is in elements, not scalars: three vec2 are count 3 and six values in `v`.
    switch (components) {
    case 1:
        UniformCalls<T, 1>::many(where, count, v.data());
        return;
    case 2:
        UniformCalls<T, 2>::many(where, count, v.data());
        return;
    case 3:
        UniformCalls<T, 3>::many(where, count, v.data());
        return;
    default:
        UniformCalls<T, 4>::many(where, count, v.data());
    }
}

} // namespace

std::string glslName(GLenum type) {
    if (const auto shape = shapeOf(type); shape && shape->name != nullptr)
        return shape->name;
    // Room for "0x", the eight digits a 32-bit GLenum can need, and the final zero.
    char hex[16] = {};
    std::snprintf(hex, sizeof hex, "0x%04X", type);
    return std::string(opaque(type) ? "sampler or image of GL type " : "GL type ") + hex;
}

// GL names matrices by columns, then rows: mat2x3 gives {2, 3}. Vectors and scalars are one
// column, so vec3 gives {1, 3}, and a sampler gives {1, 1}.
std::pair<int, int> columnsAndRows(GLenum type) {
    // clang-format off
    constexpr std::pair<GLenum, std::pair<int, int>> matrices[] = {
        {GL_FLOAT_MAT2, {2, 2}}, {GL_FLOAT_MAT3, {3, 3}}, {GL_FLOAT_MAT4, {4, 4}},
        {GL_FLOAT_MAT2x3, {2, 3}}, {GL_FLOAT_MAT2x4, {2, 4}}, {GL_FLOAT_MAT3x2, {3, 2}},
        {GL_FLOAT_MAT3x4, {3, 4}}, {GL_FLOAT_MAT4x2, {4, 2}}, {GL_FLOAT_MAT4x3, {4, 3}},
    };
    // clang-format on
    for (const auto& [matrix, shape] : matrices)
        if (matrix == type)
            return shape;
    const auto shape = shapeOf(type);
    // A matrix that the list above lacks, such as dmat4, ends here with {0, 0}, like an unknown
    // type.
    if (!shape || shape->kind == Kind::MATRIX)
        return {0, 0};
    return {1, shape->components};
}

bool takesAsIs(GLenum target, GLenum given) {
    const auto to = shapeOf(target);
    const auto from = shapeOf(given);
    if (!to || !from)
        return false;
    // A sampler or image uniform holds a unit number, which GL takes through its int call.
    if (to->kind == Kind::OPAQUE)
        return given == GL_INT;
    // GL itself turns float, int and uint values into bool, but not doubles, and needs the same
    // number of components: vec2 suits bvec2, dvec2 and vec3 do not.
    return to->kind == Kind::BOOL && from->kind != Kind::DOUBLE && from->kind != Kind::MATRIX &&
           from->kind != Kind::OPAQUE && from->components == to->components;
}

// Throws before the first GL call, so a refused array sets nothing, even if one value alone did
// not fit. `program` goes into the message and is not made current here.
void setConverted(GLint where, GLenum target, GLenum given, GLsizei count, const void* components,
                  std::string_view uniform, GLuint program) {
    const auto to = shapeOf(target);
    const auto from = shapeOf(given);
    const std::vector<double> values =
        from ? widened(*from, count, components) : std::vector<double>{};
    // Bool and opaque values count as integral, since they arrive as ints.
    const bool integral = from && from->kind != Kind::FLOAT && from->kind != Kind::DOUBLE &&
                          from->kind != Kind::MATRIX;
    bool allowed = to && from && from->kind != Kind::MATRIX && to->kind != Kind::MATRIX &&
                   to->components == from->components;
    if (allowed) {
        switch (to->kind) {
        case Kind::FLOAT:
        case Kind::DOUBLE:
        case Kind::BOOL:
            break;
        case Kind::UINT:
            // A float is refused for an integer target even when it is whole, like 2.0; an int of
            // -1 is refused here for its range.
            allowed = integral && fit<GLuint>(values);
            break;
        case Kind::INT:
        case Kind::OPAQUE:
            allowed = integral && fit<GLint>(values);
            break;
        case Kind::MATRIX:
            allowed = false;
        }
    }
    if (!allowed)
        throw std::invalid_argument("Cannot set uniform \"" + std::string(uniform) +
                                    "\" of program " + std::to_string(program) + ": it is a " +
                                    glslName(target) + " and the value given is a " +
                                    glslName(given) + ", which GL does not convert to it.");
    // Comes after the type check, so an empty array of the wrong type still throws. It also keeps
    // call() from a count of 0.
    if (count == 0)
        return;
    switch (to->kind) {
    case Kind::FLOAT:
        call<GLfloat>(where, to->components, count, values);
        break;
    case Kind::DOUBLE:
        call<GLdouble>(where, to->components, count, values);
        break;
    case Kind::UINT:
        call<GLuint>(where, to->components, count, values);
        break;
    default: { // int, bool (any non-zero is true) and opaque types take ints
        std::vector<double> ints = values;
        // Needed before narrowing: 0.5 is true, but cut to an int it would be 0 and so false.
        if (to->kind == Kind::BOOL)
            for (double& value : ints)
                value = value != 0.0 ? 1.0 : 0.0;
        call<GLint>(where, to->components, count, ints);
    }
    }
}

} // namespace tovra::detail
