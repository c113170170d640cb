/*
 * Checks VertexArray against GL's own state: which vertex array is current, which names are still
 * live, and how that changes on binding, destruction and moving. Most tests perform one operation
 * and then compare boundVertexArray or glIsVertexArray with the names involved. The comparison
 * tests look at identifiers alone. GL state is shared by all objects in a test, so the order in
 * which they are constructed and bound decides what is current.
 */
#include <GL/glew.h>

#include <compare>
#include <memory>
#include <type_traits>

#include <tovra/Buffer.hpp>
#include <tovra/VertexArray.hpp>

#include "BuffersGL.hpp"

namespace {

using tovra::VertexArray;
using tovra::test::buffers::boundVertexArray;

class VertexArrayTest : public tovra::test::buffers::BuffersTest {};

// Checked while compiling: a broken trait stops the build rather than failing the test.
TEST_F(VertexArrayTest, TypeTraits) {
    static_assert(std::is_base_of_v<tovra::Buffer, VertexArray>);
    // Lets a vertex array be destroyed through a pointer to Buffer.
    static_assert(std::has_virtual_destructor_v<VertexArray>);
    static_assert(!std::is_copy_constructible_v<VertexArray>);
    static_assert(!std::is_copy_assignable_v<VertexArray>);
    // Buffers keep the GL name of their vertex array, so it may move.
    static_assert(std::is_nothrow_move_constructible_v<VertexArray>);
    static_assert(std::is_nothrow_move_assignable_v<VertexArray>);
    // The constructor that takes a bool must stay explicit, or a plain true could silently become
    // a vertex array.
    static_assert(!std::is_convertible_v<bool, VertexArray>);
}

TEST_F(VertexArrayTest, ConstructedBoundIsCurrent) {
    const VertexArray vertexArray(true);
    EXPECT_NE(vertexArray.identifier(), 0u);
    EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
    EXPECT_EQ(glIsVertexArray(vertexArray.identifier()), GL_TRUE);
}

TEST_F(VertexArrayTest, ConstructedUnboundLeavesTheCurrentOne) {
    const VertexArray before(true);
    // Passing false gives the object a name but leaves `before` current.
    const VertexArray vertexArray(false);
    EXPECT_NE(vertexArray.identifier(), 0u);
    EXPECT_NE(vertexArray.identifier(), before.identifier());
    EXPECT_EQ(boundVertexArray(), before.identifier());
}

TEST_F(VertexArrayTest, BindMakesItCurrent) {
    const VertexArray first(false);
    const VertexArray second(false);
    first.bind();
    EXPECT_EQ(boundVertexArray(), first.identifier());
    second.bind();
    EXPECT_EQ(boundVertexArray(), second.identifier());
    // A name that was bound is a vertex array object for GL.
    EXPECT_EQ(glIsVertexArray(first.identifier()), GL_TRUE);
}

TEST_F(VertexArrayTest, UnbindOfTheCurrentOneLeavesZero) {
    const VertexArray vertexArray(true);
    vertexArray.unbind();
    EXPECT_EQ(boundVertexArray(), 0u);
}

TEST_F(VertexArrayTest, UnbindOfAnotherOneChangesNothing) {
    const VertexArray current(true);
    const VertexArray other(false);
    // unbind acts only for the object that is current; binding zero regardless would drop
    // `current` here.
    other.unbind();
    EXPECT_EQ(boundVertexArray(), current.identifier());
}

TEST_F(VertexArrayTest, DestroyingTheCurrentOneLeavesZeroAndDeletesTheName) {
    auto vertexArray = std::make_unique<VertexArray>(true);
    // Saved first, as the object can no longer be asked for its name once it is destroyed.
    const GLuint name = vertexArray->identifier();
    ASSERT_EQ(glIsVertexArray(name), GL_TRUE);
    vertexArray.reset();
    EXPECT_EQ(boundVertexArray(), 0u);
    EXPECT_EQ(glIsVertexArray(name), GL_FALSE);
}

TEST_F(VertexArrayTest, DestroyingAnotherOneLeavesTheCurrentOne) {
    const VertexArray current(false);
    // Constructed bound on purpose: GL may not count a generated name as a vertex array until it
    // is bound, and the GL_FALSE below would then prove nothing about deletion.
    auto other = std::make_unique<VertexArray>(true);
    const GLuint name = other->identifier();
    current.bind();
    other.reset();
    EXPECT_EQ(boundVertexArray(), current.identifier());
    EXPECT_EQ(glIsVertexArray(name), GL_FALSE);
    EXPECT_EQ(glIsVertexArray(current.identifier()), GL_TRUE);
}

TEST_F(VertexArrayTest, DistinctVertexArraysCompareByName) {
    const VertexArray a(false);
    const VertexArray b(false);
    // Taken from the names themselves, since GL does not promise that later names are larger. The
    // expectations below hold in either case.
    const bool less = a.identifier() < b.identifier();

    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_EQ(a < b, less);
    EXPECT_EQ(a > b, !less);
    EXPECT_EQ(a <= b, less);
    EXPECT_EQ(a >= b, !less);
    EXPECT_NE(a<b, a> b);
    EXPECT_EQ(a <=> b, less ? std::strong_ordering::less : std::strong_ordering::greater);
    EXPECT_EQ(b <=> a, less ? std::strong_ordering::greater : std::strong_ordering::less);
}

// Calling one vertex array with another means greater-than. It is false for an object and itself,
// as a strict ordering for sorted containers requires.
TEST_F(VertexArrayTest, CallOperatorOrdersByDescendingName) {
    const VertexArray a(false);
    const VertexArray b(false);
    EXPECT_EQ(a(b), a > b);
    EXPECT_EQ(b(a), b > a);
    EXPECT_NE(a(b), b(a));
    EXPECT_EQ(a(b), a.identifier() > b.identifier());
    EXPECT_FALSE(a(a));
}

TEST_F(VertexArrayTest, ComparedWithItselfIsEqual) {
    const VertexArray a(false);
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a != a);
    EXPECT_FALSE(a < a);
    EXPECT_FALSE(a > a);
    EXPECT_TRUE(a <= a);
    EXPECT_TRUE(a >= a);
    EXPECT_EQ(a <=> a, std::strong_ordering::equal);
}

} // namespace

TEST_F(VertexArrayTest, AMovedFromOneHoldsZeroBindsNothingAndDeletesNothing) {
    auto from = std::make_unique<VertexArray>(true);
    const GLuint name = from->identifier();
    // Only the object behind the pointer is moved from; the pointer still owns it, so its
    // destructor can be run at a chosen moment below.
    const VertexArray to(std::move(*from));
    EXPECT_EQ(from->identifier(), 0u);
    EXPECT_EQ(to.identifier(), name);
    // Made current so that the calls on the moved-from object can be seen to do nothing: binding
    // its name, 0, would replace `other`.
    const VertexArray other(true);
    from->bind();
    from->unbind();
    EXPECT_EQ(boundVertexArray(), other.identifier());
    // Destroying the emptied object must not delete the name that `to` now owns.
    from.reset();
    EXPECT_EQ(glIsVertexArray(name), GL_TRUE);
    EXPECT_EQ(boundVertexArray(), other.identifier());
}

TEST_F(VertexArrayTest, MoveAssignmentDeletesTheNameItHeld) {
    // Both are constructed bound, which makes both names live vertex arrays before the assignment.
    VertexArray kept(true);
    VertexArray given(true);
    const GLuint old = kept.identifier();
    const GLuint name = given.identifier();
    kept = std::move(given);
    EXPECT_EQ(kept.identifier(), name);
    EXPECT_EQ(given.identifier(), 0u);
    // The name `kept` held before would have no owner left after the assignment, so it has to be
    // deleted there, while the name taken over stays alive.
    EXPECT_EQ(glIsVertexArray(old), GL_FALSE);
    EXPECT_EQ(glIsVertexArray(name), GL_TRUE);
}
