/*
 * Sets and reads back GL object labels within the context's GL_MAX_LABEL_LENGTH. A null GLEW
 * pointer marks a context without the call, so it is tested before use.
 */
#include "detail/Label.hpp"

#include <algorithm>

namespace tovra::detail {

void applyLabel(GLenum identifier, GLuint name, std::string_view label) {
    if (name == 0 || glObjectLabel == nullptr)
        return;
    if (label.empty()) {
        glObjectLabel(identifier, name, 0, nullptr);
        return;
    }
    // 256 stands if the query writes nothing; a 300-character label is then cut to 255.
    GLint longest = 256;
    glGetIntegerv(GL_MAX_LABEL_LENGTH, &longest);
    // GL refuses a label of GL_MAX_LABEL_LENGTH characters or more with GL_INVALID_VALUE.
    const auto length = std::min<std::size_t>(label.size(), static_cast<std::size_t>(longest - 1));
    glObjectLabel(identifier, name, static_cast<GLsizei>(length), label.data());
}

std::string objectLabel(GLenum identifier, GLuint name) {
    if (name == 0 || glGetObjectLabel == nullptr)
        return {};
    GLint longest = 256;
    glGetIntegerv(GL_MAX_LABEL_LENGTH, &longest);
    std::string label(static_cast<std::size_t>(longest), '\0');
    GLsizei length = 0;
    glGetObjectLabel(identifier, name, longest, &length, label.data());
    // GL's length leaves out the terminator, so this drops it and the unused padding.
    label.resize(static_cast<std::size_t>(std::max(length, 0)));
    return label;
}

} // namespace tovra::detail
