// Pixels out of GL: FrameBuffer::read, Texture::read and the default framebuffer's read give
// the exact bytes, bottom row first, whatever the pack state and bindings, and leave those
// as they were.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "Files.hpp"
#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "ImagesPattern.hpp"
#include "Throws.hpp"

namespace {

using tovra::FrameBuffer;
using tovra::Texture;
using tovra::TextureBuffer;
using tovra::test::glInteger;
using tovra::test::messageOf;
using tovra::test::pattern;
using Bytes = std::vector<std::uint8_t>;
using Colour = std::array<std::uint8_t, 4>;

// An empty buffer gives an empty vector before data_ptr() is used; otherwise size() counts bytes,
// not pixels, and marks the end of the copy.
Bytes bytesOf(const TextureBuffer& buffer) {
    if (buffer.empty())
        return {};
    return Bytes(buffer.data_ptr(), buffer.data_ptr() + buffer.size());
}

/// `width` × `height` RGBA pixels, bottom row first, of `background` with `corner` over the
/// `cornerWidth` × `cornerHeight` pixels at the lower left.
Bytes picture(int width, int height, Colour background, int cornerWidth, int cornerHeight,
              Colour corner) {
    Bytes bytes;
    // Rows go in from y = 0 upwards, so the corner pixels lead the result. For a 5 x 3 picture
    // with a 3 x 1 corner, the first 12 bytes are corner, the next 8 background, and the 40 bytes
    // of the other two rows are background, with no padding between rows.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Colour& c = x < cornerWidth && y < cornerHeight ? corner : background;
            bytes.insert(bytes.end(), c.begin(), c.end());
        }
    return bytes;
}

/// Clears the bound draw framebuffer to `background`, then its lower left corner to `corner`.
void clearWithCorner(Colour background, int cornerWidth, int cornerHeight, Colour corner) {
    // glClearColor takes fractions of 1, so each byte is divided by 255; an 8-bit target rounds
    // the value back to the same byte, 200 / 255 to 200.
    const auto clear = [](Colour c) {
        glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    // The full clear must come before the scissor test is enabled. glClear ignores the viewport
    // but obeys the scissor box, which is what confines the second clear to the corner.
    clear(background);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, cornerWidth, cornerHeight);
    clear(corner);
    // Left enabled, the scissor test would clip later clears and draws to the corner as well. The
    // clear colour goes back to GL's default with it; the scissor box keeps its last value,
    // without effect while the test is off.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
}

constexpr Colour background{10, 200, 30, 255};
// The target is GL_RGB: the alpha of the clear is not kept, and reads as 255.
constexpr Colour corner{250, 5, 128, 255};

// The name becomes the suffix of the test's name, so it must be unique within the list and hold
// only letters, digits and underscores, as GoogleTest demands.
struct Size {
    const char* name;
    int width;
    int height;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const Size& size) {
    return out << size.name;
}

// At three bytes a pixel, a 61 pixel row is 183 bytes and a 5 pixel row is 15, neither a multiple
// of GL's default alignment of 4, so padded rows would show up as wrong bytes.
const Size sizes[] = {
    {"odd_61x37", 61, 37},
    {"one_pixel", 1, 1},
    {"row_of_3_bytes_a_pixel_not_a_multiple_of_4", 5, 3},
    {"demo_size", 1200, 720},
};

class FrameBufferRead : public tovra::test::GLTest, public ::testing::WithParamInterface<Size> {};

// The lower left corner comes first: GL's row order, rows tightly packed at any width.
TEST_P(FrameBufferRead, GivesTheClearedColoursBottomRowFirst) {
    const auto [name, width, height] = GetParam();
    const FrameBuffer target(static_cast<GLuint>(width), static_cast<GLuint>(height));
    target.bind();
    glViewport(0, 0, width, height);
    // Both divisions round up, so the corner is never empty: 61 x 37 gives 31 x 13, 5 x 3 gives 3
    // x 1, and 1 x 1 gives 1 x 1, where the corner is the whole picture. Using a half across and a
    // third up makes a mix-up of the axes visible.
    const int cornerWidth = (width + 1) / 2;
    const int cornerHeight = (height + 2) / 3;
    // The corner is cleared with alpha 7 but expected with 255, so a read that passed on the alpha
    // of the clear would fail the comparison.
    clearWithCorner(background, cornerWidth, cornerHeight, {corner[0], corner[1], corner[2], 7});
    // With the target unbound, read() cannot rely on the caller's binding and has to reach the
    // framebuffer by itself.
    target.unbind();

    const TextureBuffer read = target.read();
    EXPECT_EQ(read.width(), static_cast<std::uint32_t>(width));
    EXPECT_EQ(read.height(), static_cast<std::uint32_t>(height));
    EXPECT_EQ(read.format(), static_cast<GLenum>(GL_RGBA));
    // Comparing whole vectors checks the length too, so row padding or a missing row fails even
    // where the colours are right.
    EXPECT_EQ(bytesOf(read), picture(width, height, background, cornerWidth, cornerHeight, corner));
    // The colour attachment holds the same, as GL reads it from the texture.
    EXPECT_EQ(bytesOf(target.texture().read()), bytesOf(read));
    EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameBufferRead, ::testing::ValuesIn(sizes),
                         [](const auto& info) { return std::string(info.param.name); });

/// A format `Texture::store` takes, and how GL widens one of its pixels to RGBA.
struct StoredFormat {
    // `channels` must agree with `format`: the test builds its source bytes and the expected RGBA
    // from the count, while GL goes by the format.
    const char* name;
    GLenum format;
    int channels;
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& out, const StoredFormat& stored) {
    return out << stored.name;
}

// At width 61, the RGB, RED and RG rows take 183, 61 and 122 bytes, none a multiple of 4, so an
// upload that assumed padded rows would shift the picture. The RGBA rows are always aligned.
const StoredFormat storedFormats[] = {
    {"rgb_61x37", GL_RGB, 3, 61, 37},
    {"rgba_61x37", GL_RGBA, 4, 61, 37},
    {"red_61x37", GL_RED, 1, 61, 37},
    {"rg_61x37", GL_RG, 2, 61, 37},
    {"rgb_1x1", GL_RGB, 3, 1, 1},
    {"rgba_256x128", GL_RGBA, 4, 256, 128},
    {"rgb_7x1_a_single_row", GL_RGB, 3, 7, 1},
};

/// The pixels GL gives for `bytes` of `channels` read as RGBA: missing colour channels 0,
/// missing alpha 255.
Bytes widened(const Bytes& bytes, int channels) {
    Bytes rgba;
    // Each step takes one source pixel, so the size of `bytes` must be a multiple of `channels`. A
    // two channel pixel 9, 8 becomes 9, 8, 0, 255; the check on `c` keeps the lookup from running
    // into the next pixel.
    for (std::size_t i = 0; i < bytes.size(); i += static_cast<std::size_t>(channels)) {
        for (int c = 0; c < 3; ++c)
            rgba.push_back(c < channels ? bytes[i + static_cast<std::size_t>(c)] : 0);
        rgba.push_back(channels == 4 ? bytes[i + 3] : 255);
    }
    return rgba;
}

class TextureRead : public tovra::test::GLTest,
                    public ::testing::WithParamInterface<StoredFormat> {};

// What was stored comes back, in the order it was stored (first row first), at odd widths.
TEST_P(TextureRead, GivesWhatWasStored) {
    const auto [name, format, channels, width, height] = GetParam();
    const Bytes stored = pattern(width, height, channels);
    Texture texture(0, GL_TEXTURE_2D);
    texture.store(TextureBuffer(static_cast<std::uint32_t>(width),
                                static_cast<std::uint32_t>(height), format, stored));

    const TextureBuffer read = texture.read();
    EXPECT_EQ(read.width(), static_cast<std::uint32_t>(width));
    EXPECT_EQ(read.height(), static_cast<std::uint32_t>(height));
    EXPECT_EQ(read.format(), static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(bytesOf(read), widened(stored, channels));
    EXPECT_NO_GL_ERROR();
}

// A level of the mipmap chain: its own size, and what GL holds there.
TEST_P(TextureRead, GivesAMipmapLevelAsGLHoldsIt) {
    const auto [name, format, channels, width, height] = GetParam();
    Texture texture(0, GL_TEXTURE_2D);
    texture.store(TextureBuffer(static_cast<std::uint32_t>(width),
                                static_cast<std::uint32_t>(height), format,
                                pattern(width, height, channels)));
    // A 1 x 1 texture has no level below 0, so it is read at level 0; the other formats are read
    // at level 1.
    const GLint level = width > 1 || height > 1 ? 1 : 0;
    const TextureBuffer read = texture.read(level);
    // Each level halves the size, rounding down, but no side drops below 1: 61 x 37 gives 30 x 18,
    // and 7 x 1 gives 3 x 1, where the height would otherwise shift to 0.
    EXPECT_EQ(read.width(), static_cast<std::uint32_t>(std::max(width >> level, 1)));
    EXPECT_EQ(read.height(), static_cast<std::uint32_t>(std::max(height >> level, 1)));
    // The expected bytes are taken from GL rather than worked out here, because the filter that
    // generates mipmaps is left to the implementation.
    EXPECT_EQ(bytesOf(read), tovra::test::texImage(texture.identifier(), level, GL_RGBA));
}

INSTANTIATE_TEST_SUITE_P(Formats, TextureRead, ::testing::ValuesIn(storedFormats),
                         [](const auto& info) { return std::string(info.param.name); });

/// The state a read may touch, as GL reports it.
struct ReadState {
    // One value for each entry of `names` below, in the same order. The loop in now() runs to this
    // array's size, so the two lengths must change together.
    std::array<GLint, 15> values{};

    // Two of the values depend on others: GL_TEXTURE_BINDING_2D is that of the active texture
    // unit, and GL_READ_BUFFER that of the framebuffer bound for reading. Snapshots are therefore
    // comparable only if those bindings were put back too.
    static ReadState now() {
        static constexpr GLenum names[] = {
            GL_READ_FRAMEBUFFER_BINDING,
            GL_DRAW_FRAMEBUFFER_BINDING,
            GL_ACTIVE_TEXTURE,
            GL_TEXTURE_BINDING_2D,
            GL_PIXEL_PACK_BUFFER_BINDING,
            GL_PIXEL_UNPACK_BUFFER_BINDING,
            GL_PACK_ALIGNMENT,
            GL_PACK_ROW_LENGTH,
            GL_PACK_SKIP_ROWS,
            GL_PACK_SKIP_PIXELS,
            GL_PACK_IMAGE_HEIGHT,
            GL_PACK_SKIP_IMAGES,
            GL_PACK_SWAP_BYTES,
            GL_PACK_LSB_FIRST,
            GL_READ_BUFFER,
        };
        ReadState state;
        for (std::size_t i = 0; i < state.values.size(); ++i)
            state.values[i] = glInteger(names[i]);
        return state;
    }
    bool operator==(const ReadState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ReadState& state) {
    for (const GLint value : state.values)
        out << value << ' ';
    return out;
}

/// A read, with what it must give.
struct Reading {
    const char* name;
    // Holds its own expectations and is called while the unusual state is in place. Each reading
    // gets both objects and uses the one it needs, or neither.
    std::function<void(const FrameBuffer& target, const Texture& texture)> read;
};

std::ostream& operator<<(std::ostream& out, const Reading& reading) {
    return out << reading.name;
}

// Chosen odd, so that RGB rows of 183 bytes are not a multiple of 4, and below the row length of
// 70 that the test sets for packing.
constexpr int side = 61;

const Reading readings[] = {
    {"framebuffer",
     [](const FrameBuffer& target, const Texture&) {
         // The 3 x 2 corner must match the one ReadLeavesState clears into its target.
         EXPECT_EQ(bytesOf(target.read()), picture(side, side, background, 3, 2, corner));
     }},
    {"colour_attachment",
     [](const FrameBuffer& target, const Texture&) {
         EXPECT_EQ(bytesOf(target.texture().read()), picture(side, side, background, 3, 2, corner));
     }},
    {"texture",
     [](const FrameBuffer&, const Texture& texture) {
         EXPECT_EQ(bytesOf(texture.read()), widened(pattern(side, side, 3), 3));
     }},
    {"texture_level_2",
     [](const FrameBuffer&, const Texture& texture) {
         // Level 2 is 61 >> 2 = 15 pixels a side, so 900 bytes at four a pixel. Only the size is
         // checked here; the contents of a level are covered by TextureRead.
         EXPECT_EQ(texture.read(2).size(), std::size_t{15} * 15 * 4);
     }},
    // The suite's context has no surface: framebuffer 0 is undefined, which the read finds
    // out through GL after binding it for reading.
    {"refused_default_framebuffer",
     [](const FrameBuffer&, const Texture&) {
         EXPECT_EQ(messageOf<std::runtime_error>(
                       [] { (void)FrameBuffer::ReadDefaultFrameBuffer(side, side); }),
                   "Cannot read the default framebuffer: the context has none (it has no "
                   "window).");
     }},
    {"refused_texture_level",
     [](const FrameBuffer&, const Texture& texture) {
         // The chain of a 61 x 61 texture ends at level 5 (61, 30, 15, 7, 3, 1), so level 40 does
         // not exist. A refused read has to leave the state as it was just like one that succeeds.
         EXPECT_THROW((void)texture.read(40), std::runtime_error);
     }},
};

class ReadLeavesState : public tovra::test::GLTest,
                        public ::testing::WithParamInterface<Reading> {};

// With every binding and pack setting a read touches set to something else than it needs
// (another framebuffer for reading and for drawing, a texture on unit 3, buffers at both pixel
// buffer points, packing with alignment 8, a row length and skips), the read still gives the
// tightly packed pixels, and GL reports every one of them as it was.
TEST_P(ReadLeavesState, GivesThePixelsAndPutsEverythingBack) {
    const FrameBuffer target(side, side);
    target.bind();
    glViewport(0, 0, side, side);
    clearWithCorner(background, 3, 2, corner);
    Texture texture(0, GL_TEXTURE_2D);
    // The upload comes before a buffer is bound to GL_PIXEL_UNPACK_BUFFER; with one bound, GL
    // would take the client pointer as an offset into that buffer.
    texture.store(TextureBuffer(side, side, GL_RGB, pattern(side, side, 3)));

    // These are created before the bindings below are set, since constructing a FrameBuffer leaves
    // it bound. Two separate ones let the snapshot tell the read binding from the draw binding.
    const FrameBuffer reading(4, 4);
    const FrameBuffer drawing(4, 4);
    const Texture other(0, GL_TEXTURE_2D);
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[0]);
    // While a pack buffer is bound, GL writes pixels into it instead of client memory. Its 64
    // bytes are far short of the 14884 that a 61 x 61 RGBA read needs, so a read that left it
    // bound could not give the picture.
    glBufferData(GL_PIXEL_PACK_BUFFER, 64, nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reading.identifier());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawing.identifier());
    // The unit is made active first, because glBindTexture acts on the active unit.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, other.identifier());
    // Obeyed by an RGBA read, these settings would space rows 70 * 4 = 280 bytes apart instead of
    // 244 and start writing at 2 * 280 + 4 = 564 bytes, so the tight picture comes out only if the
    // read sets its own.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ROW_LENGTH, 70);
    glPixelStorei(GL_PACK_SKIP_ROWS, 2);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 1);
    glPixelStorei(GL_PACK_IMAGE_HEIGHT, 5);
    glPixelStorei(GL_PACK_SKIP_IMAGES, 1);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_TRUE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_TRUE);
    // The read buffer of the target itself, which its read must set and put back.
    const GLint before = glInteger(GL_READ_FRAMEBUFFER_BINDING);
    // The read buffer belongs to the framebuffer object, so the target must be bound to change it.
    // With GL_NONE, glReadPixels has no colour source and raises an error until a buffer is
    // selected. The earlier read binding then returns, before the snapshot is taken.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.identifier());
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(before));
    const ReadState set = ReadState::now();

    GetParam().read(target, texture);
    EXPECT_EQ(ReadState::now(), set);
    // The snapshot's GL_READ_BUFFER is that of `reading`, so the target's own is checked
    // separately. This comes after the comparison because the bind changes the very state
    // compared.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.identifier());
    EXPECT_EQ(glInteger(GL_READ_BUFFER), GL_NONE);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    glActiveTexture(GL_TEXTURE0);
    // GL's defaults are alignment 4 and 0 for the remaining pack settings; the next read by other
    // code would otherwise inherit the odd ones.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (const GLenum name :
         {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_IMAGE_HEIGHT,
          GL_PACK_SKIP_IMAGES, GL_PACK_SWAP_BYTES, GL_PACK_LSB_FIRST})
        glPixelStorei(name, 0);
    EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadLeavesState, ::testing::ValuesIn(readings),
                         [](const auto& info) { return std::string(info.param.name); });

class TextureReadRefused : public tovra::test::GLTest {};

// Each refusal names the texture and level, raises no GL error and leaves the binding.
TEST_F(TextureReadRefused, SaysWhyWithoutAGLError) {
    Texture stored(0, GL_TEXTURE_2D);
    // One RGB pixel: a 1 x 1 image has level 0 alone, which makes level 1 the first one past the
    // chain.
    stored.store(TextureBuffer(1, 1, GL_RGB, Bytes(3)));
    const Texture unstored(0, GL_TEXTURE_2D);
    Texture moved(0, GL_TEXTURE_2D);
    // The move leaves `moved` with name 0, as the first case's message shows, while `taker` owns
    // the GL name.
    const Texture taker(std::move(moved));
    const Texture volume(0, GL_TEXTURE_3D);
    Texture depth(0, GL_TEXTURE_2D);
    depth.store(TextureBuffer(2, 2, GL_DEPTH_COMPONENT, Bytes(4)));
    // A leftover error would otherwise be reported by the first case's check for pending errors,
    // though the refused read did not raise it.
    glGetError(); // whatever the mipmap generation of a depth texture raised

    // GL hands out the names at run time, so the expected messages are put together from them.
    const std::string s = "texture " + std::to_string(stored.identifier());
    const std::string u = "texture " + std::to_string(unstored.identifier());
    const std::string v = "texture " + std::to_string(volume.identifier());
    const std::string d = "texture " + std::to_string(depth.identifier());
    const struct {
        const char* name;
        std::function<void()> read;
        std::string message;
    } cases[] = {
        {"moved from", [&] { (void)moved.read(); }, "Cannot read texture 0: it holds no GL name."},
        {"3D target", [&] { (void)volume.read(); },
         "Cannot read " + v + ": target 0x806F is not one that holds one image per level."},
        {"nothing stored", [&] { (void)unstored.read(); },
         "Cannot read level 0 of " + u + ": there is no image at that level."},
        {"negative level", [&] { (void)stored.read(-1); },
         "Cannot read level -1 of " + s + ": there is no image at that level."},
        {"level past the chain", [&] { (void)stored.read(1); },
         "Cannot read level 1 of " + s + ": there is no image at that level."},
        {"level GL does not allow", [&] { (void)stored.read(1000); },
         "Cannot read level 1000 of " + s + ": there is no image at that level."},
        {"depth", [&] { (void)depth.read(); },
         "Cannot read level 0 of " + d + ": it holds depth or stencil, not colour."},
    };
    glActiveTexture(GL_TEXTURE0);
    // None of the cases reads `taker`, so a refusal that left its own texture bound, or bound 0 on
    // the way out, would change the binding checked in the loop.
    glBindTexture(GL_TEXTURE_2D, taker.identifier());
    for (const auto& [name, read, message] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(messageOf<std::runtime_error>(read), message);
        EXPECT_EQ(tovra::test::pendingGLErrors(), "");
        EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), static_cast<GLint>(taker.identifier()));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

class FrameBufferReadRefused : public tovra::test::GLTest {};

TEST_F(FrameBufferReadRefused, MovedFromSaysSoWithoutAGLCall) {
    FrameBuffer moved(4, 4);
    const FrameBuffer taker(std::move(moved));
    // With `taker` bound, a refused read that touched the read binding would be noticed below.
    glBindFramebuffer(GL_FRAMEBUFFER, taker.identifier());
    EXPECT_EQ(messageOf<std::runtime_error>([&] { (void)moved.read(); }),
              "Cannot read a FrameBuffer that holds no framebuffer (moved from).");
    EXPECT_EQ(glInteger(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(taker.identifier()));
    EXPECT_EQ(moved.texture().identifier(), 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The suite's context has no default framebuffer, yet these messages speak of the region: the size
// is checked before the framebuffer is looked for. Zero and negative sizes are refused alike.
TEST_F(FrameBufferReadRefused, DefaultFrameBufferRegionWithoutPixels) {
    const struct {
        GLsizei width;
        GLsizei height;
        const char* message;
    } cases[] = {
        {0, 10, "Cannot read a region of 0 x 10 pixels of the default framebuffer."},
        {10, 0, "Cannot read a region of 10 x 0 pixels of the default framebuffer."},
        {-3, 5, "Cannot read a region of -3 x 5 pixels of the default framebuffer."},
    };
    // A case, not a structured binding: clang 14 cannot capture a binding in a lambda.
    for (const auto& region : cases)
        EXPECT_EQ(messageOf<std::runtime_error>([&] {
                      (void)FrameBuffer::ReadDefaultFrameBuffer(region.width, region.height);
                  }),
                  region.message);
}

// `texture()` is what GL has attached, and a later pass can sample what was drawn there.
class FrameBufferTexture : public tovra::test::GLTest {};

TEST_F(FrameBufferTexture, IsTheColourAttachmentAndCanBeSampled) {
    constexpr int width = 61;
    constexpr int height = 37;
    const FrameBuffer first(width, height);
    // Construction leaves the framebuffer bound, which the attachment query and the clear below
    // depend on, as neither is preceded by a bind().
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(first.identifier()));
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(static_cast<GLuint>(attached), first.texture().identifier());
    EXPECT_EQ(first.texture().width(), width);
    EXPECT_EQ(first.texture().height(), height);

    glViewport(0, 0, width, height);
    clearWithCorner(background, 20, 10, corner);

    const tovra::test::TempDir dir;
    // The vertex shader maps positions from -1 to 1 onto texture coordinates from 0 to 1, so the
    // lower left of the screen samples the lower left of the picture and the copy is not flipped.
    tovra::test::writeFile(dir / "copy.vert", "#version 330 core\n"
                                              "layout(location = 0) in vec2 position;\n"
                                              "out vec2 uv;\n"
                                              "void main() {\n"
                                              "    uv = position * 0.5 + 0.5;\n"
                                              "    gl_Position = vec4(position, 0.0, 1.0);\n"
                                              "}\n");
    tovra::test::writeFile(dir / "copy.frag", "#version 330 core\n"
                                              "in vec2 uv;\n"
                                              "out vec4 colour;\n"
                                              "uniform sampler2D drawn;\n"
                                              "void main() { colour = texture(drawn, uv); }\n");
    tovra::Program copy;
    {
        // The sources are needed only up to link(); they are gone before the program draws.
        const tovra::Source vertex(dir / "copy.vert", tovra::Source::VERTEX);
        const tovra::Source fragment(dir / "copy.frag", tovra::Source::FRAGMENT);
        copy << vertex;
        copy << fragment;
        copy.link();
    }
    tovra::VertexArray quad(false);
    // Two triangles that share the diagonal from lower left to upper right and cover the whole
    // viewport: six vertices of two floats, matching the VEC2 layout and the count given to
    // glDrawArrays.
    const std::vector<float> corners = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    tovra::VerticeBuffer vertices(quad, {tovra::layout::VEC2}, corners, tovra::EditMode::STATIC);

    // Drawing goes to a second framebuffer, since sampling a texture that is also being drawn into
    // is undefined in GL. At equal sizes each fragment's centre falls on a texel's centre, so the
    // copy is exact to the byte.
    const FrameBuffer second(width, height);
    second.bind();
    quad.bind();
    first.texture().bind(2);
    copy.use();
    // A sampler takes the number of the texture unit, not the texture's name, so this must equal
    // the 2 passed to bind().
    copy.setUniform("drawn", 2);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    EXPECT_EQ(bytesOf(second.read()), picture(width, height, background, 20, 10, corner));

    glUseProgram(0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // This clears the binding of the active unit only, so it comes before the switch back to unit
    // 0.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_NO_GL_ERROR();
}

} // namespace
