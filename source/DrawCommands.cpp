/*
 * Keeps indirect draw commands in a growable GL buffer, which can also be attached as shader
 * storage. Both constructors check for the feature before create, so a context without it gets no
 * buffer name.
 */
#include <GL/glew.h>

#include <tovra/DrawCommands.hpp>

#include "detail/Capability.hpp"

namespace tovra {

DrawCommands::DrawCommands(std::size_t capacity, EditMode mode)
    : DynamicBuffer("DrawCommands", nullptr, mode) {
    detail::requireFeature(detail::multiDrawFeature);
    create(capacity);
}

DrawCommands::DrawCommands(const std::vector<DrawElementsCommand>& commands, EditMode mode)
    : DynamicBuffer("DrawCommands", nullptr, mode) {
    detail::requireFeature(detail::multiDrawFeature);
    create(commands);
}

void DrawCommands::attach(GLuint binding) {
    checkStorageBinding("DrawCommands", binding);
    attachAt(binding);
}

} // namespace tovra
