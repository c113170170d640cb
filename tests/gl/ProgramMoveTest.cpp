/*
 * Checks that moving a program or a shader source hands over its GL object and leaves the
 * moved-from owner holding name 0. Each test moves owners by construction and by assignment, then
 * proves the survivor works by drawing a tinted triangle into a small frame buffer and reading one
 * pixel back. GL's own queries show which names still exist after an owner is overwritten or
 * destroyed.
 */
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/Source.hpp>

#include "Files.hpp"
#include "GLContext.hpp"

namespace {

using namespace tovra;

// The corners (-1,-1), (3,-1) and (-1,3) make one triangle that covers the whole viewport, and
// they come from gl_VertexID, so no vertex buffer is needed.
constexpr const char* vertexText = "#version 450\nvoid main() {\n"
                                   "    vec2 corners[3] = vec2[](vec2(-1.0), vec2(3.0, -1.0), "
                                   "vec2(-1.0, 3.0));\n"
                                   "    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);\n}\n";
constexpr const char* fragmentText = "#version 450\nuniform vec4 tint;\nout vec4 color;\n"
                                     "void main() { color = tint; }\n";

// A growing std::vector moves its elements without risk of a throw only when the move constructor
// is noexcept; the test below relies on such growth.
static_assert(std::is_nothrow_move_constructible_v<Program> &&
              std::is_nothrow_move_assignable_v<Program>);
static_assert(std::is_nothrow_move_constructible_v<Source> &&
              std::is_nothrow_move_assignable_v<Source>);

class ProgramMoveTest : public test::GLTest {
protected:
    void SetUp() override {
        test::writeFile(dir / "a.vert", vertexText);
        test::writeFile(dir / "a.frag", fragmentText);
        // Holds no attributes, but a core profile refuses to draw without a vertex array bound.
        glGenVertexArrays(1, &empty);
    }
    void TearDown() override {
        glUseProgram(0);
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &empty);
        FrameBuffer::BindDefaultFrameBuffer();
        GLTest::TearDown();
    }

    /// The centre pixel of a 4 × 4 target cleared to black and drawn with `program`.
    std::array<unsigned, 4> drawWith(const Program& program) {
        target.bind();
        glViewport(0, 0, 4, 4);
        // Alpha is cleared to 0 while each tint expected below has alpha 255, so a draw that
        // produced nothing cannot pass.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        program.use();
        glBindVertexArray(empty);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        std::array<std::uint8_t, 4> pixel{};
        glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        // Widened from bytes so that a failure prints numbers instead of characters.
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    static GLuint current() {
        GLint name = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &name);
        return static_cast<GLuint>(name);
    }

    test::TempDir dir;
    FrameBuffer target{4, 4};
    GLuint empty = 0;
};

// A moved program draws as it did; the moved-from one holds 0, binds nothing and deletes
// nothing when it goes.
// NOLINTBEGIN(bugprone-use-after-move): the moved-from owners are what is checked.
TEST_F(ProgramMoveTest, AMovedProgramDrawsAndTheMovedFromHoldsNothing) {
    std::vector<Program> programs;
    programs.emplace_back(dir / "a.vert", dir / "a.frag");
    programs.emplace_back(dir / "a.vert", dir / "a.frag"); // the vector moves the first
    // Taken after the vector has grown, so this program has already been moved once when it first
    // draws.
    const GLuint name = programs[0].identifier();
    ASSERT_NE(name, 0U);
    programs[0].use();
    programs[0].setUniform("tint", glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(drawWith(programs[0]), (std::array<unsigned, 4>{255, 0, 0, 255}));

    Program moved(std::move(programs[0]));
    EXPECT_EQ(moved.identifier(), name);
    EXPECT_EQ(programs[0].identifier(), 0U);
    EXPECT_FALSE(programs[0].hasUniform("tint"));
    // The drawing above left this name current; clearing it lets the next check notice if the
    // moved-from program still bound it.
    glUseProgram(0);
    programs[0].use();
    EXPECT_EQ(current(), 0U) << "a moved-from program binds nothing";
    moved.use();
    moved.setUniform("tint", glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(drawWith(moved), (std::array<unsigned, 4>{0, 255, 0, 255}));

    // Assigned over a live program: that one is deleted, the moved one kept.
    const GLuint overwritten = programs[1].identifier();
    // GL keeps a deleted program alive while it is current, so nothing may be bound if glIsProgram
    // is to turn false at once.
    glUseProgram(0);
    programs[1] = std::move(moved);
    EXPECT_EQ(glIsProgram(overwritten), GL_FALSE);
    EXPECT_EQ(programs[1].identifier(), name);
    // Erasing the front move-assigns the second element over the empty first one and destroys the
    // emptied last, so the live name has to survive both steps.
    programs.erase(programs.begin()); // the moved-from one goes: nothing deleted
    EXPECT_EQ(glIsProgram(name), GL_TRUE);
    programs[0].use();
    programs[0].setUniform("tint", glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(drawWith(programs[0]), (std::array<unsigned, 4>{0, 0, 255, 255}));
    EXPECT_NO_GL_ERROR();
}

// Follows one fragment shader through a move construction and a move assignment, then links it;
// the yellow pixel shows that the compiled shader came along.
TEST_F(ProgramMoveTest, AMovedSourceLinksAndTheMovedFromHoldsNoShader) {
    Source vertex(dir / "a.vert", Source::VERTEX);
    Source fragment(dir / "a.frag", Source::FRAGMENT);
    const GLuint shader = fragment.id();
    Source moved(std::move(fragment));
    EXPECT_EQ(moved.id(), shader);
    EXPECT_EQ(moved.categorie(), Source::FRAGMENT);
    EXPECT_FALSE(fragment.usable());
    EXPECT_EQ(fragment.id(), 0U);
    // Zero is no shader type in GL, so the moved-from source no longer claims a stage.
    EXPECT_EQ(static_cast<GLenum>(fragment.categorie()), 0U);
    Source assigned;
    assigned = std::move(moved);
    // Neither move may have deleted the shader on the way.
    EXPECT_EQ(glIsShader(shader), GL_TRUE);

    Program program;
    program << vertex;
    program << assigned;
    program << fragment; // holds no shader: ignored
    program.link();
    program.use();
    program.setUniform("tint", glm::vec4(1, 1, 0, 1));
    EXPECT_EQ(drawWith(program), (std::array<unsigned, 4>{255, 255, 0, 255}));
    EXPECT_NO_GL_ERROR();
}
// NOLINTEND(bugprone-use-after-move)

} // namespace
