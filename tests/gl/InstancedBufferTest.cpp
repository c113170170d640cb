// Per-instance vertex buffers: where their attributes are wired, how they advance, and what a
// few instances draw, read back pixel by pixel.
#include <GL/glew.h>

#include <cstddef>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/Program.hpp>
#include <tovra/Transformable.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/layout.hpp>

#include "BuffersGL.hpp"
#include "DrawGL.hpp"
#include "Files.hpp"
#include "Throws.hpp"

namespace {

using tovra::EditMode;
using tovra::VertexArray;
using tovra::VerticeBuffer;
using namespace tovra::layout;
using namespace tovra::test::buffers;
using Layout = std::list<Value>;

// The divisor belongs to the vertex array, so it is asked for through `inVertexArray`. Starting
// from -1 tells a query that GL refused from a real divisor, which is 0 or more.
GLint divisorOf(GLuint vertexArray, GLuint index) {
    return inVertexArray(vertexArray, [&] {
        GLint divisor = -1;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
        return divisor;
    });
}

// GL's limit on locations, at least 16; the tests at the end of the range count back from it,
// since drivers may give more.
GLuint maxAttributes() {
    return static_cast<GLuint>(integer(GL_MAX_VERTEX_ATTRIBS));
}

// What one location should read: `size` counts floats and `offset` counts bytes from the start of
// a record. A matrix needs four of these, one for each column, 16 bytes apart.
struct Wiring {
    GLuint location;
    GLint size;
    std::uintptr_t offset;
};

// Adds to the shared buffer fixture a check of the attribute state that GL itself holds, so tests
// compare wiring and not what the buffer object says of itself.
class InstancedBufferTest : public BuffersTest {
protected:
    /// Every location in `expected` reads `buffer` with its size and offset, the given stride
    /// and divisor, enabled.
    static void expectWired(const VertexArray& vertexArray, const VerticeBuffer& buffer,
                            const std::vector<Wiring>& expected, GLint stride, GLint divisor) {
        for (const Wiring& wiring : expected) {
            // Names the location in the message of a failed check, as the loop runs the same
            // checks for each one.
            SCOPED_TRACE(wiring.location);
            const Attribute attribute = attributeOf(vertexArray.identifier(), wiring.location);
            EXPECT_EQ(attribute.buffer, static_cast<GLint>(buffer.identifier()));
            EXPECT_EQ(attribute.size, wiring.size);
            EXPECT_EQ(attribute.offset, wiring.offset);
            EXPECT_EQ(attribute.stride, stride);
            EXPECT_EQ(attribute.type, GL_FLOAT);
            EXPECT_EQ(attribute.enabled, GL_TRUE);
            EXPECT_EQ(divisorOf(vertexArray.identifier(), wiring.location), divisor);
        }
    }
};

TEST_F(InstancedBufferTest, LocationsStartAfterThoseWiredAndAMatrixTakesFour) {
    const VertexArray vertexArray(false);
    // Counts are in floats: 30 floats of 3 + 2 are six vertices of 20 bytes each. The two values
    // take locations 0 and 1.
    const VerticeBuffer vertices(vertexArray, {VEC3, VEC2}, 30, EditMode::STATIC);
    // The empty braces at the end make the buffer per instance with the defaults, divisor 1 and
    // the first location after those wired. A record is 4 + 16 = 20 floats, 80 bytes.
    const VerticeBuffer instances(vertexArray, {VEC4, MAT4}, 40, EditMode::DYNAMIC, {});

    EXPECT_EQ(instances.firstLocation(), 2u);
    EXPECT_EQ(instances.attributeDivisor(), 1u);
    expectWired(vertexArray, vertices, {{0, 3, 0}, {1, 2, 12}}, 20, 0);
    // The VEC4 takes location 2 and the matrix 3 to 6, its columns following at 16, 32, 48 and 64
    // bytes.
    expectWired(vertexArray, instances, {{2, 4, 0}, {3, 4, 16}, {4, 4, 32}, {5, 4, 48}, {6, 4, 64}},
                80, 1);
    EXPECT_EQ(attributeOf(vertexArray.identifier(), 7).enabled, GL_FALSE);
    // Construction leaves the vertex array and the newest buffer bound, and callers may see that
    // state.
    EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
    EXPECT_EQ(boundArrayBuffer(), instances.identifier());
}

TEST_F(InstancedBufferTest, AGivenLocationAndDivisorAreWiredThere) {
    const VertexArray vertexArray(false);
    const VerticeBuffer vertices(vertexArray, {VEC2}, 12, EditMode::STATIC);
    // The braces give the divisor first and the location second: advance every third instance,
    // start at 6. A record is 3 + 1 floats, 16 bytes, with the VEC1 at byte 12.
    const VerticeBuffer instances(vertexArray, {VEC3, VEC1}, 8, EditMode::STATIC, {3, 6});
    EXPECT_EQ(instances.firstLocation(), 6u);
    expectWired(vertexArray, instances, {{6, 3, 0}, {7, 1, 12}}, 16, 3);
    expectWired(vertexArray, vertices, {{0, 2, 0}}, 8, 0);
    // Locations between the two buffers must stay off: a chosen start does not fill the gap.
    for (const GLuint unused : {1u, 2u, 3u, 4u, 5u})
        EXPECT_EQ(attributeOf(vertexArray.identifier(), unused).enabled, GL_FALSE) << unused;
}

// The last four locations hold a matrix exactly: the bound is GL's count, not one short of it.
TEST_F(InstancedBufferTest, AMatrixFitsInTheLastFourLocations) {
    const VertexArray vertexArray(false);
    // With 16 locations this is 12, and the matrix takes 12 to 15.
    const GLuint last = maxAttributes() - 4;
    const VerticeBuffer instances(vertexArray, {MAT4}, 32, EditMode::STATIC, {2, last});
    EXPECT_EQ(instances.firstLocation(), last);
    expectWired(vertexArray, instances,
                {{last, 4, 0}, {last + 1, 4, 16}, {last + 2, 4, 32}, {last + 3, 4, 48}}, 64, 2);
}

// The floats of the matrices, column by column, as GL reads a mat4 attribute.
std::vector<float> floatsOf(const std::vector<glm::mat4>& matrices) {
    // glm stores a matrix as 16 floats in a row, column after column, so each one is copied whole
    // without transposing.
    std::vector<float> floats;
    for (const glm::mat4& matrix : matrices)
        floats.insert(floats.end(), glm::value_ptr(matrix), glm::value_ptr(matrix) + 16);
    return floats;
}

TEST_F(InstancedBufferTest, ModelsOfTransformablesAreWrittenAsRecords) {
    std::vector<tovra::Transformable> objects;
    // Position, rotation and scaling all depend on `x`, so no two models are equal and records in
    // the wrong order would show.
    for (const float x : {1.0f, -2.0f, 3.5f}) {
        objects.emplace_back(glm::vec3(x, 2.0f * x, 0.25f), glm::vec3(0.0f));
        objects.back().setRotation(30.0f * x, tovra::Transformable::Y);
        objects.back().setScaling(glm::vec3(x, 1.0f, 2.0f));
    }
    const VertexArray vertexArray(false);
    // Starts with room for no floats, so `set` has to make the store that holds the models.
    VerticeBuffer models(vertexArray, {MAT4}, 0, EditMode::DYNAMIC, {});
    models.set(objects);
    EXPECT_EQ(models.instances(), 3u);
    std::vector<glm::mat4> expected;
    for (const auto& object : objects)
        expected.push_back(object.model());
    // Three models of 16 floats are 48. The store is read back from GL and compared with what
    // `model()` gives for each object.
    EXPECT_EQ(storeOf<float>(models.identifier(), 48), floatsOf(expected));

    tovra::Transformable another(glm::vec3(9.0f, 8.0f, 7.0f), glm::vec3(1.0f));
    another.setRotation(90.0f, tovra::Transformable::X);
    // `<<` appends where `set` replaced: the three earlier records must still be there, before the
    // new one.
    models << another;
    expected.push_back(another.model());
    EXPECT_EQ(models.instances(), 4u);
    EXPECT_EQ(storeOf<float>(models.identifier(), 64), floatsOf(expected));
    // Checked against the buffer's present name, which may have changed as the store grew.
    expectWired(vertexArray, models, {{0, 4, 0}, {1, 4, 16}, {2, 4, 32}, {3, 4, 48}}, 64, 1);
}

TEST_F(InstancedBufferTest, ModelsAreRefusedByALayoutOtherThanOneMatrix) {
    const tovra::Transformable object(glm::vec3(1.0f), glm::vec3(0.0f));
    const VertexArray vertexArray(false);
    // Four VEC4 weigh 16 floats, as a matrix does, so comparing weights would let them through;
    // the second layout begins with a matrix but has a float more. Both must be refused.
    for (const Layout& layout : {Layout{VEC4, VEC4, VEC4, VEC4}, Layout{MAT4, VEC1}}) {
        VerticeBuffer buffer(vertexArray, layout, std::vector<float>(17, 1.0f), EditMode::STATIC);
        const GLuint name = buffer.identifier();
        EXPECT_THROW(buffer.push_back(object), std::invalid_argument);
        EXPECT_THROW(buffer.set(std::vector{object}), std::invalid_argument);
        EXPECT_EQ(buffer.identifier(), name);
        // Name and contents together show that the refusal came before anything was written or
        // allocated.
        EXPECT_EQ(storeOf<float>(name, 17), std::vector<float>(17, 1.0f));
    }
    EXPECT_NO_GL_ERROR();
}

// A moved-from buffer refuses models as it refuses any other insertion, not for its layout
// (it has none left); the buffer it moved into keeps its store.
TEST_F(InstancedBufferTest, ModelsIntoAMovedFromBufferAreRefusedAsMovedFrom) {
    const tovra::Transformable object(glm::vec3(1.0f), glm::vec3(0.0f));
    const VertexArray vertexArray(false);
    VerticeBuffer models(vertexArray, {MAT4}, std::vector<float>(16, 3.0f), EditMode::STATIC, {});
    const VerticeBuffer moved(std::move(models));
    // `std::invalid_argument`, thrown for a wrong layout, is itself a `std::logic_error`, so it is
    // the text and not the type that tells the two refusals apart.
    EXPECT_EQ(tovra::test::messageOf<std::logic_error>([&] { models.push_back(object); }),
              "Cannot insert into a VerticeBuffer that holds no buffer (moved from).");
    EXPECT_EQ(tovra::test::messageOf<std::logic_error>([&] { models.set(std::vector{object}); }),
              "Cannot set a VerticeBuffer that holds no buffer (moved from).");
    // The source's failed insertions must not reach the store that now belongs to `moved`.
    EXPECT_EQ(storeOf<float>(moved.identifier(), 16), std::vector<float>(16, 3.0f));
    EXPECT_NO_GL_ERROR();
}

TEST_F(InstancedBufferTest, TheFirstBufferOfAnEmptyVertexArrayStartsAtZero) {
    const VertexArray vertexArray(false);
    const VerticeBuffer instances(vertexArray, {VEC2}, 8, EditMode::STATIC, {});
    EXPECT_EQ(instances.firstLocation(), 0u);
    // With nothing wired before it the buffer begins at 0, and is per instance all the same, with
    // divisor 1.
    expectWired(vertexArray, instances, {{0, 2, 0}}, 8, 1);
}

TEST_F(InstancedBufferTest, GrowthWiresTheNewNameAtTheSameLocationsAndDivisor) {
    const VertexArray vertexArray(false);
    const VerticeBuffer vertices(vertexArray, {VEC3}, 9, EditMode::STATIC);
    // The divisor is given and the location left open, so the matrix starts at 1, after the VEC3
    // at 0.
    VerticeBuffer instances(vertexArray, {MAT4}, std::vector<float>(16, 1.0f), EditMode::STATIC,
                            {2, std::nullopt});
    const GLuint before = instances.identifier();
    instances.setGrowth(2.0);
    // The store is full with its 16 floats, so 16 more need a new buffer. An attribute keeps the
    // buffer it was wired to, so without wiring again the vertex array would go on reading the old
    // name.
    instances << std::vector<float>(16, 2.0f);
    EXPECT_NE(instances.identifier(), before);
    expectWired(vertexArray, instances, {{1, 4, 0}, {2, 4, 16}, {3, 4, 32}, {4, 4, 48}}, 64, 2);
    std::vector<float> expected(16, 1.0f);
    // `resize` fills only the added elements, giving 16 ones followed by 16 twos.
    expected.resize(32, 2.0f);
    EXPECT_EQ(storeOf<float>(instances.identifier(), 32), expected);
}

TEST_F(InstancedBufferTest, WeightVerticesAndInstancesCountRecords) {
    // `floats` is how much is stored and `weight` how many floats make a record. The last two
    // members are the expected counts: whole records, and the instances they serve.
    struct Case {
        const char* name;
        Layout layout;
        std::size_t floats;
        GLuint divisor;
        std::size_t weight;
        std::size_t records;
        std::size_t instances;
    };
    // Records are floats divided by weight, rounded down: 40 / 19 gives 2 and the two floats left
    // over do not count. Instances are records times divisor: 3 records that each serve 4
    // instances cover 12.
    const Case cases[] = {
        {"a matrix", {MAT4}, 48, 1, 16, 3, 3},
        {"a matrix and a colour, one part record", {MAT4, VEC3}, 40, 1, 19, 2, 2},
        {"every fourth instance", {VEC4}, 12, 4, 4, 3, 12},
        {"empty", {VEC2}, 0, 1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VertexArray vertexArray(false);
        VerticeBuffer buffer(vertexArray, c.layout, c.floats, EditMode::STATIC, {c.divisor, {}});
        // Filled with exactly the number of floats it was made for; the empty case appends nothing
        // and must count no records.
        buffer << std::vector<float>(c.floats, 0.5f);
        EXPECT_EQ(weight(c.layout), c.weight);
        EXPECT_EQ(buffer.weight(), c.weight);
        EXPECT_EQ(buffer.vertices(), c.records);
        EXPECT_EQ(buffer.instances(), c.instances);
    }
    // A per-vertex buffer with a matrix: four locations, no divisor.
    const VertexArray vertexArray(false);
    // A record is 2 + 16 = 18 floats, 72 bytes, so 36 floats are two vertices. The matrix begins
    // at byte 8, after the VEC2. Without the last argument the buffer is per vertex and reports 0
    // instances.
    const VerticeBuffer matrices(vertexArray, {VEC2, MAT4}, std::vector<float>(36, 0.0f),
                                 EditMode::STATIC);
    EXPECT_EQ(matrices.vertices(), 2u);
    EXPECT_EQ(matrices.instances(), 0u);
    expectWired(vertexArray, matrices, {{0, 2, 0}, {1, 4, 8}, {2, 4, 24}, {3, 4, 40}, {4, 4, 56}},
                72, 0);
}

TEST_F(InstancedBufferTest, ALayoutThatCannotAdvancePerInstanceIsRefusedAndNothingChanges) {
    struct Case {
        const char* name;
        Layout layout;
        VerticeBuffer::PerInstance instancing;
        const char* says;
    };
    const GLuint most = maxAttributes();
    // The last three rows sit just over the limit. With 16 locations: a start at 16 is one past
    // the last, a matrix at 13 needs 13 to 16, and 15 single floats after the two wired locations
    // would run from 2 to 16.
    const Case cases[] = {
        {"divisor 0", {VEC2}, {0, {}}, "divisor 0"},
        {"an empty layout", {}, {1, {}}, "empty layout"},
        {"a value of 5", {VEC2, static_cast<Value>(5)}, {1, {}}, "layout value 5"},
        {"a value of 0", {static_cast<Value>(0)}, {1, {}}, "layout value 0"},
        {"a location past the last", {VEC2}, {1, most}, "from location"},
        {"a matrix past the last location", {MAT4}, {1, most - 3}, "4 locations"},
        {"after the wired ones, too many", Layout(most - 1, VEC1), {1, {}}, "from location 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VertexArray vertexArray(false);
        const VerticeBuffer vertices(vertexArray, {VEC3, VEC3}, 12, EditMode::STATIC);
        // The vertices' constructor leaves its bindings behind. They are cleared so that the zeros
        // checked after the refusal show it left nothing bound.
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);

        const std::string message = tovra::test::messageOf<std::invalid_argument>([&] {
            const VerticeBuffer refused(vertexArray, c.layout, 16, EditMode::STATIC, c.instancing);
        });
        // Only the part of the message that names the reason is matched, so each case is known to
        // fail for its own reason.
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(boundVertexArray(), 0u);
        EXPECT_EQ(boundArrayBuffer(), 0u);
        // The full range of locations is looked at: the two of `vertices` stay enabled, the others
        // stay off, and no divisor was set before the refusal.
        for (GLuint index = 0; index < most; ++index) {
            const Attribute attribute = attributeOf(vertexArray.identifier(), index);
            EXPECT_EQ(attribute.enabled, index < 2 ? GL_TRUE : GL_FALSE) << index;
            EXPECT_EQ(divisorOf(vertexArray.identifier(), index), 0) << index;
        }
    }
}

/// Four instances of a one-pixel square on a 4 × 2 target: each moved by its own matrix, the
/// colour advancing every second instance from a third buffer on the same vertex array.
TEST_F(InstancedBufferTest, AFewInstancesDrawWhereTheirAttributesSay) {
    const tovra::test::TempDir dir;
    tovra::Program program;
    // The shader fixes its locations, so they must match the order in which the buffers are made
    // below: the square at 0, the matrix at 1 to 4, the colour at 5.
    tovra::test::draw::linkProgram(
        program, dir, "instances",
        "#version 330 core\n"
        "layout(location = 0) in vec2 position;\n"
        "layout(location = 1) in mat4 model;\n"
        "layout(location = 5) in vec3 colour;\n"
        "out vec3 shade;\n"
        "void main() { gl_Position = model * vec4(position, 0.0, 1.0); shade = colour; }\n",
        "#version 330 core\n"
        "in vec3 shade;\n"
        "out vec4 result;\n"
        "void main() { result = vec4(shade, 1.0); }\n");

    // The square covers pixel (0, 0): x from -1 to -0.5, y from -1 to 0.
    const VertexArray vertexArray(false);
    // Six vertices make two triangles. Clip space is 2 wide and 2 high, so on a 4 x 2 target a
    // pixel measures 0.5 by 1, which is the size of the square.
    const VerticeBuffer square(vertexArray, {VEC2},
                               std::vector<float>{-1.0f, -1.0f, -0.5f, -1.0f, -0.5f, 0.0f, -1.0f,
                                                  -1.0f, -0.5f, 0.0f, -1.0f, 0.0f},
                               EditMode::STATIC);
    std::vector<float> matrices;
    // Column and row of the pixel for each instance, counted from the bottom left.
    const int placed[4][2] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    for (const auto& pixel : placed) {
        // A step of one pixel is 0.5 in x and 1 in y: {3, 1} moves the square by (1.5, 1), onto x
        // from 0.5 to 1 and y from 0 to 1.
        const glm::mat4 model =
            glm::translate(glm::mat4(1.0f), glm::vec3(0.5f * static_cast<float>(pixel[0]),
                                                      static_cast<float>(pixel[1]), 0.0f));
        const float* column = &model[0][0];
        matrices.insert(matrices.end(), column, column + 16);
    }
    const VerticeBuffer models(vertexArray, {MAT4}, matrices, EditMode::STATIC, {});
    // Made after the models, so it starts at location 5. With divisor 2 the first colour serves
    // instances 0 and 1 and the second serves 2 and 3.
    const VerticeBuffer colours(vertexArray, {VEC3},
                                std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
                                EditMode::STATIC, {2, {}});
    // If the locations did not agree with the shader the picture would be meaningless, so the test
    // stops here.
    ASSERT_EQ(models.firstLocation(), 1u);
    ASSERT_EQ(colours.firstLocation(), 5u);

    const tovra::test::draw::Target target(4, 2);
    ASSERT_TRUE(target.complete());
    program.use();
    vertexArray.bind();
    // The counts come from the buffers: 12 floats in pairs are 6 vertices, and four matrices at
    // divisor 1 are 4 instances.
    glDrawArraysInstanced(GL_TRIANGLES, 0, static_cast<GLsizei>(square.vertices()),
                          static_cast<GLsizei>(models.instances()));
    glUseProgram(0);

    using Pixel = tovra::test::draw::Pixel;
    // What a pixel holds where no instance was drawn.
    const Pixel black{0, 0, 0, 255};
    const Pixel red{255, 0, 0, 255};
    const Pixel green{0, 255, 0, 255};
    // Bottom row first.
    const std::vector<Pixel> expected = {red, black, green, black, black, red, black, green};
    // Instances 0 and 1 put red at (0, 0) and (1, 1), instances 2 and 3 put green at (2, 0) and
    // (3, 1). A matrix read from the wrong offset would move a square, and a wrong divisor would
    // change its colour.
    EXPECT_EQ(target.pixels(), expected);
}

} // namespace
