#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <vector>

#include <tovra/DynamicBuffer.hpp>
#include <tovra/EditMode.hpp>

namespace tovra {

/// One indexed draw as GL reads it from a GL_DRAW_INDIRECT_BUFFER (its layout, 20 bytes): the
/// indices `firstIndex` to `firstIndex + count` − 1, `instanceCount` instances from
/// `baseInstance`, each index plus `baseVertex`. A compute shader writes the same layout
/// (`uint count, instanceCount, firstIndex; int baseVertex; uint baseInstance;`).
struct DrawElementsCommand {
    GLuint count = 0;         ///< Indices drawn per instance.
    GLuint instanceCount = 0; ///< Instances; 0 draws nothing.
    GLuint firstIndex = 0;    ///< The first index, counted in indices (not bytes).
    GLint baseVertex = 0;     ///< Added to every index.
    GLuint baseInstance = 0;  ///< The first instance, for per-instance attributes.
};

extern template class DynamicBuffer<DrawElementsCommand, GL_DRAW_INDIRECT_BUFFER>;

/// A growable buffer of `DrawElementsCommand`s at GL_DRAW_INDIRECT_BUFFER, drawn all at once by
/// `ElementBuffer::draw(commands)` (glMultiDrawElementsIndirect), with the operations of
/// `DynamicBuffer`. A compute program may fill it as a storage buffer (`attach(binding)`; then
/// `memoryBarrier(GL_COMMAND_BARRIER_BIT)` before the draw). Commands are not checked: one
/// that reads past the element buffer, or draws past the vertices, is the caller's (GL's rule:
/// undefined results, no error). No vertex array; `bind()` binds it at
/// GL_DRAW_INDIRECT_BUFFER. Movable, not copyable.
class DrawCommands : public DynamicBuffer<DrawElementsCommand, GL_DRAW_INDIRECT_BUFFER> {
public:
    /// Room for `capacity` commands, none in use. Throws std::runtime_error "Draw commands need
    /// OpenGL 4.3 or GL_ARB_multi_draw_indirect; this context is OpenGL <version>." on a
    /// context without them, before any GL object; otherwise as `ElementBuffer`'s constructors.
    DrawCommands(std::size_t capacity, EditMode mode);
    /// A store holding exactly `commands`; throws as the other constructor.
    DrawCommands(const std::vector<DrawElementsCommand>& commands, EditMode mode);

    /// Binds the buffer at `binding` of GL_SHADER_STORAGE_BUFFER (glBindBufferBase), now and
    /// after every re-creation, for a shader to write the commands. Throws as `StorageBuffer`'s
    /// constructor does for the context and the binding, before any GL call that binds.
    void attach(GLuint binding);

protected:
    void wire() const override {}
};

} // namespace tovra
