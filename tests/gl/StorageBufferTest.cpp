// Storage buffers, memory barriers and draw commands, proven with compute programs.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <glm/vec4.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovra/DrawCommands.hpp>
#include <tovra/EditMode.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/HeadlessContext.hpp>
#include <tovra/Program.hpp>
#include <tovra/StorageBuffer.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/layout.hpp>
#include <tovra/memoryBarrier.hpp>

#include "BuffersGL.hpp"
#include "DrawGL.hpp"
#include "Files.hpp"
#include "SelfProcess.hpp"
#include "Throws.hpp"

namespace {

using tovra::DrawCommands;
using tovra::DrawElementsCommand;
using tovra::EditMode;
using tovra::StorageBuffer;
using namespace tovra::test::buffers;

/// The compute program of `text`, written to a file in `dir`.
tovra::Program compute(const tovra::test::TempDir& dir, const std::string& name,
                       const std::string& text) {
    // The file must be written before the `Program` is built from its path. `name` keeps several
    // programs in one directory apart.
    tovra::test::writeFile(dir / (name + ".comp"), text);
    return tovra::Program(dir / (name + ".comp"));
}

// Asks GL itself which buffer is bound at `point`, so the tests do not rely on what a wrapper
// believes. An empty point gives 0. If the query fails, the initial -1 comes back as the largest
// `GLuint`, which a comparison with a buffer's name will not match.
GLuint storageBinding(GLuint point) {
    GLint name = -1;
    glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, point, &name);
    return static_cast<GLuint>(name);
}

class StorageBufferTest : public BuffersTest {};

TEST_F(StorageBufferTest, TypeTraits) {
    using Floats = StorageBuffer<float>;
    // These are compile-time checks: a broken one stops the build, and the test does nothing at
    // run time. A copy would leave two owners of one GL name.
    static_assert(!std::is_copy_constructible_v<Floats>);
    static_assert(!std::is_copy_assignable_v<Floats>);
    static_assert(std::is_nothrow_move_constructible_v<Floats>);
    static_assert(std::is_nothrow_move_assignable_v<Floats>);
    static_assert(!std::is_copy_constructible_v<DrawCommands>);
    static_assert(std::is_nothrow_move_constructible_v<DrawCommands>);
    // Five fields of 4 bytes without padding are the record GL reads for an indexed indirect draw.
    // The std430 `Command` struct in the shaders below has the same stride of 20 bytes.
    static_assert(sizeof(DrawElementsCommand) == 20);
    static_assert(std::is_standard_layout_v<DrawElementsCommand>);
}

// A compute write is what `extract()` returns after the documented barrier; the buffer is
// attached at its binding point and stays attached through a growth.
TEST_F(StorageBufferTest, AComputeWriteIsExtractedAndAGrowthKeepsContentsAndBinding) {
    // The 64 is room, not size: pushing 64 zeros fills it exactly, so the two elements pushed
    // later no longer fit and bring the size to 66.
    StorageBuffer<float> values(3, 64, EditMode::DYNAMIC_COPY);
    EXPECT_EQ(values.binding(), 3u);
    values.attach();
    EXPECT_EQ(storageBinding(3), values.identifier());
    values.push_back(std::vector<float>(64, 0.0f));

    const tovra::test::TempDir dir;
    const tovra::Program squares =
        compute(dir, "squares",
                "#version 430\nlayout(local_size_x = 16) in;\n"
                "layout(std430, binding = 3) buffer Values { float v[]; };\n"
                "void main() { uint i = gl_GlobalInvocationID.x;"
                " v[i] = v[i] + float(i * i); }\n");
    // Four groups of 16 invocations make 64, one for each element. Invocation 3 adds 9 to element
    // 3.
    squares.dispatch(4);
    glUseProgram(0);
    // Shader writes to a storage buffer are not ordered against later buffer reads by themselves.
    // Without this bit, between the dispatch and `extract()`, the old zeros could still be read.
    tovra::memoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    std::vector<float> expected;
    for (unsigned i = 0; i < 64; ++i)
        expected.push_back(static_cast<float>(i * i));
    EXPECT_EQ(values.extract(), expected);

    // Kept to show that the next `push_back` replaces the store, which makes the binding check
    // after it meaningful: `attach()` is not called again.
    const GLuint before = values.identifier();
    values.push_back({1.0f, 2.0f});
    EXPECT_NE(values.identifier(), before);
    EXPECT_EQ(values.size(), 66u);
    EXPECT_EQ(storageBinding(3), values.identifier());
    expected.insert(expected.end(), {1.0f, 2.0f});
    EXPECT_EQ(storeOf<float>(values.identifier(), 66), expected);

    // The shader reads and writes the grown store through the same binding point.
    squares.dispatch(4);
    // The second dispatch again covers only elements 0 to 63, adding i * i a second time, so
    // element 3 goes from 9 to 18 while the two pushed elements keep 1 and 2.
    glUseProgram(0);
    tovra::memoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    for (unsigned i = 0; i < 64; ++i)
        expected[i] *= 2.0f;
    EXPECT_EQ(values.extract(), expected);
    // The end of the range is exclusive: 64 to 66 gives two elements.
    EXPECT_EQ(values.extract(64, 66), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_NO_GL_ERROR();
}

// The attachment moves with the buffer: the owner it moved into re-attaches every new store at
// the same point, and a shader writes into it there; the moved-from owner binds nothing.
TEST_F(StorageBufferTest, AMovedBufferStaysAttachedThroughItsGrowths) {
    StorageBuffer<float> first(4, std::vector<float>{1.0f, 2.0f}, EditMode::DYNAMIC_COPY);
    first.attach();
    StorageBuffer<float> moved(std::move(first));
    // Growing after the move is the point here: the new store can only reach point 4 if the
    // attachment came along with the buffer.
    moved.push_back({3.0f, 4.0f});
    EXPECT_EQ(storageBinding(4), moved.identifier());
    // Attaching the moved-from owner must leave point 4 alone. Had it bound its empty name there,
    // the query below would give 0.
    first.attach();
    EXPECT_EQ(storageBinding(4), moved.identifier());

    // It starts out for point 6, but the move assignment replaces that with point 4 and its
    // attachment, as the check after the next growth shows.
    StorageBuffer<float> assigned(6, 1, EditMode::DYNAMIC_COPY);
    assigned = std::move(moved);
    assigned.push_back({5.0f, 6.0f, 7.0f, 8.0f});
    EXPECT_EQ(storageBinding(4), assigned.identifier());
    const tovra::test::TempDir dir;
    const tovra::Program twice =
        compute(dir, "twice",
                "#version 430\nlayout(local_size_x = 8) in;\n"
                "layout(std430, binding = 4) buffer Values { float v[]; };\n"
                "void main() { v[gl_GlobalInvocationID.x] *= 2.0; }\n");
    // One group of 8 invocations doubles the eight elements gathered over the moves, 1 to 8. A
    // result of 2 to 16 shows that the values survived each growth and that the shader reached the
    // latest store.
    twice.dispatch(1);
    glUseProgram(0);
    tovra::memoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    EXPECT_EQ(storeOf<float>(assigned.identifier(), 8),
              (std::vector<float>{2, 4, 6, 8, 10, 12, 14, 16}));

    // Draw commands take their binding point from `attach()` and not from the constructor, so the
    // same chain of move construction, move assignment and growth is checked for them separately.
    DrawCommands commands({{1, 1, 0, 0, 0}}, EditMode::DYNAMIC_COPY);
    commands.attach(5);
    DrawCommands movedCommands(std::move(commands));
    DrawCommands assignedCommands(1, EditMode::DYNAMIC_COPY);
    assignedCommands = std::move(movedCommands);
    assignedCommands.push_back({{2, 1, 0, 0, 0}});
    EXPECT_EQ(storageBinding(5), assignedCommands.identifier());
    EXPECT_NO_GL_ERROR();
}

// `set` makes a new store under a new name: it is attached where the old one was, for storage
// and draw-command buffers alike.
TEST_F(StorageBufferTest, ASetAttachesTheNewStore) {
    StorageBuffer<float> values(7, std::vector<float>{1.0f}, EditMode::DYNAMIC_COPY);
    values.attach();
    const GLuint before = values.identifier();
    values.set({4.0f, 5.0f, 6.0f});
    EXPECT_NE(values.identifier(), before);
    EXPECT_EQ(storageBinding(7), values.identifier());
    EXPECT_EQ(storeOf<float>(values.identifier(), 3), (std::vector<float>{4.0f, 5.0f, 6.0f}));

    // Room for two commands with none in use. One command would fit, yet the store set next must
    // still be found at point 8.
    DrawCommands commands(2, EditMode::DYNAMIC_COPY);
    commands.attach(8);
    commands.set({{3, 1, 0, 0, 0}});
    EXPECT_EQ(storageBinding(8), commands.identifier());
    EXPECT_NO_GL_ERROR();
}

// Sizes and positions count elements of the caller's type, laid out as std430 wants.
TEST_F(StorageBufferTest, ElementsOfAStructAreInsertedSetAndExtractedWhole) {
    // std430 aligns a struct holding a vec4 to 16 bytes, so 16 bytes of position and 4 of mass are
    // rounded up to a stride of 32. The padding gives the C++ type that same size; without it,
    // array elements after the first could be read from the wrong place.
    struct Particle {
        glm::vec4 position;
        float mass;
        float padding[3];
    };
    // The mass is half of `x` and so identifies a particle: `particle(7)` shows up below as 3.5.
    const auto particle = [](float x) {
        return Particle{{x, 2 * x, 3 * x, 1}, x / 2, {}};
    };
    StorageBuffer<Particle> particles(0, std::vector{particle(1), particle(2)}, EditMode::STATIC);
    EXPECT_EQ(particles.size(), 2u);
    EXPECT_EQ(particles.max_size(), 2u);
    EXPECT_EQ(bufferParameter(particles.identifier(), GL_BUFFER_SIZE),
              static_cast<GLint>(2 * sizeof(Particle)));
    // The factor applies to the size needed, not to the old room: the insertion needs 3 elements,
    // and 3 * 2.0 gives room for 6.
    particles.setGrowth(2.0);
    particles.insert({particle(7)}, 1);
    EXPECT_EQ(particles.size(), 3u);
    EXPECT_EQ(particles.max_size(), 6u);
    // `Particle` has no equality operator, so whole vectors are compared through their masses.
    const auto masses = [](const std::vector<Particle>& all) {
        std::vector<float> found;
        for (const Particle& one : all)
            found.push_back(one.mass);
        return found;
    };
    EXPECT_EQ(masses(particles.extract()), (std::vector<float>{0.5f, 3.5f, 1.0f}));
    EXPECT_EQ(masses(particles.extract(1, 2)), (std::vector<float>{3.5f}));
    // Checks a whole position as well, since a wrong stride or offset could go unnoticed in the
    // masses alone.
    EXPECT_EQ(particles.extract(2, 3)[0].position, glm::vec4(2, 4, 6, 1));

    // The buffer has room for 6 elements by now, so an end of 4 lies inside the store. It is
    // refused because the limit is the size, 3.
    EXPECT_EQ(tovra::test::messageOf<std::overflow_error>([&] { (void)particles.extract(1, 4); }),
              "Cannot extract datas out of buffer " + std::to_string(particles.identifier()) +
                  ": the range 1 to 4 ends past its size 3.");
    // Position 4 is likewise within the room but past the size, and is refused.
    EXPECT_EQ(
        tovra::test::messageOf<std::out_of_range>([&] { particles.insert({particle(1)}, 4); }),
        "Cannot insert at position 4 in a buffer of size 3.");
    particles.set({particle(5)});
    EXPECT_EQ(masses(particles.extract()), (std::vector<float>{2.5f}));
    // `reserve` takes the number as it is: the growth factor of 2.0 still set does not turn 10
    // into 20.
    particles.reserve(10);
    EXPECT_EQ(particles.max_size(), 10u);
    // Only one element is left after `set`, so the store shrinks from room for 10 to a single
    // stride of 32 bytes.
    particles.shrink_to_fit();
    EXPECT_EQ(bufferParameter(particles.identifier(), GL_BUFFER_SIZE),
              static_cast<GLint>(sizeof(Particle)));
    EXPECT_NO_GL_ERROR();
}

TEST_F(StorageBufferTest, ABindingBeyondTheLimitIsRefusedNamingIt) {
    // Points run from 0 to `most` - 1, so `most` itself is the first one to refuse.
    const auto most = static_cast<GLuint>(integer(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS));
    const std::string limit = " (GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS).";
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>(
                  [&] { const StorageBuffer<float> refused(most, 4, EditMode::STATIC); }),
              "StorageBuffer cannot use storage binding " + std::to_string(most) + ": GL offers " +
                  std::to_string(most) + limit);
    DrawCommands commands(1, EditMode::STATIC);
    // Building the commands names no point, so the refusal can only come from `attach`.
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>([&] { commands.attach(most + 5); }),
              "DrawCommands cannot use storage binding " + std::to_string(most + 5) +
                  ": GL offers " + std::to_string(most) + limit);
    // The last point is one GL offers.
    StorageBuffer<float> last(most - 1, 4, EditMode::STATIC);
    last.attach();
    EXPECT_EQ(storageBinding(most - 1), last.identifier());
    // A binding point holds one buffer: the commands take the place of `last` there.
    commands.attach(most - 1);
    EXPECT_EQ(storageBinding(most - 1), commands.identifier());
    // Nothing in this test attaches at point 0, so a buffer found there would mean that a refused
    // or misplaced binding had landed on it.
    EXPECT_EQ(storageBinding(0), 0u);
    EXPECT_NO_GL_ERROR();
}

TEST_F(StorageBufferTest, MemoryBarrierTakesOnlyBarrierBits) {
    tovra::memoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT);
    // `GL_ALL_BARRIER_BITS` has every bit set, including bits that are refused on their own, so it
    // has to be accepted as a value of its own.
    tovra::memoryBarrier(GL_ALL_BARRIER_BITS);
    tovra::memoryBarrier(0);
    // 0x40 for the command barrier and 0x10000 make 0x10040. The message gives the whole mask
    // first and then only the bits at fault.
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>(
                  [] { tovra::memoryBarrier(GL_COMMAND_BARRIER_BIT | 0x10000u); }),
              "Cannot make the memory barrier 0x10040: the bits 0x10000 are no *_BARRIER_BIT.");
    EXPECT_NO_GL_ERROR();
}

// Each of GL's barrier bits alone is a barrier GL takes; each other bit alone is refused,
// named, before any GL call.
TEST_F(StorageBufferTest, EveryBarrierBitAndNoOtherIsTaken) {
    const std::vector<GLbitfield> barriers = {GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT,
                                              GL_ELEMENT_ARRAY_BARRIER_BIT,
                                              GL_UNIFORM_BARRIER_BIT,
                                              GL_TEXTURE_FETCH_BARRIER_BIT,
                                              GL_SHADER_IMAGE_ACCESS_BARRIER_BIT,
                                              GL_COMMAND_BARRIER_BIT,
                                              GL_PIXEL_BUFFER_BARRIER_BIT,
                                              GL_TEXTURE_UPDATE_BARRIER_BIT,
                                              GL_BUFFER_UPDATE_BARRIER_BIT,
                                              GL_FRAMEBUFFER_BARRIER_BIT,
                                              GL_TRANSFORM_FEEDBACK_BARRIER_BIT,
                                              GL_ATOMIC_COUNTER_BARRIER_BIT,
                                              GL_SHADER_STORAGE_BARRIER_BIT,
                                              GL_CLIENT_MAPPED_BUFFER_BARRIER_BIT,
                                              GL_QUERY_BUFFER_BARRIER_BIT};
    // Walks through all 32 bits of a `GLbitfield`. Shift 4 gives 0x10, a gap between the listed
    // bits, and must be refused; shift 5 gives 0x20, the image access bit, and must pass.
    for (unsigned shift = 0; shift < 32; ++shift) {
        const GLbitfield bit = 1u << shift;
        SCOPED_TRACE(bit);
        if (std::find(barriers.begin(), barriers.end(), bit) != barriers.end()) {
            EXPECT_NO_THROW(tovra::memoryBarrier(bit));
        } else {
            std::ostringstream hex;
            hex << std::hex << bit;
            EXPECT_EQ(
                tovra::test::messageOf<std::invalid_argument>([bit] { tovra::memoryBarrier(bit); }),
                "Cannot make the memory barrier 0x" + hex.str() + ": the bits 0x" + hex.str() +
                    " are no *_BARRIER_BIT.");
        }
        // Checked on each turn, so that an error is reported with the bit that raised it.
        EXPECT_NO_GL_ERROR();
    }
}

// Each further instance moves up by 0.25, which is one row of an 8-pixel target, as clip space is
// 2 units high. Instance counts can thus be read off the picture as rows.
constexpr const char* pointVertex = R"(#version 430
layout(location = 0) in vec2 aPosition;
void main() {
    gl_Position = vec4(aPosition + vec2(0.0, 0.25 * float(gl_InstanceID)), 0.0, 1.0);
}
)";
constexpr const char* whiteFragment =
    "#version 430\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n";

/// Centres of the pixels of row 0 of an 8 × 8 target, columns 0 to 7.
std::vector<float> rowOfPoints() {
    // Column 0 lies at -1 + 0.5 * 0.25 = -0.875 and column 7 at 0.875. Using pixel centres keeps a
    // point from rounding into a neighbouring pixel.
    std::vector<float> floats;
    for (int column = 0; column < 8; ++column)
        floats.insert(floats.end(),
                      {-1.0f + (static_cast<float>(column) + 0.5f) * 0.25f, -1.0f + 0.5f * 0.25f});
    return floats;
}

// One multi-draw lights what the commands' draws lit one by one; commands written by a compute
// program as a storage buffer draw after the command barrier.
TEST_F(StorageBufferTest, CommandsDrawInOneCallWhatSeparateDrawsDraw) {
    const tovra::test::TempDir dir;
    tovra::Program program;
    tovra::test::draw::linkProgram(program, dir, "points", pointVertex, whiteFragment);
    program.use();
    const tovra::VertexArray array(false);
    const tovra::VerticeBuffer vertices(array, {tovra::layout::VEC2}, rowOfPoints(),
                                        EditMode::STATIC);
    // Index i names vertex i, so first indices and base vertices can be read directly as columns.
    const tovra::ElementBuffer indices(array, std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7},
                                       EditMode::STATIC);
    // The fields are count, instance count, first index, base vertex and base instance. Together
    // the list lights six pixels: columns 0, 1, 5 and 7 of row 0, and column 5 of rows 1 and 2.
    const std::vector<DrawElementsCommand> list = {
        {2, 1, 0, 0, 0}, // columns 0 and 1 of row 0
        {1, 3, 5, 0, 0}, // column 5 of rows 0 to 2
        {1, 1, 0, 7, 0}, // index 0 + 7: column 7
        {0, 4, 3, 0, 0}, // nothing
    };

    const tovra::test::draw::Target separate(8, 8);
    // The reference picture comes from plain GL draws. The index offset is in bytes, so first
    // index 5 becomes 5 * 4 = 20.
    for (const DrawElementsCommand& command : list)
        glDrawElementsInstancedBaseVertexBaseInstance(
            GL_POINTS, static_cast<GLsizei>(command.count), GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(std::uintptr_t{command.firstIndex} * 4),
            static_cast<GLsizei>(command.instanceCount), command.baseVertex, command.baseInstance);
    const auto expected = separate.pixels();

    const tovra::test::draw::Target together(8, 8);
    const DrawCommands commands(list, EditMode::STATIC);
    indices.draw(commands, GL_POINTS);
    EXPECT_EQ(together.pixels(), expected);
    EXPECT_EQ(static_cast<GLuint>(integer(GL_DRAW_INDIRECT_BUFFER_BINDING)), commands.identifier());

    const tovra::test::draw::Target computed(8, 8);
    // Starts with zeroed commands, which draw nothing, so the picture can only match if the
    // shader's writes reach the draw. The fifth command forces a growth after `attach`, so the
    // shader must find the new store at point 1.
    DrawCommands written(std::vector<DrawElementsCommand>(4), EditMode::DYNAMIC_COPY);
    written.attach(1);
    written.push_back({DrawElementsCommand{}});
    EXPECT_EQ(storageBinding(1), written.identifier());
    const tovra::Program writer = compute(dir, "writer", R"(#version 430
layout(local_size_x = 1) in;
struct Command { uint count, instanceCount, firstIndex; int baseVertex; uint baseInstance; };
layout(std430, binding = 1) buffer Commands { Command c[]; };
void main() {
    c[0] = Command(2u, 1u, 0u, 0, 0u);
    c[1] = Command(1u, 3u, 5u, 0, 0u);
    c[2] = Command(1u, 1u, 0u, 7, 0u);
    c[3] = Command(0u, 4u, 3u, 0, 0u);
    c[4] = Command(0u, 0u, 0u, 0, 0u);
}
)");
    writer.dispatch(1);
    // The dispatch needs the compute program in use, so the point program has to be put back
    // before drawing.
    program.use();
    // Orders the shader's writes before GL fetches commands for an indirect draw. Without it the
    // draw could still take the zeroed commands.
    tovra::memoryBarrier(GL_COMMAND_BARRIER_BIT);
    indices.draw(written, GL_POINTS);
    EXPECT_EQ(computed.pixels(), expected);
    glUseProgram(0);
    EXPECT_NO_GL_ERROR();
}

// The draw takes the commands in use, not the room behind them, even where a shader has
// written whole commands into that room.
TEST_F(StorageBufferTest, OnlyTheCommandsInUseAreDrawn) {
    const tovra::test::TempDir dir;
    tovra::Program program;
    tovra::test::draw::linkProgram(program, dir, "points", pointVertex, whiteFragment);
    const tovra::VertexArray array(false);
    const tovra::VerticeBuffer vertices(array, {tovra::layout::VEC2}, rowOfPoints(),
                                        EditMode::STATIC);
    const tovra::ElementBuffer indices(array, std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7},
                                       EditMode::STATIC);
    // Room for three commands with one in use. The push fits, so the shader can write all three
    // places of the same store.
    DrawCommands commands(3, EditMode::DYNAMIC_COPY);
    commands.push_back({DrawElementsCommand{}});
    commands.attach(2);
    const tovra::Program writer = compute(dir, "room", R"(#version 430
layout(local_size_x = 1) in;
struct Command { uint count, instanceCount, firstIndex; int baseVertex; uint baseInstance; };
layout(std430, binding = 2) buffer Commands { Command c[]; };
void main() {
    c[0] = Command(1u, 1u, 2u, 0, 0u);
    c[1] = Command(1u, 1u, 4u, 0, 0u);
    c[2] = Command(1u, 1u, 6u, 0, 0u);
}
)");
    writer.dispatch(1);
    tovra::memoryBarrier(GL_COMMAND_BARRIER_BIT);

    program.use();
    const tovra::test::draw::Target one(8, 8);
    indices.bind();
    // Byte offset 8 is index 2, so the reference lights column 2 alone. Drawing the other two
    // written commands as well would light columns 4 and 6.
    glDrawElements(GL_POINTS, 1, GL_UNSIGNED_INT, reinterpret_cast<const void*>(std::uintptr_t{8}));
    const auto expected = one.pixels();
    const tovra::test::draw::Target drawn(8, 8);
    indices.draw(commands, GL_POINTS);
    EXPECT_EQ(drawn.pixels(), expected);
    EXPECT_NO_GL_ERROR();
}

TEST_F(StorageBufferTest, EmptyCommandsOrIndicesDrawNothingWithoutACall) {
    const tovra::VertexArray array(false);
    const tovra::ElementBuffer indices(array, std::vector<unsigned>{0}, EditMode::STATIC);
    const tovra::ElementBuffer none(array, 0, EditMode::STATIC);
    const DrawCommands empty(4, EditMode::STATIC);
    const DrawCommands one({{1, 1, 0, 0, 0}}, EditMode::STATIC);
    // Clears the binding so that the check at the end can tell whether a draw bound its commands:
    // it must still be 0, which means both draws returned before that step.
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    // No program is in use: a call would raise GL_INVALID_OPERATION.
    indices.draw(empty, GL_POINTS);
    // The other half of the case: there is a command to draw, but the element buffer holds no
    // indices.
    none.draw(one, GL_POINTS);
    EXPECT_EQ(integer(GL_DRAW_INDIRECT_BUFFER_BINDING), 0);
    EXPECT_NO_GL_ERROR();
}

// A context without compute refuses every entry point at construction, naming what is needed
// and what the context is. Mesa gives 4.5 where 3.3 is asked, so the test runs itself again
// with Mesa told to give 3.3 without the extensions.
TEST(ComputeCapability, A33CoreContextRefusesEveryEntryPoint) {
    // The variable tells the two runs apart. The parent starts the child and returns; the child
    // finds the variable set and goes on to the checks, where it would otherwise start itself
    // again without end.
    if (std::getenv("TOVRA_CAPABILITY_CHILD") == nullptr) {
        const tovra::test::SelfRun child = tovra::test::runSelf(
            "TOVRA_CAPABILITY_CHILD=1 MESA_GL_VERSION_OVERRIDE=3.3 "
            "MESA_EXTENSION_OVERRIDE='-GL_ARB_compute_shader -GL_ARB_shader_storage_buffer_object "
            "-GL_ARB_multi_draw_indirect -GL_ARB_shader_image_load_store'",
            "ComputeCapability.A33CoreContextRefusesEveryEntryPoint");
        // An exit status means something only after a normal exit, so `WIFEXITED` comes first; a
        // child killed by a signal fails here with its output shown.
        ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.output;
        // A filter that matches no test can also end with status 0, so the output must show that
        // one test ran and passed.
        EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
        return;
    }
    const tovra::HeadlessContext context(3, 3);
    // Searching backwards from position 0 tests for a prefix. The assertion ends the test if the
    // override had no effect, as the refusals below would then not be due.
    ASSERT_EQ(context.version().rfind("3.3", 0), 0u) << context.version();
    const std::string is = "; this context is OpenGL " + context.version() + ".";
    EXPECT_EQ(tovra::test::messageOf<std::runtime_error>(
                  [] { const StorageBuffer<float> buffer(0, 4, EditMode::STATIC); }),
              "Storage buffers need OpenGL 4.3 or GL_ARB_shader_storage_buffer_object" + is);
    EXPECT_EQ(tovra::test::messageOf<std::runtime_error>(
                  [] { const DrawCommands commands(4, EditMode::STATIC); }),
              "Draw commands need OpenGL 4.3 or GL_ARB_multi_draw_indirect" + is);
    // Barriers depend on another version and extension than storage buffers do, so the message
    // names 4.2 and image load and store.
    EXPECT_EQ(tovra::test::messageOf<std::runtime_error>(
                  [] { tovra::memoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT); }),
              "Memory barriers need OpenGL 4.2 or GL_ARB_shader_image_load_store" + is);
    // A linked program of the stages the context has, and a stored texture: their storage and
    // image entry points are refused before any GL call of a later version.
    const tovra::test::TempDir dir;
    tovra::test::writeFile(dir / "a.vert",
                           "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n");
    tovra::test::writeFile(dir / "a.frag",
                           "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    const tovra::Program program(dir / "a.vert", dir / "a.frag");
    // The program has no block called "Data". Getting the capability message shows that the
    // context is checked before the block's name matters.
    EXPECT_EQ(
        tovra::test::messageOf<std::runtime_error>([&] { program.bindStorageBlock("Data", 0); }),
        "Storage buffers need OpenGL 4.3 or GL_ARB_shader_storage_buffer_object" + is);
    tovra::Texture texture(0, GL_TEXTURE_2D);
    // The texture is given one RGBA pixel of four bytes first, so that the refusal of `bindImage`
    // cannot be put down to missing storage.
    texture.store(tovra::TextureBuffer(1, 1, GL_RGBA, std::vector<std::uint8_t>(4, 0)));
    EXPECT_EQ(tovra::test::messageOf<std::runtime_error>(
                  [&] { texture.bindImage(0, GL_READ_ONLY, GL_RGBA8); }),
              "Image load and store needs OpenGL 4.2 or GL_ARB_shader_image_load_store" + is);
    // GL gives `GL_NO_ERROR` only when no error is recorded, so one call covers everything since
    // the context was made.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
