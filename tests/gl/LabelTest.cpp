/*
 * Checks that the debug labels given to the library's owners reach GL and stay with them when the
 * GL object behind an owner is replaced or moved to another owner. Two answers are compared:
 * label(), which is what the owner remembers, and labelOf, which asks GL about the owner's current
 * name. A label belongs to one GL object, so growth, a new store, a reload or a kill has to apply
 * it again to the new object. The fixture brings the context and a folder for shader files, and
 * clears the bindings after each test.
 */
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include <tovra/ElementBuffer.hpp>
#include <tovra/FrameBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/Texture.hpp>
#include <tovra/UniformBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "Files.hpp"
#include "GLContext.hpp"

namespace {

using namespace tovra;

/// The label GL holds for the object.
std::string labelOf(GLenum identifier, GLuint name) {
    GLint longest = 0;
    // The limit GL reports includes the terminating null, so a buffer of this size takes any label
    // GL can hold. The length GL returns leaves the null out, and resizing to it drops the
    // padding.
    glGetIntegerv(GL_MAX_LABEL_LENGTH, &longest);
    std::string label(static_cast<std::size_t>(longest), '\0');
    GLsizei length = -1;
    glGetObjectLabel(identifier, name, longest, &length, label.data());
    label.resize(static_cast<std::size_t>(length));
    return label;
}

GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// The GL name is reachable only from a derived class, and labelOf needs it.
class Probe : public Program {
public:
    [[nodiscard]] GLuint name() const { return id; }
};

class LabelTest : public test::GLTest {
protected:
    void TearDown() override {
        glBindVertexArray(0);
        glUseProgram(0);
        GLTest::TearDown();
    }
    test::TempDir dir;
};

TEST_F(LabelTest, AnOwnerNobodyLabelledHasNoLabel) {
    const VertexArray array(true);
    const VerticeBuffer buffer(array, {layout::VEC3}, 3, EditMode::STATIC);
    EXPECT_EQ(array.label(), "");
    EXPECT_EQ(labelOf(GL_VERTEX_ARRAY, array.identifier()), "");
    EXPECT_EQ(labelOf(GL_BUFFER, buffer.identifier()), "");
}

TEST_F(LabelTest, AVertexArrayNeverBoundIsMadeAnObjectAndTheBindingKept) {
    const VertexArray bound(true);
    VertexArray unbound(false);
    // glGenVertexArrays only reserves a name, which becomes an object when first bound, and GL
    // refuses to label a name that is not yet an object. Labelling therefore has to bind the array
    // once and then put the earlier binding back.
    ASSERT_EQ(glIsVertexArray(unbound.identifier()), GL_FALSE);
    unbound.label("mesh");
    EXPECT_EQ(labelOf(GL_VERTEX_ARRAY, unbound.identifier()), "mesh");
    EXPECT_EQ(unbound.label(), "mesh");
    EXPECT_EQ(static_cast<GLuint>(integer(GL_VERTEX_ARRAY_BINDING)), bound.identifier());
}

TEST_F(LabelTest, BufferLabelsMoveToTheNamesOfGrowthAndSet) {
    VertexArray array(true);
    // There is room for two floats and one index, so the six floats and three indices appended
    // below cannot fit and force new stores.
    VerticeBuffer vertices(array, {layout::VEC2}, 2, EditMode::DYNAMIC);
    ElementBuffer indices(array, 1, EditMode::DYNAMIC);
    vertices.label("quad vertices");
    indices.label("quad indices");
    EXPECT_EQ(labelOf(GL_BUFFER, vertices.identifier()), "quad vertices");
    EXPECT_EQ(labelOf(GL_BUFFER, indices.identifier()), "quad indices");

    // Each grows: a new GL object (GL may hand out the old name again), labelled anew.
    vertices << std::vector<float>{0, 0, 1, 1, 2, 2};
    indices << std::vector<unsigned>{0, 1, 2};
    EXPECT_EQ(labelOf(GL_BUFFER, vertices.identifier()), "quad vertices");
    EXPECT_EQ(labelOf(GL_BUFFER, indices.identifier()), "quad indices");

    // Setting new contents also makes a new store, even when they are smaller, so the label has to
    // be carried over here too.
    vertices.set({1, 2});
    indices.set({4});
    EXPECT_EQ(labelOf(GL_BUFFER, vertices.identifier()), "quad vertices");
    EXPECT_EQ(labelOf(GL_BUFFER, indices.identifier()), "quad indices");
    EXPECT_EQ(vertices.extract(), (std::vector<float>{1, 2}));

    // An empty label removes the one GL holds as well as the one the owner remembers.
    vertices.label("");
    EXPECT_EQ(labelOf(GL_BUFFER, vertices.identifier()), "");
    EXPECT_EQ(vertices.label(), "");
}

TEST_F(LabelTest, TextureLabelFollowsStoreAndMove) {
    Texture texture(0, GL_TEXTURE_2D);
    // A generated texture name is likewise no object before its first bind, so labelling has to
    // make it one.
    ASSERT_EQ(glIsTexture(texture.identifier()), GL_FALSE);
    texture.label("albedo");
    EXPECT_EQ(labelOf(GL_TEXTURE, texture.identifier()), "albedo");

    const std::vector<std::uint8_t> pixels(4 * 4 * 3, 200);
    // Storing an image gives the texture a new GL name, and that object starts without a label.
    texture.store(4, 4, pixels.data(), GL_RGB);
    EXPECT_EQ(labelOf(GL_TEXTURE, texture.identifier()), "albedo");

    Texture moved(std::move(texture));
    EXPECT_EQ(moved.label(), "albedo");
    EXPECT_EQ(labelOf(GL_TEXTURE, moved.identifier()), "albedo");
    Texture assigned(1, GL_TEXTURE_2D);
    assigned = std::move(moved);
    // The store after the move makes yet another object. Its label can only come from the text the
    // owner took over in the move, not from the GL object that came with it.
    assigned.store(2, 2, pixels.data(), GL_RGB);
    EXPECT_EQ(assigned.label(), "albedo");
    EXPECT_EQ(labelOf(GL_TEXTURE, assigned.identifier()), "albedo");
    Texture::Unbind(GL_TEXTURE_2D);
}

TEST_F(LabelTest, UniformBufferLabelFollowsMoves) {
    tovra::UniformBuffer camera(0, 128, tovra::EditMode::DYNAMIC);
    camera.label("camera");
    EXPECT_EQ(labelOf(GL_BUFFER, camera.identifier()), "camera");
    tovra::UniformBuffer moved(std::move(camera));
    EXPECT_EQ(moved.label(), "camera");
    // The moved-from owner gives its label up, so only one owner answers to it.
    EXPECT_EQ(camera.label(), ""); // NOLINT(bugprone-use-after-move)
    tovra::UniformBuffer assigned(1, 16, tovra::EditMode::STATIC);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.label(), "camera");
    EXPECT_EQ(labelOf(GL_BUFFER, assigned.identifier()), "camera");
    assigned.label("");
    EXPECT_EQ(labelOf(GL_BUFFER, assigned.identifier()), "");
}

TEST_F(LabelTest, FrameBufferNamesItsRenderbufferAndColourTexture) {
    FrameBuffer target(8, 8);
    target.label("shadow");
    EXPECT_EQ(labelOf(GL_FRAMEBUFFER, target.identifier()), "shadow");
    GLint texture = 0;
    GLint renderbuffer = 0;
    // These queries read whichever frame buffer is bound, so they rely on target being bound at
    // this point. The attachments are found this way by their GL names, and each carries the given
    // label with its role added.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &renderbuffer);
    EXPECT_EQ(labelOf(GL_TEXTURE, static_cast<GLuint>(texture)), "shadow colour");
    EXPECT_EQ(labelOf(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer)), "shadow depth-stencil");

    FrameBuffer moved(std::move(target));
    EXPECT_EQ(moved.label(), "shadow");
    EXPECT_EQ(labelOf(GL_FRAMEBUFFER, moved.identifier()), "shadow");
    FrameBuffer::BindDefaultFrameBuffer();
}

TEST_F(LabelTest, SourceAndProgramLabelsFollowNewNames) {
    test::writeFile(dir / "a.vert", "#version 330\nvoid main() { gl_Position = vec4(0.0); }\n");
    test::writeFile(dir / "a.frag",
                    "#version 330\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n");
    Source vertex(dir / "a.vert", Source::VERTEX);
    vertex.label("sky vertex");
    EXPECT_EQ(labelOf(GL_SHADER, vertex.id()), "sky vertex");
    // Loading again, even from the same file, makes a new shader object.
    vertex.load(dir / "a.vert", Source::VERTEX);
    EXPECT_EQ(labelOf(GL_SHADER, vertex.id()), "sky vertex");

    Probe program;
    program.label("sky");
    EXPECT_EQ(labelOf(GL_PROGRAM, program.name()), "sky");
    // Killing replaces the program with a fresh one under another name, and the label moves to it.
    program.kill();
    EXPECT_EQ(labelOf(GL_PROGRAM, program.name()), "sky");
    EXPECT_EQ(program.label(), "sky");
}

TEST_F(LabelTest, ALabelLongerThanGLTakesIsCut) {
    VertexArray array(true);
    // Ten characters over the limit: the owner keeps the whole text, while GL gets the limit less
    // one, since the null counts. With a limit of 256, the owner holds 266 characters and GL 255.
    const std::string longer(static_cast<std::size_t>(integer(GL_MAX_LABEL_LENGTH)) + 10, 'n');
    array.label(longer);
    EXPECT_EQ(array.label(), longer);
    EXPECT_EQ(labelOf(GL_VERTEX_ARRAY, array.identifier()),
              longer.substr(0, static_cast<std::size_t>(integer(GL_MAX_LABEL_LENGTH)) - 1));
}

} // namespace
