/*
 * Checks that a Program picks up shader files changed on disk while it is in use. The fixture
 * draws a quad into a 4 × 4 frame buffer and reads one pixel, so a test can tell by colour which
 * version of the shader is running, and by GL name whether the program was replaced. A test edits
 * a file, calls reload, sets the uniforms again and draws. Reload returns true when a new version
 * took over and false when there was nothing to take; it throws when the new text does not compile
 * or link, and the old program then goes on working.
 */
#include <array>
#include <chrono>
#include <filesystem>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/shader_error.hpp>

#include "Files.hpp"
#include "GLContext.hpp"

namespace {

using namespace tovra;

// Location 0 matches the single vec2 attribute of `quad`, whose corners are already in clip space.
constexpr const char* vertexText = "#version 330\nlayout(location = 0) in vec2 corner;\n"
                                   "void main() { gl_Position = vec4(corner, 0.0, 1.0); }\n";

class Probe : public Program {
public:
    // Reload may change this, so tests keep a copy from before to compare with.
    [[nodiscard]] GLuint name() const { return id; }
};

// GL reports the name as a signed integer, hence the cast; 0 means no program is in use.
GLuint currentProgram() {
    GLint name = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &name);
    return static_cast<GLuint>(name);
}

// The frame buffer, vertex array and vertex buffer are members, so they are created after GLTest's
// constructor and before SetUp; the GL context must be current by then.
class ProgramReloadTest : public test::GLTest {
protected:
    void SetUp() override {
        target.bind();
        glViewport(0, 0, 4, 4);
        test::writeFile(dir / "quad.vert", vertexText);
        // Writes quad.frag for the first time, so it has to come before the Source that reads it.
        edit("void main() { color = tint; }\n");
        {
            // The sources go once the program is linked: reload reads the files again.
            const Source vertex(dir / "quad.vert", Source::VERTEX);
            const Source fragment(dir / "quad.frag", Source::FRAGMENT);
            program << vertex;
            program << fragment;
            program.link();
        }
        // Set once here; ValidBrokenValidKeepsDrawing checks that the label is still on the
        // program after a reload.
        program.label("reloaded");
        program.use();
    }

    void TearDown() override {
        glUseProgram(0);
        FrameBuffer::BindDefaultFrameBuffer();
        GLTest::TearDown();
    }

    /// Rewrites the fragment shader's body, with a modification time later than any before.
    void edit(const std::string& body) {
        const auto file = dir / "quad.frag";
        test::writeFile(file, "#version 330\nuniform vec4 tint;\nuniform float gain;\n"
                              "out vec4 color;\n" +
                                  body);
        // Moves a whole second per edit, so two edits made in quick succession still get different
        // times.
        stamp += std::chrono::seconds(1);
        std::filesystem::last_write_time(file, stamp);
    }

    /// Draws the quad with the program as it is and reads the centre pixel.
    std::array<unsigned, 4> draw() {
        // Clears to transparent black, so a draw that produces nothing reads (0, 0, 0, 0), which
        // no test expects.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        array.bind();
        glDrawArrays(GL_TRIANGLES, 0, 6);
        std::array<std::uint8_t, 4> pixel{};
        glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        // Widened to unsigned so that a failed comparison prints numbers instead of characters.
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    test::TempDir dir;
    std::filesystem::file_time_type stamp = std::filesystem::file_time_type::clock::now();
    FrameBuffer target{4, 4};
    // Declared before `quad`, which takes it in its constructor.
    VertexArray array{true};
    VerticeBuffer quad{array,
                       {layout::VEC2},
                       std::vector<float>{-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1},
                       EditMode::STATIC};
    Probe program;
};

TEST_F(ProgramReloadTest, ValidBrokenValidKeepsDrawing) {
    program.setUniform("tint", glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(draw(), (std::array<unsigned, 4>{255, 0, 0, 255}));
    // Nothing has changed since the link, so there is nothing to reload.
    EXPECT_FALSE(program.reload());
    const GLuint first = program.name();

    // Broken: the stage's error, with the place of the fault; the old program goes on.
    edit("void main() {\n  color = undeclared_tint;\n}\n");
    // Caught by hand because the diagnostics inside the exception are checked, not just its type.
    try {
        (void)program.reload();
        FAIL() << "reloaded a broken stage";
    } catch (const error::shader_error& failure) {
        ASSERT_FALSE(failure.diagnostics().empty()) << failure.log();
        EXPECT_EQ(failure.diagnostics()[0].path, dir / "quad.frag");
        EXPECT_EQ(failure.diagnostics()[0].line, 6U);
        EXPECT_EQ(failure.diagnostics()[0].severity, error::Diagnostic::ERROR);
    }
    EXPECT_EQ(program.name(), first);
    EXPECT_EQ(currentProgram(), first);
    EXPECT_EQ(draw(), (std::array<unsigned, 4>{255, 0, 0, 255}));
    // The old program must still accept uniforms after the failure, not only draw with the values
    // it had.
    program.setUniform("tint", glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(draw(), (std::array<unsigned, 4>{0, 255, 0, 255}));
    // Thrown once: the broken file is not compiled again until it changes.
    EXPECT_FALSE(program.reload());

    // Valid again, with a uniform the first program did not use.
    edit("void main() { color = vec4(tint.rgb * gain, 1.0); }\n");
    EXPECT_TRUE(program.reload());
    EXPECT_NE(program.name(), 0U);
    EXPECT_EQ(currentProgram(), program.name());
    // The old program must be gone, unless GL gave its freed name to the new one, in which case
    // the same number is alive again.
    EXPECT_EQ(glIsProgram(first), first == program.name() ? GL_TRUE : GL_FALSE);
    program.setUniform("tint", glm::vec4(0, 0, 1, 1));
    program.setUniform("gain", 0.5f);
    const auto half = draw();
    EXPECT_EQ(half[0], 0U);
    // Blue 1 times gain 0.5 is 127.5 of 255, which may round either way, hence the tolerance of 1.
    EXPECT_NEAR(half[2], 128, 1);
    EXPECT_FALSE(program.reload());

    GLint length = 0;
    std::array<char, 64> label{};
    glGetObjectLabel(GL_PROGRAM, program.name(), static_cast<GLsizei>(label.size()), &length,
                     label.data());
    EXPECT_EQ(std::string(label.data(), static_cast<std::size_t>(length)), "reloaded");
}

// An editor that saves by writing a new file and renaming it over the old one leaves a moment
// with no file at all: the reload waits for the file, and then takes its change.
TEST_F(ProgramReloadTest, AStageFileMissingForAMomentDefersTheReload) {
    program.setUniform("tint", glm::vec4(1, 0, 0, 1));
    const GLuint first = program.name();
    const auto file = dir / "quad.frag";
    const auto aside = dir / "quad.frag.saving";
    // The new modification time stays with the file through both renames, so the change is still
    // there to be seen when the file returns.
    edit("void main() { color = tint * 0.5; }\n");
    std::filesystem::rename(file, aside);
    EXPECT_FALSE(program.reload());
    EXPECT_EQ(program.name(), first);
    EXPECT_EQ(draw(), (std::array<unsigned, 4>{255, 0, 0, 255}));

    std::filesystem::rename(aside, file);
    // The call made while the file was absent must not have counted the change as handled.
    EXPECT_TRUE(program.reload());
    EXPECT_EQ(currentProgram(), program.name());
    program.setUniform("tint", glm::vec4(1, 0, 0, 1));
    const auto half = draw();
    EXPECT_NEAR(half[0], 128, 1);
}

TEST_F(ProgramReloadTest, ALinkFailureKeepsTheOldProgramAndItsTable) {
    program.setUniform("tint", glm::vec4(1, 1, 0, 1));
    const GLuint first = program.name();
    // Compiles alone, since `helper` is declared, and fails only at link because no stage defines
    // it.
    edit("float helper();\nvoid main() { color = vec4(helper()); }\n");
    try {
        (void)program.reload();
        FAIL() << "reloaded a program that cannot link";
    } catch (const error::shader_error& failure) {
        EXPECT_EQ(std::string(failure.what()).rfind("Unknow : \n", 0), 0U);
        ASSERT_GE(failure.diagnostics().size(), 2U);
        // The last entry names the fragment file, the stage that was added second.
        EXPECT_EQ(failure.diagnostics().back().path, dir / "quad.frag");
    }
    EXPECT_EQ(program.name(), first);
    EXPECT_EQ(currentProgram(), first);
    program.setUniform("tint", glm::vec4(1, 0, 1, 1));
    EXPECT_EQ(draw(), (std::array<unsigned, 4>{255, 0, 255, 255}));
}

TEST_F(ProgramReloadTest, AProgramNotInUseStaysNotInUse) {
    // Out of use before the reload, which must replace the program without making it current.
    glUseProgram(0);
    edit("void main() { color = tint * 0.5; }\n");
    EXPECT_TRUE(program.reload());
    EXPECT_EQ(currentProgram(), 0U);
    program.use();
    EXPECT_EQ(currentProgram(), program.name());
    program.setUniform("tint", glm::vec4(1, 1, 1, 1));
    EXPECT_NEAR(draw()[0], 128, 1);
}

// A failed reload leaves the table exactly as it was, not emptied.
TEST_F(ProgramReloadTest, AFailedReloadKeepsEveryName) {
    const std::vector<std::string> before = program.uniformNames();
    ASSERT_TRUE(program.hasUniform("tint"));
    // Fails at compiling, the edit further down at linking: the names must survive both kinds of
    // failure.
    edit("void main() { color = undeclared; }\n");
    EXPECT_THROW((void)program.reload(), error::shader_error);
    EXPECT_TRUE(program.hasUniform("tint"));
    EXPECT_EQ(program.uniformNames(), before);
    edit("float helper();\nvoid main() { color = vec4(helper()); }\n");
    EXPECT_THROW((void)program.reload(), error::shader_error);
    EXPECT_EQ(program.uniformNames(), before);
}

// Every file of the expanded text is watched, and a rewrite that keeps the modification time
// is seen by its content.
TEST_F(ProgramReloadTest, AnIncludedFileAndARewriteKeepingItsTimeAreSeen) {
    const auto part = dir / "tint.glsl";
    const auto file = dir / "quad.frag";
    // Written before the edit that includes it, so the file is there when the reload expands the
    // text.
    test::writeFile(part, "vec4 shade() { return tint.rgba; }\n");
    edit("#include \"tint.glsl\"\nvoid main() { color = shade().rgba; }\n");
    ASSERT_TRUE(program.reload());
    program.setUniform("tint", glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(draw(), (std::array<unsigned, 4>{255, 0, 0, 255}));
    EXPECT_FALSE(program.reload());

    // The old time is put back after the rewrite, and "gbra" is as long as "rgba", so neither time
    // nor size gives the change away.
    const auto time = std::filesystem::last_write_time(part);
    test::writeFile(part, "vec4 shade() { return tint.gbra; }\n");
    std::filesystem::last_write_time(part, time);
    EXPECT_TRUE(program.reload()) << "the included file changed";
    program.setUniform("tint", glm::vec4(1, 0, 0, 1));
    // Red (1, 0, 0, 1) read as .gbra gives (0, 0, 1, 1), which is blue.
    EXPECT_EQ(draw(), (std::array<unsigned, 4>{0, 0, 255, 255}));
    EXPECT_FALSE(program.reload());

    // The stage's own file, rewritten with the same size and time: only its content differs.
    const auto own = std::filesystem::last_write_time(file);
    const auto size = std::filesystem::file_size(file);
    // Written directly and not through edit(), which would move the modification time. The text
    // differs from the last edit only in .bgra for .rgba.
    test::writeFile(file, "#version 330\nuniform vec4 tint;\nuniform float gain;\n"
                          "out vec4 color;\n#include \"tint.glsl\"\n"
                          "void main() { color = shade().bgra; }\n");
    // Confirms the premise: with another size the change could be noticed without comparing
    // content.
    ASSERT_EQ(std::filesystem::file_size(file), size);
    std::filesystem::last_write_time(file, own);
    EXPECT_TRUE(program.reload()) << "the stage's file changed";
    program.setUniform("tint", glm::vec4(1, 0, 0, 1));
    // shade() still returns blue (0, 0, 1, 1), and .bgra turns that back into red.
    EXPECT_EQ(draw(), (std::array<unsigned, 4>{255, 0, 0, 255}));
    EXPECT_FALSE(program.reload());
}

} // namespace
