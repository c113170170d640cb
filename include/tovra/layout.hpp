#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

namespace tovra::layout {

/// One vertex attribute: its value is the number of floats it takes, handed to
/// glVertexAttribPointer as the component count (GL accepts 1 to 4). `MAT4` is a 4 × 4 matrix
/// of 16 floats, column after column, which GL takes as four `vec4` attributes at consecutive
/// locations.
enum Value : std::uint8_t {
    VEC1 = 1,
    VEC2 = 2,
    VEC3 = 3,
    VEC4 = 4,
    MAT4 = 16,
};

/// The floats per vertex of a layout: the sum of its values, 0 for an empty layout.
[[nodiscard]] std::size_t weight(const std::list<Value>& attributes);

/// The attribute locations a layout takes: four for each `MAT4`, one for every other value.
[[nodiscard]] std::size_t locations(const std::list<Value>& attributes);

} // namespace tovra::layout
