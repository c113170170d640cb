// Streaming through a StreamBuffer: data written into each region reaches the draws that read
// it while the GPU may still read the others, over a thousand turns of the ring; below GL 4.4
// without buffer storage the same holds through orphaning. Refused input hands out nothing.
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/StreamBuffer.hpp>

#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "ScreenTriangle.hpp"
#include "SelfProcess.hpp"
#include "Throws.hpp"

namespace {

using tovra::StreamBuffer;
using tovra::test::glInteger;
using tovra::test::messageOf;

static_assert(!std::is_copy_constructible_v<StreamBuffer<float>> &&
              std::is_nothrow_move_constructible_v<StreamBuffer<float>>);

/// The mode this process's context must give: the fallback's test below runs this suite again
/// on a 3.3 context without buffer storage.
StreamBuffer<float>::Mode expectedMode() {
    const char* context = std::getenv("TOVRA_TEST_CONTEXT");
    return context != nullptr && std::string(context) == "3.3"
               ? StreamBuffer<float>::Mode::ORPHANING
               : StreamBuffer<float>::Mode::PERSISTENT;
}

struct Point {
    float x, y;
    float r, g, b;
};

/// Points drawn one a frame onto a pixel of their own, position and colour from a StreamBuffer.
class PointProgram {
public:
    PointProgram() {
        program = link(R"(#version 330 core
layout(location = 0) in vec2 position;
flat out int vertex;
void main() {
    vertex = gl_VertexID;
    gl_Position = vec4(position, 0.0, 1.0);
})",
                       R"(#version 330 core
uniform samplerBuffer points;
flat in int vertex;
out vec4 colour;
void main() {
    int at = vertex * 5 + 2;
    colour = vec4(texelFetch(points, at).r, texelFetch(points, at + 1).r,
                  texelFetch(points, at + 2).r, 1.0);
})");
        glGenVertexArrays(1, &vertexArray);
        glGenTextures(1, &texture);
    }
    ~PointProgram() {
        glDeleteTextures(1, &texture);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }
    PointProgram(const PointProgram&) = delete;
    PointProgram& operator=(const PointProgram&) = delete;

    /// Points `first` to `first + count` of `buffer`. The colour is fetched from the buffer by
    /// the fragment stage, which the renderer runs on its own threads after the draw call has
    /// returned: a region written again too early would show.
    void draw(GLuint buffer, GLint first, GLsizei count) const {
        glBindTexture(GL_TEXTURE_BUFFER, texture);
        glTexBuffer(GL_TEXTURE_BUFFER, GL_R32F, buffer);
        glUseProgram(program);
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Point), nullptr);
        glEnableVertexAttribArray(0);
        glDrawArrays(GL_POINTS, first, count);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindVertexArray(0);
        glUseProgram(0);
        glBindTexture(GL_TEXTURE_BUFFER, 0);
    }

private:
    static GLuint link(const char* vertex, const char* fragment) {
        const GLuint made = glCreateProgram();
        for (const auto& [stage, text] :
             {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
            const GLuint shader = glCreateShader(static_cast<GLenum>(stage));
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(made, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(made);
        GLint linked = GL_FALSE;
        glGetProgramiv(made, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        return made;
    }

    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint texture = 0;
};

constexpr int side = 64;

/// Frame `frame`'s colour, one of its own for each of the 4096 frames a target can show.
std::array<std::uint8_t, 3> colourOf(int frame) {
    return {static_cast<std::uint8_t>(frame % 256), static_cast<std::uint8_t>(frame / 256 * 16),
            static_cast<std::uint8_t>(200 - frame % 97)};
}

class StreamBufferTest : public tovra::test::GLTest {};

// 3 regions turned 1,000 times, each frame's point on a pixel of its own: a region written
// again while a draw could still read it would show another frame's colour at that pixel.
// Every frame writes a different number of points, of which only the last is on its pixel.
TEST_F(StreamBufferTest, KeepsEveryRegionIntactAsDrawnOverAThousandTurns) {
    constexpr int regions = 3;
    constexpr int frames = 1000 * regions;
    StreamBuffer<Point> stream(8, regions);
    EXPECT_EQ(stream.mode(), expectedMode());
    EXPECT_EQ(stream.capacity(), 8U);
    EXPECT_EQ(stream.regions(), static_cast<std::size_t>(regions));
    const PointProgram points;
    const tovra::FrameBuffer target(side, side);
    target.bind();
    glViewport(0, 0, side, side);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto place = [](int pixel) {
        return (static_cast<float>(pixel) + 0.5f) / side * 2.0f - 1.0f;
    };
    std::vector<std::size_t> offsets;
    for (int frame = 0; frame < frames; ++frame) {
        const std::size_t count = 1 + static_cast<std::size_t>(frame) % 8;
        const std::span<Point> room = stream.next(count);
        ASSERT_EQ(room.size(), count);
        const auto [r, g, b] = colourOf(frame);
        for (std::size_t i = 0; i + 1 < count; ++i)
            room[i] = {2.0f, 2.0f, 1.0f, 1.0f, 1.0f}; // outside the target
        room[count - 1] = {place(frame % side), place(frame / side % side), r / 255.0f, g / 255.0f,
                           b / 255.0f};
        if (frame < regions + 1)
            offsets.push_back(stream.offset());
        points.draw(stream.identifier(), static_cast<GLint>(stream.first()),
                    static_cast<GLsizei>(count));
        stream.fence();
    }
    const tovra::TextureBuffer picture = target.read();
    int wrong = 0;
    static_assert(frames <= side * side, "a pixel of its own for each frame");
    for (int frame = 0; frame < frames; ++frame) {
        const int pixel = frame % (side * side);
        const auto expected = colourOf(frame);
        for (int c = 0; c < 3; ++c)
            wrong += picture.data_ptr()[pixel * 4 + c] != expected[static_cast<std::size_t>(c)];
    }
    EXPECT_EQ(wrong, 0);
    if (expectedMode() == StreamBuffer<Point>::Mode::PERSISTENT)
        EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 8 * sizeof(Point), 16 * sizeof(Point), 0}));
    else
        EXPECT_EQ(offsets, (std::vector<std::size_t>(regions + 1, 0)));
    // GL's own record of the buffer.
    glBindBuffer(GL_COPY_READ_BUFFER, stream.identifier());
    GLint64 size = 0;
    glGetBufferParameteri64v(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    if (expectedMode() == StreamBuffer<Point>::Mode::PERSISTENT) {
        GLint immutable = -1;
        glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_IMMUTABLE_STORAGE, &immutable);
        EXPECT_EQ(size, static_cast<GLint64>(regions * 8 * sizeof(Point)));
        EXPECT_EQ(immutable, GL_TRUE);
    } else {
        EXPECT_EQ(size, static_cast<GLint64>(8 * sizeof(Point)));
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    tovra::FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_NO_GL_ERROR();
}

TEST_F(StreamBufferTest, RefusesBadCountsHandingOutNothing) {
    StreamBuffer<float> stream(4, 2);
    const std::span<float> first = stream.next(4);
    first[0] = 1.0f;
    const std::size_t offset = stream.offset();
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { (void)stream.next(0); }),
              "StreamBuffer::next: a count of 0 hands out no room");
    EXPECT_EQ(messageOf<std::length_error>([&] { (void)stream.next(5); }),
              "StreamBuffer::next: 5 elements exceed a region of 4");
    EXPECT_EQ(stream.offset(), offset);
    stream.fence();
    EXPECT_EQ(stream.next(1).size(), 1U);
    EXPECT_EQ(stream.first(), expectedMode() == StreamBuffer<float>::Mode::PERSISTENT ? 4U : 0U);

    EXPECT_EQ(messageOf<std::invalid_argument>([] { StreamBuffer<float> none(0, 3); }),
              "StreamBuffer of 0 elements in 3 regions: both must be at least 1");
    EXPECT_EQ(messageOf<std::invalid_argument>([] { StreamBuffer<float> none(4, 0); }),
              "StreamBuffer of 4 elements in 0 regions: both must be at least 1");
    EXPECT_THROW((StreamBuffer<double>(std::size_t{1} << 61, 4)), std::invalid_argument);

    const GLuint name = stream.identifier();
    StreamBuffer<float> moved(std::move(stream));
    EXPECT_EQ(moved.identifier(), name);
    EXPECT_EQ(stream.identifier(), 0U); // NOLINT(bugprone-use-after-move): what is under test
    EXPECT_EQ(messageOf<std::logic_error>([&] { (void)stream.next(1); }),
              "StreamBuffer::next: the stream buffer was moved from");
    EXPECT_EQ(messageOf<std::logic_error>([&] { stream.fence(); }),
              "StreamBuffer::fence: the stream buffer was moved from");
    { const StreamBuffer<float> gone(std::move(moved)); }
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_NO_GL_ERROR();
}

// The suite again in a process of its own, on a 3.3 core context from which buffer storage is
// taken away: the StreamBuffer tests there expect the orphaning fallback.
TEST_F(StreamBufferTest, FallsBackToOrphaningOnAContextWithoutBufferStorage) {
    const tovra::test::SelfRun run =
        tovra::test::runSelf("TOVRA_TEST_CONTEXT=3.3 MESA_GL_VERSION_OVERRIDE=3.3 "
                             "MESA_EXTENSION_OVERRIDE=-GL_ARB_buffer_storage",
                             "StreamBufferTest.*:-*FallsBack*");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 2 tests."), std::string::npos) << run.output;
}

} // namespace
