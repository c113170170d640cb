// Objects made or re-made where no context is current, here on a thread of their own: GL
// makes nothing and hands out name 0, which every owner turns into an error naming the likely
// cause, and an object that already exists keeps what it holds.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/Fence.hpp>
#include <tovra/FloatTextureBuffer.hpp>
#include <tovra/FrameBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/Query.hpp>
#include <tovra/ReadbackRing.hpp>
#include <tovra/StreamBuffer.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>
#include <tovra/UniformBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/layout.hpp>

#include "BuffersGL.hpp"
#include "ImagesGL.hpp"

namespace {

using tovra::EditMode;
using tovra::VertexArray;
using namespace tovra::test::buffers;

/// Runs `work` on a new thread, where no GL context is current, and returns the text of what
/// it threw ("" when it threw nothing).
std::string failureOnAnotherThread(const std::function<void()>& work) {
    std::string text;
    std::thread thread([&] {
        try {
            work();
        } catch (const std::exception& error) {
            text = error.what();
        }
    });
    thread.join();
    return text;
}

std::string noName(const char* owner, const char* call) {
    return std::string(owner) + " got no GL name from " + call +
           ": no current OpenGL context on this thread?";
}

struct Construction {
    const char* name;
    std::function<void(const VertexArray&)> make;
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const Construction& construction) {
    return out << construction.name;
}

const Construction constructions[] = {
    {"VertexArray", [](const VertexArray&) { const VertexArray array(true); },
     noName("VertexArray", "glGenVertexArrays")},
    {"VerticeBufferWithCapacity",
     [](const VertexArray& array) {
         const tovra::VerticeBuffer buffer(array, {tovra::layout::VEC2}, 8, EditMode::STATIC);
     },
     noName("VerticeBuffer", "glGenBuffers")},
    {"VerticeBufferWithData",
     [](const VertexArray& array) {
         const tovra::VerticeBuffer buffer(array, {tovra::layout::VEC2}, std::vector<float>{1, 2},
                                           EditMode::STATIC);
     },
     noName("VerticeBuffer", "glGenBuffers")},
    {"ElementBufferWithCapacity",
     [](const VertexArray& array) {
         const tovra::ElementBuffer buffer(array, 3, EditMode::STATIC);
     },
     noName("ElementBuffer", "glGenBuffers")},
    {"ElementBufferWithData",
     [](const VertexArray& array) {
         const tovra::ElementBuffer buffer(array, std::vector<unsigned>{0, 1, 2}, EditMode::STATIC);
     },
     noName("ElementBuffer", "glGenBuffers")},
    {"Texture", [](const VertexArray&) { const tovra::Texture texture(0, GL_TEXTURE_2D); },
     noName("Texture", "glGenTextures")},
    // Its colour texture is its first member, made before the frame buffer itself.
    {"FrameBuffer", [](const VertexArray&) { const tovra::FrameBuffer frame(4, 4); },
     noName("Texture", "glGenTextures")},
    {"FrameBufferOfSettings",
     [](const VertexArray&) {
         const tovra::FrameBuffer frame(4, 4, {.colour = GL_RGBA16F, .samples = 4});
     },
     noName("Texture", "glGenTextures")},
    {"Program", [](const VertexArray&) { const tovra::Program program; },
     noName("Program", "glCreateProgram")},
    {"UniformBuffer",
     [](const VertexArray&) { const tovra::UniformBuffer block(0, 64, EditMode::STATIC); },
     noName("UniformBuffer", "glGenBuffers")},
    {"Fence", [](const VertexArray&) { const tovra::Fence fence; },
     "Fence: the context has neither GL 3.2 nor GL_ARB_sync (or no context is current)"},
    {"ReadbackRing", [](const VertexArray&) { const tovra::ReadbackRing ring(3); },
     noName("ReadbackRing", "glGenBuffers")},
    {"StreamBuffer", [](const VertexArray&) { const tovra::StreamBuffer<float> stream(16, 3); },
     noName("StreamBuffer", "glGenBuffers")},
    {"Query", [](const VertexArray&) { const tovra::Query query(GL_SAMPLES_PASSED); },
     noName("Query", "glGenQueries")},
};

class NoContext : public BuffersTest, public ::testing::WithParamInterface<Construction> {};

TEST_P(NoContext, ConstructionThrowsNamingTheLikelyCause) {
    const VertexArray array(false);
    EXPECT_EQ(failureOnAnotherThread([&] { GetParam().make(array); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Owners, NoContext, ::testing::ValuesIn(constructions),
                         [](const auto& info) { return std::string(info.param.name); });

class NoContextLater : public BuffersTest {};

// A re-creation without a context throws before anything is deleted: the buffer keeps its
// name, its store, its counts and its attribute wiring.
TEST_F(NoContextLater, BufferKeepsItsStoreWhenSetOrGrown) {
    const VertexArray array(false);
    tovra::VerticeBuffer buffer(array, {tovra::layout::VEC2}, std::vector<float>{1, 2, 3, 4},
                                EditMode::DYNAMIC);
    const GLuint name = buffer.identifier();
    const std::string message = noName("VerticeBuffer", "glGenBuffers");
    EXPECT_EQ(failureOnAnotherThread([&] { buffer.set({9, 9}); }), message);
    EXPECT_EQ(buffer.identifier(), name);
    EXPECT_EQ(buffer.size(), 4u);
    EXPECT_EQ(buffer.max_size(), 4u);
    EXPECT_EQ(bufferParameter(name, GL_BUFFER_SIZE), 16);
    EXPECT_EQ(storeOf<float>(name, 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(attributeOf(array.identifier(), 0).buffer, static_cast<GLint>(name));

    tovra::ElementBuffer indices(array, std::vector<unsigned>{0, 1, 2}, EditMode::STATIC);
    const GLuint indexName = indices.identifier();
    // Growth makes its new store before anything else changes, and GL makes none.
    EXPECT_EQ(failureOnAnotherThread([&] { indices.push_back({3}); }),
              noName("ElementBuffer", "glGenBuffers"));
    EXPECT_EQ(indices.identifier(), indexName);
    EXPECT_EQ(indices.size(), 3u);
    EXPECT_EQ(storeOf<unsigned>(indexName, 3), (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(elementBufferOf(array.identifier()), indexName);
}

TEST_F(NoContextLater, TextureKeepsItsImageWhenStored) {
    tovra::Texture texture(0, GL_TEXTURE_2D);
    const std::vector<std::uint8_t> pixels = {10, 20, 30, 40};
    texture.store(2, 2, pixels.data(), GL_RED);
    const GLuint name = texture.identifier();
    const std::vector<std::uint8_t> other = {1, 1, 1, 1};
    EXPECT_EQ(failureOnAnotherThread([&] { texture.store(2, 2, other.data(), GL_RED); }),
              noName("Texture", "glGenTextures"));
    EXPECT_EQ(texture.identifier(), name);
    EXPECT_EQ(tovra::test::texImage(name, 0, GL_RED), pixels);

    // The stores with a format of their own, the same way.
    tovra::TextureBuffer image(2, 2, other.data(), GL_RED);
    image.load(other.data(), other.size());
    EXPECT_EQ(failureOnAnotherThread([&] { texture.store(image, GL_R8); }),
              noName("Texture", "glGenTextures"));
    EXPECT_EQ(failureOnAnotherThread(
                  [&] { texture.store(tovra::FloatTextureBuffer(1, 1, GL_RED, {2.0f}), GL_R16F); }),
              noName("Texture", "glGenTextures"));
    EXPECT_EQ(texture.identifier(), name);
    EXPECT_EQ(tovra::test::texImage(name, 0, GL_RED), pixels);

    tovra::Texture cube(0, GL_TEXTURE_CUBE_MAP);
    std::array<tovra::TextureBuffer, 6> faces;
    faces.fill(tovra::TextureBuffer(1, 1, pixels.data(), GL_RED));
    cube.storeCube(faces, GL_R8);
    const GLuint cubeName = cube.identifier();
    EXPECT_EQ(failureOnAnotherThread([&] { cube.storeCube(faces, GL_R8); }),
              noName("Texture", "glGenTextures"));
    EXPECT_EQ(cube.identifier(), cubeName);
    EXPECT_EQ(glIsTexture(cubeName), GL_TRUE);
}

/// Shows the program's GL name, which the library keeps for derived programs.
class NamedProgram : public tovra::Program {
public:
    [[nodiscard]] GLuint name() const { return id; }
};

TEST_F(NoContextLater, ProgramKeepsItsNameWhenKilled) {
    NamedProgram program;
    const GLuint name = program.name();
    EXPECT_EQ(failureOnAnotherThread([&] { program.kill(); }),
              noName("Program", "glCreateProgram"));
    EXPECT_EQ(program.name(), name);
    EXPECT_EQ(glIsProgram(name), GL_TRUE);
    program.kill();
    EXPECT_EQ(glIsProgram(name), GL_FALSE);
    EXPECT_EQ(glIsProgram(program.name()), GL_TRUE);
}

} // namespace

namespace {

// A read started where no context is current gets no buffer and says so, leaving nothing made.
TEST_F(NoContextLater, AsynchronousReadsGetNoBuffer) {
    const tovra::FrameBuffer target(4, 4);
    EXPECT_EQ(failureOnAnotherThread([&] { (void)target.readAsync(); }),
              noName("PendingImage", "glGenBuffers"));
}

} // namespace
