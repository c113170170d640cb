// A target rendering depth into one layer of a caller's depth texture array (cascaded shadow
// maps), sampled back with a comparison sampler.
#include <GL/glew.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Sampler.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

#include "GLContext.hpp"
#include "ScreenTriangle.hpp"

namespace {

using tovra::FrameBuffer;
using tovra::Texture;

// Every layer is 4 x 4 texels, so a whole array holds 48 depths. The refusal messages expected
// below spell out "3 layers", "4 x 4" and "8 x 8", so changing side or layers means changing those
// texts too.
constexpr GLsizei side = 4;
constexpr GLsizei layers = 3;

// An empty colour list asks for no colour attachment at all, whereas the default Settings used in
// compared() gives one that can be read. With depthTexture set, the target's own depth has a
// texture name, which the tests compare with what is attached after a resize or a refused call.
FrameBuffer::Settings depthOnly(GLenum depth = GL_DEPTH_COMPONENT32F) {
    FrameBuffer::Settings settings;
    settings.depth = depth;
    settings.depthTexture = true;
    settings.colours = std::vector<GLenum>{};
    return settings;
}

// The defaults match depthOnly() in size and format, so the array can be attached as it is; a test
// passes another width or format to get one that is refused.
Texture depthArray(GLsizei width = side, GLenum format = GL_DEPTH_COMPONENT32F) {
    Texture array(0, GL_TEXTURE_2D_ARRAY);
    array.allocate(width, width, layers, 1, format);
    return array;
}

// The query works on the bound draw frame buffer, so the target is bound for it and the caller's
// binding is put back afterwards; a test can ask at any point without disturbing its state.
GLint attached(const FrameBuffer& target, GLenum parameter) {
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.identifier());
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, parameter,
                                          &value);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous));
    return value;
}

/// Draws depth `z` (window depth (z + 1) / 2) over the whole of layer `layer`.
void drawDepth(FrameBuffer& target, const Texture& array, GLint layer, float z) {
    // The fragment shader writes nothing: the only result of the draw is the depth of the triangle
    // itself, for example z = -0.5 gives 0.25 and z = 0.5 gives 0.75.
    const tovra::test::ScreenTriangle triangle("#version 330 core\nvoid main() {}\n");
    // The layer has to be attached before the clear, which acts on whatever depth image the target
    // holds at that moment.
    target.attachDepthLayer(array, layer);
    target.bind();
    // GL writes no depth from a draw while the depth test is off, so without this line the layer
    // would keep the cleared value 1.0.
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    triangle.draw(side, side, z);
    glDisable(GL_DEPTH_TEST);
    FrameBuffer::BindDefaultFrameBuffer();
}

/// What a sampler2DArrayShadow lookup of `layer` with reference `reference` gives, as 0-255.
int compared(const Texture& array, const tovra::Sampler& sampler, float layer, float reference) {
    // The lookup takes its layer from lookup.x and its reference from lookup.y. The comparison
    // gives 0 or 1, which the single pixel stores as 0 or 255.
    const tovra::test::ScreenTriangle triangle(
        "#version 330 core\nuniform sampler2DArrayShadow shadow;\nuniform vec2 lookup;\n"
        "out vec4 colour;\n"
        "void main() { colour = vec4(texture(shadow, vec4(0.5, 0.5, lookup))); }\n");
    glProgramUniform2f(triangle.program, triangle.uniform("lookup"), layer, reference);
    FrameBuffer pixel(1, 1, FrameBuffer::Settings{});
    pixel.bind();
    array.bind(0);
    // The shader's sampler uniform is never set and so reads unit 0, where both objects are bound.
    // The sampler object overrides the texture's own parameters there, which is how the comparison
    // mode reaches the lookup; it is unbound after the draw so that it does not affect later uses
    // of the unit.
    sampler.bind(0);
    triangle.draw(1, 1);
    sampler.unbind(0);
    const tovra::TextureBuffer read = pixel.read();
    FrameBuffer::BindDefaultFrameBuffer();
    return read.data_ptr()[0];
}

class FrameBufferDepthLayerTest : public tovra::test::GLTest {};

TEST_F(FrameBufferDepthLayerTest, RendersIntoLayersAndSamplesThemWithAComparisonSampler) {
    FrameBuffer shadow(side, side, depthOnly());
    const Texture array = depthArray();
    // The layers are drawn out of order, 1 then 0 then 2, and each draw clears first. A clear or
    // draw that reached another layer would show in the texels read further down.
    drawDepth(shadow, array, 1, 1.0f);
    drawDepth(shadow, array, 0, -0.5f);
    EXPECT_EQ(attached(shadow, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER), 0);
    drawDepth(shadow, array, 2, 0.5f);
    EXPECT_EQ(attached(shadow, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(array.identifier()));
    EXPECT_EQ(attached(shadow, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER), 2);
    // The target reads the attached layer.
    EXPECT_EQ(shadow.readDepth(), std::vector<float>(side * side, 0.75f));

    std::vector<float> texels(static_cast<std::size_t>(side * side * layers));
    array.bind(0);
    // All layers come back in one block, one after the other, so i / 16 is the layer of texel i:
    // texels 16 to 31 belong to layer 1. The expected depths are exact in 32-bit floats, hence the
    // plain equality.
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT, GL_FLOAT, texels.data());
    for (std::size_t i = 0; i < texels.size(); ++i)
        EXPECT_EQ(texels[i], (std::vector<float>{0.25f, 1.0f, 0.75f})[i / (side * side)]) << i;

    tovra::Sampler sampler;
    // Nearest filtering makes each lookup a single comparison; linear filtering could blend the
    // results of several texels.
    sampler.setFiltering(GL_NEAREST, GL_NEAREST);
    // GL_LEQUAL passes when the reference is at most the stored depth. Layer 0 holds 0.25, so 0.2
    // gives 255 and 0.3 gives 0; layer 2 holds 0.75, so 0.7 passes and 0.8 does not.
    sampler.setCompare(GL_LEQUAL);
    EXPECT_EQ(compared(array, sampler, 0, 0.2f), 255);
    EXPECT_EQ(compared(array, sampler, 0, 0.3f), 0);
    EXPECT_EQ(compared(array, sampler, 2, 0.7f), 255);
    EXPECT_EQ(compared(array, sampler, 2, 0.8f), 0);
    EXPECT_NO_GL_ERROR();

    // A resize puts the target's own depth back.
    shadow.resize(2 * side, 2 * side);
    EXPECT_EQ(attached(shadow, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(shadow.depthTexture().identifier()));
    GLint complete = 0;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadow.identifier());
    complete = static_cast<GLint>(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER));
    FrameBuffer::BindDefaultFrameBuffer();
    EXPECT_EQ(complete, GL_FRAMEBUFFER_COMPLETE);
}

TEST_F(FrameBufferDepthLayerTest, RefusesBeforeAnyGLCall) {
    FrameBuffer shadow(side, side, depthOnly());
    const Texture array = depthArray();
    const Texture flat = [] {
        Texture texture(0, GL_TEXTURE_2D);
        texture.allocate(side, side, 1, GL_DEPTH_COMPONENT32F);
        return texture;
    }();
    // This array has a name and the right kind but was never allocated, so it has no layers to
    // attach.
    const Texture mutableArray(0, GL_TEXTURE_2D_ARRAY);
    const Texture otherFormat = depthArray(side, GL_DEPTH_COMPONENT24);
    const Texture otherSize = depthArray(2 * side);
    FrameBuffer::Settings multisampled;
    multisampled.samples = 4;
    multisampled.depth = GL_DEPTH_COMPONENT32F;
    FrameBuffer msaa(side, side, multisampled);
    // One call to be refused: `why` is the end of the expected message, and outOfRange tells
    // whether std::out_of_range or std::invalid_argument is due. The pointers refer to the test's
    // own locals, which outlive the list.
    struct Case {
        FrameBuffer* target;
        const Texture* texture;
        GLint layer;
        std::string why;
        bool outOfRange;
    };
    const std::vector<Case> cases{
        {&shadow, &array, 3, "it has 3 layers", true},
        {&shadow, &array, -1, "it has 3 layers", true},
        {&shadow, &flat, 0, "it is not an allocated GL_TEXTURE_2D_ARRAY", false},
        {&shadow, &mutableArray, 0, "it is not an allocated GL_TEXTURE_2D_ARRAY", false},
        {&shadow, &otherFormat, 0,
         "its format is GL_DEPTH_COMPONENT24, the target's GL_DEPTH_COMPONENT32F", false},
        {&shadow, &otherSize, 0, "it is 8 x 8, the target 4 x 4", false},
        {&msaa, &array, 0, "this target is multisampled", false},
    };
    for (const Case& refused : cases) {
        const std::string message =
            "FrameBuffer::attachDepthLayer: layer " + std::to_string(refused.layer) +
            " of texture " + std::to_string(refused.texture->identifier()) + ": " + refused.why;
        try {
            refused.target->attachDepthLayer(*refused.texture, refused.layer);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const std::out_of_range& error) {
            // Neither exception type derives from the other, so each handler sees only its own
            // kind, and the flag check catches a refusal with the right words but the wrong type.
            EXPECT_TRUE(refused.outOfRange);
            EXPECT_EQ(error.what(), message);
        } catch (const std::invalid_argument& error) {
            EXPECT_FALSE(refused.outOfRange);
            EXPECT_EQ(error.what(), message);
        }
    }
    // After all the refusals the target still has its own depth attached, so none of them changed
    // the attachment on its way out.
    EXPECT_EQ(attached(shadow, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(shadow.depthTexture().identifier()));
    EXPECT_NO_GL_ERROR();

    // The array suits the target, as the call on `moved` shows, so the exception comes from the
    // moved-from state and not from the arguments.
    FrameBuffer moved = std::move(shadow);
    EXPECT_THROW(shadow.attachDepthLayer(array, 0),
                 std::logic_error); // NOLINT(bugprone-use-after-move)
    EXPECT_NO_THROW(moved.attachDepthLayer(array, 1));
}

} // namespace

namespace {

TEST_F(FrameBufferDepthLayerTest, AMovedTargetKeepsItsColourAttachments) {
    FrameBuffer::Settings settings;
    settings.colours = std::vector<GLenum>{GL_RGBA8, GL_R32UI};
    FrameBuffer target(2, 2, settings);
    // The name is kept from before the moves. Finding it again after a move construction and a
    // move assignment shows that the texture itself was handed over, not made anew.
    const GLuint second = target.texture(1).identifier();
    FrameBuffer moved = std::move(target);
    EXPECT_EQ(moved.texture(1).identifier(), second);
    FrameBuffer assigned(1, 1, FrameBuffer::Settings{});
    assigned = std::move(moved);
    EXPECT_EQ(assigned.texture(1).identifier(), second);
    // Nothing was drawn, so only the count is checked: 2 x 2 texels of one unsigned integer each.
    // It also shows that size and format moved along, since `assigned` began as a 1 x 1 target.
    EXPECT_EQ(assigned.readAs<std::uint32_t>(1).size(), 4U);
}

} // namespace
