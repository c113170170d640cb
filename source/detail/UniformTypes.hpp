#pragma once

#include <GL/glew.h>

#include <string>
#include <string_view>
#include <utility>

namespace tovra::detail {

/// The GLSL name of a uniform's GL type (`vec3`, `mat2x4`, `sampler2D`, ...); "GL type
/// 0x...." for one without a name here.
[[nodiscard]] std::string glslName(GLenum type);

/// The columns and rows of a value of GL type `type`: 1 column of N rows for a scalar or a
/// vector of N components, C × R for a matrix; 0 × 0 for another type.
[[nodiscard]] std::pair<int, int> columnsAndRows(GLenum type);

/// Whether a uniform of GL type `target` takes the GL call made for a value of GL type
/// `given` as it is: a sampler or image from an `int`, a `bool` vector from any of GL's
/// calls of its size.
[[nodiscard]] bool takesAsIs(GLenum target, GLenum given);

/// Sets `count` values of GL type `given` (their components at `components`, of the type
/// the value table gives for it: a `bool` as an `int`) on a uniform of GL type `target` at
/// `where`, converted as GL's rule allows: to float or double from any number, to uint from
/// a non-negative int, to int from a uint that fits, to bool from anything, to a sampler or
/// image from an int or uint. One GL call of the uniform's own type (glUniform1f for one
/// float, glUniform3fv for an array of vec3; none for a count of 0). Throws
/// std::invalid_argument naming `uniform`, `program`, both types, before any GL call, when
/// no conversion applies (another number of components, a matrix of other dimensions, a
/// float for an integer).
void setConverted(GLint where, GLenum target, GLenum given, GLsizei count, const void* components,
                  std::string_view uniform, GLuint program);

} // namespace tovra::detail
