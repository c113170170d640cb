#pragma once

#include <GL/glew.h>

#include <string>
#include <string_view>

namespace tovra::detail {

/// Gives the GL object `name` of kind `identifier` (GL_BUFFER, GL_TEXTURE, ...) the label
/// with `glObjectLabel`, cut to the context's GL_MAX_LABEL_LENGTH; an empty label removes it.
/// The object must exist (have been bound or created). Does nothing for the name 0 or on a
/// context without `glObjectLabel`.
void applyLabel(GLenum identifier, GLuint name, std::string_view label);

/// `applyLabel` when `label` is set: what an owner calls each time it creates a new GL name,
/// so that an owner nobody labelled makes no call.
inline void relabel(GLenum identifier, GLuint name, const std::string& label) {
    if (!label.empty())
        applyLabel(identifier, name, label);
}

/// The label GL holds for the object (through `glGetObjectLabel`); empty when there is none,
/// for the name 0 and on a context without it.
[[nodiscard]] std::string objectLabel(GLenum identifier, GLuint name);

} // namespace tovra::detail
