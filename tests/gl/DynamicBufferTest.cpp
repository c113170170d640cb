// The growable buffer, run on both of its forms: the vertex buffer (floats at
// GL_ARRAY_BUFFER) and the element buffer (indices at GL_ELEMENT_ARRAY_BUFFER).
#include <GL/glew.h>

#include <cstddef>
#include <limits>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <tovra/Buffer.hpp>
#include <tovra/DynamicBuffer.hpp>
#include <tovra/EditMode.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/layout.hpp>

#include "BuffersGL.hpp"
#include "Throws.hpp"

namespace {

using tovra::EditMode;
using tovra::VertexArray;
using tovra::test::messageOf;
using namespace tovra::test::buffers;
using Values = std::vector<unsigned>;

// What the typed tests need to know about one kind of buffer: its class, element type, GL target
// and binding, how messages name it, and how to make one. A test written against these members
// runs unchanged on both forms.
struct VertexForm {
    using Type = tovra::VerticeBuffer;
    using Element = float;
    // The base class takes the target as a template argument, so it has to be a compile-time
    // constant.
    static constexpr GLenum target = GL_ARRAY_BUFFER;
    static constexpr const char* named = "a VerticeBuffer"; // as messages say it
    static constexpr GLenum binding = GL_ARRAY_BUFFER_BINDING;

    static std::unique_ptr<Type> make(const VertexArray& vertexArray, std::size_t capacity,
                                      EditMode mode = EditMode::STATIC) {
        // A layout of one float per vertex makes a vertex and an element the same thing, so sizes
        // and positions mean the same here as for indices.
        return std::make_unique<Type>(vertexArray, std::list{tovra::layout::VEC1}, capacity, mode);
    }
    static std::unique_ptr<Type> make(const VertexArray& vertexArray,
                                      const std::vector<Element>& data,
                                      EditMode mode = EditMode::STATIC) {
        return std::make_unique<Type>(vertexArray, std::list{tovra::layout::VEC1}, data, mode);
    }
    static GLuint wiredIn(const VertexArray& vertexArray) {
        // GL_ARRAY_BUFFER is not part of a vertex array's state. What the vertex array keeps is
        // the buffer its attribute 0 reads from, so that is the place to look.
        return static_cast<GLuint>(attributeOf(vertexArray.identifier(), 0).buffer);
    }
};

// The same members as VertexForm, for indices, so that either can stand in as the type parameter.
struct ElementForm {
    using Type = tovra::ElementBuffer;
    using Element = unsigned;
    static constexpr GLenum target = GL_ELEMENT_ARRAY_BUFFER;
    static constexpr const char* named = "an ElementBuffer";
    static constexpr GLenum binding = GL_ELEMENT_ARRAY_BUFFER_BINDING;

    static std::unique_ptr<Type> make(const VertexArray& vertexArray, std::size_t capacity,
                                      EditMode mode = EditMode::STATIC) {
        return std::make_unique<Type>(vertexArray, capacity, mode);
    }
    static std::unique_ptr<Type> make(const VertexArray& vertexArray,
                                      const std::vector<Element>& data,
                                      EditMode mode = EditMode::STATIC) {
        return std::make_unique<Type>(vertexArray, data, mode);
    }
    static GLuint wiredIn(const VertexArray& vertexArray) {
        // Unlike the vertex buffer, the element buffer binding itself belongs to the vertex array,
        // so it can be asked for directly.
        return elementBufferOf(vertexArray.identifier());
    }
};

// Helpers shared by the tests of both forms. Tests state contents as unsigned Values and convert
// them with elements(), so one table of cases serves floats and indices alike. expectStore() asks
// GL about the store instead of the class under test, so a wrong count in the class cannot hide a
// wrong store.
template <typename Form>
class DynamicBufferTest : public BuffersTest {
protected:
    using Element = typename Form::Element;
    using Elements = std::vector<Element>;

    /// The values as elements of the buffer (all are exact as floats).
    static Elements elements(const Values& values) {
        return Elements(values.begin(), values.end());
    }

    /// A buffer holding `contents` in a store of `capacity` elements.
    static auto filled(const VertexArray& vertexArray, const Values& contents,
                       std::size_t capacity) {
        // Equal counts go through the array constructor, which makes a store with no room to
        // spare. Otherwise the contents are appended to a larger empty store. The capacity must
        // not be below the number of contents, or the append would grow the store and the asked
        // capacity would be lost.
        if (capacity == contents.size())
            return Form::make(vertexArray, elements(contents));
        auto buffer = Form::make(vertexArray, capacity);
        buffer->push_back(elements(contents));
        return buffer;
    }

    // For the element form this reads the binding of the vertex array bound at the moment, so the
    // answer also depends on that one.
    static GLuint boundBuffer() { return static_cast<GLuint>(integer(Form::binding)); }

    /// Store size in bytes and the first `count` elements, as GL reports them.
    static void expectStore(GLuint name, const Values& contents, std::size_t capacity) {
        // GL counts bytes: 8 elements of 4 bytes are expected as 32. Elements beyond the contents
        // are not compared, since their values are unspecified.
        EXPECT_EQ(bufferParameter(name, GL_BUFFER_SIZE),
                  static_cast<GLint>(capacity * sizeof(Element)));
        EXPECT_EQ(storeOf<Element>(name, contents.size()), elements(contents));
    }

    /// After a re-creation the old name is gone, unless GL handed the same one out again.
    static void expectRecreated(GLuint oldName, GLuint newName) {
        EXPECT_NE(newName, 0u);
        EXPECT_EQ(glIsBuffer(newName), GL_TRUE);
        // GL may hand a freed name out again. With equal names glIsBuffer() is true for the new
        // buffer and says nothing about the old one.
        if (newName != oldName) {
            EXPECT_EQ(glIsBuffer(oldName), GL_FALSE);
        }
    }

    /// Maps the buffer's store from outside the class, as other code on the context could.
    static void* mapElsewhere(const typename Form::Type& buffer) {
        // glMapBuffer acts on whatever is bound to the target. While this mapping stands a second
        // one fails with GL_INVALID_OPERATION, which is how the tests provoke the error paths. The
        // caller has to release it with unmapElsewhere() before reading the store back.
        buffer.bind();
        return glMapBuffer(Form::target, GL_READ_WRITE);
    }
    static void unmapElsewhere(const typename Form::Type& buffer) {
        buffer.bind();
        glUnmapBuffer(Form::target);
    }
};

using Forms = ::testing::Types<VertexForm, ElementForm>;

// GoogleTest calls GetName for each type in the list, so tests are reported as
// DynamicBufferTest/Vertices.Insert rather than under a bare number.
class FormNames {
public:
    template <typename Form>
    static std::string GetName(int) {
        return std::is_same_v<Form, VertexForm> ? "Vertices" : "Elements";
    }
};

TYPED_TEST_SUITE(DynamicBufferTest, Forms, FormNames);

// Checked at compile time, so a broken property stops the build instead of failing a test.
TYPED_TEST(DynamicBufferTest, TypeTraits) {
    using Type = typename TypeParam::Type;
    using Base = tovra::DynamicBuffer<typename TypeParam::Element, TypeParam::target>;
    static_assert(std::is_base_of_v<Base, Type>);
    static_assert(std::is_base_of_v<tovra::Buffer, Base>);
    static_assert(std::is_abstract_v<Base>);
    static_assert(std::has_virtual_destructor_v<Type>);
    static_assert(!std::is_copy_constructible_v<Type>);
    static_assert(!std::is_copy_assignable_v<Type>);
    // Vectors of these buffers move them to a new block when they grow. A move that cannot throw
    // lets the vector promise that a failed growth leaves it as it was.
    static_assert(std::is_nothrow_move_constructible_v<Type>);
    static_assert(std::is_nothrow_move_assignable_v<Type>);
    static_assert(!std::is_copy_constructible_v<Base>);
}

TYPED_TEST(DynamicBufferTest, AMovedFromBufferHoldsNothingBindsNothingAndDeletesNothing) {
    using Type = typename TypeParam::Type;
    const VertexArray vertexArray(false);
    // Size 3 and capacity 4 differ, so a move that mixed up the two counts would show.
    auto from = this->filled(vertexArray, {1, 2, 3}, 4);
    const GLuint name = from->identifier();
    auto to = std::make_unique<Type>(std::move(*from));
    EXPECT_EQ(from->identifier(), 0u);
    EXPECT_EQ(from->size(), 0u);
    EXPECT_EQ(from->max_size(), 0u);
    EXPECT_EQ(to->identifier(), name);
    EXPECT_EQ(to->size(), 3u);
    EXPECT_EQ(to->max_size(), 4u);

    // Both bindings start at 0, so a bind() that still reached for the old names would be visible
    // below.
    glBindVertexArray(0);
    glBindBuffer(TypeParam::target, 0);
    from->bind();
    from->unbind();
    EXPECT_EQ(boundVertexArray(), 0u);
    EXPECT_EQ(this->boundBuffer(), 0u);
    const std::string held = std::string(TypeParam::named) + " that holds no buffer (moved from).";
    EXPECT_EQ(messageOf<std::logic_error>([&] { from->push_back(this->elements({1})); }),
              "Cannot insert into " + held);
    EXPECT_EQ(messageOf<std::logic_error>([&] { from->set(this->elements({1})); }),
              "Cannot set " + held);
    EXPECT_EQ(messageOf<std::logic_error>([&] { from->reserve(8); }), "Cannot reserve " + held);
    // Reading is the exception among these calls: with size 0 the default range is empty, so the
    // result is an empty vector and not an error.
    EXPECT_TRUE(from->extract().empty());
    // Destroying the moved-from buffer must leave the name alone, as the new owner still holds it;
    // the store is read back to prove it.
    from.reset();
    this->expectStore(name, {1, 2, 3}, 4);

    // Move assignment has one more duty than construction: the target's own buffer must be deleted
    // before its name is replaced, or it would leak.
    auto other = this->filled(vertexArray, {7}, 1);
    const GLuint otherName = other->identifier();
    *other = std::move(*to);
    EXPECT_EQ(glIsBuffer(otherName), GL_FALSE);
    EXPECT_EQ(other->identifier(), name);
    to.reset();
    this->expectStore(name, {1, 2, 3}, 4);
    EXPECT_NO_GL_ERROR();
}

TYPED_TEST(DynamicBufferTest, AMovedFromVertexArrayIsRefused) {
    VertexArray from(false);
    const VertexArray to(std::move(from));
    // The refusal comes as an exception and leaves no GL error behind, so the caller learns the
    // cause from the message alone.
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { (void)TypeParam::make(from, 4); }),
              std::string("Cannot make ") + TypeParam::named +
                  " for a vertex array that holds no name (moved from).");
    EXPECT_NO_GL_ERROR();
}

TYPED_TEST(DynamicBufferTest, ConstructionWithCapacityMakesAnEmptyStore) {
    const VertexArray vertexArray(false);
    const auto buffer = TypeParam::make(vertexArray, 16);
    EXPECT_EQ(buffer->size(), 0u);
    EXPECT_EQ(buffer->max_size(), 16u);
    EXPECT_NE(buffer->identifier(), 0u);
    EXPECT_EQ(glIsBuffer(buffer->identifier()), GL_TRUE);
    // No contents to compare here, so this checks the size of the store: 16 elements, 64 bytes.
    this->expectStore(buffer->identifier(), {}, 16);
    // Construction leaves both the vertex array and the buffer bound. Code that relied on earlier
    // bindings has to restore them itself.
    EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
    EXPECT_EQ(this->boundBuffer(), buffer->identifier());
}

TYPED_TEST(DynamicBufferTest, ConstructionFromAnArrayStoresExactlyIt) {
    const VertexArray vertexArray(false);
    const auto buffer = TypeParam::make(vertexArray, this->elements({4, 8, 15, 16, 23, 42}));
    EXPECT_EQ(buffer->size(), 6u);
    // The capacity equals the size, so the very next append of anything needs a new store.
    EXPECT_EQ(buffer->max_size(), 6u);
    this->expectStore(buffer->identifier(), {4, 8, 15, 16, 23, 42}, 6);
    EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
    EXPECT_EQ(this->boundBuffer(), buffer->identifier());
}

TYPED_TEST(DynamicBufferTest, DestructionDeletesTheName) {
    const VertexArray vertexArray(false);
    auto buffer = TypeParam::make(vertexArray, 4);
    const GLuint name = buffer->identifier();
    buffer.reset();
    EXPECT_EQ(glIsBuffer(name), GL_FALSE);
    // GL resets a binding to 0 when the buffer bound there is deleted, so no dangling name is left
    // at the target.
    EXPECT_EQ(this->boundBuffer(), 0u);
}

TYPED_TEST(DynamicBufferTest, UsageIsEveryEditModeAndSurvivesRecreation) {
    const EditMode modes[] = {
        EditMode::STREAM,  EditMode::STREAM_READ,  EditMode::STREAM_COPY,
        EditMode::STATIC,  EditMode::STATIC_READ,  EditMode::STATIC_COPY,
        EditMode::DYNAMIC, EditMode::DYNAMIC_READ, EditMode::DYNAMIC_COPY,
    };
    const VertexArray vertexArray(false);
    for (const EditMode mode : modes) {
        // Labels a failure with the number of the mode, since the loop runs the same checks for
        // nine of them.
        SCOPED_TRACE(static_cast<GLenum>(mode));
        const auto buffer = TypeParam::make(vertexArray, 2, mode);
        // The comparison works without a table because each enumerator has the value of the GL
        // usage it stands for.
        EXPECT_EQ(bufferParameter(buffer->identifier(), GL_BUFFER_USAGE), static_cast<GLint>(mode));
        // Three elements into a capacity of 2 force a new store, and set() below makes another.
        // The usage belongs to the store, not the name's owner, so it has to be handed over again
        // both times.
        buffer->push_back(this->elements({1, 2, 3}));
        EXPECT_EQ(bufferParameter(buffer->identifier(), GL_BUFFER_USAGE), static_cast<GLint>(mode));
        buffer->set(this->elements({5}));
        EXPECT_EQ(bufferParameter(buffer->identifier(), GL_BUFFER_USAGE), static_cast<GLint>(mode));
    }
}

// One insertion: the contents and capacity before it, the data and its position, and the contents
// and capacity after it.
struct InsertCase {
    const char* name;
    Values contents;
    std::size_t capacity;
    Values data;
    // Counted in elements, not bytes. 0 is the front and the size itself means append.
    std::size_t position;
    Values expected;
    // The old capacity where the data fits; otherwise exactly old size plus data, without spare
    // room: 3 + 2 = 5.
    std::size_t expectedCapacity;
};

// The in-place cases differ in how far the tail moves. For 99 at position 1 of six elements, the
// tail 2 to 6 moves from places 1-5 to 2-6; the areas overlap, and copying from the front would
// repeat the 2. In the next case the single 2 moves from place 1 to 6, clear of its old place. The
// growing cases put the gap at the front, middle and end of the copied contents.
const InsertCase insertCases[] = {
    {"in the middle, fits", {1, 2, 3}, 8, {10, 11}, 1, {1, 10, 11, 2, 3}, 8},
    {"at the size, appends", {1, 2, 3}, 8, {10, 11}, 3, {1, 2, 3, 10, 11}, 8},
    {"at the front, fits", {1, 2, 3}, 8, {10, 11}, 0, {10, 11, 1, 2, 3}, 8},
    {"fills the store exactly", {1, 2, 3}, 5, {10, 11}, 1, {1, 10, 11, 2, 3}, 5},
    {"one element behind a long tail", {1, 2, 3, 4, 5, 6}, 10, {99}, 1, {1, 99, 2, 3, 4, 5, 6}, 10},
    {"a long run before a short tail", {1, 2}, 10, {5, 6, 7, 8, 9}, 1, {1, 5, 6, 7, 8, 9, 2}, 10},
    {"into an empty store", {}, 4, {10, 11}, 0, {10, 11}, 4},
    {"full, at the front, grows", {1, 2, 3}, 3, {10, 11}, 0, {10, 11, 1, 2, 3}, 5},
    {"full, in the middle, grows", {1, 2, 3}, 3, {10, 11}, 2, {1, 2, 10, 11, 3}, 5},
    {"full, at the size, grows", {1, 2, 3}, 3, {10, 11}, 3, {1, 2, 3, 10, 11}, 5},
    {"one past the capacity, grows", {1, 2, 3}, 4, {10, 11}, 1, {1, 10, 11, 2, 3}, 5},
    {"capacity 0, grows", {}, 0, {10, 11}, 0, {10, 11}, 2},
    {"nothing, fits", {1, 2, 3}, 8, {}, 1, {1, 2, 3}, 8},
    {"nothing into a full store", {1, 2, 3}, 3, {}, 3, {1, 2, 3}, 3},
    {"nothing into capacity 0", {}, 0, {}, 0, {}, 0},
};

TYPED_TEST(DynamicBufferTest, Insert) {
    for (const InsertCase& c : insertCases) {
        SCOPED_TRACE(c.name);
        const VertexArray vertexArray(false);
        const auto buffer = this->filled(vertexArray, c.contents, c.capacity);
        const GLuint before = buffer->identifier();
        // Strictly greater: 3 + 2 elements in a capacity of 5 still fit and must not cause a new
        // store.
        const bool grows = c.contents.size() + c.data.size() > c.capacity;

        buffer->insert(this->elements(c.data), c.position);

        EXPECT_EQ(buffer->size(), c.expected.size());
        EXPECT_EQ(buffer->max_size(), c.expectedCapacity);
        if (grows) {
            this->expectRecreated(before, buffer->identifier());
        } else {
            // An insertion that fits works in the existing store, so names held elsewhere, such as
            // in the vertex array, stay valid.
            EXPECT_EQ(buffer->identifier(), before);
        }
        this->expectStore(buffer->identifier(), c.expected, c.expectedCapacity);
        // The same contents read through the class as well, which checks its count and its own
        // reading path against what GL reported.
        EXPECT_EQ(buffer->extract(), this->elements(c.expected));
        // The class maps the store to work on it. A mapping left behind would make later mappings,
        // and draws from the buffer, fail.
        EXPECT_FALSE(isMapped(buffer->identifier()));
    }
}

TYPED_TEST(DynamicBufferTest, InsertLeavesTheVertexArrayAndTheBufferBound) {
    const VertexArray vertexArray(false);
    const auto buffer = TypeParam::make(vertexArray, 8);
    // The first round appends 1 element, which fits in 8. The second appends 9 to the 1 held, and
    // 10 exceeds 8, so the growing path is checked too.
    for (const std::size_t grow : {0u, 8u}) {
        SCOPED_TRACE(grow);
        // GL records an element buffer in the vertex array bound at that moment. Starting from 0
        // shows whether the append binds its vertex array before the buffer; the other order would
        // wire the indices into vertex array 0.
        glBindVertexArray(0);
        glBindBuffer(TypeParam::target, 0);
        buffer->push_back(this->elements(Values(1 + grow, 7)));
        EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
        EXPECT_EQ(this->boundBuffer(), buffer->identifier());
        // The vertex array recorded it, not vertex array 0.
        EXPECT_EQ(elementBufferOf(0), 0u);
    }
}

// An insertion whose position is out of range. The contents are 1, 2, 3 for each case, so position
// 3 would be the last valid one.
struct PastSizeCase {
    const char* name;
    std::size_t capacity;
    Values data;
    std::size_t position;
};

// The position is refused whether the data would fit, would need growth or is empty. The largest
// position guards against a check that adds to it: the maximum plus 1 wraps to 0 and would look
// valid.
const PastSizeCase pastSizeCases[] = {
    {"one past, would fit", 8, {9}, 4},
    {"far past, would fit", 8, {9}, 7},
    {"past a full store, would grow", 3, {9, 9}, 5},
    {"the largest position", 8, {9}, std::numeric_limits<std::size_t>::max()},
    {"nothing, past the size", 8, {}, 4},
};

TYPED_TEST(DynamicBufferTest, InsertPastTheSizeThrowsAndChangesNothing) {
    for (const PastSizeCase& c : pastSizeCases) {
        SCOPED_TRACE(c.name);
        const VertexArray vertexArray(false);
        const auto buffer = this->filled(vertexArray, {1, 2, 3}, c.capacity);
        const GLuint before = buffer->identifier();
        try {
            buffer->insert(this->elements(c.data), c.position);
            // Reached only if insert() returns. An exception of another type is not caught below
            // and makes GoogleTest fail the test as well.
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
            const std::string message = error.what();
            // Only the two numbers a caller needs are looked for, the position and the size, which
            // leaves the rest of the wording free to change.
            EXPECT_NE(message.find(std::to_string(c.position)), std::string::npos) << message;
            EXPECT_NE(message.find("size 3"), std::string::npos) << message;
        }
        EXPECT_EQ(buffer->size(), 3u);
        EXPECT_EQ(buffer->max_size(), c.capacity);
        // The position is checked before any growth, so even the case that would have grown keeps
        // its name, capacity and contents.
        EXPECT_EQ(buffer->identifier(), before);
        this->expectStore(before, {1, 2, 3}, c.capacity);
    }
}

TYPED_TEST(DynamicBufferTest, PushBackFitsInPlace) {
    const VertexArray vertexArray(false);
    const auto buffer = TypeParam::make(vertexArray, 128);
    const GLuint before = buffer->identifier();
    Values data(72);
    // Values 1, 4, 7 up to 214 are all different, so a shifted, repeated or dropped element cannot
    // go unnoticed.
    for (unsigned i = 0; i < data.size(); ++i)
        data[i] = 3 * i + 1;

    buffer->push_back(this->elements(data));

    EXPECT_EQ(buffer->size(), 72u);
    EXPECT_EQ(buffer->max_size(), 128u);
    EXPECT_EQ(buffer->identifier(), before);
    this->expectStore(before, data, 128);
    EXPECT_EQ(buffer->extract(), this->elements(data));
}

TYPED_TEST(DynamicBufferTest, PushBackOntoCapacityZeroGrowsToTheData) {
    const VertexArray vertexArray(false);
    const auto buffer = TypeParam::make(vertexArray, 0);
    // The old store has no bytes to carry over, so growth has to cope with copying nothing.
    buffer->push_back(this->elements({5, 6, 7}));
    EXPECT_EQ(buffer->size(), 3u);
    EXPECT_EQ(buffer->max_size(), 3u);
    this->expectStore(buffer->identifier(), {5, 6, 7}, 3);
}

TYPED_TEST(DynamicBufferTest, EachAppendBeyondTheCapacityGrowsExactly) {
    const VertexArray vertexArray(false);
    const auto buffer = TypeParam::make(vertexArray, 0);
    buffer->push_back(this->elements({1}));
    EXPECT_EQ(buffer->max_size(), 1u);
    buffer->push_back(this->elements({2, 3}));
    EXPECT_EQ(buffer->max_size(), 3u);
    buffer->push_back(this->elements({4}));
    // Doubling would give 6 here. Growth is exact, which means that a run of small appends makes a
    // new store each time it passes the capacity.
    EXPECT_EQ(buffer->max_size(), 4u);
    EXPECT_EQ(buffer->size(), 4u);
    this->expectStore(buffer->identifier(), {1, 2, 3, 4}, 4);
}

TYPED_TEST(DynamicBufferTest, AppendingNothingMapsNothing) {
    const VertexArray vertexArray(false);
    const auto buffer = this->filled(vertexArray, {1, 2, 3}, 4);
    // A mapping made elsewhere makes any mapping of the buffer fail: nothing may try one.
    void* outside = this->mapElsewhere(*buffer);
    ASSERT_NE(outside, nullptr);
    // An empty insertion has to return before it maps; with the outside mapping in place any
    // attempt would throw.
    EXPECT_NO_THROW(buffer->push_back({}));
    EXPECT_NO_THROW(buffer->insert({}, 0));
    // The pointer is still the one made outside, so the calls did not unmap the store either.
    EXPECT_EQ(mapPointer(buffer->identifier()), outside);
    this->unmapElsewhere(*buffer);
    EXPECT_EQ(buffer->size(), 3u);
    this->expectStore(buffer->identifier(), {1, 2, 3}, 4);
}

TYPED_TEST(DynamicBufferTest, SetWithNothingEmptiesTheStore) {
    const VertexArray vertexArray(false);
    const auto buffer = this->filled(vertexArray, {1, 2, 3}, 8);
    const GLuint before = buffer->identifier();
    buffer->set({});
    // set() fits the store to the data, so setting nothing gives up the capacity of 8 as well.
    EXPECT_EQ(buffer->size(), 0u);
    EXPECT_EQ(buffer->max_size(), 0u);
    this->expectRecreated(before, buffer->identifier());
    EXPECT_EQ(bufferParameter(buffer->identifier(), GL_BUFFER_SIZE), 0);
    // A store of 0 bytes cannot be mapped, so extract() has to return the empty result without
    // trying.
    EXPECT_TRUE(buffer->extract().empty());
}

TYPED_TEST(DynamicBufferTest, SetReplacesTheContentAndTheCapacity) {
    const VertexArray vertexArray(false);
    const auto buffer = TypeParam::make(vertexArray, 128);
    const GLuint before = buffer->identifier();
    const Values data{10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    // set() has to bind the vertex array itself, because a vertex buffer's new store must be wired
    // into its attributes and an element buffer's into its binding.
    glBindVertexArray(0);
    buffer->set(this->elements(data));
    EXPECT_EQ(buffer->size(), 10u);
    // The capacity drops from 128 to the 10 elements set; the next append therefore grows,
    // although the old store had room to spare.
    EXPECT_EQ(buffer->max_size(), 10u);
    this->expectRecreated(before, buffer->identifier());
    this->expectStore(buffer->identifier(), data, 10);
    EXPECT_EQ(buffer->extract(), this->elements(data));
    EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
    EXPECT_EQ(this->boundBuffer(), buffer->identifier());
}

// A half-open range, from included and to excluded: 1 to 4 of the contents 1 to 6 gives 2, 3, 4.
// Equal ends are an empty range, allowed even at the size.
struct RangeCase {
    std::size_t from;
    std::size_t to;
    Values expected;
};

TYPED_TEST(DynamicBufferTest, ExtractReadsTheRange) {
    const RangeCase cases[] = {
        {0, 6, {1, 2, 3, 4, 5, 6}},
        {1, 4, {2, 3, 4}},
        {5, 6, {6}},
        {0, 1, {1}},
        {0, 0, {}},
        {3, 3, {}},
        {6, 6, {}},
    };
    const VertexArray vertexArray(false);
    // Two places of the store stay unused, so a range ending at 6 ends with the contents and not
    // with the store.
    const auto buffer = this->filled(vertexArray, {1, 2, 3, 4, 5, 6}, 8);
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ", " + std::to_string(c.to));
        EXPECT_EQ(buffer->extract(c.from, c.to), this->elements(c.expected));
        EXPECT_FALSE(isMapped(buffer->identifier()));
    }
    EXPECT_EQ(buffer->extract(0, buffer->size()), buffer->extract());
}

TYPED_TEST(DynamicBufferTest, ExtractLeavesTheVertexArrayAndTheBufferBound) {
    const VertexArray vertexArray(false);
    const auto buffer = this->filled(vertexArray, {1, 2, 3}, 8);
    glBindVertexArray(0);
    glBindBuffer(TypeParam::target, 0);
    (void)buffer->extract();
    // Reading changes the bindings too. A caller in the middle of other GL work has to bind its
    // own objects again after extract().
    EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
    EXPECT_EQ(this->boundBuffer(), buffer->identifier());
}

TYPED_TEST(DynamicBufferTest, ExtractPastTheSizeThrowsBeforeAnyGLCall) {
    const VertexArray vertexArray(false);
    // The end 4 lies inside the store of 8 but past the size 3, so it is the size that limits a
    // range, not the capacity.
    const auto buffer = this->filled(vertexArray, {1, 2, 3}, 8);
    glBindVertexArray(0);
    glBindBuffer(TypeParam::target, 0);
    // `to` is checked first, whatever `from` is.
    for (const std::size_t from : {std::size_t{0}, std::size_t{5}}) {
        // From 5 to 4 is also a reversed range, which alone would give std::out_of_range. Getting
        // std::overflow_error shows that the end is checked before the order.
        SCOPED_TRACE(from);
        try {
            (void)buffer->extract(from, 4);
            ADD_FAILURE() << "no exception";
        } catch (const std::overflow_error& error) {
            EXPECT_EQ(error.what(), "Cannot extract datas out of buffer " +
                                        std::to_string(buffer->identifier()) + ": the range " +
                                        std::to_string(from) + " to 4 ends past its size 3.");
        }
    }
    // The bindings are still 0, so the range was refused before the buffer was bound.
    EXPECT_EQ(boundVertexArray(), 0u);
    EXPECT_EQ(this->boundBuffer(), 0u);
    EXPECT_EQ(buffer->size(), 3u);
    this->expectStore(buffer->identifier(), {1, 2, 3}, 8);
}

TYPED_TEST(DynamicBufferTest, ExtractOfAReversedRangeThrowsAndLeavesNothingMapped) {
    const VertexArray vertexArray(false);
    const auto buffer = this->filled(vertexArray, {1, 2, 3, 4}, 8);
    // Each end is within the size 4, so the check of the end passes and the order has to be caught
    // on its own. Taken as an unsigned count, 1 - 2 would wrap to the largest std::size_t.
    for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{2, 1}, {4, 0}, {4, 3}}) {
        SCOPED_TRACE(std::to_string(from) + ", " + std::to_string(to));
        EXPECT_THROW((void)buffer->extract(from, to), std::out_of_range);
        // The error path may not leave a mapping behind, or the next use of the store would fail.
        EXPECT_FALSE(isMapped(buffer->identifier()));
    }
    EXPECT_EQ(buffer->size(), 4u);
}

TYPED_TEST(DynamicBufferTest, ExtractOfAnEmptyRangeOfAZeroStoreMapsNothing) {
    const VertexArray vertexArray(false);
    const auto buffer = TypeParam::make(vertexArray, 0);
    // Makes sure the store really has no bytes; otherwise the missing GL error below would prove
    // nothing.
    ASSERT_EQ(bufferParameter(buffer->identifier(), GL_BUFFER_SIZE), 0);
    EXPECT_TRUE(buffer->extract().empty());
    EXPECT_TRUE(buffer->extract(0, 0).empty());
    // GL refuses to map a store of size 0; no attempt may have been made.
    EXPECT_NO_GL_ERROR();
}

TYPED_TEST(DynamicBufferTest, InsertInPlaceThrowsWhenTheStoreCannotBeMapped) {
    const VertexArray vertexArray(false);
    // One more element fits in 8, so insert() takes the in-place path, which has to map the store.
    const auto buffer = this->filled(vertexArray, {1, 2, 3}, 8);
    void* outside = this->mapElsewhere(*buffer);
    ASSERT_NE(outside, nullptr);

    try {
        buffer->insert(this->elements({9}), 1);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), "Cannot map the store of buffer " +
                                    std::to_string(buffer->identifier()) +
                                    " for reading and writing.");
    }
    // The GL error of the failed mapping is left for the caller to read besides the exception.
    // Reading it here also clears it for what follows.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    // The mapping made elsewhere is its owner's to release: it is still there.
    EXPECT_EQ(mapPointer(buffer->identifier()), outside);
    this->unmapElsewhere(*buffer);

    // The size is unchanged, so a failed insertion does not count elements that were not written.
    EXPECT_EQ(buffer->size(), 3u);
    EXPECT_EQ(buffer->max_size(), 8u);
    this->expectStore(buffer->identifier(), {1, 2, 3}, 8);
}

TYPED_TEST(DynamicBufferTest, GrowthThrowsWhenTheStoreCannotBeRead) {
    const VertexArray vertexArray(false);
    // A full store, so the append must grow and has to read the old contents first.
    const auto buffer = this->filled(vertexArray, {1, 2, 3}, 3);
    const GLuint before = buffer->identifier();
    ASSERT_NE(this->mapElsewhere(*buffer), nullptr);

    // The mapping is seen before any copy is tried, so GL raises no error either.
    EXPECT_THROW(buffer->push_back(this->elements({9, 9})), std::runtime_error);
    // The old buffer is given up only after its contents are in the new one, so a failure before
    // that leaves the name alive and in use.
    EXPECT_EQ(buffer->identifier(), before);
    EXPECT_EQ(glIsBuffer(before), GL_TRUE);
    this->unmapElsewhere(*buffer);

    EXPECT_EQ(buffer->size(), 3u);
    EXPECT_EQ(buffer->max_size(), 3u);
    this->expectStore(before, {1, 2, 3}, 3);
}

// GL reports its error state for the whole context: an error pending when a growth has copied
// may be the copy's own (out of memory), so the old store stays.
TYPED_TEST(DynamicBufferTest, GrowthWithAnErrorPendingKeepsTheOldStore) {
    const VertexArray vertexArray(false);
    const auto buffer = this->filled(vertexArray, {1, 2, 3}, 3);
    const GLuint before = buffer->identifier();
    // Raises GL_INVALID_ENUM on purpose. It has nothing to do with the buffer, but GL keeps the
    // flag until someone reads it.
    glEnable(GL_NONE);
    try {
        buffer->push_back(this->elements({9, 9}));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), "Cannot fill a new store of " +
                                    std::to_string(5 * sizeof(typename TestFixture::Element)) +
                                    " bytes for buffer " + std::to_string(before) +
                                    " (GL gave GL_INVALID_ENUM); it keeps its 3 elements.");
    }
    // The growth read the pending error to name it in the message, and reading cleared the flag.
    EXPECT_NO_GL_ERROR();
    EXPECT_EQ(buffer->identifier(), before);
    EXPECT_EQ(buffer->size(), 3u);
    EXPECT_EQ(buffer->max_size(), 3u);
    this->expectStore(before, {1, 2, 3}, 3);
    // The abandoned new store must not stay bound at the copy target, and the vertex array must
    // still point at the old buffer, or later draws would read the wrong store.
    EXPECT_EQ(integer(GL_COPY_WRITE_BUFFER_BINDING), 0);
    EXPECT_EQ(TypeParam::wiredIn(vertexArray), before);

    // The same append now succeeds, which shows that a failed growth leaves the buffer fully
    // usable and can simply be tried again.
    buffer->push_back(this->elements({9, 9}));
    this->expectStore(buffer->identifier(), {1, 2, 3, 9, 9}, 5);
}

TYPED_TEST(DynamicBufferTest, ExtractThrowsWhenTheStoreCannotBeMapped) {
    const VertexArray vertexArray(false);
    const auto buffer = this->filled(vertexArray, {1, 2, 3}, 8);
    ASSERT_NE(this->mapElsewhere(*buffer), nullptr);
    try {
        (void)buffer->extract();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        // The message says reading alone, where an insertion asks for reading and writing, so the
        // text tells which operation failed.
        EXPECT_EQ(error.what(), "Cannot map the store of buffer " +
                                    std::to_string(buffer->identifier()) + " for reading.");
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    this->unmapElsewhere(*buffer);
    // Once the outside mapping is released the same call works, as the failure left no state
    // behind in the buffer.
    EXPECT_EQ(buffer->extract(), this->elements({1, 2, 3}));
}

TYPED_TEST(DynamicBufferTest, AStoreEmptiedElsewhereCannotBeMappedAndIsNotLeftMapped) {
    const VertexArray vertexArray(false);
    const auto buffer = this->filled(vertexArray, {1, 2, 3}, 8);
    buffer->bind();
    // Replaces the store behind the class's back. The buffer still believes in size 3 and capacity
    // 8, while GL has 0 bytes under the same name.
    glBufferData(TypeParam::target, 0, nullptr, GL_STATIC_DRAW);

    EXPECT_THROW((void)buffer->extract(), std::runtime_error);
    EXPECT_NE(tovra::test::pendingGLErrors(), "");
    EXPECT_FALSE(isMapped(buffer->identifier()));

    // By the buffer's own count 3 + 1 elements fit in 8, so insert() tries to map in place instead
    // of growing, and meets the empty store.
    EXPECT_THROW(buffer->insert(this->elements({9}), 0), std::runtime_error);
    EXPECT_NE(tovra::test::pendingGLErrors(), "");
    EXPECT_FALSE(isMapped(buffer->identifier()));
    // The counts are the buffer's own and are not asked of GL, so they keep the old values even
    // though the store is empty.
    EXPECT_EQ(buffer->size(), 3u);
    EXPECT_EQ(buffer->max_size(), 8u);
}

} // namespace
