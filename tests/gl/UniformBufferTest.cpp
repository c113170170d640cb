// Uniform buffers on their binding points, and programs reading named blocks from them.
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/Program.hpp>
#include <tovra/UniformBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "BuffersGL.hpp"
#include "DrawGL.hpp"
#include "Files.hpp"
#include "Throws.hpp"

namespace {

using tovra::EditMode;
using tovra::Program;
using tovra::UniformBuffer;
using namespace tovra::test::buffers;

// Reads one slot of an indexed GL state. The value starts at -1, which is neither a buffer name
// nor a valid offset, so a query that GL rejects can't pass for an empty slot, which reads 0.
GLint indexed(GLenum name, GLuint index) {
    GLint value = -1;
    glGetIntegeri_v(name, index, &value);
    return value;
}

// GL gives the number of points, not the last one. Valid points run from 0 to this value minus
// one, so the tests use the returned value itself as the first point out of range.
GLuint bindingPoints() {
    return static_cast<GLuint>(integer(GL_MAX_UNIFORM_BUFFER_BINDINGS));
}

/// The binding point of `program`'s block `block`, as GL records it.
GLint blockBinding(GLuint name, const char* block) {
    // An unknown block gives GL_INVALID_INDEX. The query below then fails and leaves binding at
    // -1, so a misspelt block name fails the comparison instead of reading as point 0.
    const GLuint index = glGetUniformBlockIndex(name, block);
    GLint binding = -1;
    glGetActiveUniformBlockiv(name, index, GL_UNIFORM_BLOCK_BINDING, &binding);
    return binding;
}

/// The GL name of the program current after `use()`.
GLuint current() {
    return static_cast<GLuint>(integer(GL_CURRENT_PROGRAM));
}

// Adds to the GL fixture a directory for shader files and a builder of small programs that read
// one shared block.
class UniformBufferTest : public tovra::test::GLTest {
protected:
    void TearDown() override {
        // Clears the current program and the general uniform buffer target before the base class
        // tears down. The indexed binding points aren't touched by these two calls.
        glUseProgram(0);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        GLTest::TearDown();
    }

    /// A program whose fragment stage gives the block "Camera"'s `tint`, scaled by `scale`,
    /// to a full-target triangle placed by the block's `offset`.
    void linkTinted(Program& program, const std::string& name, float scale) {
        // Both stages get the same text because a block shared by two stages must be declared
        // alike for the program to link. Under std140, tint takes bytes 0 to 15 and offset bytes
        // 16 to 31, which fixes the 32-byte size and the write offsets used with this block.
        const std::string block = "layout(std140) uniform Camera { vec4 tint; vec4 offset; };\n";
        // The scale becomes part of the fragment source as a decimal literal, for example
        // 0.500000, so two programs can differ in brightness while reading identical block
        // contents.
        tovra::test::draw::linkProgram(
            program, dir, name,
            "#version 330 core\n" + block +
                "layout(location = 0) in vec2 position;\n"
                "void main() { gl_Position = vec4(position + offset.xy, 0.0, 1.0); }\n",
            "#version 330 core\n" + block +
                "out vec4 result;\n"
                "void main() { result = vec4(tint.rgb * " +
                std::to_string(scale) + ", 1.0); }\n");
    }

    tovra::test::TempDir dir;
};

// These checks run at compile time. Copying is ruled out because two objects would own one GL
// name, and the moves must not throw.
TEST_F(UniformBufferTest, TypeTraits) {
    static_assert(std::is_base_of_v<tovra::Buffer, UniformBuffer>);
    static_assert(!std::is_copy_constructible_v<UniformBuffer>);
    static_assert(!std::is_copy_assignable_v<UniformBuffer>);
    static_assert(std::is_nothrow_move_constructible_v<UniformBuffer>);
    static_assert(std::is_nothrow_move_assignable_v<UniformBuffer>);
    static_assert(std::has_virtual_destructor_v<UniformBuffer>);
}

TEST_F(UniformBufferTest, TheStoreIsAttachedWholeToItsBindingPoint) {
    const UniformBuffer buffer(3, 128, EditMode::DYNAMIC);
    EXPECT_EQ(glIsBuffer(buffer.identifier()), GL_TRUE);
    EXPECT_EQ(buffer.binding(), 3u);
    EXPECT_EQ(buffer.size(), 128u);
    EXPECT_EQ(bufferParameter(buffer.identifier(), GL_BUFFER_SIZE), 128);
    EXPECT_EQ(bufferParameter(buffer.identifier(), GL_BUFFER_USAGE), GL_DYNAMIC_DRAW);
    // Attaching to an indexed point also sets the general GL_UNIFORM_BUFFER target, so both
    // bindings are expected to name this buffer.
    EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_BINDING, 3), static_cast<GLint>(buffer.identifier()));
    EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_START, 3), 0);
    EXPECT_EQ(integer(GL_UNIFORM_BUFFER_BINDING), static_cast<GLint>(buffer.identifier()));
}

TEST_F(UniformBufferTest, AttachBindsTheStoreAgainAfterOtherCode) {
    const UniformBuffer buffer(1, 16, EditMode::STATIC);
    // Takes over point 1 while the first buffer is still alive. Both stores exist, but a point
    // holds one buffer at a time, so the latest attachment wins until attach() is called again.
    const UniformBuffer other(1, 16, EditMode::STATIC);
    EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_BINDING, 1), static_cast<GLint>(other.identifier()));
    buffer.attach();
    EXPECT_EQ(indexed(GL_UNIFORM_BUFFER_BINDING, 1), static_cast<GLint>(buffer.identifier()));
}

TEST_F(UniformBufferTest, WritesLandAtTheirOffsetAndOutOfRangeOnesAreRefused) {
    UniformBuffer buffer(0, 16, EditMode::DYNAMIC);
    const std::array<float, 4> zeros{};
    // Fills all 16 bytes first, since a store created without data has undefined contents and the
    // later comparisons read all four floats.
    buffer.write(0, zeros);
    // Offsets count bytes, not elements: byte 4 is the second float, and byte 8 below starts the
    // third and fourth.
    buffer.write(4, 2.5f);
    buffer.write(8, std::array<float, 2>{7.0f, 9.0f});
    EXPECT_EQ(storeOf<float>(buffer.identifier(), 4), (std::vector<float>{0.0f, 2.5f, 7.0f, 9.0f}));

    struct Case {
        const char* name;
        std::size_t offset;
        std::size_t count;
    };
    // The store has 16 bytes. Writing 4 bytes at 13 would end at 17. Offset 17 is refused even
    // with nothing to write. In the last case 8 plus the largest size_t wraps round to 7, which a
    // plain test of offset plus count against 16 would let through.
    const Case cases[] = {
        {"one byte past the end", 13, 4},
        {"an offset past the end", 17, 0},
        {"more than the store", 0, 17},
        {"a count that wraps", 8, std::numeric_limits<std::size_t>::max()},
    };
    // The source is a single float, yet two cases claim more bytes than it has. The refusal must
    // therefore come before the source is read.
    const float value = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = tovra::test::messageOf<std::out_of_range>(
            [&] { buffer.write(c.offset, &value, c.count); });
        EXPECT_NE(message.find("offset " + std::to_string(c.offset)), std::string::npos) << message;
        // Compared after each case, so a partial write is reported under the case that caused it.
        EXPECT_EQ(storeOf<float>(buffer.identifier(), 4),
                  (std::vector<float>{0.0f, 2.5f, 7.0f, 9.0f}));
    }
}

TEST_F(UniformBufferTest, ABindingPointPastTheLastIsRefusedBeforeAnyBuffer) {
    const GLuint points = bindingPoints();
    const std::string message = tovra::test::messageOf<std::out_of_range>(
        [&] { const UniformBuffer refused(points, 16, EditMode::STATIC); });
    EXPECT_NE(message.find("binding point " + std::to_string(points)), std::string::npos)
        << message;
    // The refusal must not leave a buffer bound on the general target.
    EXPECT_EQ(integer(GL_UNIFORM_BUFFER_BINDING), 0);
}

TEST_F(UniformBufferTest, AStoreGLCannotAllocateThrowsAndLeavesNoName) {
    GLuint probe = 0;
    glGenBuffers(1, &probe);
    glDeleteBuffers(1, &probe);
    // Four tebibytes, 4398046511104 bytes, chosen to be more than GL can provide. The shift needs
    // a 64-bit size_t.
    const std::size_t bytes = std::size_t{1} << 42;
    const std::string message = tovra::test::messageOf<std::runtime_error>(
        [&] { const UniformBuffer refused(0, bytes, EditMode::STATIC); });
    EXPECT_EQ(message, "Cannot allocate " + std::to_string(bytes) + " bytes for a uniform buffer.");
    // The constructor is expected to leave the GL error flag set when it throws. Reading it here
    // also clears it, so it doesn't reach later checks.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_OUT_OF_MEMORY));
    EXPECT_EQ(glIsBuffer(probe + 1), GL_FALSE);
    EXPECT_EQ(integer(GL_UNIFORM_BUFFER_BINDING), 0);
}

TEST_F(UniformBufferTest, MovesHandTheNameOverAndDeleteItOnce) {
    UniformBuffer first(2, 32, EditMode::STATIC);
    const GLuint name = first.identifier();
    UniformBuffer second(std::move(first));
    EXPECT_EQ(first.identifier(), 0u); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(second.identifier(), name);
    EXPECT_EQ(second.size(), 32u);
    {
        // This buffer already owns a store at point 4, so the assignment has something to release.
        // The inner scope makes it die before the last check.
        UniformBuffer third(4, 16, EditMode::STATIC);
        const GLuint thirdName = third.identifier();
        third = std::move(second);
        EXPECT_EQ(third.identifier(), name);
        EXPECT_EQ(second.identifier(), 0u); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(second.size(), 0u);       // NOLINT(bugprone-use-after-move)
        // The target's old store must be deleted by the assignment, or its name would leak.
        EXPECT_EQ(glIsBuffer(thirdName), GL_FALSE);
        // The binding point travels with the name: 2 from the source replaces 4.
        EXPECT_EQ(third.binding(), 2u);
    }
    // The surviving owner deleted the name on leaving the scope. The two emptied objects hold 0,
    // which GL ignores on deletion.
    EXPECT_EQ(glIsBuffer(name), GL_FALSE);
}

TEST_F(UniformBufferTest, TwoProgramsShareOneCameraBlock) {
    Program bright;
    Program dim;
    linkTinted(bright, "bright", 1.0f);
    linkTinted(dim, "dim", 0.5f);
    GLint brightName = 0;
    GLint dimName = 0;
    bright.use();
    brightName = static_cast<GLint>(current());
    dim.use();
    dimName = static_cast<GLint>(current());

    UniformBuffer camera(5, 32, EditMode::DYNAMIC);
    // The block's binding point is state of the program, so both programs must be pointed at 5
    // before they read the same buffer.
    bright.bindUniformBlock("Camera", camera.binding());
    dim.bindUniformBlock("Camera", camera.binding());
    EXPECT_EQ(blockBinding(static_cast<GLuint>(brightName), "Camera"), 5);
    EXPECT_EQ(blockBinding(static_cast<GLuint>(dimName), "Camera"), 5);

    // A triangle that covers the left half of a 4 × 1 target once moved by offset.x = -1.
    const tovra::VertexArray vertexArray(false);
    // Pixel centres lie at x = -0.75, -0.25, 0.25 and 0.75 with y = 0. At that height the triangle
    // spans x from 0 to 1, or from -1 to 0 once moved by -1, so it covers exactly two pixels.
    const tovra::VerticeBuffer triangle(vertexArray, {tovra::layout::VEC2},
                                        std::vector<float>{0.0f, -4.0f, 2.0f, 4.0f, 0.0f, 4.0f},
                                        EditMode::STATIC);
    // The first four floats are an opaque green tint, the last four the offset.
    camera.write(0, std::array<float, 8>{0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f});

    using Pixel = tovra::test::draw::Pixel;
    const tovra::test::draw::Target target(4, 1);
    ASSERT_TRUE(target.complete());
    vertexArray.bind();
    bright.use();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    const Pixel black{0, 0, 0, 255};
    const Pixel green{0, 255, 0, 255};
    EXPECT_EQ(target.pixels(), (std::vector<Pixel>{green, green, black, black}));

    // One write moves both programs' pictures.
    camera.write(16, std::array<float, 2>{0.0f, 0.0f});
    dim.use();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Half of full green is 127.5 of 255, expected as 128. The left pixels keep the first draw's
    // green because nothing clears the target between the draws.
    const Pixel half{0, 128, 0, 255};
    EXPECT_EQ(target.pixels(), (std::vector<Pixel>{green, green, half, half}));
}

TEST_F(UniformBufferTest, BindingABlockThatCannotBeBoundThrowsAndChangesNothing) {
    Program program;
    linkTinted(program, "tinted", 1.0f);
    program.use();
    const GLuint name = current();
    // Point 2 is the baseline. It differs from GL's default of 0 and from the points tried below,
    // so a refused call that still changed the binding would show.
    program.bindUniformBlock("Camera", 2);
    struct Case {
        const char* name;
        const char* block;
        GLuint binding;
        const char* says;
    };
    // Block names and uniform names are looked up separately, so the member tint exists but isn't
    // a block. The last case uses a real block, leaving the point as the sole reason to refuse.
    const Case cases[] = {
        {"a block the program lacks", "Lights", 1, "no active uniform block \"Lights\""},
        {"a uniform's name, not a block's", "tint", 1, "\"tint\""},
        {"an empty name", "", 1, "block \"\""},
        {"a binding point past the last", "Camera", bindingPoints(), "binding point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = tovra::test::messageOf<std::out_of_range>(
            [&] { program.bindUniformBlock(c.block, c.binding); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(blockBinding(name, "Camera"), 2);
    }

    Program unlinked;
    const std::string message =
        tovra::test::messageOf<std::logic_error>([&] { unlinked.bindUniformBlock("Camera", 0); });
    // std::out_of_range derives from std::logic_error, so the type alone may not tell this refusal
    // from the ones above. The text does.
    EXPECT_NE(message.find("not linked"), std::string::npos) << message;
}

} // namespace
