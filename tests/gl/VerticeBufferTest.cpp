/*
 * Checks a float vertex buffer that records its layout in a vertex array, by comparing what GL
 * reports with worked tables. Tests mostly build a vertex array, then a buffer on it, act on the
 * buffer and read GL back through the helpers of BuffersGL.hpp. Two tables drive the loops: one
 * gives the expected attribute wiring, the other the expected counts. Several tests rely on
 * construction leaving both the vertex array and the buffer bound, so the order in which objects
 * are made decides what is current. The later tests cover binding, destruction and ordering by GL
 * name.
 */
#include <GL/glew.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <type_traits>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/layout.hpp>

#include "BuffersGL.hpp"

namespace {

using tovra::EditMode;
using tovra::VertexArray;
using tovra::VerticeBuffer;
using namespace tovra::layout;
using namespace tovra::test::buffers;
using Layout = std::list<tovra::layout::Value>;
using Floats = std::vector<float>;

// Gives the suite its own name while keeping the SetUp of the base, which starts each test with no
// vertex array or buffer bound.
class VerticeBufferTest : public BuffersTest {};

// The half added to each index keeps every value nonzero and exact in a float at these sizes, so a
// zeroed store or a shifted copy cannot pass an exact comparison. counting(3) gives 0.5, 1.5, 2.5,
// and counting(0) an empty vector.
Floats counting(std::size_t count) {
    Floats floats(count);
    for (std::size_t i = 0; i < count; ++i)
        floats[i] = static_cast<float>(i) + 0.5f;
    return floats;
}

// Everything here is decided at compile time: a broken trait stops the build, and the body does
// nothing at run time.
TEST_F(VerticeBufferTest, TypeTraits) {
    static_assert(std::is_base_of_v<tovra::DynamicBuffer<float, GL_ARRAY_BUFFER>, VerticeBuffer>);
    static_assert(std::has_virtual_destructor_v<VerticeBuffer>);
    static_assert(!std::is_copy_constructible_v<VerticeBuffer>);
    static_assert(!std::is_copy_assignable_v<VerticeBuffer>);
    static_assert(
        std::is_constructible_v<VerticeBuffer, const VertexArray&, Layout, std::size_t, EditMode>);
    static_assert(
        std::is_constructible_v<VerticeBuffer, const VertexArray&, Layout, Floats, EditMode>);
    // The buffer keeps a reference: a temporary vertex array is refused.
    static_assert(
        !std::is_constructible_v<VerticeBuffer, VertexArray&&, Layout, std::size_t, EditMode>);
    static_assert(!std::is_constructible_v<VerticeBuffer, VertexArray&&, Layout, Floats, EditMode>);
}

// Stride and offsets are in bytes, sizes in floats. The sizes and offsets lists run in parallel,
// one entry for each layout value.
struct WiringCase {
    const char* name;
    Layout layout;
    GLint stride;
    std::vector<GLint> sizes;
    std::vector<std::uintptr_t> offsets;
};

// For "every size", 1 + 4 + 2 + 3 = 10 floats make a stride of 40 bytes, and the offsets add up
// the sizes before each attribute: 0, 4, 4 + 16 = 20, 20 + 8 = 28. Other tests pick rows 0 and 2
// by index, so new rows belong at the end.
const WiringCase wiringCases[] = {
    {"position and colour", {VEC3, VEC3}, 24, {3, 3}, {0, 12}},
    {"position and texture coordinate", {VEC3, VEC2}, 20, {3, 2}, {0, 12}},
    {"every size", {VEC1, VEC4, VEC2, VEC3}, 40, {1, 4, 2, 3}, {0, 4, 20, 28}},
    {"one attribute", {VEC4}, 16, {4}, {0}},
};

/// Each layout value is one attribute of the vertex array, on the buffer's current name; the
/// attribute after the last is left disabled.
void expectWiring(const VertexArray& vertexArray, const VerticeBuffer& buffer,
                  const WiringCase& c) {
    for (GLuint index = 0; index < c.sizes.size(); ++index) {
        SCOPED_TRACE(index);
        const Attribute attribute = attributeOf(vertexArray.identifier(), index);
        EXPECT_EQ(attribute.size, c.sizes[index]);
        EXPECT_EQ(attribute.stride, c.stride);
        EXPECT_EQ(attribute.type, GL_FLOAT);
        EXPECT_EQ(attribute.normalized, GL_FALSE);
        EXPECT_EQ(attribute.enabled, GL_TRUE);
        EXPECT_EQ(attribute.buffer, static_cast<GLint>(buffer.identifier()));
        EXPECT_EQ(attribute.offset, c.offsets[index]);
    }
    // Attribute indices start at 0, so the count of attributes is also the first index the layout
    // must not have touched.
    const auto next = static_cast<GLuint>(c.sizes.size());
    EXPECT_EQ(attributeOf(vertexArray.identifier(), next).enabled, GL_FALSE);
}

TEST_F(VerticeBufferTest, ConstructionWiresTheLayoutIntoTheVertexArray) {
    for (const WiringCase& c : wiringCases) {
        SCOPED_TRACE(c.name);
        // Declared before the buffer so that it is destroyed after it, since the buffer refers to
        // it for its whole life.
        const VertexArray vertexArray(false);
        const VerticeBuffer buffer(vertexArray, c.layout, 64, EditMode::STATIC);
        EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
        EXPECT_EQ(boundArrayBuffer(), buffer.identifier());
        // Read from another binding, so that what is seen is what the vertex array recorded.
        glBindVertexArray(0);
        expectWiring(vertexArray, buffer, c);
        // Vertex array 0 must not have received the wiring meant for the one passed in.
        EXPECT_EQ(attributeOf(0, 0).enabled, GL_FALSE);
    }
}

// No capacity is given in this form: it comes from the data, so 18 floats leave a full buffer with
// no spare room.
TEST_F(VerticeBufferTest, ConstructionFromAnArrayWiresTheLayout) {
    const VertexArray vertexArray(false);
    const Floats data = counting(18);
    const VerticeBuffer buffer(vertexArray, {VEC3, VEC3}, data, EditMode::STATIC);
    EXPECT_EQ(buffer.size(), 18u);
    EXPECT_EQ(buffer.max_size(), 18u);
    EXPECT_EQ(storeOf<float>(buffer.identifier(), 18), data);
    expectWiring(vertexArray, buffer, wiringCases[0]);
}

// The buffer starts full at 18 floats, so a single extra float is enough to force a larger store.
TEST_F(VerticeBufferTest, GrowthRewiresTheNewObject) {
    const VertexArray vertexArray(false);
    const Floats data = counting(18);
    VerticeBuffer buffer(vertexArray, {VEC3, VEC3}, data, EditMode::STATIC);
    const GLuint before = buffer.identifier();
    // With the vertex array unbound, the append has to bind it again itself for the new wiring to
    // land in it.
    glBindVertexArray(0);

    buffer << Floats{99.f};

    EXPECT_EQ(buffer.size(), 19u);
    EXPECT_EQ(buffer.max_size(), 19u);
    // GL counts bytes: 19 floats of 4 bytes each.
    EXPECT_EQ(bufferParameter(buffer.identifier(), GL_BUFFER_SIZE), 19 * 4);
    Floats expected = data;
    expected.push_back(99.f);
    EXPECT_EQ(storeOf<float>(buffer.identifier(), 19), expected);
    // The name may be the same after growth, and that is accepted; if it changed, the old object
    // must have been deleted.
    if (buffer.identifier() != before) {
        EXPECT_EQ(glIsBuffer(before), GL_FALSE);
    }
    expectWiring(vertexArray, buffer, wiringCases[0]);
}

// Forty floats cannot fit the capacity of 16, and they make four whole vertices of ten floats. Row
// 2 of the wiring table describes this same layout.
TEST_F(VerticeBufferTest, SetRewiresTheNewObject) {
    const VertexArray vertexArray(false);
    VerticeBuffer buffer(vertexArray, {VEC1, VEC4, VEC2, VEC3}, 16, EditMode::DYNAMIC);
    buffer.set(counting(40));
    expectWiring(vertexArray, buffer, wiringCases[2]);
}

// With no attributes the weight is 0, so the vertex count must come out as 0 instead of dividing 5
// by it. Floats can still be appended.
TEST_F(VerticeBufferTest, AnEmptyLayoutWiresNothing) {
    const VertexArray vertexArray(false);
    VerticeBuffer buffer(vertexArray, {}, 8, EditMode::STATIC);
    buffer << counting(5);
    EXPECT_EQ(attributeOf(vertexArray.identifier(), 0).enabled, GL_FALSE);
    EXPECT_EQ(buffer.weight(), 0u);
    EXPECT_EQ(buffer.vertices(), 0u);
}

// Weight is the number of floats in one vertex, and vertices is size divided by weight, rounded
// down. Capacity is what the constructor is given, maxSize what is expected after the append.
struct CountCase {
    const char* name;
    Layout layout;
    std::size_t capacity;
    std::size_t floats;
    std::size_t weight;
    std::size_t size;
    std::size_t maxSize;
    std::size_t vertices;
};

// With 31 floats of weight 5, six vertices are whole and one float is left over. Nine floats in a
// capacity of 4 grow it to exactly 9, with no slack, and 9 / 2 gives 4 vertices.
const CountCase countCases[] = {
    {"position and colour", {VEC3, VEC3}, 128, 72, 6, 72, 128, 12},
    {"spare room", {VEC3, VEC2}, 64, 30, 5, 30, 64, 6},
    {"a partial vertex is not counted", {VEC3, VEC2}, 64, 31, 5, 31, 64, 6},
    {"grown past the capacity", {VEC2}, 4, 9, 2, 9, 9, 4},
    {"no floats", {VEC4}, 8, 0, 4, 0, 8, 0},
    {"an empty layout", {}, 8, 7, 0, 7, 8, 0},
};

TEST_F(VerticeBufferTest, WeightAndVertices) {
    for (const CountCase& c : countCases) {
        SCOPED_TRACE(c.name);
        const VertexArray vertexArray(false);
        VerticeBuffer buffer(vertexArray, c.layout, c.capacity, EditMode::STATIC);
        buffer << counting(c.floats);
        EXPECT_EQ(buffer.weight(), c.weight);
        EXPECT_EQ(buffer.size(), c.size);
        EXPECT_EQ(buffer.max_size(), c.maxSize);
        EXPECT_EQ(buffer.vertices(), c.vertices);
    }
}

// The swapped layout has the same weight of 5 and the longer one starts with the same two values,
// so neither a comparison of totals nor one of the common prefix would pass.
TEST_F(VerticeBufferTest, CompareLooksAtLengthAndOrder) {
    const struct {
        const char* name;
        Layout other;
        bool equal;
    } cases[] = {
        {"the same layout", {VEC3, VEC2}, true},
        {"the values swapped", {VEC2, VEC3}, false},
        {"shorter", {VEC3}, false},
        {"longer", {VEC3, VEC2, VEC2}, false},
        {"empty", {}, false},
    };
    const VertexArray vertexArray(false);
    const Layout layout{VEC3, VEC2};
    const VerticeBuffer buffer(vertexArray, layout, 4, EditMode::STATIC);
    EXPECT_TRUE(buffer.compare(layout));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buffer.compare(c.other), c.equal);
    }
}

// If the buffer shared the caller's list, the added VEC4 would raise the weight from 5 to 9.
TEST_F(VerticeBufferTest, TheLayoutIsTheBuffersOwnCopy) {
    const VertexArray vertexArray(false);
    Layout layout{VEC3, VEC2};
    const VerticeBuffer buffer(vertexArray, layout, 4, EditMode::STATIC);
    layout.push_back(VEC4);
    EXPECT_TRUE(buffer.compare({VEC3, VEC2}));
    EXPECT_EQ(buffer.weight(), 5u);
}

TEST_F(VerticeBufferTest, ChainedAppendsKeepTheirOrder) {
    const VertexArray vertexArray(false);
    VerticeBuffer buffer(vertexArray, {VEC2}, 16, EditMode::STATIC);
    // Named lists are needed because the language does not allow a braced list as the right
    // operand of <<. The last append below calls the operator by name for the same reason.
    const std::initializer_list<float> first{1.f, 2.f, 3.f};
    const std::initializer_list<float> second{4.f, 5.f};

    VerticeBuffer& result = buffer << first << second << Floats{6.f} << Floats{7.f, 8.f};

    EXPECT_EQ(&result, &buffer);
    const Floats expected{1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f};
    EXPECT_EQ(buffer.size(), 8u);
    EXPECT_EQ(storeOf<float>(buffer.identifier(), 8), expected);
    EXPECT_EQ(&operator<<(buffer, {9.f}), &buffer);
    // The range is half open: from 8 up to but not including 9 is the one float just added.
    EXPECT_EQ(buffer.extract(8, 9), Floats{9.f});
}

TEST_F(VerticeBufferTest, BindBindsTheVertexArrayThenTheBuffer) {
    const VertexArray vertexArray(false);
    const VerticeBuffer buffer(vertexArray, {VEC3}, 4, EditMode::STATIC);
    // Construction left both bound, so they are cleared first; otherwise the checks would hold
    // even if bind did nothing.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    buffer.bind();
    EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
    EXPECT_EQ(boundArrayBuffer(), buffer.identifier());
}

TEST_F(VerticeBufferTest, UnbindOfTheCurrentBufferReleasesBoth) {
    const VertexArray vertexArray(false);
    const VerticeBuffer buffer(vertexArray, {VEC3}, 4, EditMode::STATIC);
    buffer.unbind();
    EXPECT_EQ(boundVertexArray(), 0u);
    EXPECT_EQ(boundArrayBuffer(), 0u);
    // The attribute keeps its buffer: GL_ARRAY_BUFFER is not vertex array state.
    EXPECT_EQ(attributeOf(vertexArray.identifier(), 0).buffer,
              static_cast<GLint>(buffer.identifier()));
}

TEST_F(VerticeBufferTest, UnbindWhileAnotherVertexArrayIsCurrentLeavesIt) {
    const VertexArray vertexArray(false);
    const VertexArray other(false);
    const VerticeBuffer buffer(vertexArray, {VEC3}, 4, EditMode::STATIC);
    // This changes only the vertex array. The array buffer binding is separate, so the buffer is
    // still current and unbind must release it alone.
    other.bind();
    buffer.unbind();
    EXPECT_EQ(boundVertexArray(), other.identifier());
    EXPECT_EQ(boundArrayBuffer(), 0u);
}

TEST_F(VerticeBufferTest, UnbindWhenAnotherBufferIsCurrentChangesNothing) {
    const VertexArray vertexArray(false);
    const VertexArray otherArray(false);
    const VerticeBuffer buffer(vertexArray, {VEC3}, 4, EditMode::STATIC);
    // Constructing the second buffer takes over both bindings, which makes the first one no longer
    // current.
    const VerticeBuffer other(otherArray, {VEC3}, 4, EditMode::STATIC);
    buffer.unbind();
    EXPECT_EQ(boundVertexArray(), otherArray.identifier());
    EXPECT_EQ(boundArrayBuffer(), other.identifier());
}

TEST_F(VerticeBufferTest, DestructionDeletesTheNameAndReleasesItsBindings) {
    const VertexArray vertexArray(false);
    auto buffer = std::make_unique<VerticeBuffer>(vertexArray, Layout{VEC3}, 4, EditMode::STATIC);
    // The name is copied while the object still exists, as it is needed after the reset to ask GL
    // about it.
    const GLuint name = buffer->identifier();
    buffer.reset();
    EXPECT_EQ(glIsBuffer(name), GL_FALSE);
    EXPECT_EQ(boundVertexArray(), 0u);
    EXPECT_EQ(boundArrayBuffer(), 0u);
    EXPECT_EQ(glIsVertexArray(vertexArray.identifier()), GL_TRUE);
}

TEST_F(VerticeBufferTest, DestructionOfABufferNotCurrentLeavesTheBindings) {
    const VertexArray vertexArray(false);
    const VertexArray otherArray(false);
    auto buffer = std::make_unique<VerticeBuffer>(vertexArray, Layout{VEC3}, 4, EditMode::STATIC);
    // Must come after the first buffer, so that its bindings are the ones in place when the first
    // is destroyed.
    const VerticeBuffer other(otherArray, {VEC3}, 4, EditMode::STATIC);
    const GLuint name = buffer->identifier();
    buffer.reset();
    EXPECT_EQ(glIsBuffer(name), GL_FALSE);
    EXPECT_EQ(boundVertexArray(), otherArray.identifier());
    EXPECT_EQ(boundArrayBuffer(), other.identifier());
}

TEST_F(VerticeBufferTest, BuffersCompareByName) {
    const VertexArray vertexArray(false);
    const VerticeBuffer a(vertexArray, {VEC3}, 4, EditMode::STATIC);
    const VerticeBuffer b(vertexArray, {VEC2}, 4, EditMode::STATIC);
    // GL does not promise that names ascend, so the expected results follow from the actual names.
    // Two live buffers have different names, hence "greater" is simply the negation of less.
    const bool less = a.identifier() < b.identifier();
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_EQ(a < b, less);
    EXPECT_EQ(a > b, !less);
    EXPECT_EQ(a <= b, less);
    EXPECT_EQ(a >= b, !less);
    EXPECT_EQ(a <=> b, less ? std::strong_ordering::less : std::strong_ordering::greater);
    EXPECT_TRUE(a == a);
    EXPECT_TRUE(a <= a);
    EXPECT_TRUE(a >= a);
    EXPECT_FALSE(a < a);
    EXPECT_EQ(a <=> a, std::strong_ordering::equal);
}

// The call operator lets a buffer act as a comparator; as a strict ordering it must give false for
// a buffer against itself.
TEST_F(VerticeBufferTest, CallOperatorOrdersByAscendingName) {
    const VertexArray vertexArray(false);
    const VerticeBuffer a(vertexArray, {VEC3}, 4, EditMode::STATIC);
    const VerticeBuffer b(vertexArray, {VEC3}, 4, EditMode::STATIC);
    EXPECT_EQ(a(b), a < b);
    EXPECT_EQ(b(a), b < a);
    EXPECT_EQ(a(b), a.identifier() < b.identifier());
    EXPECT_FALSE(a(a));
}

} // namespace
