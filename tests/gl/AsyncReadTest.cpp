// Reading back without waiting: what a PendingImage gives is byte for byte what the matching
// read gives, for every target kind, format and size; a ReadbackRing keeps several frames in
// flight and hands each back as it was drawn; refused input leaves nothing pending.
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/PendingImage.hpp>
#include <tovra/ReadbackRing.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "ImagesPattern.hpp"
#include "ScreenTriangle.hpp"
#include "Throws.hpp"

namespace {

using tovra::FrameBuffer;
using tovra::PendingImage;
using tovra::ReadbackRing;
using tovra::TextureBuffer;
using tovra::test::glInteger;
using tovra::test::messageOf;
using Bytes = std::vector<std::uint8_t>;

// Both types can be moved but not copied, and the move cannot throw. The tests below rely on the
// move to check what the source object is left with.
static_assert(!std::is_copy_constructible_v<PendingImage> &&
              std::is_nothrow_move_constructible_v<PendingImage>);
static_assert(!std::is_copy_constructible_v<ReadbackRing> &&
              std::is_nothrow_move_constructible_v<ReadbackRing>);

// The empty case is split off so that no range is formed from an empty buffer's pointer.
Bytes bytesOf(const TextureBuffer& buffer) {
    return buffer.empty() ? Bytes{} : Bytes(buffer.data_ptr(), buffer.data_ptr() + buffer.size());
}

/// The first `channels` bytes of each RGBA pixel.
Bytes channels(const Bytes& rgba, int channels) {
    Bytes kept;
    // With two channels, eight bytes of RGBA keep those at 0, 1, 4 and 5. The size must be a
    // multiple of four, or the last step would reach past the end.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        kept.insert(kept.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
                    rgba.begin() + static_cast<std::ptrdiff_t>(i) + channels);
    return kept;
}

/// Fills the bound target with a picture in which neighbouring pixels and channels differ,
/// values inside [0, 1] and out of it (kept by a float target, clamped by the read); output 1
/// gets another picture.
void drawPicture(GLsizei width, GLsizei height) {
    // Built on the first call, so a context must be current by then, and kept for later calls. The
    // alpha expression runs from -0.1 up to just under 1.2, which gives the values on both sides
    // of [0, 1].
    static const tovra::test::ScreenTriangle picture(R"(#version 330 core
in vec2 position;
layout(location = 0) out vec4 colour;
layout(location = 1) out vec4 second;
void main() {
    vec2 p = gl_FragCoord.xy;
    colour = vec4(fract(p.x * 0.137 + p.y * 0.011), fract(p.y * 0.071), fract((p.x + p.y) * 0.05),
                  1.3 * fract(p.x * 0.3) - 0.1);
    second = colour.wzyx;
})");
    picture.draw(width, height);
}

/// A pack state no read wants, set before and checked after each read.
constexpr std::array<std::pair<GLenum, GLint>, 4> messyPacking{{
    {GL_PACK_ALIGNMENT, 8},
    {GL_PACK_ROW_LENGTH, 70},
    {GL_PACK_SKIP_ROWS, 2},
    {GL_PACK_SKIP_PIXELS, 1},
}};

// False puts back GL's own defaults: an alignment of 4 and 0 for the rest.
void setPacking(bool messy) {
    for (const auto& [name, value] : messyPacking)
        glPixelStorei(name, messy ? value : (name == GL_PACK_ALIGNMENT ? 4 : 0));
}

// The caller passes the buffer it had bound, so a read that left its own buffer bound, or left
// none, is caught along with a changed pack setting.
void expectMessyPacking(GLuint packBuffer) {
    for (const auto& [name, value] : messyPacking)
        EXPECT_EQ(glInteger(name), value);
    EXPECT_EQ(glInteger(GL_PIXEL_PACK_BUFFER_BINDING), static_cast<GLint>(packBuffer));
}

struct Kind {
    const char* name;
    // When set, the target also gets a second colour attachment, which takes the shader's output
    // 1.
    std::optional<GLenum> colour; // none: the two-size constructor
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& out, const Kind& kind) {
    return out << kind.name;
}

// Most widths are odd, so rows of few channels do not end on an alignment boundary: a 5 pixel RGB
// row is 15 bytes, which an alignment of 8 would pad to 16. The names become parts of test names,
// so they must be unique and hold only letters, digits and underscores.
const Kind kinds[] = {
    {"rgb_61x37", std::nullopt, 61, 37}, {"rgb_5x3", std::nullopt, 5, 3},
    {"rgba8_1x1", GL_RGBA8, 1, 1},       {"rgba8_33x17", GL_RGBA8, 33, 17},
    {"srgb_7x9", GL_SRGB8_ALPHA8, 7, 9}, {"half_float_13x5", GL_RGBA16F, 13, 5},
    {"float_61x37", GL_RGBA32F, 61, 37}, {"float_demo_size", GL_RGBA32F, 1200, 720},
};

FrameBuffer targetOf(const Kind& kind) {
    const auto w = static_cast<GLuint>(kind.width);
    const auto h = static_cast<GLuint>(kind.height);
    if (!kind.colour)
        return {w, h};
    return {w, h, FrameBuffer::Settings{.colour = *kind.colour, .colourAttachments = 2}};
}

class PendingImageOf : public tovra::test::GLTest, public ::testing::WithParamInterface<Kind> {};

// Every format a read takes, under a pack state and pixel-pack buffer of the caller's that
// differ from what the read needs, both when the read starts and when it is taken.
TEST_P(PendingImageOf, GivesWhatReadGivesByteForByte) {
    const Kind& kind = GetParam();
    const FrameBuffer target = targetOf(kind);
    target.bind();
    drawPicture(kind.width, kind.height);
    target.unbind();
    // The reference is read while the pack state is still untouched and no pack buffer is bound.
    const Bytes read = bytesOf(target.read());

    GLuint callers = 0;
    glGenBuffers(1, &callers);
    // This buffer has no store, so a read that went into it by mistake would raise a GL error and
    // fail the check at the end.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, callers);
    setPacking(true);
    for (const auto& [format, count] :
         {std::pair{GL_RGBA, 4}, std::pair{GL_RGB, 3}, std::pair{GL_RG, 2}, std::pair{GL_RED, 1}}) {
        // Adds the channel count to each failure message, to tell which format failed.
        SCOPED_TRACE(count);
        PendingImage pending = target.readAsync(static_cast<GLenum>(format));
        // Checked once the read has started and again after get, since both steps may need pack or
        // buffer state of their own and must put the caller's back.
        expectMessyPacking(callers);
        EXPECT_EQ(pending.width(), static_cast<std::uint32_t>(kind.width));
        EXPECT_EQ(pending.format(), static_cast<GLenum>(format));
        const TextureBuffer image = pending.get();
        expectMessyPacking(callers);
        EXPECT_EQ(glInteger(GL_COPY_READ_BUFFER_BINDING), 0);
        EXPECT_EQ(image.width(), static_cast<std::uint32_t>(kind.width));
        EXPECT_EQ(image.height(), static_cast<std::uint32_t>(kind.height));
        EXPECT_EQ(image.format(), static_cast<GLenum>(format));
        // A read of fewer channels must equal the leading bytes of each RGBA pixel, so one
        // synchronous read serves for all four formats.
        EXPECT_EQ(bytesOf(image), channels(read, count));
    }
    // The two-size kinds have no attachment 1 to ask for.
    if (kind.colour) {
        PendingImage second = target.readAsync(GL_RGBA, 1);
        EXPECT_EQ(bytesOf(second.get()), bytesOf(target.texture(1).read()));
    }
    // A texture's level, and one of its smaller levels.
    tovra::Texture texture(0, GL_TEXTURE_2D);
    texture.store(TextureBuffer(static_cast<std::uint32_t>(kind.width),
                                static_cast<std::uint32_t>(kind.height), GL_RGB,
                                tovra::test::pattern(kind.width, kind.height, 3)));
    // Level 2 is read only when both sides exceed 4, so that neither shrinks to nothing: 13 × 5
    // becomes 3 × 1. Smaller kinds read level 0 twice.
    for (const GLint level : {0, kind.width > 4 && kind.height > 4 ? 2 : 0}) {
        PendingImage pending = texture.readAsync(level);
        expectMessyPacking(callers);
        EXPECT_EQ(bytesOf(pending.get()), bytesOf(texture.read(level)));
    }
    // The test changed global GL state, so it returns the packing to the defaults and unbinds the
    // buffer before deleting it.
    setPacking(false);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteBuffers(1, &callers);
    EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(Kinds, PendingImageOf, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

class PendingImageTest : public tovra::test::GLTest {};

TEST_F(PendingImageTest, IsReadyOnceTheGPUIsDoneAndIsTakenOnce) {
    const FrameBuffer target(9, 4);
    PendingImage pending = target.readAsync();
    // glFinish returns once GL has completed the commands given so far, so ready must be true at
    // the first call. Without it the answer would depend on timing.
    glFinish();
    EXPECT_TRUE(pending.ready());
    EXPECT_TRUE(pending.valid());
    (void)pending.get();
    // Taking the image uses the read up: from here both get and ready throw, each naming itself in
    // the message.
    EXPECT_FALSE(pending.valid());
    EXPECT_EQ(messageOf<std::logic_error>([&] { (void)pending.get(); }),
              "PendingImage::get: the image was already taken or moved from");
    EXPECT_EQ(messageOf<std::logic_error>([&] { (void)pending.ready(); }),
              "PendingImage::ready: the image was already taken or moved from");

    PendingImage first = target.readAsync();
    // The move carries the pending read along. The source then counts as not valid and refuses
    // get, while the new object still delivers.
    PendingImage moved(std::move(first));
    EXPECT_FALSE(first.valid()); // NOLINT(bugprone-use-after-move): what is under test
    EXPECT_THROW((void)first.get(), std::logic_error);
    // The default format is RGBA: 9 * 4 pixels of 4 bytes, 144 in all.
    EXPECT_EQ(moved.get().size(), std::size_t{9} * 4 * 4);
    EXPECT_NO_GL_ERROR();
}

TEST_F(PendingImageTest, RefusedReadsMakeNoBuffer) {
    // Two attachments make index 2 the first one out of range.
    FrameBuffer target(4, 4, {.colourAttachments = 2});
    const FrameBuffer multisampled(4, 4, {.samples = 4});
    const GLint before = glInteger(GL_PIXEL_PACK_BUFFER_BINDING);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { (void)target.readAsync(GL_BGRA); }),
              "FrameBuffer::readAsync: format 0x80E1 is none of GL_RED, GL_RG, GL_RGB and "
              "GL_RGBA");
    EXPECT_EQ(messageOf<std::out_of_range>([&] { (void)target.readAsync(GL_RGBA, 2); }),
              "FrameBuffer::readAsync: colour attachment 2 of a target of 2");
    EXPECT_EQ(messageOf<std::logic_error>([&] { (void)multisampled.readAsync(); }),
              "FrameBuffer::readAsync: a multisampled target cannot be read; blitTo a "
              "single-sampled one first");
    // The move comes after the format and attachment checks, because those need a target that
    // still holds its frame buffer.
    const FrameBuffer taken(std::move(target));
    EXPECT_EQ(messageOf<std::logic_error>([&] { (void)target.readAsync(); }),
              "FrameBuffer::readAsync: the frame buffer was moved from");
    EXPECT_THROW((void)tovra::Texture(0, GL_TEXTURE_2D).readAsync(), std::runtime_error);
    // None of the refusals may disturb the pack binding, nor leave a GL error behind.
    EXPECT_EQ(glInteger(GL_PIXEL_PACK_BUFFER_BINDING), before);
    EXPECT_NO_GL_ERROR();
}

/// Frame `frame`'s picture: a background and a block whose colour and place change each frame.
void drawFrame(int frame, int width, int height) {
    glViewport(0, 0, width, height);
    // On a target of 8 bits a channel the red byte equals the frame number, so backgrounds repeat
    // only after 256 frames.
    glClearColor(static_cast<float>(frame % 256) / 255.0f, 0.25f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The block is 3 × 2 and wanders with the frame: on 37 × 23, frame 40 puts it at (3, 17). Near
    // the right or top edge part of it is cut off.
    glScissor(frame % width, frame % height, 3, 2);
    glClearColor(1.0f, static_cast<float>((frame * 7) % 256) / 255.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor would also limit later clears, so it is switched off, and the clear colour
    // returns to zeros.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
}

class ReadbackRingTest : public tovra::test::GLTest {};

// Three reads in flight over 100 frames: each frame comes back as it was drawn, oldest first,
// matched against what a synchronous read of the same picture gives.
TEST_F(ReadbackRingTest, HandsBackEachFrameAsItWasDrawn) {
    constexpr int width = 37;
    constexpr int height = 23;
    const FrameBuffer target(width, height);
    // Synchronous reads use a target of their own, so they never touch the one whose reads are in
    // flight.
    const FrameBuffer reference(width, height);
    ReadbackRing ring(3);
    EXPECT_EQ(ring.frames(), 3U);
    EXPECT_FALSE(ring.pop().has_value());
    std::vector<Bytes> expected;
    int checked = 0;
    // The counter doubles as the index of the oldest frame not yet handed back, which is how the
    // order is tested. A missing image ends only this lambda, and the counter then stays where it
    // is.
    const auto check = [&](const std::optional<TextureBuffer>& image) {
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width(), static_cast<std::uint32_t>(width));
        EXPECT_EQ(image->format(), static_cast<GLenum>(GL_RGBA));
        EXPECT_EQ(bytesOf(*image), expected[static_cast<std::size_t>(checked)]) << checked;
        ++checked;
    };
    for (int frame = 0; frame < 100; ++frame) {
        reference.bind();
        drawFrame(frame, width, height);
        expected.push_back(bytesOf(reference.read()));
        // Neighbouring frames must differ, or a ring that handed back the frame before would go
        // unnoticed.
        EXPECT_NE(expected.back(), frame > 0 ? expected[expected.size() - 2] : Bytes{});
        target.bind();
        drawFrame(frame, width, height);
        // A full ring refuses a push, so one read is popped first. This begins at frame 3, which
        // gets back frame 0; from then on frame n gets back frame n - 3.
        if (ring.inFlight() == ring.frames())
            check(ring.pop());
        ring.push(target);
    }
    // 100 pushes and 97 pops leave frames 97, 98 and 99, which the loop below drains.
    EXPECT_EQ(ring.inFlight(), 3U);
    while (ring.inFlight() > 0)
        check(ring.pop());
    EXPECT_EQ(checked, 100);
    EXPECT_FALSE(ring.pop().has_value());
    FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_NO_GL_ERROR();
}

TEST_F(ReadbackRingTest, RefusesAPushItCannotTakeAndKeepsWhatIsInFlight) {
    EXPECT_EQ(messageOf<std::invalid_argument>([] { ReadbackRing none(0); }),
              "ReadbackRing: a ring of 0 frames can hold no read");
    FrameBuffer target(5, 3);
    const FrameBuffer multisampled(5, 3, {.samples = 4});
    ReadbackRing ring(2);
    target.bind();
    drawFrame(1, 5, 3);
    ring.push(target);
    drawFrame(2, 5, 3);
    // The second frame was drawn over the first on the same target, so the first read must already
    // hold its own pixels.
    ring.push(target);
    EXPECT_EQ(messageOf<std::logic_error>([&] { ring.push(target); }),
              "ReadbackRing::push: all 2 reads are in flight; pop one first");
    // The target still shows frame 2, so that is read first; frame 1 is then drawn again to get
    // its bytes. Both references come after the pushes, so this redraw must not alter the reads in
    // flight either.
    const Bytes second = bytesOf(target.read());
    drawFrame(1, 5, 3);
    const Bytes first = bytesOf(target.read());
    // This pop frees a place, so the refusals that follow come from the target given and not from
    // a full ring.
    EXPECT_EQ(bytesOf(*ring.pop()), first);
    EXPECT_EQ(messageOf<std::logic_error>([&] { ring.push(multisampled); }),
              "ReadbackRing::push: a multisampled target cannot be read; blitTo a "
              "single-sampled one first");
    const FrameBuffer taken(std::move(target));
    EXPECT_EQ(messageOf<std::logic_error>([&] { ring.push(target); }),
              "ReadbackRing::push: the frame buffer was moved from");
    // Frame 2 is still waiting: neither refused push added a read or dropped one.
    EXPECT_EQ(ring.inFlight(), 1U);
    ReadbackRing moved(std::move(ring));
    // The target given here is a sound one, so the moved-from ring is what causes the refusal.
    EXPECT_EQ(messageOf<std::logic_error>([&] { ring.push(taken); }),
              "ReadbackRing::push: the ring was moved from");
    // Popping a moved-from ring gives nothing instead of throwing; the waiting read went with the
    // move and comes out of the new ring.
    EXPECT_FALSE(ring.pop().has_value());
    EXPECT_EQ(bytesOf(*moved.pop()), second);
    FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_NO_GL_ERROR();
}

} // namespace
