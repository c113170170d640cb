/*
 * Pins the EditMode enumerators to the OpenGL buffer usage constants, so that a mode can be cast
 * straight to GLenum without a lookup.
 */
#include <GL/glew.h>

#include <gtest/gtest.h>
#include <type_traits>

#include <tovra/EditMode.hpp>

namespace {

using tovra::EditMode;

TEST(EditMode, TypeTraits) {
    // Checked at compile time, so a changed underlying type breaks the build instead of a test
    // run.
    static_assert(sizeof(EditMode) == 4);
    static_assert(std::is_same_v<std::underlying_type_t<EditMode>, GLenum>);
}

TEST(EditMode, ValuesAreTheGLUsages) {
    const struct {
        EditMode mode;
        GLenum usage;
    } cases[] = {
        {EditMode::STREAM, GL_STREAM_DRAW},        {EditMode::STREAM_READ, GL_STREAM_READ},
        {EditMode::STREAM_COPY, GL_STREAM_COPY},   {EditMode::STATIC, GL_STATIC_DRAW},
        {EditMode::STATIC_READ, GL_STATIC_READ},   {EditMode::STATIC_COPY, GL_STATIC_COPY},
        {EditMode::DYNAMIC, GL_DYNAMIC_DRAW},      {EditMode::DYNAMIC_READ, GL_DYNAMIC_READ},
        {EditMode::DYNAMIC_COPY, GL_DYNAMIC_COPY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<GLenum>(c.mode), c.usage);
    // A literal number, independent of the macros used in the table above.
    EXPECT_EQ(static_cast<GLenum>(EditMode::STATIC), 35044u);
}

} // namespace
