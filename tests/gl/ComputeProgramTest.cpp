// Compute programs: linked alone from one file, dispatched directly and from a buffer, their
// storage blocks bound by name, proven through what they write.
#include <GL/glew.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/HeadlessContext.hpp>
#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/StorageBuffer.hpp>
#include <tovra/memoryBarrier.hpp>
#include <tovra/shader_error.hpp>

#include "Files.hpp"
#include "GLContext.hpp"
#include "SelfProcess.hpp"
#include "Throws.hpp"

namespace {

using tovra::EditMode;
using tovra::Program;
using tovra::Source;
using tovra::StorageBuffer;

// Each invocation writes its global index times `scale` into its element.
constexpr const char* fillText = R"(#version 430
layout(local_size_x = 4, local_size_y = 2, local_size_z = 1) in;
layout(std430) buffer Out { float values[]; };
layout(std430) buffer Other { float more[]; };
uniform float scale;
void main() {
    uint i = gl_GlobalInvocationID.x + gl_GlobalInvocationID.y * gl_NumWorkGroups.x * 4u;
    values[i] = float(i) * scale;
    if (i == 0u) more[0] = scale;
}
)";

// Each test finds `fill.comp` already written in its own `dir` and builds its programs from that
// file, so a change to `fillText` reaches every test here that uses it. The expected values in
// `filled` and the work group size {4, 2, 1} must be changed with it.
class ComputeProgramTest : public tovra::test::GLTest {
protected:
    void SetUp() override { tovra::test::writeFile(dir / "fill.comp", fillText); }
    // The dispatch tests leave their program current and their command buffer bound to the
    // indirect target, so both are unbound here, while the context is still there to take the
    // calls, before the base class tears down.
    void TearDown() override {
        glUseProgram(0);
        glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        GLTest::TearDown();
    }

    // 0 means that no program is current, which the refusal tests use as their sign that
    // `dispatch` never reached GL.
    [[nodiscard]] static GLuint current() {
        GLint name = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &name);
        return static_cast<GLuint>(name);
    }
    /// The storage block `block`'s binding point, as GL records it.
    [[nodiscard]] static GLint storageBinding(const Program& program, const char* block) {
        // An inactive block gives GL_INVALID_INDEX here. The query after it then writes nothing,
        // and the -1 that `binding` starts with is returned, which is no valid binding point.
        const GLuint index =
            glGetProgramResourceIndex(program.identifier(), GL_SHADER_STORAGE_BLOCK, block);
        // GL takes the wanted properties as an array; the address of this one variable serves as
        // an array of length 1.
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = -1;
        glGetProgramResourceiv(program.identifier(), GL_SHADER_STORAGE_BLOCK, index, 1, &property,
                               1, nullptr, &binding);
        return binding;
    }

    /// The values `fill` gives for `count` invocations of scale `scale`.
    static std::vector<float> filled(std::size_t count, float scale) {
        // Repeats the shader's arithmetic on the CPU: `filled(24, 0.5f)` runs 0, 0.5, 1 up to
        // 11.5. The scales used, 0.5 and 2, give exactly representable products, so the tests can
        // compare with == and need no tolerance.
        std::vector<float> values(count);
        for (std::size_t i = 0; i < count; ++i)
            values[i] = static_cast<float>(i) * scale;
        return values;
    }

    tovra::test::TempDir dir;
};

TEST_F(ComputeProgramTest, DispatchWritesWhatExtractReadsAfterTheBarrier) {
    Program fill(dir / "fill.comp");
    // The shader gives its blocks no binding, so both start at point 0. Taking 3 and 4 makes the
    // queries below prove that the calls took effect, and the two buffers are then made for the
    // same points.
    fill.bindStorageBlock("Out", 3);
    fill.bindStorageBlock("Other", 4);
    EXPECT_EQ(storageBinding(fill, "Out"), 3);
    EXPECT_EQ(storageBinding(fill, "Other"), 4);
    EXPECT_EQ(fill.workGroupSize(), (std::array<GLint, 3>{4, 2, 1}));

    // With a positive scale no invocation writes a negative number, so an element still at -1 was
    // not reached by the dispatch.
    StorageBuffer<float> out(3, std::vector<float>(24, -1.0f), EditMode::DYNAMIC_COPY);
    StorageBuffer<float> other(4, std::vector<float>(1, -1.0f), EditMode::DYNAMIC_COPY);
    out.attach();
    other.attach();
    fill.use();
    fill.setUniform("scale", 0.5f);
    // The global x runs 0 to 11 and y 0 to 1, so the shader's index is x + y * 3 * 4 and reaches
    // 11 + 12 = 23, the last element of `out`.
    fill.dispatch(3); // 3 × 1 groups of 4 × 2: 24 invocations
    EXPECT_EQ(current(), fill.identifier());
    // Writes to storage blocks are not ordered with later buffer reads by themselves. This bit
    // makes them visible to buffer functions such as glGetBufferSubData; without it the comparison
    // below could see old contents.
    tovra::memoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    EXPECT_EQ(out.extract(), filled(24, 0.5f));
    // Invocation 0 alone writes to `Other`, and it stores the scale itself.
    EXPECT_EQ(other.extract(), std::vector<float>{0.5f});
    EXPECT_NO_GL_ERROR();
}

TEST_F(ComputeProgramTest, DispatchIndirectReadsItsCountsFromABuffer) {
    Program fill(dir / "fill.comp");
    fill.bindStorageBlock("Out", 0);
    fill.bindStorageBlock("Other", 1);
    // Sized for the second command: 2 × 1 × 1 groups of 8 invocations fill 16 elements.
    StorageBuffer<float> out(0, std::vector<float>(16, -1.0f), EditMode::DYNAMIC_COPY);
    StorageBuffer<float> other(1, std::vector<float>(1, -1.0f), EditMode::DYNAMIC_COPY);
    out.attach();
    other.attach();
    // Two commands; the second, at byte 12, is {2, 1, 1}: 16 invocations.
    StorageBuffer<GLuint> commands(2, std::vector<GLuint>{9, 9, 9, 2, 1, 1}, EditMode::STATIC);
    fill.use();
    fill.setUniform("scale", 2.0f);
    // The offset is in bytes: it skips the first command's 3 GLuint of 4 bytes each.
    fill.dispatchIndirect(commands, 12);
    tovra::memoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    EXPECT_EQ(out.extract(), filled(16, 2.0f));
    GLint bound = 0;
    glGetIntegerv(GL_DISPATCH_INDIRECT_BUFFER_BINDING, &bound);
    // The command buffer stays bound to the indirect target after the call; the fixture's TearDown
    // unbinds it.
    EXPECT_EQ(static_cast<GLuint>(bound), commands.identifier());

    // Each offset breaks one part of the rule: -4 is aligned but lies before the buffer, 2 is not
    // a multiple of 4, and 16 leaves 8 of the 24 bytes where a command needs 12. The last offset
    // that fits is 12.
    for (const GLintptr offset : {GLintptr{-4}, GLintptr{2}, GLintptr{16}})
        EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>(
                      [&] { fill.dispatchIndirect(commands, offset); }),
                  "Cannot dispatch from offset " + std::to_string(offset) + " of buffer " +
                      std::to_string(commands.identifier()) +
                      " (24 bytes): a command is 3 GLuint at an offset that is a multiple of 4 "
                      "within it.");
    EXPECT_NO_GL_ERROR();
}

TEST_F(ComputeProgramTest, ZeroCountsMakeNoGLCallAndTooManyAreRefused) {
    const Program fill(dir / "fill.comp");
    // Starting from no current program lets `current()` show whether a dispatch made `fill`
    // current. The three calls below put the 0 in each position in turn.
    glUseProgram(0);
    fill.dispatch(0);
    fill.dispatch(5, 0);
    fill.dispatch(5, 1, 0);
    EXPECT_EQ(current(), 0U) << "a count of 0 made a GL call";
    const char* axes = "xyz";
    for (GLuint axis = 0; axis < 3; ++axis) {
        GLint limit = 0;
        glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, axis, &limit);
        std::array<GLuint, 3> counts{1, 1, 1};
        // One past the limit on this axis, with 1 on the others, so that the named axis is the
        // sole cause. The cast comes before the addition: a limit of 2147483647 would overflow as
        // a GLint but becomes 2147483648 as a GLuint.
        counts[axis] = static_cast<GLuint>(limit) + 1;
        EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>(
                      [&] { fill.dispatch(counts[0], counts[1], counts[2]); }),
                  "Cannot dispatch " + std::to_string(counts[axis]) + " work groups along " +
                      axes[axis] + " with program " + std::to_string(fill.identifier()) +
                      ": GL offers " + std::to_string(limit) +
                      " (GL_MAX_COMPUTE_WORK_GROUP_COUNT).");
    }
    // The refused counts did not make the program current either, so the check precedes the first
    // change of state.
    EXPECT_EQ(current(), 0U);
    EXPECT_NO_GL_ERROR();
}

TEST_F(ComputeProgramTest, AProgramWithoutAComputeStageIsRefused) {
    tovra::test::writeFile(dir / "a.vert",
                           "#version 450\nvoid main() { gl_Position = vec4(0); }\n");
    tovra::test::writeFile(dir / "a.frag",
                           "#version 450\nout vec4 c;\nvoid main() { c = vec4(1); }\n");
    const Program graphics(dir / "a.vert", dir / "a.frag");
    // The shared end of the messages, from the space before "program" on; each expectation puts
    // the refused action in front of it.
    const std::string none =
        " program " + std::to_string(graphics.identifier()) + ": it has no compute stage.";
    EXPECT_EQ(tovra::test::messageOf<std::logic_error>([&] { graphics.dispatch(1); }),
              "Cannot dispatch" + none);
    // A count of 0 returns quietly on a compute program but throws here: the stage is checked
    // before the counts.
    EXPECT_EQ(tovra::test::messageOf<std::logic_error>([&] { graphics.dispatch(0); }),
              "Cannot dispatch" + none);
    EXPECT_EQ(tovra::test::messageOf<std::logic_error>([&] { (void)graphics.workGroupSize(); }),
              "Cannot ask the work group size of" + none);
    EXPECT_THROW(graphics.dispatchIndirect(GLuint{0}), std::logic_error);

    // A compute stage attached but not linked.
    const Source stage(dir / "fill.comp", Source::COMPUTE);
    // Unlike the constructors that take files, this leaves a program with no stages; the stage is
    // attached and linked by hand below, so the state between the two can be tested.
    Program unlinked;
    unlinked << stage;
    EXPECT_EQ(tovra::test::messageOf<std::logic_error>([&] { unlinked.dispatch(1); }),
              "Cannot dispatch program " + std::to_string(unlinked.identifier()) +
                  ": its compute stage is not linked.");
    // attach and link take a lone compute stage too.
    unlinked.link();
    // The same object that refused a moment ago now answers, so the refusal depends on the link
    // state at the time of the call.
    EXPECT_EQ(unlinked.workGroupSize(), (std::array<GLint, 3>{4, 2, 1}));
    EXPECT_NO_GL_ERROR();
}

TEST_F(ComputeProgramTest, StorageBlocksAreBoundByNameWithTheRefusalsOfUniformBlocks) {
    const Program fill(dir / "fill.comp");
    const std::string id = std::to_string(fill.identifier());
    EXPECT_EQ(
        tovra::test::messageOf<std::out_of_range>([&] { fill.bindStorageBlock("Absent", 0); }),
        "Program " + id + " has no active storage block \"Absent\".");
    // Valid points run from 0 to `points` - 1, so `points` itself is the first one refused.
    GLint points = 0;
    glGetIntegerv(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, &points);
    EXPECT_EQ(tovra::test::messageOf<std::out_of_range>(
                  [&] { fill.bindStorageBlock("Out", static_cast<GLuint>(points)); }),
              "Cannot bind storage block \"Out\" to binding point " + std::to_string(points) +
                  ": GL offers " + std::to_string(points) +
                  " (GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS).");
    // Still the default of a block without a binding in its shader: the refused call changed
    // nothing.
    EXPECT_EQ(storageBinding(fill, "Out"), 0);
    const Program empty;
    EXPECT_EQ(tovra::test::messageOf<std::logic_error>([&] { empty.bindStorageBlock("Out", 0); }),
              "Cannot bind storage block \"Out\" of program " + std::to_string(empty.identifier()) +
                  ": the program is not linked.");
    EXPECT_NO_GL_ERROR();
}

TEST_F(ComputeProgramTest, ACompileErrorNamesTheFileAndLineThroughIncludes) {
    tovra::test::writeFile(dir / "part.glsl", "// part\nfloat broken() { return undeclared; }\n");
    tovra::test::writeFile(dir / "bad.comp", "#version 430\nlayout(local_size_x = 1) in;\n"
                                             "#include \"part.glsl\"\nvoid main() {}\n");
    try {
        const Program bad(dir / "bad.comp");
        FAIL() << "compiled";
    } catch (const tovra::error::shader_error& error) {
        // Stops the test before the element accesses below, which would be undefined on an empty
        // list.
        ASSERT_FALSE(error.diagnostics().empty()) << error.log();
        EXPECT_EQ(error.diagnostics()[0].path, dir / "part.glsl");
        EXPECT_EQ(error.diagnostics()[0].line, 2U);
    }
    EXPECT_NO_GL_ERROR();
}

// On a context without compute the constructor refuses before any GL object. Mesa gives 4.5
// where 3.3 is asked, so the test runs itself again with Mesa told to give 3.3 without it.
TEST(ComputeProgramCapability, A33CoreContextRefusesAComputeProgram) {
    // The variable tells the two runs apart: the parent does not find it, starts the child with it
    // set and judges the child's exit and output. Without it the child would start a child of its
    // own, without end.
    if (std::getenv("TOVRA_CAPABILITY_CHILD") == nullptr) {
        const tovra::test::SelfRun child =
            tovra::test::runSelf("TOVRA_CAPABILITY_CHILD=1 MESA_GL_VERSION_OVERRIDE=3.3 "
                                 "MESA_EXTENSION_OVERRIDE=-GL_ARB_compute_shader",
                                 "ComputeProgramCapability.A33CoreContextRefusesAComputeProgram");
        ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.output;
        // A clean exit is not enough: a googletest run whose filter matches nothing also succeeds,
        // with 0 tests passed. If this test is renamed, the name passed above must follow.
        EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
        return;
    }
    const tovra::HeadlessContext context(3, 3);
    // `rfind` with position 0 matches at the start alone, so this asks whether the version begins
    // with "3.3". It makes sure the override took hold before the refusal is judged.
    ASSERT_EQ(context.version().rfind("3.3", 0), 0u) << context.version();
    const tovra::test::TempDir dir;
    tovra::test::writeFile(dir / "fill.comp", fillText);
    // Learns a program name and frees it again. The later glIsProgram check rests on the driver
    // giving a freed name out again, so that a program made by the constructor would turn up under
    // `next`.
    const GLuint next = glCreateProgram();
    glDeleteProgram(next);
    EXPECT_EQ(
        tovra::test::messageOf<std::runtime_error>([&] { const Program fill(dir / "fill.comp"); }),
        "Compute needs OpenGL 4.3 or GL_ARB_compute_shader; this context is OpenGL " +
            context.version() + ".");
    EXPECT_EQ(glIsProgram(next), GL_FALSE) << "a program was made";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
