#pragma once

#include <cmath>
#include <cstring>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include <tovra/Camera.hpp>

// Comparison helpers for the context-free matrix tests: tolerant element-by-element checks
// that print both operands on failure, and bit-for-bit checks for cached matrices.
namespace tovra::test {

inline std::string describe(const glm::mat4& m) {
    std::ostringstream out;
    out.precision(9);
    // Printed row by row, although glm stores columns.
    for (int row = 0; row < 4; ++row) {
        out << "\n  [";
        for (int column = 0; column < 4; ++column)
            out << (column ? ", " : "") << m[column][row];
        out << "]";
    }
    return out.str();
}

inline std::string describe(const glm::vec3& v) {
    std::ostringstream out;
    out.precision(9);
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

inline ::testing::AssertionResult matNear(const glm::mat4& actual, const glm::mat4& expected,
                                          float tolerance = 1e-5f) {
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (!(std::fabs(actual[column][row] - expected[column][row]) <= tolerance))
                return ::testing::AssertionFailure()
                       << "element (row " << row << ", column " << column << ") differs by more "
                       << "than " << tolerance << "\nactual:" << describe(actual)
                       << "\nexpected:" << describe(expected);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult vecNear(const glm::vec3& actual, const glm::vec3& expected,
                                          float tolerance = 1e-5f) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "component " << i << " differs by more than " << tolerance
                   << "\nactual:   " << describe(actual) << "\nexpected: " << describe(expected);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameBits(const glm::mat4& actual, const glm::mat4& expected) {
    if (std::memcmp(&actual, &expected, sizeof(glm::mat4)) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "matrices differ bit for bit\nactual:" << describe(actual)
           << "\nexpected:" << describe(expected);
}

// Row `row` of the upper-left 3 x 3 block: for a look-at matrix row 0 is the camera's right
// vector, row 1 its up vector and row 2 its backward vector.
inline glm::vec3 matrixRow(const glm::mat4& m, int row) {
    return glm::vec3(m[0][row], m[1][row], m[2][row]);
}

/// Asking a camera twice for each matrix gives the same storage and the same bits: the
/// second request recomputes nothing.
inline void expectRequestsShareStorage(const Camera& camera) {
    const glm::mat4& view = camera.view();
    const glm::mat4 viewCopy = view;
    const glm::mat4& projection = camera.projection();
    const glm::mat4 projectionCopy = projection;
    EXPECT_EQ(&camera.view(), &view);
    EXPECT_EQ(&camera.projection(), &projection);
    EXPECT_TRUE(sameBits(camera.view(), viewCopy));
    EXPECT_TRUE(sameBits(camera.projection(), projectionCopy));
}

} // namespace tovra::test
