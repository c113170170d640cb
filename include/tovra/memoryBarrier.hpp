#pragma once

#include <GL/glew.h>

namespace tovra {

/// Orders shader writes made so far before the reads named by `barriers` (glMemoryBarrier):
/// any OR of GL's `*_BARRIER_BIT`s, or GL_ALL_BARRIER_BITS. 0 makes no GL call. Throws
/// std::invalid_argument naming the bits when `barriers` holds a bit that is no barrier, and
/// std::runtime_error "Memory barriers need OpenGL 4.2 or GL_ARB_shader_image_load_store; this
/// context is OpenGL <version>." on a context without them; either before any barrier.
/// Costs two glGetIntegerv besides the barrier (and a walk of the extension names below 4.2).
///
/// Which barrier after a compute (or any shader) write, by what reads the data next:
///
/// - a vertex attribute (`VerticeBuffer`, a `StorageBuffer` drawn from):
///   GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT
/// - an index (`ElementBuffer`): GL_ELEMENT_ARRAY_BARRIER_BIT
/// - an indirect command (`DrawCommands`, `dispatchIndirect`): GL_COMMAND_BARRIER_BIT
/// - a texture fetch (a sampler): GL_TEXTURE_FETCH_BARRIER_BIT
/// - an image load or store (`Texture::bindImage`): GL_SHADER_IMAGE_ACCESS_BARRIER_BIT
/// - a storage buffer in a later shader (`StorageBuffer`): GL_SHADER_STORAGE_BARRIER_BIT
/// - a uniform block (`UniformBuffer`): GL_UNIFORM_BARRIER_BIT
/// - `extract()`, `set`, `insert`, a growth (a map or a copy): GL_BUFFER_UPDATE_BARRIER_BIT
/// - `Texture::read()` (glGetTexImage), `store`: GL_TEXTURE_UPDATE_BARRIER_BIT
/// - a pixel transfer from or into the buffer written (bound at GL_PIXEL_UNPACK_BUFFER or
///   GL_PIXEL_PACK_BUFFER): GL_PIXEL_BUFFER_BARRIER_BIT
/// - `FrameBuffer::read()` of an image drawn into: GL_FRAMEBUFFER_BARRIER_BIT
///
/// A write by glBufferSubData, a map or a copy is ordered by GL itself and needs none.
void memoryBarrier(GLbitfield barriers);

} // namespace tovra
