// Targets of the Settings constructor: formats, multisampling, depth textures, blits, resize
// and float reads, each checked through GL's own queries and pixels.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/framebuffer_error.hpp>

#include "GLContext.hpp"
#include "ImagesGL.hpp"
#include "ScreenTriangle.hpp"
#include "Throws.hpp"

namespace {

using tovra::FrameBuffer;
using tovra::test::glInteger;
using tovra::test::levelParameter;
using tovra::test::messageOf;
using tovra::test::ScreenTriangle;
using tovra::test::texParameter;
using Settings = FrameBuffer::Settings;

// Writes one uniform colour to every fragment, so what ends up stored depends only on coverage,
// the target's format and its encoding. The colour has to be set after glUseProgram, because
// glUniform acts on the program in use; a test that leaves it unset, as the depth one does, draws
// with zeros.
const char* const solidColour = R"(#version 330 core
uniform vec4 colour;
out vec4 fragment;
void main() { fragment = colour; })";

/// One attachment as GL reports it: what kind of object and which name.
struct Attachment {
    // GL_NONE doubles as GL's own answer for an empty attachment point; name then stays 0.
    GLint type = GL_NONE;
    GLuint name = 0;
};

// Asks GL what sits at one attachment point by binding the framebuffer for the length of the
// query. The binding saved is the draw binding, and the restore through GL_FRAMEBUFFER puts it on
// both the read and the draw target, so call this where the two agree.
Attachment attachment(GLuint framebuffer, GLenum point) {
    const GLint previous = glInteger(GL_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    Attachment found;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &found.type);
    // An empty point has no object to name, so the second query is made only when something is
    // attached.
    if (found.type != GL_NONE) {
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        found.name = static_cast<GLuint>(name);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return found;
}

// Reads one property of a renderbuffer by binding it briefly and putting the former binding back,
// so tests can check GL_RENDERBUFFER_BINDING before and after without this helper disturbing it.
GLint renderbufferParameter(GLuint renderbuffer, GLenum parameter) {
    const GLint previous = glInteger(GL_RENDERBUFFER_BINDING);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // A failed GL query writes nothing, so -1 would remain and match none of the sizes, formats or
    // sample counts expected.
    GLint value = -1;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, parameter, &value);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return value;
}

/// Internal format, width, height and samples of an attached object, whichever its kind.
struct Storage {
    GLint format = 0;
    GLint width = 0;
    GLint height = 0;
    // 0 means single-sampled, for textures and renderbuffers alike.
    GLint samples = 0;
    // Lets a test compare format, size and samples in one EXPECT_EQ.
    bool operator==(const Storage&) const = default;
};
// GoogleTest prints a failed comparison through this operator. std::hex stays in force on a stream
// until it is changed, hence std::dec before the sizes.
std::ostream& operator<<(std::ostream& out, const Storage& storage) {
    return out << "format 0x" << std::hex << storage.format << std::dec << ", " << storage.width
               << " x " << storage.height << ", " << storage.samples << " samples";
}

// Reads level 0 of a texture and reports 0 samples for it without asking GL. Any other type,
// GL_NONE included, is taken for a renderbuffer, so check the type of an attachment before relying
// on its storage.
Storage storageOf(const Attachment& attached) {
    if (attached.type == GL_TEXTURE)
        return {levelParameter(attached.name, 0, GL_TEXTURE_INTERNAL_FORMAT),
                levelParameter(attached.name, 0, GL_TEXTURE_WIDTH),
                levelParameter(attached.name, 0, GL_TEXTURE_HEIGHT), 0};
    return {renderbufferParameter(attached.name, GL_RENDERBUFFER_INTERNAL_FORMAT),
            renderbufferParameter(attached.name, GL_RENDERBUFFER_WIDTH),
            renderbufferParameter(attached.name, GL_RENDERBUFFER_HEIGHT),
            renderbufferParameter(attached.name, GL_RENDERBUFFER_SAMPLES)};
}

// Formats that pack stencil with depth are looked up at the combined point. GL answers a query
// there only if the same object is attached for both depth and stencil, so the lookup also checks
// that the two halves belong together.
GLenum depthPoint(const Settings& settings) {
    return settings.depth == GL_DEPTH24_STENCIL8 || settings.depth == GL_DEPTH32F_STENCIL8
               ? GL_DEPTH_STENCIL_ATTACHMENT
               : GL_DEPTH_ATTACHMENT;
}

/// RGBA floats of the read framebuffer's colour, bottom row first.
std::vector<float> readFloatsGL(GLuint framebuffer, GLsizei width, GLsizei height) {
    const GLint previous = glInteger(GL_READ_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // Four floats per pixel: 4 x 3 pixels make 48 values. The product is computed in GLsizei
    // before the cast, which is ample for the small targets used here.
    std::vector<float> values(static_cast<std::size_t>(width * height * 4));
    // Takes whatever the framebuffer's read buffer selects and relies on default pack state: with
    // a pixel pack buffer bound, GL would treat the pointer as an offset into that buffer.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, values.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return values;
}

/// RGBA bytes of the read framebuffer's colour, bottom row first.
std::vector<std::uint8_t> readBytesGL(GLuint framebuffer, GLsizei width, GLsizei height) {
    const GLint previous = glInteger(GL_READ_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    std::vector<std::uint8_t> values(static_cast<std::size_t>(width * height * 4));
    // A row of RGBA bytes is a multiple of four bytes long, so the default GL_PACK_ALIGNMENT of 4
    // adds no padding and the vector is filled without gaps.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, values.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return values;
}

/// The next names GL hands out, and how many objects exist among the 64 from there on: the
/// range where objects made next get their names.
struct NameWindow {
    // Generates one name of each kind and deletes it straight away. The name is free again, but it
    // shows where the driver currently is in its numbering, which is where the window starts.
    NameWindow() {
        glGenFramebuffers(1, &framebuffer);
        glDeleteFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &renderbuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
        glGenTextures(1, &texture);
        glDeleteTextures(1, &texture);
    }
    // Counts the live objects in each window, in the order framebuffers, renderbuffers, textures.
    // The glIs functions answer GL_TRUE only once a generated name has been bound, so a name that
    // was merely generated is not counted. Calling this before and after an operation shows
    // objects left behind by it.
    [[nodiscard]] std::array<int, 3> counts() const {
        std::array<int, 3> found{};
        for (GLuint offset = 0; offset < 64; ++offset) {
            found[0] += glIsFramebuffer(framebuffer + offset) == GL_TRUE ? 1 : 0;
            found[1] += glIsRenderbuffer(renderbuffer + offset) == GL_TRUE ? 1 : 0;
            found[2] += glIsTexture(texture + offset) == GL_TRUE ? 1 : 0;
        }
        return found;
    }
    // The first name of each window; a window covers this name and the 63 after it.
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    GLuint texture = 0;
};

class FrameBufferSettingsTest : public tovra::test::GLTest {
protected:
    // Texture bindings, and queries of them, belong to the active texture unit. Fixing unit 0
    // makes GL_TEXTURE_BINDING_2D mean the same thing in every test and in TearDown.
    void SetUp() override { glActiveTexture(GL_TEXTURE0); }

    // Puts the state these tests change back to GL's initial values before the base class
    // finishes. It runs even when an ASSERT has left the test body early, so a failed test does
    // not hand its scissor or clear colour to the next. Pack state is not reset here: a test that
    // changes it has to restore it.
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_FRAMEBUFFER_SRGB);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1);
        GLTest::TearDown();
    }
};

// Checked by the compiler: a failure stops the build instead of failing at run time. Settings has
// to stay an aggregate because the tests fill it with designated initialisers, and a constructor
// added to it would break them all.
TEST_F(FrameBufferSettingsTest, TypeTraits) {
    static_assert(std::is_aggregate_v<Settings>);
    static_assert(std::is_constructible_v<FrameBuffer, GLuint, GLuint, const Settings&>);
    static_assert(std::is_base_of_v<std::runtime_error, tovra::error::framebuffer_error>);
    constexpr Settings defaults;
    static_assert(defaults.colour == GL_RGBA8 && defaults.samples == 0 && !defaults.depthTexture &&
                  defaults.depth == GL_DEPTH24_STENCIL8);
}

// Every colour format, single- and multisampled, with each kind of depth: what GL holds.
struct Made {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits only.
    const char* name;
    Settings settings;
};
// The values of each row are colour, samples, depthTexture, depth and colourAttachments, in that
// order; a row that omits the last takes the member's default. No row combines samples above 0
// with a depth texture, since the constructor refuses that pair.
const Made made[] = {
    {"Rgba8", {GL_RGBA8, 0, false, GL_DEPTH24_STENCIL8}},
    {"Srgb8Alpha8", {GL_SRGB8_ALPHA8, 0, false, GL_DEPTH24_STENCIL8}},
    {"Rgba16f", {GL_RGBA16F, 0, false, GL_DEPTH24_STENCIL8}},
    {"Rgba32f", {GL_RGBA32F, 0, false, GL_DEPTH24_STENCIL8}},
    {"Rgba8Samples4", {GL_RGBA8, 4, false, GL_DEPTH24_STENCIL8}},
    {"Srgb8Alpha8Samples4", {GL_SRGB8_ALPHA8, 4, false, GL_DEPTH24_STENCIL8}},
    {"Rgba16fSamples4", {GL_RGBA16F, 4, false, GL_DEPTH24_STENCIL8}},
    {"Rgba32fSamples2", {GL_RGBA32F, 2, false, GL_DEPTH_COMPONENT32F}},
    {"Rgba8DepthTexture", {GL_RGBA8, 0, true, GL_DEPTH24_STENCIL8}},
    {"Rgba16fDepth32fTexture", {GL_RGBA16F, 0, true, GL_DEPTH_COMPONENT32F}},
    {"Rgba8Depth24Texture", {GL_RGBA8, 0, true, GL_DEPTH_COMPONENT24}},
    {"Rgba8Depth32fStencil8Texture", {GL_RGBA8, 0, true, GL_DEPTH32F_STENCIL8}},
    {"Rgba8Depth32fRenderbuffer", {GL_RGBA8, 0, false, GL_DEPTH_COMPONENT32F}},
    {"Rgba16fTwoAttachments", {GL_RGBA16F, 0, true, GL_DEPTH24_STENCIL8, 2}},
    {"Rgba8Samples4ThreeAttachments", {GL_RGBA8, 4, false, GL_DEPTH24_STENCIL8, 3}},
};
// Makes GoogleTest show the row's name for a parameter; without a stream operator it would print
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Made& case_) {
    return out << case_.name;
}

// Every TEST_P of this suite runs once for each row of the table, so a new row is put through both
// construction and resize.
class FrameBufferMade : public FrameBufferSettingsTest,
                        public ::testing::WithParamInterface<Made> {};

// Compares what the constructor was asked for with what GL reports, then lets the inner scope
// destroy the target and checks that its names are gone. The constructor is expected to leave the
// new framebuffer bound but to put the texture and renderbuffer bindings back.
TEST_P(FrameBufferMade, HoldsWhatTheSettingsSay) {
    const Settings& settings = GetParam().settings;
    const GLuint texture = glInteger(GL_TEXTURE_BINDING_2D);
    const GLint renderbuffer = glInteger(GL_RENDERBUFFER_BINDING);
    // These outlive the inner scope, because the names are needed once more after the destructor
    // has run.
    std::vector<Attachment> colours;
    Attachment depth;
    GLuint id = 0;
    {
        const FrameBuffer frameBuffer(24, 10, settings);
        id = frameBuffer.identifier();
        EXPECT_EQ(frameBuffer.settings(), settings);
        EXPECT_EQ(frameBuffer.width(), 24u);
        EXPECT_EQ(frameBuffer.height(), 10u);
        // The new target stays bound after construction. Many tests below depend on this: they
        // clear, draw or query directly after creating a target, without calling bind.
        EXPECT_EQ(static_cast<GLuint>(glInteger(GL_FRAMEBUFFER_BINDING)), id);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        EXPECT_EQ(static_cast<GLuint>(glInteger(GL_TEXTURE_BINDING_2D)), texture);
        EXPECT_EQ(glInteger(GL_RENDERBUFFER_BINDING), renderbuffer);

        // The helper rebinds the same framebuffer when it is done, so the draw buffer queries in
        // the loop still refer to this target.
        depth = attachment(id, depthPoint(settings));
        const bool multisampled = settings.samples > 0;
        EXPECT_EQ(depth.type, settings.depthTexture ? GL_TEXTURE : GL_RENDERBUFFER);
        const Storage depthStorage = storageOf(depth);
        EXPECT_EQ(depthStorage.format, static_cast<GLint>(settings.depth));
        std::vector<Storage> storages{depthStorage};
        for (GLsizei i = 0; i < settings.colourAttachments; ++i) {
            SCOPED_TRACE(i);
            const auto point = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
            const Attachment colour = attachment(id, point);
            colours.push_back(colour);
            EXPECT_EQ(colour.type, multisampled ? GL_RENDERBUFFER : GL_TEXTURE);
            storages.push_back(storageOf(colour));
            EXPECT_EQ(storages.back().format, static_cast<GLint>(settings.colour));
            // Output i of a fragment shader goes to attachment i.
            EXPECT_EQ(glInteger(static_cast<GLenum>(GL_DRAW_BUFFER0 + i)),
                      static_cast<GLint>(point));
            if (!multisampled) {
                EXPECT_EQ(frameBuffer.texture(i).identifier(), colour.name);
                // Only level 0 takes part in sampling, in contrast to the target made without
                // Settings, which carries a chain of smaller levels.
                EXPECT_EQ(texParameter(colour.name, GL_TEXTURE_MAX_LEVEL), 0);
                EXPECT_EQ(texParameter(colour.name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
                EXPECT_EQ(texParameter(colour.name, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
            }
        }
        // The point just after the last requested attachment has to be empty: with three
        // attachments, GL_COLOR_ATTACHMENT3 is the one queried.
        EXPECT_EQ(
            attachment(id, static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + settings.colourAttachments))
                .type,
            GL_NONE);
        for (const Storage& storage : storages) {
            EXPECT_EQ(storage.width, 24);
            EXPECT_EQ(storage.height, 10);
            if (multisampled) {
                // GL may give more samples than requested, for example four when two are asked
                // for, so only the lower bound is fixed.
                EXPECT_GE(storage.samples, settings.samples);
            }
        }
        // Calling texture without an index means attachment 0. The attachment count is itself the
        // first index out of range.
        if (!multisampled) {
            EXPECT_EQ(frameBuffer.texture().identifier(), colours[0].name);
            EXPECT_THROW(static_cast<void>(frameBuffer.texture(settings.colourAttachments)),
                         std::out_of_range);
        }
        if (settings.depthTexture) {
            EXPECT_EQ(frameBuffer.depthTexture().identifier(), depth.name);
            // With comparison off, a plain sampler2D returns the stored depth and not the result
            // of a depth test, which the sampling test further down relies on.
            EXPECT_EQ(texParameter(depth.name, GL_TEXTURE_COMPARE_MODE), GL_NONE);
            EXPECT_EQ(texParameter(depth.name, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        } else {
            EXPECT_THROW(static_cast<void>(frameBuffer.depthTexture()), std::logic_error);
        }
    }
    // Nothing is created between the destructor and these checks, so none of the names can have
    // been handed out again.
    EXPECT_EQ(glIsFramebuffer(id), GL_FALSE);
    for (const Attachment& colour : colours)
        EXPECT_EQ(colour.type == GL_TEXTURE ? glIsTexture(colour.name)
                                            : glIsRenderbuffer(colour.name),
                  GL_FALSE);
    EXPECT_EQ(depth.type == GL_TEXTURE ? glIsTexture(depth.name) : glIsRenderbuffer(depth.name),
              GL_FALSE);
}

// A resize has to replace the storage but keep the objects, so that anyone holding a texture name
// can go on using it. The test records names, formats and labels at 8 x 8, resizes to 20 x 12 with
// other objects bound, and compares.
TEST_P(FrameBufferMade, ResizeKeepsTheSettingsAndTheNames) {
    const Settings& settings = GetParam().settings;
    FrameBuffer frameBuffer(8, 8, settings);
    const Attachment colour = attachment(frameBuffer.identifier(), GL_COLOR_ATTACHMENT0);
    const Attachment depth = attachment(frameBuffer.identifier(), depthPoint(settings));
    const Storage colourBefore = storageOf(colour);
    const Storage depthBefore = storageOf(depth);
    // Labels belong to the names, which the resize keeps.
    const auto identifierOf = [](const Attachment& attached) {
        return attached.type == GL_TEXTURE ? GL_TEXTURE : GL_RENDERBUFFER;
    };
    // Labels tell a kept object from a recreated one: deleting and generating again could return
    // the same number, but the label would be lost with the old object. A length of -1 means the
    // text ends at its null character.
    glObjectLabel(identifierOf(colour), colour.name, -1, "colour");
    glObjectLabel(identifierOf(depth), depth.name, -1, "depth");
    const auto labelOf = [&](const Attachment& attached) {
        // The reported length leaves out the terminating null, so cutting the buffer to it gives
        // exactly the label.
        std::string label(16, '\0');
        GLsizei length = 0;
        glGetObjectLabel(identifierOf(attached), attached.name, static_cast<GLsizei>(label.size()),
                         &length, label.data());
        return label.substr(0, static_cast<std::size_t>(length));
    };

    // Bindings elsewhere, to see that the resize leaves them alone.
    FrameBuffer::BindDefaultFrameBuffer();
    // A foreign texture stays bound across the resize. Comparing with a nonzero name catches a
    // resize that resets the binding to 0 instead of restoring it.
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    frameBuffer.resize(20, 12);
    EXPECT_EQ(glInteger(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_TEXTURE_BINDING_2D)), other);
    EXPECT_EQ(glInteger(GL_RENDERBUFFER_BINDING), 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &other);

    EXPECT_EQ(frameBuffer.width(), 20u);
    EXPECT_EQ(frameBuffer.height(), 12u);
    EXPECT_EQ(frameBuffer.settings(), settings);
    const Attachment colourAfter = attachment(frameBuffer.identifier(), GL_COLOR_ATTACHMENT0);
    const Attachment depthAfter = attachment(frameBuffer.identifier(), depthPoint(settings));
    EXPECT_EQ(colourAfter.name, colour.name);
    EXPECT_EQ(depthAfter.name, depth.name);
    EXPECT_EQ(labelOf(colourAfter), "colour");
    EXPECT_EQ(labelOf(depthAfter), "depth");
    // Further attachments must have the same format and sample count as the first. The comparison
    // uses the count the driver actually gave, which may be above the one requested.
    for (GLsizei i = 1; i < settings.colourAttachments; ++i) {
        SCOPED_TRACE(i);
        const Attachment more =
            attachment(frameBuffer.identifier(), static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i));
        EXPECT_EQ(storageOf(more), (Storage{colourBefore.format, 20, 12, colourBefore.samples}));
    }
    EXPECT_EQ(storageOf(colourAfter), (Storage{colourBefore.format, 20, 12, colourBefore.samples}));
    EXPECT_EQ(storageOf(depthAfter), (Storage{depthBefore.format, 20, 12, depthBefore.samples}));
    EXPECT_TRUE(frameBuffer.usable());

    // The new size is drawn and read whole: cleared red, through a resolve where needed.
    glViewport(0, 0, 20, 12);
    // Full and zero intensity are the end points of the sRGB curve and are exact in float formats
    // too, so the same four expected bytes hold for every colour format in the table.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Default settings give a single-sampled RGBA8 target, which can be read as bytes whatever the
    // source's format and sample count.
    FrameBuffer single(20, 12, Settings{});
    frameBuffer.blitTo(single);
    const std::vector<std::uint8_t> pixels = readBytesGL(single.identifier(), 20, 12);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ((std::array{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}),
                  (std::array<std::uint8_t, 4>{255, 0, 0, 255}))
            << "pixel " << i / 4;
}

INSTANTIATE_TEST_SUITE_P(Settings, FrameBufferMade, ::testing::ValuesIn(made),
                         [](const auto& info) { return std::string(info.param.name); });

// The constructor without Settings makes a GL_RGB texture with smaller levels, and settings()
// reports that format although the Settings constructor refuses it. The resize has to redefine the
// smaller levels as well: from 40 x 24, level 1 must be 20 x 12, or the levels would no longer fit
// together.
TEST_F(FrameBufferSettingsTest, ResizeOfThePlainTargetKeepsItsMipmappedRgbTexture) {
    FrameBuffer frameBuffer(8, 8);
    const Attachment colour = attachment(frameBuffer.identifier(), GL_COLOR_ATTACHMENT0);
    frameBuffer.resize(40, 24);
    EXPECT_EQ(attachment(frameBuffer.identifier(), GL_COLOR_ATTACHMENT0).name, colour.name);
    EXPECT_EQ(levelParameter(colour.name, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    EXPECT_EQ(levelParameter(colour.name, 0, GL_TEXTURE_WIDTH), 40);
    EXPECT_EQ(levelParameter(colour.name, 1, GL_TEXTURE_WIDTH), 20);
    EXPECT_EQ(levelParameter(colour.name, 1, GL_TEXTURE_HEIGHT), 12);
    EXPECT_EQ(frameBuffer.settings().colour, static_cast<GLenum>(GL_RGB));
    EXPECT_TRUE(frameBuffer.usable());
}

TEST_F(FrameBufferSettingsTest, Rgba16fKeepsValuesOutsideTheUnitRange) {
    for (const GLenum format : {GL_RGBA16F, GL_RGBA32F}) {
        SCOPED_TRACE(format);
        const FrameBuffer frameBuffer(4, 3, {.colour = format});
        glViewport(0, 0, 4, 3);
        // 2 and -1 would be clamped to 1 and 0 in a normalised format. All four values are exact
        // in half floats, so both formats can be compared without a tolerance.
        glClearColor(2.0f, 0.5f, -1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<float> expected;
        for (int i = 0; i < 12; ++i)
            expected.insert(expected.end(), {2.0f, 0.5f, -1.0f, 1.0f});
        // Reading once through plain GL and once through the class separates a wrong stored value
        // from a wrong readFloats.
        EXPECT_EQ(readFloatsGL(frameBuffer.identifier(), 4, 3), expected);
        EXPECT_EQ(frameBuffer.readFloats(), expected);
    }
}

TEST_F(FrameBufferSettingsTest, MultisampledEdgeResolvesToPartialCoverage) {
    // The triangle's diagonal runs through the centres of the pixels with x + y = 15: a
    // single-sampled target gives each pixel all or nothing, four samples give fractions.
    const ScreenTriangle triangle(solidColour);
    // Corners in clip space: lower left, lower right and upper left, covering the lower-left half
    // of the target. In pixel units the long edge is the line X + Y = 16, and the centre of pixel
    // (x, y) lies on it when x + 0.5 + y + 0.5 = 16.
    const std::array<float, 6> lowerLeft{-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    // Draws the white triangle on black with the given sample count and returns the pixels after a
    // blit into a single-sampled target. With 0 samples the blit is a plain copy, so both cases go
    // the same way and differ only in coverage.
    auto drawn = [&](GLsizei samples) {
        FrameBuffer target(16, 16, {.colour = GL_RGBA16F, .samples = samples});
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(triangle.program);
        glUniform4f(triangle.uniform("colour"), 1.0f, 1.0f, 1.0f, 1.0f);
        triangle.drawCorners(16, 16, lowerLeft);
        // Creating this target binds it, which is why it comes after the drawing and not before.
        FrameBuffer resolved(16, 16, {.colour = GL_RGBA16F});
        target.blitTo(resolved);
        return resolved.readFloats();
    };
    for (const GLsizei samples : {0, 4}) {
        SCOPED_TRACE(samples);
        const std::vector<float> pixels = drawn(samples);
        int partial = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Rows are stored bottom first with four floats per pixel: pixel (3, 2) starts at
                // (2 * 16 + 3) * 4 = 140.
                const float red = pixels[static_cast<std::size_t>((y * 16 + x) * 4)];
                // The far corner of a pixel with x + y = 13 adds up to 15, still short of the edge
                // at 16, so it is fully covered. The near corner at x + y = 17 is already beyond
                // it. Only the band from 14 to 16 may hold fractions, and only there are they
                // counted.
                if (x + y <= 13)
                    EXPECT_EQ(red, 1.0f) << x << ", " << y;
                else if (x + y >= 17)
                    EXPECT_EQ(red, 0.0f) << x << ", " << y;
                else if (red > 0.0f && red < 1.0f)
                    ++partial;
            }
        // The edge crosses 16 pixels through their centres, one in each column. Without
        // multisampling none may be fractional; with four samples, one of them is allowed to come
        // out whole.
        if (samples == 0)
            EXPECT_EQ(partial, 0);
        else
            EXPECT_GE(partial, 15);
    }
}

// One GL blit copies a single read buffer into all enabled draw buffers, so two attachments with
// different contents arrive correctly only if each pair is copied on its own. The two shader
// outputs differ in every channel but alpha, which makes a swapped or duplicated copy visible.
TEST_F(FrameBufferSettingsTest, EachOutputResolvesIntoItsOwnAttachment) {
    const ScreenTriangle triangle(R"(#version 330 core
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main() {
    first = vec4(2.0, 0.0, 0.0, 1.0);
    second = vec4(0.0, 0.5, -1.0, 1.0);
})");
    FrameBuffer scene(8, 4, {.colour = GL_RGBA16F, .samples = 4, .colourAttachments = 2});
    triangle.draw(8, 4);
    FrameBuffer resolved(8, 4, {.colour = GL_RGBA16F, .colourAttachments = 2});
    // Draw buffers of the target chosen elsewhere come back after the resolve.
    resolved.bind();
    // The swapped order would send the copies to the wrong attachments if the blit used the
    // target's draw buffers as it found them.
    const std::array<GLenum, 2> reversed{GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT0};
    glDrawBuffers(2, reversed.data());
    FrameBuffer::BindDefaultFrameBuffer();
    scene.blitTo(resolved);

    std::vector<float> first;
    std::vector<float> second;
    // 32 pixels, from 8 x 4.
    for (int i = 0; i < 32; ++i) {
        first.insert(first.end(), {2.0f, 0.0f, 0.0f, 1.0f});
        second.insert(second.end(), {0.0f, 0.5f, -1.0f, 1.0f});
    }
    EXPECT_EQ(resolved.readFloats(0), first);
    EXPECT_EQ(resolved.readFloats(1), second);
    // Fetches the second attachment from the texture itself, so the check does not depend on
    // readFloats choosing the right read buffer.
    std::vector<float> held(second.size());
    tovra::test::withTexture2D(resolved.texture(1).identifier(), [&] {
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, held.data());
        return 0;
    });
    EXPECT_EQ(held, second);
    EXPECT_THROW(static_cast<void>(resolved.readFloats(2)), std::out_of_range);
    // Draw and read buffer choices are stored in the framebuffer object, so it must be bound
    // before they can be queried. The read buffer has to be attachment 0 again even though
    // attachment 1 was read in between.
    resolved.bind();
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT1);
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(glInteger(GL_READ_BUFFER), GL_COLOR_ATTACHMENT0);
}

// A label names every attachment's storage, whatever its kind, by what it holds.
TEST_F(FrameBufferSettingsTest, ALabelNamesEveryAttachment) {
    const auto labelOf = [](GLenum identifier, GLuint name) {
        std::string label(64, '\0');
        GLsizei length = 0;
        glGetObjectLabel(identifier, name, static_cast<GLsizei>(label.size()), &length,
                         label.data());
        return label.substr(0, static_cast<std::size_t>(length));
    };
    const auto identifierOf = [](const Attachment& attached) {
        return attached.type == GL_TEXTURE ? GL_TEXTURE : GL_RENDERBUFFER;
    };
    // The depth point and the expected label are written out for each case: a format without
    // stencil gets "depth", a packed one "depth-stencil".
    struct Case {
        Settings settings;
        GLenum depthPoint;
        const char* depthLabel;
    };
    for (const Case& case_ :
         {Case{{.samples = 4, .depth = GL_DEPTH_COMPONENT32F, .colourAttachments = 3},
               GL_DEPTH_ATTACHMENT,
               "scene depth"},
          Case{{.colour = GL_RGBA16F, .depthTexture = true, .colourAttachments = 2},
               GL_DEPTH_STENCIL_ATTACHMENT,
               "scene depth-stencil"}}) {
        SCOPED_TRACE(case_.settings.samples);
        FrameBuffer frameBuffer(4, 4, case_.settings);
        frameBuffer.label("scene");
        // Resizing after labelling checks that the labels survive the new storage.
        frameBuffer.resize(6, 6);
        EXPECT_EQ(labelOf(GL_FRAMEBUFFER, frameBuffer.identifier()), "scene");
        const Attachment depth = attachment(frameBuffer.identifier(), case_.depthPoint);
        EXPECT_EQ(labelOf(identifierOf(depth), depth.name), case_.depthLabel);
        for (GLsizei i = 0; i < case_.settings.colourAttachments; ++i) {
            const Attachment colour =
                attachment(frameBuffer.identifier(), static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i));
            // The first attachment carries no number and later ones their index: "scene colour",
            // "scene colour 1", "scene colour 2".
            EXPECT_EQ(labelOf(identifierOf(colour), colour.name),
                      i == 0 ? std::string("scene colour") : "scene colour " + std::to_string(i));
        }
    }
}

TEST_F(FrameBufferSettingsTest, SrgbTargetEncodesLinearHalf) {
    const FrameBuffer frameBuffer(4, 4, {.colour = GL_SRGB8_ALPHA8});
    GLint encoding = 0;
    // Asks about the framebuffer the constructor has just left bound.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    EXPECT_EQ(encoding, GL_SRGB);
    const ScreenTriangle triangle(solidColour);
    glUseProgram(triangle.program);
    glUniform4f(triangle.uniform("colour"), 0.5f, 0.5f, 0.5f, 1.0f);
    // Desktop GL encodes on write only while this is enabled, even for an sRGB format; otherwise
    // 0.5 would be stored as about 128. It is switched off again after the draw so that later
    // drawing is not encoded.
    glEnable(GL_FRAMEBUFFER_SRGB);
    triangle.draw(4, 4);
    glDisable(GL_FRAMEBUFFER_SRGB);
    // 0.5 encodes to 187.5: a driver rounds it either way.
    const std::vector<std::uint8_t> pixels = readBytesGL(frameBuffer.identifier(), 4, 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Accepts 187 to 189, which covers both ways of rounding. Alpha is never encoded, so it
        // has to be exactly 255.
        EXPECT_NEAR(pixels[i], 188, 1) << "pixel " << i / 4;
        EXPECT_EQ(pixels[i + 3], 255);
    }
}

// The depth of a plane drawn at z = 0.5 (window depth 0.75) as the depth texture samples it
// and as readDepth gives it, for every depth format.
class FrameBufferDepthTexture : public FrameBufferSettingsTest,
                                public ::testing::WithParamInterface<GLenum> {};

// Draws a plane into a target with a depth texture, checks its depth through readDepth, then
// samples the same texture in a shader and writes what it sees to a float target. Agreement of
// both shows that the texture holds the depth drawn and can be sampled as ordinary data.
TEST_P(FrameBufferDepthTexture, SamplesTheDepthDrawn) {
    const FrameBuffer shadow(8, 8, {.depthTexture = true, .depth = GetParam()});
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // GL writes depth only while the depth test is enabled. Clearing to 1.0 first lets the plane
    // pass the test: its z of 0.5 becomes (0.5 + 1) / 2 = 0.75.
    glEnable(GL_DEPTH_TEST);
    const ScreenTriangle plane(solidColour);
    plane.draw(8, 8, 0.5f);
    glDisable(GL_DEPTH_TEST);
    // One step of a 24-bit depth is about 6e-8, so the tolerance admits rounding in any of the
    // four formats and little else.
    for (const float depth : shadow.readDepth())
        ASSERT_NEAR(depth, 0.75f, 1e-6f);

    // Maps positions from the range -1 to 1 onto texture coordinates from 0 to 1. For the leftmost
    // of 8 pixels, -0.875 becomes 0.0625, the centre of the first texel.
    const ScreenTriangle sampler(R"(#version 330 core
uniform sampler2D depthMap;
in vec2 position;
out vec4 fragment;
void main() { fragment = vec4(texture(depthMap, position * 0.5 + 0.5).r); })");
    // A float target keeps the sampled depth exact enough: in 8 bits 0.75 would turn into 191 /
    // 255, off by about 0.001. Creating it also unbinds the shadow target, so the depth texture is
    // not attached to the framebuffer being drawn while it is sampled.
    const FrameBuffer sampled(8, 8, {.colour = GL_RGBA32F});
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadow.depthTexture().identifier());
    glUseProgram(sampler.program);
    // A sampler uniform takes the number of a texture unit, here 0, and not the name of a texture.
    glUniform1i(sampler.uniform("depthMap"), 0);
    sampler.draw(8, 8);
    glBindTexture(GL_TEXTURE_2D, 0);
    const std::vector<float> values = readFloatsGL(sampled.identifier(), 8, 8);
    for (std::size_t i = 0; i < values.size(); i += 4)
        ASSERT_NEAR(values[i], 0.75f, 1e-6f) << "pixel " << i / 4;
}

INSTANTIATE_TEST_SUITE_P(Formats, FrameBufferDepthTexture,
                         ::testing::Values(GL_DEPTH24_STENCIL8, GL_DEPTH32F_STENCIL8,
                                           GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT32F),
                         [](const auto& info) {
                             // The default branch stands for GL_DEPTH_COMPONENT32F, the one listed
                             // format without its own case. A format added to the list needs a
                             // case here, because GoogleTest rejects duplicate test names.
                             switch (info.param) {
                             case GL_DEPTH24_STENCIL8:
                                 return std::string("Depth24Stencil8");
                             case GL_DEPTH32F_STENCIL8:
                                 return std::string("Depth32fStencil8");
                             case GL_DEPTH_COMPONENT24:
                                 return std::string("Depth24");
                             default:
                                 return std::string("Depth32f");
                             }
                         });

// Settings no target can have: the error, its message, no GL error and no name left over.
enum class Kind { INVALID_ARGUMENT, FRAMEBUFFER_ERROR };
struct Bad {
    const char* name;
    GLuint width;
    GLuint height;
    Settings settings;
    // Separates settings that are wrong on every driver, reported as std::invalid_argument, from
    // those that only exceed what the current driver offers, reported as framebuffer_error.
    Kind kind;
    // The beginning of the expected message. Where the text goes on with a limit of the driver, it
    // stops just before that part.
    const char* message;
};
// Sizes of 1u << 20 are 1048576. In the last row 4000000000 does not fit a signed 32-bit GLsizei,
// so it has to be compared with the limits while still unsigned. Its default settings need both a
// texture and a renderbuffer, and the renderbuffer limit is the one expected in the message; with
// depthTexture and no samples there is no renderbuffer, and the texture limit is named.
const Bad bad[] = {
    {"ColourRgb9E5",
     8,
     8,
     {.colour = GL_RGB9_E5},
     Kind::INVALID_ARGUMENT,
     "FrameBuffer colour 0x8C3D is not GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA16F or GL_RGBA32F"},
    {"ColourDepthFormat",
     8,
     8,
     {.colour = GL_DEPTH_COMPONENT24},
     Kind::INVALID_ARGUMENT,
     "FrameBuffer colour GL_DEPTH_COMPONENT24 is not GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA16F or "
     "GL_RGBA32F"},
    {"ColourUnsizedRgb",
     8,
     8,
     {.colour = GL_RGB},
     Kind::INVALID_ARGUMENT,
     "FrameBuffer colour GL_RGB is not GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA16F or GL_RGBA32F"},
    {"DepthColourFormat",
     8,
     8,
     {.depth = GL_RGBA8},
     Kind::INVALID_ARGUMENT,
     "FrameBuffer depth GL_RGBA8 is not GL_DEPTH24_STENCIL8, GL_DEPTH32F_STENCIL8, "
     "GL_DEPTH_COMPONENT24 or GL_DEPTH_COMPONENT32F"},
    {"NoColourAttachment",
     8,
     8,
     {.colourAttachments = 0},
     Kind::INVALID_ARGUMENT,
     "FrameBuffer colourAttachments 0 is not at least 1"},
    {"ColourAttachmentsBeyondTheDriver",
     8,
     8,
     {.samples = 4, .colourAttachments = 99},
     Kind::FRAMEBUFFER_ERROR,
     "FrameBuffer colourAttachments 99 exceed the "},
    {"NegativeSamples",
     8,
     8,
     {.samples = -1},
     Kind::INVALID_ARGUMENT,
     "FrameBuffer samples -1 is negative"},
    {"MultisampledDepthTexture",
     8,
     8,
     {.samples = 4, .depthTexture = true},
     Kind::INVALID_ARGUMENT,
     "FrameBuffer depthTexture with samples 4: a multisampled depth cannot be a sampleable "
     "texture; blit it into a single-sampled target with depthTexture"},
    {"SamplesBeyondTheDriver",
     8,
     8,
     {.samples = 999},
     Kind::FRAMEBUFFER_ERROR,
     "FrameBuffer samples 999 exceed the "},
    {"FloatSamplesBeyondTheDriver",
     8,
     8,
     {.colour = GL_RGBA32F, .samples = 64},
     Kind::FRAMEBUFFER_ERROR,
     "FrameBuffer samples 64 exceed the "},
    {"ZeroWidth",
     0,
     8,
     {},
     Kind::INVALID_ARGUMENT,
     "FrameBuffer size 0 x 8: both sides must be at least 1"},
    {"ZeroHeight",
     8,
     0,
     {.samples = 4},
     Kind::INVALID_ARGUMENT,
     "FrameBuffer size 8 x 0: both sides must be at least 1"},
    {"BeyondTheRenderbufferLimit",
     1u << 20,
     4,
     {.samples = 4},
     Kind::FRAMEBUFFER_ERROR,
     "FrameBuffer size 1048576 x 4 exceeds GL_MAX_RENDERBUFFER_SIZE "},
    {"BeyondTheTextureLimit",
     4,
     1u << 20,
     {.depthTexture = true},
     Kind::FRAMEBUFFER_ERROR,
     "FrameBuffer size 4 x 1048576 exceeds GL_MAX_TEXTURE_SIZE "},
    {"BeyondEveryLimit",
     4000000000u,
     4000000000u,
     {},
     Kind::FRAMEBUFFER_ERROR,
     "FrameBuffer size 4000000000 x 4000000000 exceeds GL_MAX_RENDERBUFFER_SIZE "},
};
std::ostream& operator<<(std::ostream& out, const Bad& case_) {
    return out << case_.name;
}

class FrameBufferRefusedSettings : public FrameBufferSettingsTest,
                                   public ::testing::WithParamInterface<Bad> {};

// A constructor that throws gets no destructor call for the object, so whatever it made must be
// released on the way out. The test compares object counts, the error queue and the binding before
// and after the attempt.
TEST_P(FrameBufferRefusedSettings, ThrowsNamingTheSettingAndLeaksNothing) {
    const Bad& case_ = GetParam();
    // Bound by its constructor, this target shows whether a refused construction puts the
    // framebuffer binding back. It is made before the name window so that its own objects do not
    // depend on what the window counts.
    const FrameBuffer other(8, 8, Settings{});
    const NameWindow names;
    const auto before = names.counts();
    const auto build = [&] {
        const FrameBuffer refused(case_.width, case_.height, case_.settings);
    };
    const std::string message = case_.kind == Kind::INVALID_ARGUMENT
                                    ? messageOf<std::invalid_argument>(build)
                                    : messageOf<tovra::error::framebuffer_error>(build);
    // Cuts the actual message to the length of the expected beginning, so numbers that vary by
    // driver do not matter.
    EXPECT_EQ(message.substr(0, std::string(case_.message).size()), case_.message);
    EXPECT_EQ(tovra::test::pendingGLErrors(), "");
    EXPECT_EQ(names.counts(), before);
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_FRAMEBUFFER_BINDING)), other.identifier());
    EXPECT_TRUE(other.usable());
}

INSTANTIATE_TEST_SUITE_P(Settings, FrameBufferRefusedSettings, ::testing::ValuesIn(bad),
                         [](const auto& info) { return std::string(info.param.name); });

// Both failures, the size refused everywhere and the one beyond the driver's limit, must occur
// before any storage is replaced, so the old 8 x 8 target remains whole.
TEST_F(FrameBufferSettingsTest, ResizeToABadSizeChangesNothing) {
    FrameBuffer frameBuffer(8, 8, {.colour = GL_RGBA16F, .samples = 4});
    const Attachment colour = attachment(frameBuffer.identifier(), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { frameBuffer.resize(0, 4); }),
              "FrameBuffer size 0 x 4: both sides must be at least 1");
    // The text ends in a limit that varies by driver, so the test asks only that there is a
    // message.
    EXPECT_NE(messageOf<tovra::error::framebuffer_error>([&] { frameBuffer.resize(1u << 20, 4); }),
              "");
    EXPECT_EQ(storageOf(colour).width, 8);
    EXPECT_EQ(frameBuffer.width(), 8u);
    FrameBuffer moved(std::move(frameBuffer));
    // 4 x 4 is a valid size, so the exception can only come from the moved-from state.
    EXPECT_THROW(frameBuffer.resize(4, 4), std::logic_error);
}

TEST_F(FrameBufferSettingsTest, BlitScalesAndLeavesTheBindingsAsTheyWere) {
    // A 2 × 2 source of four colours onto 4 × 4: each colour covers its own quarter.
    FrameBuffer source(2, 2, Settings{});
    // glClear obeys the scissor box, which allows single pixels to be coloured without drawing.
    // Index i goes to (i % 2, i / 2): red lower left, green lower right, blue upper left, white
    // upper right.
    glEnable(GL_SCISSOR_TEST);
    const std::array<std::array<float, 4>, 4> colours{
        {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}}};
    for (int i = 0; i < 4; ++i) {
        glScissor(i % 2, i / 2, 1, 1);
        glClearColor(colours[i][0], colours[i][1], colours[i][2], colours[i][3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    FrameBuffer target(4, 4, {.colour = GL_RGBA32F});

    GLuint read = 0;
    GLuint draw = 0;
    // Two different names on the read and draw targets reveal a blit that saves one binding and
    // restores it to both.
    glGenFramebuffers(1, &read);
    glGenFramebuffers(1, &draw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    source.blitTo(target);
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_READ_FRAMEBUFFER_BINDING)), read);
    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_DRAW_FRAMEBUFFER_BINDING)), draw);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &read);
    glDeleteFramebuffers(1, &draw);

    const std::vector<float> pixels = readFloatsGL(target.identifier(), 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Halving the target's coordinates gives the source pixel: (3, 1) maps to index 1,
            // green, and (1, 2) to index 2, blue. The exact comparison also rules out blending
            // between neighbours.
            const auto& colour = colours[static_cast<std::size_t>(x / 2 + 2 * (y / 2))];
            const std::size_t at = static_cast<std::size_t>((y * 4 + x) * 4);
            EXPECT_EQ((std::array{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]}),
                      colour)
                << x << ", " << y;
        }
}

TEST_F(FrameBufferSettingsTest, DepthBlitsBetweenEqualFormats) {
    FrameBuffer source(4, 4, {.samples = 4});
    // Every sample gets the same depth, so the resolved value is 0.25 whichever sample the driver
    // picks.
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Made only after the clear, since its constructor takes over the binding.
    FrameBuffer target(4, 4, {.depthTexture = true});
    source.blitTo(target, GL_DEPTH_BUFFER_BIT);
    for (const float depth : target.readDepth())
        EXPECT_NEAR(depth, 0.25f, 1e-6f);
}

// Blits GL would refuse: refused before any GL call, bindings untouched.
struct BadBlit {
    const char* name;
    Settings from;
    Settings to;
    // Only the width varies; both targets are 8 high and the source is 8 x 8.
    GLuint toWidth;
    GLbitfield mask;
    GLenum filter;
    // Compared in full, as no part of these messages depends on the driver.
    const char* message;
};
// Empty braces stand for default Settings: single-sampled, with GL_DEPTH24_STENCIL8. The two
// resolve rows break one condition each, first the size and then the sample count, and the message
// reports both for the target.
const BadBlit badBlits[] = {
    {"LinearDepth",
     {},
     {},
     8,
     GL_DEPTH_BUFFER_BIT,
     GL_LINEAR,
     "FrameBuffer::blitTo: GL_LINEAR filters colour only; depth and stencil need GL_NEAREST"},
    {"UnknownFilter",
     {},
     {},
     8,
     GL_COLOR_BUFFER_BIT,
     GL_LINEAR_MIPMAP_LINEAR,
     "FrameBuffer::blitTo: filter 0x2703 is not GL_NEAREST or GL_LINEAR"},
    {"UnknownBit",
     {},
     {},
     8,
     GL_ACCUM_BUFFER_BIT,
     GL_NEAREST,
     "FrameBuffer::blitTo: mask 0x0200 is not a combination of GL_COLOR_BUFFER_BIT, "
     "GL_DEPTH_BUFFER_BIT and GL_STENCIL_BUFFER_BIT"},
    {"ResolveIntoAnotherSize",
     {.samples = 4},
     {},
     16,
     GL_COLOR_BUFFER_BIT,
     GL_NEAREST,
     "FrameBuffer::blitTo: a target of 4 samples resolves only into a single-sampled one of its "
     "own size 8 x 8, not 16 x 8 with 0 samples"},
    {"ResolveIntoMultisampled",
     {.samples = 4},
     {.samples = 4},
     8,
     GL_COLOR_BUFFER_BIT,
     GL_NEAREST,
     "FrameBuffer::blitTo: a target of 4 samples resolves only into a single-sampled one of its "
     "own size 8 x 8, not 8 x 8 with 4 samples"},
    {"DepthBetweenFormats",
     {},
     {.depth = GL_DEPTH_COMPONENT32F},
     8,
     GL_DEPTH_BUFFER_BIT,
     GL_NEAREST,
     "FrameBuffer::blitTo: depth and stencil copy only between equal depth formats, not "
     "GL_DEPTH24_STENCIL8 and GL_DEPTH_COMPONENT32F"},
};
std::ostream& operator<<(std::ostream& out, const BadBlit& case_) {
    return out << case_.name;
}

class FrameBufferRefusedBlit : public FrameBufferSettingsTest,
                               public ::testing::WithParamInterface<BadBlit> {};

TEST_P(FrameBufferRefusedBlit, ThrowsWithoutAGLCall) {
    const BadBlit& case_ = GetParam();
    const FrameBuffer from(8, 8, case_.from);
    FrameBuffer to(case_.toWidth, 8, case_.to);
    // Constructing the targets left the last one bound. Starting from 0 on both bindings makes any
    // bind left over from the refused blit visible.
    FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { from.blitTo(to, case_.mask, case_.filter); }),
              case_.message);
    EXPECT_EQ(tovra::test::pendingGLErrors(), "");
    EXPECT_EQ(glInteger(GL_READ_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
}

INSTANTIATE_TEST_SUITE_P(Blits, FrameBufferRefusedBlit, ::testing::ValuesIn(badBlits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameBufferSettingsTest, BlitToTheDefaultFrameBuffer) {
    FrameBuffer source(4, 4, {.samples = 4});
    glViewport(0, 0, 4, 4);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    FrameBuffer::BindDefaultFrameBuffer();
    // A context created without a window reports framebuffer 0 as undefined. Which branch runs
    // therefore depends on the machine, and each has its own expectation.
    const bool window = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (window) {
        // The window exists: the resolved green lands in its lower-left corner.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The window was cleared to black just before, so green can only come from this blit.
        source.blitToDefaultFrameBuffer(4, 4);
        const std::vector<std::uint8_t> pixels = readBytesGL(0, 4, 4);
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            EXPECT_EQ(pixels[i + 1], 255) << "pixel " << i / 4;
    } else {
        // A context without a window: nothing to blit onto.
        EXPECT_EQ(messageOf<tovra::error::framebuffer_error>(
                      [&] { source.blitToDefaultFrameBuffer(4, 4); }),
                  "FrameBuffer::blitToDefaultFrameBuffer: the context has no window framebuffer "
                  "(GL_FRAMEBUFFER_UNDEFINED)");
    }
    EXPECT_EQ(glInteger(GL_READ_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    // Holds with or without a window: a size that does not match the multisampled source is
    // refused as an argument before the missing window is reported.
    EXPECT_THROW(source.blitToDefaultFrameBuffer(8, 8), std::invalid_argument);
}

// Sets every piece of state that could divert a read, checks that the values still come back
// right, and then that the state is exactly as it was set.
TEST_F(FrameBufferSettingsTest, ReadsLeaveThePackStateAsItWas) {
    const FrameBuffer frameBuffer(3, 2, {.colour = GL_RGBA32F});
    // -4 and 100000 test the range: the latter is above the largest half float, 65504, but exact
    // in 32 bits.
    glClearColor(0.25f, -4.0f, 1e5f, 0.0f);
    glClearDepth(0.5);
    glViewport(0, 0, 3, 2);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    GLuint pack = 0;
    glGenBuffers(1, &pack);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack);
    // Had the read used these values, the first pixel would land 1 * 7 + 2 = 9 pixels into the
    // destination, while the whole image has only 6.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ROW_LENGTH, 7);
    glPixelStorei(GL_PACK_SKIP_ROWS, 1);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 2);
    // The frame buffer's own read buffer, set elsewhere to none.
    glReadBuffer(GL_NONE);
    // The read buffer set above belongs to the target and stays with it after unbinding. The reads
    // have to bind the target themselves, select an attachment and put GL_NONE back.
    FrameBuffer::BindDefaultFrameBuffer();

    std::vector<float> expected;
    for (int i = 0; i < 6; ++i)
        expected.insert(expected.end(), {0.25f, -4.0f, 1e5f, 0.0f});
    EXPECT_EQ(frameBuffer.readFloats(), expected);
    const std::vector<float> depth = frameBuffer.readDepth();
    ASSERT_EQ(depth.size(), 6u);
    for (const float value : depth)
        EXPECT_NEAR(value, 0.5f, 1e-6f);

    EXPECT_EQ(static_cast<GLuint>(glInteger(GL_PIXEL_PACK_BUFFER_BINDING)), pack);
    EXPECT_EQ(glInteger(GL_PACK_ALIGNMENT), 8);
    EXPECT_EQ(glInteger(GL_PACK_ROW_LENGTH), 7);
    EXPECT_EQ(glInteger(GL_PACK_SKIP_ROWS), 1);
    EXPECT_EQ(glInteger(GL_PACK_SKIP_PIXELS), 2);
    EXPECT_EQ(glInteger(GL_READ_FRAMEBUFFER_BINDING), 0);
    frameBuffer.bind();
    EXPECT_EQ(glInteger(GL_READ_BUFFER), GL_NONE);
    FrameBuffer::BindDefaultFrameBuffer();
    // Back to GL's initial pack state, which the read helpers at the top of the tests depend on.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteBuffers(1, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
}

// GL refuses glReadPixels on a multisampled framebuffer. The class has to detect this first and
// throw, so the error queue stays empty.
TEST_F(FrameBufferSettingsTest, AMultisampledTargetIsNotReadDirectly) {
    const FrameBuffer frameBuffer(4, 4, {.samples = 4});
    EXPECT_EQ(messageOf<std::logic_error>([&] { static_cast<void>(frameBuffer.readFloats()); }),
              "FrameBuffer::readFloats: a multisampled target cannot be read; blitTo a "
              "single-sampled one first");
    EXPECT_THROW(static_cast<void>(frameBuffer.readDepth()), std::logic_error);
    EXPECT_THROW(static_cast<void>(frameBuffer.read()), std::logic_error);
    // Its colour is a renderbuffer: there is no texture to sample.
    EXPECT_EQ(messageOf<std::logic_error>([&] { static_cast<void>(frameBuffer.texture()); }),
              "FrameBuffer::texture: a multisampled target has no colour texture; blitTo a "
              "single-sampled one and sample its texture");
    EXPECT_EQ(tovra::test::pendingGLErrors(), "");
}

// Checks both kinds of move. After move construction the emptied source must not delete the names
// it gave away; with move assignment, the target must release what it held before taking over the
// new names.
TEST_F(FrameBufferSettingsTest, MovesHandOverEveryName) {
    auto source = std::make_unique<FrameBuffer>(
        4, 4, Settings{.colour = GL_RGBA16F, .samples = 4, .depth = GL_DEPTH_COMPONENT32F});
    const Attachment colour = attachment(source->identifier(), GL_COLOR_ATTACHMENT0);
    FrameBuffer moved(std::move(*source));
    // Runs the destructor of the moved-from object while the new owner is still alive, which is
    // why the source lives on the heap.
    source.reset();
    EXPECT_EQ(glIsRenderbuffer(colour.name), GL_TRUE);
    EXPECT_EQ(moved.settings().samples, 4);
    EXPECT_TRUE(moved.usable());

    FrameBuffer depth(4, 4, {.depthTexture = true});
    const GLuint depthName = depth.depthTexture().identifier();
    moved = std::move(depth);
    // The assignment replaced the multisampled target, so its colour renderbuffer must be gone by
    // now and not only when the variable ends.
    EXPECT_EQ(glIsRenderbuffer(colour.name), GL_FALSE);
    EXPECT_EQ(moved.depthTexture().identifier(), depthName);
    EXPECT_THROW(static_cast<void>(depth.depthTexture()), std::logic_error);
    EXPECT_EQ(glIsTexture(depthName), GL_TRUE);
}

} // namespace
