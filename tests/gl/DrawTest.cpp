/*
 * Draws points and triangles through vertex and element buffers into an 8 × 8 offscreen target and
 * reads the pixels back to see which vertices took part. The fixture makes the target and a shader
 * program current first; a test then fills buffers, mostly with pixel centres, draws, and compares
 * lit() with the pixels it expects. A lit pixel stays lit until a clear, so a test that wants two
 * separate pictures has to clear in between. Some tests also check which vertex array a draw
 * leaves bound, since that binding is context state other code would meet.
 */
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/layout.hpp>

#include "BuffersGL.hpp"
#include "Files.hpp"
#include "GLContext.hpp"

namespace {

using tovra::EditMode;
using tovra::ElementBuffer;
using tovra::VertexArray;
using tovra::VerticeBuffer;

constexpr int side = 8;

// Each instance one row further up.
constexpr const char* vertexText = R"(#version 450
layout(location = 0) in vec2 aPosition;
void main() {
    gl_Position = vec4(aPosition + vec2(0.0, 0.25 * float(gl_InstanceID)), 0.0, 1.0);
}
)";
// Full white gives a red byte of 255 wherever a fragment landed, which is the channel lit() looks
// at.
constexpr const char* fragmentText =
    "#version 450\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";

/// The centre of pixel (column, row) of the 8 × 8 target, in clip coordinates.
std::vector<float> centre(int column, int row) {
    // Index 0 gives -1 + 0.5 * 0.25 = -0.875 and index 7 gives 0.875. A point at the centre is
    // half a pixel from the edges, so rounding cannot light a neighbour.
    const auto at = [](int index) {
        return -1.0f + (static_cast<float>(index) + 0.5f) * 0.25f;
    };
    return {at(column), at(row)};
}

/// The centres of the pixels of `row` at the given columns, one vertex each.
std::vector<float> points(const std::vector<int>& columns, int row = 0) {
    // Vertex i is the i-th column given: {1, 3} in row 0 becomes -0.625, -0.875, -0.125, -0.875.
    // Index buffers in the tests count on this order.
    std::vector<float> floats;
    for (const int column : columns) {
        const std::vector<float> point = centre(column, row);
        floats.insert(floats.end(), point.begin(), point.end());
    }
    return floats;
}

/// The lit pixels, as "column,row" in reading order from the bottom row.
using Lit = std::vector<std::string>;

class DrawTest : public tovra::test::GLTest {
protected:
    void SetUp() override {
        glGenFramebuffers(1, &target);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, side, side);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        // A fatal failure here ends SetUp with program still null. GoogleTest then skips the test
        // body but still runs TearDown, which does not touch program.
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GL_FRAMEBUFFER_COMPLETE);
        glViewport(0, 0, side, side);
        // The clear has to leave red at 0, or lit() would count untouched pixels. The colour stays
        // set, so a test can call glClear again for a fresh picture.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);

        tovra::test::writeFile(dir / "d.vert", vertexText);
        tovra::test::writeFile(dir / "d.frag", fragmentText);
        program = std::make_unique<tovra::Program>(dir / "d.vert", dir / "d.frag");
        program->use();
    }

    void TearDown() override {
        // The program member is destroyed only after TearDown, and GL puts off deleting a program
        // that is still in use, so it is taken out of use here.
        glUseProgram(0);
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(1, &colour);
        glDeleteFramebuffers(1, &target);
        GLTest::TearDown();
    }

    /// Every pixel the draws lit.
    static Lit lit() {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side * side * 4));
        // Rows arrive from the bottom up, and 8 * 4 = 32 bytes a row needs no padding at the
        // default pack alignment of 4. Pixel (3, 1) therefore starts at byte (1 * 8 + 3) * 4 = 44.
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        Lit found;
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column)
                if (pixels[static_cast<std::size_t>((row * side + column) * 4)] != 0)
                    found.push_back(std::to_string(column) + "," + std::to_string(row));
        return found;
    }

    GLuint target = 0;
    GLuint colour = 0;
    tovra::test::TempDir dir;
    // A pointer, so that it can be made in SetUp once the shader files are written; declared after
    // dir, it is destroyed before it.
    std::unique_ptr<tovra::Program> program;
};

TEST_F(DrawTest, VerticesDrawEveryWholeVertexHeld) {
    const VertexArray array(false);
    const VerticeBuffer vertices(array, {tovra::layout::VEC2}, points({0, 2, 3, 7}),
                                 EditMode::STATIC);
    // With nothing bound, the points can appear only if draw() binds the vertex array itself.
    glBindVertexArray(0);
    vertices.draw(GL_POINTS);
    EXPECT_EQ(lit(), (Lit{"0,0", "2,0", "3,0", "7,0"}));
    EXPECT_EQ(tovra::test::buffers::boundVertexArray(), array.identifier());
}

TEST_F(DrawTest, VerticesDrawTrianglesByDefault) {
    const VertexArray array(false);
    // Two triangles over the whole target, and one float that makes no whole vertex.
    const VerticeBuffer vertices(array, {tovra::layout::VEC2},
                                 {-1, -1, 1, -1, 1, 1, 1, 1, -1, 1, -1, -1, 0.5f},
                                 EditMode::STATIC);
    // 13 floats at two per vertex make 6 whole vertices; the odd float is held but not drawn.
    ASSERT_EQ(vertices.vertices(), 6u);
    vertices.draw();
    EXPECT_EQ(lit().size(), static_cast<std::size_t>(side * side));
}

TEST_F(DrawTest, VerticesDrawInstances) {
    const VertexArray array(false);
    const VerticeBuffer vertices(array, {tovra::layout::VEC2}, points({1, 4}), EditMode::STATIC);
    vertices.draw(GL_POINTS, 3);
    // Two points times three instances. The shader lifts instance 1 to row 1 and instance 2 to row
    // 2.
    EXPECT_EQ(lit(), (Lit{"1,0", "4,0", "1,1", "4,1", "1,2", "4,2"}));
}

TEST_F(DrawTest, ElementsDrawTheIndexedVertices) {
    const VertexArray array(false);
    const VerticeBuffer vertices(array, {tovra::layout::VEC2}, points({0, 1, 2, 3, 4, 5, 6, 7}),
                                 EditMode::STATIC);
    // Vertex i sits in column i, so the lit columns read directly as the indices. Their order 6,
    // 1, 3 does not show, because lit() scans from left to right.
    const ElementBuffer indices(array, std::vector<unsigned>{6, 1, 3}, EditMode::STATIC);
    glBindVertexArray(0);
    indices.draw(GL_POINTS);
    EXPECT_EQ(lit(), (Lit{"1,0", "3,0", "6,0"}));
    EXPECT_EQ(tovra::test::buffers::boundVertexArray(), array.identifier());
    EXPECT_EQ(tovra::test::buffers::boundElementBuffer(), indices.identifier());
}

// Owners moved into containers keep drawing; a growth after the vertex array moved wires the
// new store into the vertex array that holds the name now.
TEST_F(DrawTest, MovedOwnersDrawAndTheirVertexArrayMayMove) {
    std::vector<VertexArray> arrays;
    std::optional<VertexArray> made(std::in_place, false);
    VerticeBuffer vertices(*made, {tovra::layout::VEC2}, points({1, 3}), EditMode::STATIC);
    ElementBuffer indices(*made, std::vector<unsigned>{0}, EditMode::STATIC);
    arrays.push_back(std::move(*made));
    // Destroys the moved-from vertex array, so a buffer that still reached for the original object
    // would have nothing valid to find.
    made.reset();
    std::vector<VerticeBuffer> vertexBuffers;
    vertexBuffers.push_back(std::move(vertices));
    std::vector<ElementBuffer> indexBuffers;
    indexBuffers.push_back(std::move(indices));

    // The store was made from exactly two vertices, so this append has to re-create it. The
    // vertices are now columns 1, 3 and 6, and the index appended next, 2, picks column 6.
    vertexBuffers[0].push_back(points({6}));
    indexBuffers[0].push_back({2});
    // The moved-from owners hold nothing and draw nothing.
    vertices.draw(GL_POINTS);
    indices.draw(GL_POINTS);
    EXPECT_EQ(lit(), Lit{});
    indexBuffers[0].draw(GL_POINTS);
    EXPECT_EQ(lit(), (Lit{"1,0", "6,0"}));
    // Columns 1 and 6 are already lit by the indexed draw; without the clear the next check could
    // not tell whether the vertex draw lit them too.
    glClear(GL_COLOR_BUFFER_BIT);
    vertexBuffers[0].draw(GL_POINTS);
    EXPECT_EQ(lit(), (Lit{"1,0", "3,0", "6,0"}));
    const GLuint array = arrays[0].identifier();
    EXPECT_EQ(tovra::test::buffers::attributeOf(array, 0).buffer,
              static_cast<GLint>(vertexBuffers[0].identifier()));
    EXPECT_EQ(tovra::test::buffers::elementBufferOf(array), indexBuffers[0].identifier());
}

TEST_F(DrawTest, ElementsDrawInstances) {
    const VertexArray array(false);
    const VerticeBuffer vertices(array, {tovra::layout::VEC2}, points({0, 1, 2, 3, 4, 5, 6, 7}),
                                 EditMode::STATIC);
    const ElementBuffer indices(array, std::vector<unsigned>{5, 2}, EditMode::STATIC);
    indices.draw(GL_POINTS, 2);
    EXPECT_EQ(lit(), (Lit{"2,0", "5,0", "2,1", "5,1"}));
}

TEST_F(DrawTest, ElementsDrawTheirOwnIndicesWhereAnotherBufferWasBoundSince) {
    const VertexArray array(false);
    const VerticeBuffer vertices(array, {tovra::layout::VEC2}, points({0, 1, 2, 3, 4, 5, 6, 7}),
                                 EditMode::STATIC);
    const ElementBuffer first(array, std::vector<unsigned>{0, 7}, EditMode::STATIC);
    // Made second, so the vertex array records this one.
    const ElementBuffer second(array, std::vector<unsigned>{4, 5}, EditMode::STATIC);
    // The vertex array still points at the second buffer, so a draw that bound the vertex array
    // alone would light columns 4 and 5.
    first.draw(GL_POINTS);
    EXPECT_EQ(lit(), (Lit{"0,0", "7,0"}));
}

TEST_F(DrawTest, ElementsDrawTrianglesByDefault) {
    const VertexArray array(false);
    const VerticeBuffer vertices(array, {tovra::layout::VEC2}, {-1, -1, 1, -1, 1, 1, -1, 1},
                                 EditMode::STATIC);
    // The two triangles share the diagonal from vertex 0 to vertex 2 and together cover the 64
    // pixels.
    const ElementBuffer indices(array, std::vector<unsigned>{0, 1, 2, 2, 3, 0}, EditMode::STATIC);
    indices.draw();
    EXPECT_EQ(lit().size(), static_cast<std::size_t>(side * side));
}

TEST_F(DrawTest, NothingToDrawMakesNoCall) {
    const VertexArray array(false);
    // Room for 16 elements but none held. Next to it stand the other ways to have nothing: one
    // float of a two-float vertex, floats without a layout to make vertices of, no indices, and an
    // instance count of 0.
    const VerticeBuffer noVertices(array, {tovra::layout::VEC2}, 16, EditMode::DYNAMIC);
    const VerticeBuffer partOfOne(array, {tovra::layout::VEC2}, std::vector<float>{0.5f},
                                  EditMode::STATIC);
    const VerticeBuffer noLayout(array, {}, points({1, 2}), EditMode::STATIC);
    const ElementBuffer noIndices(array, 16, EditMode::DYNAMIC);
    const VerticeBuffer some(array, {tovra::layout::VEC2}, points({3}), EditMode::STATIC);
    const ElementBuffer someIndices(array, std::vector<unsigned>{0}, EditMode::STATIC);
    // Made last because constructing a buffer binds its own vertex array, which would displace
    // this one.
    const VertexArray other(true);
    // Not even the bind: the other vertex array stays bound.
    noVertices.draw();
    noVertices.draw(GL_POINTS, 4);
    partOfOne.draw(GL_POINTS);
    noLayout.draw(GL_POINTS);
    noIndices.draw(GL_POINTS);
    noIndices.draw(GL_POINTS, 4);
    some.draw(GL_POINTS, 0);
    someIndices.draw(GL_POINTS, 0);
    EXPECT_EQ(tovra::test::buffers::boundVertexArray(), other.identifier());
    EXPECT_TRUE(lit().empty());
}

TEST_F(DrawTest, ANegativeInstanceCountReachesGL) {
    const VertexArray array(false);
    const VerticeBuffer vertices(array, {tovra::layout::VEC2}, points({3}), EditMode::STATIC);
    const ElementBuffer indices(array, std::vector<unsigned>{0}, EditMode::STATIC);
    // A count of 0 is filtered out before GL, a negative one is not: it is passed on and GL
    // answers with an error. Reading the error clears it, so the check after the element draw sees
    // that draw's own error.
    vertices.draw(GL_POINTS, -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    indices.draw(GL_POINTS, -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    EXPECT_TRUE(lit().empty());
}

} // namespace
