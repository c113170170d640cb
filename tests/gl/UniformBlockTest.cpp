// Uniform buffers laid out from a program's block: members set by name at GL's offsets.
#include <GL/glew.h>

#include <array>
#include <cstring>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/Program.hpp>
#include <tovra/UniformBuffer.hpp>

#include "Files.hpp"
#include "GLContext.hpp"
#include "Throws.hpp"

namespace {

using tovra::EditMode;
using tovra::Program;
using tovra::UniformBuffer;

// Nothing is drawn in these tests; this shader is there to let the program link.
constexpr const char* vertexText = "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n";
// Under std140, ambient is at byte 0, gain at 12 in the space after it, turn at 16, lights at 64
// and weights at 112. Each Light takes 16 bytes and so does each weight, which ends the block at
// 144.
constexpr const char* fragmentText = R"(#version 450
struct Light { vec3 colour; float range; };
layout(std140) uniform Scene {
    vec3 ambient;
    float gain;
    mat3 turn;
    Light lights[3];
    float weights[2];
};
out vec4 color;
void main() {
    vec3 sum = turn * ambient * gain + vec3(weights[0] + weights[1]);
    for (int i = 0; i < 3; ++i)
        sum += lights[i].colour * lights[i].range;
    color = vec4(sum, 1.0);
}
)";

class UniformBlockTest : public tovra::test::GLTest {
protected:
    void SetUp() override {
        tovra::test::writeFile(dir / "a.vert", vertexText);
        tovra::test::writeFile(dir / "b.frag", fragmentText);
        program = std::make_unique<Program>(dir / "a.vert", dir / "b.frag");
    }
    // floatsAt leaves its buffer bound, so the binding is cleared before the base class finishes.
    void TearDown() override {
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        GLTest::TearDown();
    }

    /// The offset, array stride and matrix stride GL gives the member `name`.
    [[nodiscard]] std::array<GLint, 3> placeOf(const char* name) const {
        // For an unknown name GL gives GL_INVALID_INDEX. The queries below then fail and leave the
        // -1 values, which match no real offset or stride, and a GL error is left pending.
        GLuint index = GL_INVALID_INDEX;
        glGetUniformIndices(program->identifier(), 1, &name, &index);
        std::array<GLint, 3> place{-1, -1, -1};
        glGetActiveUniformsiv(program->identifier(), 1, &index, GL_UNIFORM_OFFSET, &place[0]);
        glGetActiveUniformsiv(program->identifier(), 1, &index, GL_UNIFORM_ARRAY_STRIDE, &place[1]);
        glGetActiveUniformsiv(program->identifier(), 1, &index, GL_UNIFORM_MATRIX_STRIDE,
                              &place[2]);
        return place;
    }
    /// `count` floats of the store from byte `offset`, read back through GL.
    static std::vector<float> floatsAt(const UniformBuffer& buffer, GLint offset, int count) {
        // Reads the bytes GL holds, not anything the UniformBuffer may remember. `offset` is in
        // bytes but `count` in floats, so padding can be read along with the members.
        std::vector<float> values(static_cast<std::size_t>(count));
        glBindBuffer(GL_UNIFORM_BUFFER, buffer.identifier());
        glGetBufferSubData(GL_UNIFORM_BUFFER, offset,
                           static_cast<GLsizeiptr>(values.size() * sizeof(float)), values.data());
        return values;
    }

    // SetUp writes both shader sources here before it builds the program from their paths.
    tovra::test::TempDir dir;
    std::unique_ptr<Program> program;
};

TEST_F(UniformBlockTest, IsSizedAndBoundAsGLLaysTheBlockOut) {
    const UniformBuffer scene(*program, "Scene", 2, EditMode::DYNAMIC);
    const GLuint index = glGetUniformBlockIndex(program->identifier(), "Scene");
    GLint size = 0;
    // Starts at a value that is no binding point, so a query that wrote nothing cannot pass for 2.
    GLint binding = -1;
    glGetActiveUniformBlockiv(program->identifier(), index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    glGetActiveUniformBlockiv(program->identifier(), index, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(scene.size(), static_cast<std::size_t>(size));
    EXPECT_EQ(binding, 2);
    EXPECT_EQ(scene.block(), "Scene");
    GLint attached = 0;
    // Two separate pieces of state have to agree: the program's block points at binding 2, checked
    // above, and the context has this buffer attached to binding 2. A shader sees the data only if
    // both hold.
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 2, &attached);
    EXPECT_EQ(static_cast<GLuint>(attached), scene.identifier());
}

// vec3, float, mat3 (columns 16 bytes apart in std140), an array of structs and a float array
// (elements 16 bytes apart): each lands at GL's own offsets, padding untouched.
TEST_F(UniformBlockTest, MembersLandAtGLsOffsets) {
    UniformBuffer scene(*program, "Scene", 0, EditMode::DYNAMIC);
    // Fills the whole store with -7, a value no member is given below, so a byte range that set()
    // should not touch can be recognised afterwards.
    const std::vector<float> marks(scene.size() / sizeof(float), -7.0f);
    scene.write(0, marks.data(), scene.size());

    scene.set("ambient", glm::vec3(1, 2, 3));
    scene.set("gain", 4.0f);
    // glm takes the values column by column: (5, 6, 7), (8, 9, 10) and (11, 12, 13).
    scene.set("turn", glm::mat3(5, 6, 7, 8, 9, 10, 11, 12, 13));
    scene.set("lights[2].colour", glm::vec3(14, 15, 16));
    scene.set("lights[0].range", 17.0f);
    scene.set("weights", std::vector<float>{18, 19});

    EXPECT_EQ(floatsAt(scene, placeOf("ambient")[0], 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(floatsAt(scene, placeOf("gain")[0], 1), std::vector<float>{4});
    const auto turn = placeOf("turn");
    // An assertion that stops the test, since the offsets in the loop are built from this stride.
    ASSERT_EQ(turn[2], 16);
    for (int column = 0; column < 3; ++column) {
        const auto f = static_cast<float>(5 + 3 * column);
        // Four floats per column, the fourth being padding. Column 1 starts 16 bytes after the
        // matrix and must read 8, 9, 10, -7; writing the mat3 as nine packed floats would put 8
        // where the first -7 belongs.
        EXPECT_EQ(floatsAt(scene, turn[0] + column * turn[2], 4),
                  (std::vector<float>{f, f + 1, f + 2, -7.0f}))
            << "column " << column << " and its padding";
    }
    EXPECT_EQ(floatsAt(scene, placeOf("lights[2].colour")[0], 3), (std::vector<float>{14, 15, 16}));
    EXPECT_EQ(floatsAt(scene, placeOf("lights[0].range")[0], 1), std::vector<float>{17});
    // GL reports the array under the name of its first element, while set() above also took the
    // bare name.
    const auto weights = placeOf("weights[0]");
    ASSERT_EQ(weights[1], 16);
    // A stride of 16 bytes is four floats, so five floats reach from weights[0] over three of
    // padding to weights[1].
    EXPECT_EQ(floatsAt(scene, weights[0], 5), (std::vector<float>{18, -7, -7, -7, 19}));
    scene.set("weights[1]", 20.0f);
    EXPECT_EQ(floatsAt(scene, weights[0] + weights[1], 1), std::vector<float>{20});
    EXPECT_NO_GL_ERROR();
}

TEST_F(UniformBlockTest, RefusesWhatTheBlockDoesNotHold) {
    UniformBuffer scene(*program, "Scene", 0, EditMode::DYNAMIC);
    // A copy of the whole store, compared again after the refusals: a refused call may not have
    // written even a part of its value.
    const std::vector<float> before = floatsAt(scene, 0, static_cast<int>(scene.size() / 4));
    EXPECT_EQ(
        tovra::test::messageOf<std::out_of_range>([&] { scene.set("ambiant", glm::vec3(1)); }),
        "Uniform block \"Scene\" has no member \"ambiant\".");
    // The type must match exactly. A mat4 is not cut down to the mat3, nor is the double below
    // narrowed to a float.
    EXPECT_EQ(
        tovra::test::messageOf<std::invalid_argument>([&] { scene.set("turn", glm::mat4(1.0f)); }),
        "Cannot set member \"turn\" of uniform block \"Scene\": it is a mat3 and the value "
        "given is a mat4.");
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>([&] { scene.set("gain", 1.0); }),
              "Cannot set member \"gain\" of uniform block \"Scene\": it is a float and the value "
              "given is a double.");
    // The count is checked from the named element on: weights has two elements, so starting at
    // weights[1] leaves room for one.
    EXPECT_EQ(tovra::test::messageOf<std::out_of_range>([&] {
                  scene.set("weights[1]", std::vector<float>{1, 2});
              }),
              "Cannot set 2 elements from \"weights[1]\" of uniform block \"Scene\": the array "
              "has 1 from there.");
    // The obvious struct misses std140's padding: refused.
    struct Unpadded {
        glm::vec3 ambient;
        float gain;
        glm::mat3 turn;
    };
    // Its members are packed to 12 + 4 + 36 = 52 bytes, and it lacks the lights and weights. Both
    // sizes in the message are computed, so the text follows the block if that changes.
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>([&] { scene.write(0, Unpadded{}); }),
              "Cannot write " + std::to_string(sizeof(Unpadded)) +
                  " bytes as the whole of uniform block \"Scene\": GL lays it out in " +
                  std::to_string(scene.size()) +
                  " bytes (set its members by name, or match its padding).");
    EXPECT_EQ(floatsAt(scene, 0, static_cast<int>(scene.size() / 4)), before);

    // Made from a size, without a program, so it has no member names to look up. That is a
    // logic_error, distinct from the out_of_range for a name the block lacks.
    UniformBuffer bySize(1, 64, EditMode::DYNAMIC);
    EXPECT_THROW(bySize.set("gain", 1.0f), std::logic_error);
    EXPECT_THROW(UniformBuffer(*program, "Absent", 0, EditMode::DYNAMIC), std::out_of_range);
    EXPECT_NO_GL_ERROR();
}

TEST_F(UniformBlockTest, AMovedBufferKeepsItsLayout) {
    UniformBuffer first(*program, "Scene", 0, EditMode::DYNAMIC);
    // Setting by name needs the member layout as well as the GL buffer, so the move has to carry
    // both over.
    UniformBuffer moved(std::move(first));
    moved.set("gain", 3.0f);
    EXPECT_EQ(floatsAt(moved, placeOf("gain")[0], 1), std::vector<float>{3});
    // The source gives up its block name, so it no longer passes for a buffer laid out from a
    // block.
    EXPECT_TRUE(first.block().empty()); // NOLINT(bugprone-use-after-move)
}

} // namespace
