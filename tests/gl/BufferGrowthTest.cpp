// Growth on the GPU, the growth factor, reserve and shrink_to_fit, on both forms of the
// growable buffer; every result read back from GL.
#include <GL/glew.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/VertexArray.hpp>

#include "BufferForms.hpp"
#include "BuffersGL.hpp"
#include "Throws.hpp"

namespace {

using tovra::VertexArray;
using namespace tovra::test::buffers;
using Values = std::vector<unsigned>;

// Runs each test below once for every form in Forms. A form supplies the element type, the buffer
// type, a `make` that takes a capacity in elements, the bind target and a way to ask which name
// the vertex array is wired to, so the cases are written once in unsigned values.
template <typename Form>
class BufferGrowthTest : public BuffersTest {
protected:
    using Element = typename Form::Element;
    using Elements = std::vector<Element>;

    // Converts value by value through the range constructor, so that expected contents can be
    // compared in the form's own element type.
    static Elements elements(const Values& values) {
        return Elements(values.begin(), values.end());
    }

    /// A full buffer holding `contents` (store exactly that size).
    static auto full(const VertexArray& vertexArray, const Values& contents) {
        // The capacity equals the count, so the append fills the store to its last element and
        // inserting even one more has to grow it.
        auto buffer = Form::make(vertexArray, contents.size());
        buffer->push_back(elements(contents));
        return buffer;
    }

    static GLint storeBytes(GLuint name) { return bufferParameter(name, GL_BUFFER_SIZE); }
    // Turns GL's byte size into whole elements: with 4-byte elements, a store of 36 bytes gives 9.
    static std::size_t storeElements(GLuint name) {
        return static_cast<std::size_t>(storeBytes(name)) / sizeof(Element);
    }

    /// The buffer holds `contents` in a store of `capacity` elements, according to GL, under a
    /// name the vertex array is wired to, and the copy binding points are free again.
    static void expectHolds(const typename Form::Type& buffer, const VertexArray& vertexArray,
                            const Values& contents, std::size_t capacity) {
        const GLuint name = buffer.identifier();
        EXPECT_EQ(glIsBuffer(name), GL_TRUE);
        EXPECT_EQ(storeBytes(name), static_cast<GLint>(capacity * sizeof(Element)));
        // Reads back only the elements held; what lies in the room behind them is not specified
        // and must not be compared.
        EXPECT_EQ(storeOf<Element>(name, contents.size()), elements(contents));
        EXPECT_EQ(Form::wiredIn(vertexArray), name);
        EXPECT_EQ(integer(GL_COPY_READ_BUFFER_BINDING), 0);
        EXPECT_EQ(integer(GL_COPY_WRITE_BUFFER_BINDING), 0);
        EXPECT_EQ(buffer.size(), contents.size());
        // max_size() is the capacity of the present store here, not a theoretical limit as in the
        // standard containers.
        EXPECT_EQ(buffer.max_size(), capacity);
    }
};

TYPED_TEST_SUITE(BufferGrowthTest, Forms, FormNames);

// One insertion into a full buffer. `position` counts elements of the old contents, and `capacity`
// is the store expected afterwards: the factor times the new size, rounded down. Inserting one
// element at factor 1.5 gives 5 * 1.5 = 7.5, so 7; at factor 1.01 it gives 5.05, so 5, which still
// holds everything.
struct GrowthCase {
    const char* name;
    double factor;
    Values data;
    std::size_t position;
    Values expected;
    std::size_t capacity;
};

// Each grows the full buffer 1, 2, 3, 4.
const GrowthCase growthCases[] = {
    {"exact, at the front", 1.0, {8, 9}, 0, {8, 9, 1, 2, 3, 4}, 6},
    {"exact, in the middle", 1.0, {8, 9}, 2, {1, 2, 8, 9, 3, 4}, 6},
    {"exact, at the end", 1.0, {8, 9}, 4, {1, 2, 3, 4, 8, 9}, 6},
    {"exact, one element behind one", 1.0, {8}, 3, {1, 2, 3, 8, 4}, 5},
    {"by 1.5, at the front", 1.5, {8, 9}, 0, {8, 9, 1, 2, 3, 4}, 9},
    {"by 1.5, in the middle", 1.5, {8, 9}, 1, {1, 8, 9, 2, 3, 4}, 9},
    {"by 1.5, at the end, rounded down", 1.5, {8}, 4, {1, 2, 3, 4, 8}, 7},
    {"by 2, at the front", 2.0, {8, 9}, 0, {8, 9, 1, 2, 3, 4}, 12},
    {"by 2, in the middle", 2.0, {8, 9, 10}, 3, {1, 2, 3, 8, 9, 10, 4}, 14},
    {"by 2, at the end", 2.0, {8, 9}, 4, {1, 2, 3, 4, 8, 9}, 12},
    {"by 1.01, never below the new size", 1.01, {8}, 4, {1, 2, 3, 4, 8}, 5},
};

TYPED_TEST(BufferGrowthTest, GrowthCopiesOnTheGPUIntoANewNameWiredAgain) {
    for (const GrowthCase& c : growthCases) {
        SCOPED_TRACE(c.name);
        const VertexArray vertexArray(false);
        const auto buffer = this->full(vertexArray, {1, 2, 3, 4});
        buffer->setGrowth(c.factor);
        const GLuint before = buffer->identifier();

        // The store is full, so this has to grow. What lay before the position and what lay behind
        // it end up on either side of the new data, which the cases at the front, in the middle
        // and at the end tell apart.
        buffer->insert(this->elements(c.data), c.position);

        EXPECT_NE(buffer->identifier(), before);
        // The old name must be deleted once its contents are copied, or each growth would leak a
        // store.
        EXPECT_EQ(glIsBuffer(before), GL_FALSE);
        this->expectHolds(*buffer, vertexArray, c.expected, c.capacity);
        // The usage hint belongs to a store, not to the buffer's owner, so it has to be given
        // again when the new store is made.
        EXPECT_EQ(bufferParameter(buffer->identifier(), GL_BUFFER_USAGE),
                  static_cast<GLint>(GL_STATIC_DRAW));
        // The same contents once more, this time through the buffer's own read-back and not the
        // test's.
        EXPECT_EQ(buffer->extract(), this->elements(c.expected));
    }
}

// A growth at size n makes floor(factor * n) elements of room, and the size only rises after that,
// so the room never exceeds the factor times the size. At factor 2 the stores hold 2, 6, 14, 30,
// 62, 126, 254 and 510 elements: eight growths for 300 appends, where the limit below allows 8 + 3
// = 11.
TYPED_TEST(BufferGrowthTest, AGeometricFactorKeepsTheRoomWithinItselfAndGrowsRarely) {
    for (const double factor : {1.5, 2.0, 3.0}) {
        SCOPED_TRACE(factor);
        const VertexArray vertexArray(false);
        const auto buffer = TypeParam::make(vertexArray, 0);
        buffer->setGrowth(factor);
        Values contents;
        GLuint name = buffer->identifier();
        int growths = 0;
        for (unsigned i = 0; i < 300; ++i) {
            buffer->push_back(this->elements({i}));
            contents.push_back(i);
            // Taken from GL after each append, so that the bounds are checked on the real store
            // and not on the buffer's own count.
            const std::size_t room = this->storeElements(buffer->identifier());
            ASSERT_GE(room, contents.size());
            ASSERT_LE(static_cast<double>(room), factor * static_cast<double>(contents.size()));
            // A changed name is the sign of a growth, as a new store comes under a new name.
            if (buffer->identifier() != name)
                ++growths;
            name = buffer->identifier();
        }
        // Exact growth would make 300 stores; a factor f makes about log_f 300 of them.
        EXPECT_LE(growths, static_cast<int>(std::log(300.0) / std::log(factor)) + 3);
        EXPECT_EQ(storeOf<typename TestFixture::Element>(name, contents.size()),
                  this->elements(contents));

        // Gives back what the factor reserved ahead: at factor 2, a store of 510 elements becomes
        // one of 300.
        buffer->shrink_to_fit();
        this->expectHolds(*buffer, vertexArray, contents, contents.size());
    }
}

// With factor 1 each append into a full store makes room for the new size and no more, so the
// store follows the count from 1 to 5.
TYPED_TEST(BufferGrowthTest, ExactGrowthIsTheDefault) {
    const VertexArray vertexArray(false);
    const auto buffer = TypeParam::make(vertexArray, 0);
    EXPECT_EQ(buffer->growth(), 1.0);
    for (unsigned i = 1; i <= 5; ++i) {
        buffer->push_back(this->elements({i}));
        EXPECT_EQ(this->storeElements(buffer->identifier()), i);
    }
}

// `capacity` is the store at the start, `reserved` the argument and `expected` the store
// afterwards, which is the larger of the two: 8 and 5 leave 8, while 3 and 4 give 4.
struct ReserveCase {
    const char* name;
    std::size_t capacity;
    std::size_t reserved;
    std::size_t expected;
};

// Each reserves in a buffer holding 1, 2, 3.
const ReserveCase reserveCases[] = {
    {"less than the size", 3, 2, 3},
    {"zero", 8, 0, 8},
    {"the size of a full store", 3, 3, 3},
    {"between the size and the capacity", 8, 5, 8},
    {"the capacity", 8, 8, 8},
    {"one more than a full store", 3, 4, 4},
    {"far more than the capacity", 8, 1000, 1000},
};

TYPED_TEST(BufferGrowthTest, ReserveGrowsOnlyBeyondTheCapacity) {
    for (const ReserveCase& c : reserveCases) {
        SCOPED_TRACE(c.name);
        const VertexArray vertexArray(false);
        const auto buffer = TypeParam::make(vertexArray, c.capacity);
        buffer->push_back(this->elements({1, 2, 3}));
        const GLuint before = buffer->identifier();

        buffer->reserve(c.reserved);

        // Compares two truths, so it fails both when the name changes without need and when it
        // stays although the store had to grow.
        EXPECT_EQ(buffer->identifier() == before, c.expected == c.capacity);
        this->expectHolds(*buffer, vertexArray, {1, 2, 3}, c.expected);
        // The room is used: appending up to it keeps the name.
        const GLuint reserved = buffer->identifier();
        // Fills the store to the brim: with 8 expected and 3 held, five sevens are added. Where 3
        // are expected the list is empty, and appending nothing must not grow a full store.
        buffer->push_back(this->elements(Values(c.expected - 3, 7)));
        EXPECT_EQ(buffer->identifier(), reserved);
    }
}

TYPED_TEST(BufferGrowthTest, ShrinkToFitGivesTheRoomBack) {
    struct Case {
        const char* name;
        std::size_t capacity;
        Values contents;
    };
    const Case cases[] = {
        {"room to spare", 64, {1, 2, 3}},
        {"already exact", 3, {1, 2, 3}},
        {"empty with room", 16, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VertexArray vertexArray(false);
        const auto buffer = TypeParam::make(vertexArray, c.capacity);
        // The last case appends an empty list, which leaves the buffer at size 0 with its 16
        // elements of room.
        buffer->push_back(this->elements(c.contents));
        const GLuint before = buffer->identifier();

        buffer->shrink_to_fit();

        // Only a store that is already exact keeps its name; 64 elements of room for 3 values
        // means a new store and a new name.
        EXPECT_EQ(buffer->identifier() == before, c.capacity == c.contents.size());
        // For the empty case this asks for a store of 0 bytes whose name is still a live buffer
        // wired to the vertex array.
        this->expectHolds(*buffer, vertexArray, c.contents, c.contents.size());
    }
}

// NaN compares false with everything, so a plain test for a factor below 1 would let it pass, and
// infinity is above 1; both therefore have cases of their own. `shown` is the text of the value
// that the message has to contain.
TYPED_TEST(BufferGrowthTest, AFactorBelowOneOrNotANumberIsRefused) {
    struct Case {
        const char* name;
        double factor;
        const char* shown;
    };
    const Case cases[] = {
        {"below one", 0.5, "0.5"},
        {"zero", 0.0, "0.0"},
        {"negative", -2.0, "-2.0"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "nan"},
        {"infinite", std::numeric_limits<double>::infinity(), "inf"},
    };
    const VertexArray vertexArray(false);
    const auto buffer = TypeParam::make(vertexArray, 2);
    // Differs from the default of 1, so a refusal that reset the factor would show as well as one
    // that stored the bad value.
    buffer->setGrowth(2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message =
            tovra::test::messageOf<std::invalid_argument>([&] { buffer->setGrowth(c.factor); });
        EXPECT_NE(message.find(c.shown), std::string::npos) << message;
        EXPECT_EQ(buffer->growth(), 2.0);
    }
    // Three elements do not fit the capacity of 2, so the kept factor gives 3 * 2 = 6.
    buffer->push_back(this->elements({1, 2, 3}));
    EXPECT_EQ(this->storeElements(buffer->identifier()), 6u);
}

/// A growth GL cannot allocate: the buffer keeps its name, store, counts and wiring, and GL's
/// own error is left for the caller.
TYPED_TEST(BufferGrowthTest, AGrowthThatCannotBeAllocatedThrowsAndKeepsEverything) {
    struct Case {
        const char* name;
        double factor;
        std::size_t reserved; // 0: an append grows instead
        std::size_t bytes;
    };
    constexpr std::size_t element = sizeof(typename TestFixture::Element);
    // Both sizes still fit a signed 64-bit byte count, so it is GL that fails to allocate them.
    // The append makes 5 elements, and 5 * 1e12 gives the 5'000'000'000'000 elements of the second
    // case.
    const Case cases[] = {
        {"reserve of 4 TiB", 1.0, std::size_t{1} << 40, (std::size_t{1} << 40) * element},
        {"append grown by a factor of 1e12", 1e12, 0, std::size_t{5'000'000'000'000} * element},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VertexArray vertexArray(false);
        const auto buffer = this->full(vertexArray, {1, 2, 3, 4});
        buffer->setGrowth(c.factor);
        const GLuint before = buffer->identifier();

        const std::string message = tovra::test::messageOf<std::runtime_error>([&] {
            if (c.reserved != 0)
                buffer->reserve(c.reserved);
            else
                buffer->push_back(this->elements({5}));
        });
        EXPECT_EQ(message, "Cannot allocate " + std::to_string(c.bytes) + " bytes for buffer " +
                               std::to_string(before) + "; it keeps its 4 elements.");
        // glGetError also clears the flag, so the next case starts without an error.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_OUT_OF_MEMORY));
        EXPECT_EQ(buffer->identifier(), before);
        this->expectHolds(*buffer, vertexArray, {1, 2, 3, 4}, 4);
        // The store that could not be made is not left behind under the next name.
        EXPECT_EQ(glIsBuffer(before + 1), GL_FALSE);

        // Back to exact growth: the same buffer must still grow from 4 to 5 elements once the
        // request is one that GL can meet.
        buffer->setGrowth(1.0);
        buffer->push_back(this->elements({5}));
        this->expectHolds(*buffer, vertexArray, {1, 2, 3, 4, 5}, 5);
    }
}

// GLsizeiptr is signed and counts bytes, so the largest std::size_t taken as a number of elements
// cannot be expressed in it. The message has to name the count that was asked for.
TYPED_TEST(BufferGrowthTest, AStoreBeyondGLsizeiptrIsRefusedBeforeAnyGLCall) {
    const VertexArray vertexArray(false);
    const auto buffer = this->full(vertexArray, {1, 2, 3});
    const GLuint before = buffer->identifier();
    const std::string message = tovra::test::messageOf<std::length_error>(
        [&] { buffer->reserve(std::numeric_limits<std::size_t>::max()); });
    EXPECT_NE(message.find(std::to_string(std::numeric_limits<std::size_t>::max())),
              std::string::npos)
        << message;
    EXPECT_EQ(buffer->identifier(), before);
    this->expectHolds(*buffer, vertexArray, {1, 2, 3}, 3);
}

// A capacity whose bytes wrap around: GL would make a store of the wrapped size, and the
// mapped writes that the count allows would run past it.
TYPED_TEST(BufferGrowthTest, AConstructorBeyondGLsizeiptrIsRefusedAndLeavesNoName) {
    const VertexArray vertexArray(false);
    // Counts the buffer objects among names 1 to 255. The same count before and after a refused
    // construction shows that it left none behind.
    const auto liveBuffers = [] {
        int live = 0;
        for (GLuint name = 1; name < 256; ++name)
            live += glIsBuffer(name) == GL_TRUE ? 1 : 0;
        return live;
    };
    const int before = liveBuffers();
    using Element = typename TestFixture::Element;
    // With 4-byte elements and a 64-bit std::size_t, the first capacity wraps to 4 bytes and the
    // second to 0. The third comes to 2^64 - 4, which does not wrap but is beyond a signed size,
    // so checking for wrap-around alone would miss it.
    for (const std::size_t capacity : {(std::size_t{1} << 62) + 1, std::size_t{1} << 62,
                                       std::numeric_limits<std::size_t>::max() / sizeof(Element)}) {
        SCOPED_TRACE(capacity);
        const std::string message = tovra::test::messageOf<std::length_error>(
            [&] { (void)TypeParam::make(vertexArray, capacity); });
        EXPECT_NE(message.find(std::to_string(capacity)), std::string::npos) << message;
        EXPECT_EQ(liveBuffers(), before);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TYPED_TEST(BufferGrowthTest, ReserveAndShrinkOfAStoreMappedElsewhereThrowAndKeepIt) {
    const VertexArray vertexArray(false);
    const auto buffer = this->full(vertexArray, {1, 2, 3});
    // Leaves room behind the 3 elements, so that shrink_to_fit below has a store to replace and
    // cannot simply return.
    buffer->reserve(6);
    const GLuint before = buffer->identifier();
    buffer->bind();
    // Mapped by a plain GL call, so the buffer object has no part in the mapping. GL refuses to
    // copy from a store mapped this way, and both replacements need that copy.
    ASSERT_NE(glMapBuffer(TypeParam::target, GL_READ_ONLY), nullptr);
    EXPECT_THROW(buffer->reserve(12), std::runtime_error);
    EXPECT_THROW(buffer->shrink_to_fit(), std::runtime_error);
    // glUnmapBuffer acts on whatever is bound to the target, and the failed calls may have changed
    // that. The store has to be unmapped before its contents are read back below.
    buffer->bind();
    glUnmapBuffer(TypeParam::target);
    EXPECT_EQ(buffer->identifier(), before);
    this->expectHolds(*buffer, vertexArray, {1, 2, 3}, 6);
}

} // namespace
