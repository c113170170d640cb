/*
 * Checks what is particular to the element buffer: GL stores its binding inside the bound vertex
 * array, so each operation has to act with the right array bound. The tests build a buffer on a
 * vertex array, bind vertex array 0, run one operation, and then query which element buffer each
 * array has recorded. Where growth or set() replaces the GL object, the new name must end up in
 * the buffer's own array and not in array 0. Further tests cover the << appends and how unbinding
 * and destruction treat bindings that belong to another buffer.
 */
#include <GL/glew.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include <tovra/EditMode.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/VertexArray.hpp>

#include "BuffersGL.hpp"

namespace {

using tovra::EditMode;
using tovra::ElementBuffer;
using tovra::VertexArray;
using namespace tovra::test::buffers;
using Indices = std::vector<unsigned>;

// Adds nothing to BuffersTest; it gives these tests a suite name of their own.
class ElementBufferTest : public BuffersTest {};

TEST_F(ElementBufferTest, TypeTraits) {
    static_assert(
        std::is_base_of_v<tovra::DynamicBuffer<unsigned, GL_ELEMENT_ARRAY_BUFFER>, ElementBuffer>);
    static_assert(std::has_virtual_destructor_v<ElementBuffer>);
    static_assert(!std::is_copy_constructible_v<ElementBuffer>);
    static_assert(!std::is_copy_assignable_v<ElementBuffer>);
    static_assert(
        std::is_constructible_v<ElementBuffer, const VertexArray&, std::size_t, EditMode>);
    static_assert(std::is_constructible_v<ElementBuffer, const VertexArray&, Indices, EditMode>);
    // A temporary vertex array is rejected at compile time. It would die at the end of the
    // statement, while the buffer still binds it in later calls.
    static_assert(!std::is_constructible_v<ElementBuffer, VertexArray&&, std::size_t, EditMode>);
    static_assert(!std::is_constructible_v<ElementBuffer, VertexArray&&, Indices, EditMode>);
}

TEST_F(ElementBufferTest, ConstructionRecordsTheBufferInItsVertexArrayOnly) {
    const VertexArray vertexArray(false);
    const ElementBuffer buffer(vertexArray, 6, EditMode::STATIC);
    EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
    EXPECT_EQ(boundElementBuffer(), buffer.identifier());
    // With array 0 bound the element binding reads 0, yet the record in the buffer's own array
    // remains. That is what lets a draw find its indices after binding just the array.
    glBindVertexArray(0);
    EXPECT_EQ(elementBufferOf(vertexArray.identifier()), buffer.identifier());
    EXPECT_EQ(boundElementBuffer(), 0u);
}

TEST_F(ElementBufferTest, ChainedAppendsFillTheCapacity) {
    const VertexArray vertexArray(false);
    ElementBuffer buffer(vertexArray, 6, EditMode::STATIC);
    const GLuint before = buffer.identifier();
    // Named lists are needed because the language does not accept a braced list as the right
    // operand of <<.
    const std::initializer_list<unsigned> first{0, 1, 2};
    const std::initializer_list<unsigned> second{2, 3, 0};

    // Each << returns the buffer itself, so the second append continues where the first ended.
    // Together they make 3 + 3 = 6, which fills the capacity exactly and keeps the GL object.
    ElementBuffer& result = buffer << first << second;

    EXPECT_EQ(&result, &buffer);
    EXPECT_EQ(buffer.size(), 6u);
    EXPECT_EQ(buffer.max_size(), 6u);
    EXPECT_EQ(buffer.identifier(), before);
    EXPECT_EQ(storeOf<unsigned>(buffer.identifier(), 6), (Indices{0, 1, 2, 2, 3, 0}));
}

TEST_F(ElementBufferTest, ArrayAppendsAndTheListCall) {
    const VertexArray vertexArray(false);
    ElementBuffer buffer(vertexArray, 8, EditMode::STATIC);
    EXPECT_EQ(&(buffer << Indices{7, 8}), &buffer);
    // Calling the operator by its function name is the way to hand it a braced list directly.
    EXPECT_EQ(&operator<<(buffer, {9u}), &buffer);
    EXPECT_EQ(storeOf<unsigned>(buffer.identifier(), 3), (Indices{7, 8, 9}));
}

TEST_F(ElementBufferTest, IndicesAreStoredUnchecked) {
    const VertexArray vertexArray(false);
    // The first two values exceed the largest signed 32-bit integer, 2147483647, so a detour
    // through int or float would show.
    const Indices indices{4000000000u, 0xFFFFFFFFu, 0};
    const ElementBuffer buffer(vertexArray, indices, EditMode::STATIC);
    EXPECT_EQ(storeOf<unsigned>(buffer.identifier(), 3), indices);
}

TEST_F(ElementBufferTest, GrowthLeavesTheNewObjectInTheVertexArray) {
    const VertexArray vertexArray(false);
    ElementBuffer buffer(vertexArray, Indices{0, 1, 2}, EditMode::STATIC);
    EXPECT_EQ(buffer.size(), 3u);
    EXPECT_EQ(buffer.max_size(), 3u);
    const GLuint before = buffer.identifier();
    // If growth bound just the new buffer, it would be recorded in array 0 and the buffer's own
    // array would be left without it.
    glBindVertexArray(0);

    buffer << Indices{2, 3, 0};

    EXPECT_EQ(buffer.size(), 6u);
    EXPECT_EQ(buffer.max_size(), 6u);
    // GL may hand out the freed name again, in which case the old name is legitimately alive.
    if (buffer.identifier() != before) {
        EXPECT_EQ(glIsBuffer(before), GL_FALSE);
    }
    EXPECT_EQ(elementBufferOf(vertexArray.identifier()), buffer.identifier());
    EXPECT_EQ(storeOf<unsigned>(buffer.identifier(), 6), (Indices{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(elementBufferOf(0), 0u);
}

TEST_F(ElementBufferTest, SetLeavesTheNewObjectInTheVertexArray) {
    const VertexArray vertexArray(false);
    ElementBuffer buffer(vertexArray, 2, EditMode::STATIC);
    glBindVertexArray(0);
    // set() replaces the GL object too, so it has to renew the record just as growth does.
    buffer.set({5, 6, 7});
    EXPECT_EQ(elementBufferOf(vertexArray.identifier()), buffer.identifier());
    EXPECT_EQ(elementBufferOf(0), 0u);
}

TEST_F(ElementBufferTest, UnbindOfTheCurrentBindingReleasesBoth) {
    const VertexArray vertexArray(false);
    const ElementBuffer buffer(vertexArray, 3, EditMode::STATIC);
    buffer.unbind();
    EXPECT_EQ(boundVertexArray(), 0u);
    EXPECT_EQ(boundElementBuffer(), 0u);
    // The vertex array was released before the element binding was cleared, so it keeps it.
    EXPECT_EQ(elementBufferOf(vertexArray.identifier()), buffer.identifier());
}

TEST_F(ElementBufferTest, UnbindWhenNotTheCurrentBindingChangesNothing) {
    const VertexArray vertexArray(false);
    const VertexArray otherArray(false);
    const ElementBuffer buffer(vertexArray, 3, EditMode::STATIC);
    const ElementBuffer other(otherArray, 3, EditMode::STATIC);
    // The second buffer was built last, so it and its array are current. Unbinding the first must
    // leave them alone, or it would break whatever is using them.
    buffer.unbind();
    EXPECT_EQ(boundVertexArray(), otherArray.identifier());
    EXPECT_EQ(boundElementBuffer(), other.identifier());
    EXPECT_EQ(elementBufferOf(vertexArray.identifier()), buffer.identifier());
}

TEST_F(ElementBufferTest, BindRestoresBothBindings) {
    const VertexArray vertexArray(false);
    const ElementBuffer buffer(vertexArray, 3, EditMode::STATIC);
    // Clears both bindings first; construction had already left them set, so bind() would
    // otherwise have nothing to prove.
    buffer.unbind();
    buffer.bind();
    EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
    EXPECT_EQ(boundElementBuffer(), buffer.identifier());
}

TEST_F(ElementBufferTest, DestructionDeletesTheName) {
    const VertexArray vertexArray(false);
    auto buffer = std::make_unique<ElementBuffer>(vertexArray, 3, EditMode::STATIC);
    const GLuint name = buffer->identifier();
    buffer.reset();
    EXPECT_EQ(glIsBuffer(name), GL_FALSE);
    EXPECT_EQ(boundVertexArray(), 0u);
    EXPECT_EQ(boundElementBuffer(), 0u);
}

TEST_F(ElementBufferTest, DestructionWhenNotTheCurrentBindingLeavesIt) {
    const VertexArray vertexArray(false);
    const VertexArray otherArray(false);
    auto buffer = std::make_unique<ElementBuffer>(vertexArray, 3, EditMode::STATIC);
    const ElementBuffer other(otherArray, 3, EditMode::STATIC);
    const GLuint name = buffer->identifier();
    // Not the current element binding: unbind does nothing, and GL detaches the deleted name
    // only from the vertex array bound now.
    vertexArray.bind();
    // Overwrites the record in the first array, so the setup is mixed: the array of the dying
    // buffer is bound, but with the other buffer as its element binding. Reversing these two steps
    // would leave the first buffer recorded there, and its deletion would reset the binding to 0.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, other.identifier());
    buffer.reset();
    EXPECT_EQ(glIsBuffer(name), GL_FALSE);
    EXPECT_EQ(boundVertexArray(), vertexArray.identifier());
    EXPECT_EQ(boundElementBuffer(), other.identifier());
}

} // namespace
