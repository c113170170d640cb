#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <string>

// The GL store work of the growable buffers, in bytes and GL names: mapping, the messages
// about a store, and the growth made on the GPU.
namespace tovra::detail {

/// Maps the store bound at `target`; throws std::runtime_error "Cannot map the store of buffer
/// <name> for reading[ and writing]." when GL gives no pointer. A mapping that failed leaves
/// nothing to release, and one someone else holds is theirs to release: nothing is unmapped.
void* mapStore(GLenum target, GLenum access, GLuint name);
/// Releases the mapping; throws std::runtime_error when GL answers GL_FALSE (the store was lost
/// while mapped, so what went through the pointer is not to be trusted).
void unmapStore(GLenum target, GLuint name);

/// "Cannot allocate <bytes> bytes for buffer <name>; it keeps its <elements> elements."
[[nodiscard]] std::string allocationMessage(std::size_t bytes, GLuint name, std::size_t elements);
/// "Cannot make a store of <elements> elements for buffer <name>: its size in bytes does not
/// fit in a GLsizeiptr."
[[nodiscard]] std::string lengthMessage(std::size_t elements, GLuint name);

/// A growth: a new store of `room` bytes holding the `held` bytes of store `old`, with the
/// `inserted` bytes at `data` placed at byte `at` (those behind it moved up).
struct Growth {
    GLuint old = 0;
    std::size_t held = 0;
    std::size_t room = 0;
    const void* data = nullptr;
    std::size_t inserted = 0;
    std::size_t at = 0;
    GLenum usage = GL_STATIC_DRAW;
    /// The owner's class and element count, for the texts.
    const char* kind = "";
    std::size_t elements = 0;
};

/// Makes and fills the grown store on the GPU through GL_COPY_READ_BUFFER and
/// GL_COPY_WRITE_BUFFER (left at 0) and answers its name; `old` is untouched. Throws, with
/// nothing made, std::runtime_error when `old` is mapped ("Cannot grow buffer ..."), when GL
/// makes no store of `room` bytes (GL_BUFFER_SIZE read back; the allocation message) or
/// reports an error once the copy and the upload are made (glGetError, read only when there
/// was something to copy or upload: "Cannot fill a new store ..."), and the missing-name error
/// of `requireName` when glGenBuffers gives 0.
[[nodiscard]] GLuint grownStore(const Growth& growth);

} // namespace tovra::detail
