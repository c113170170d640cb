#pragma once

#include <GL/glew.h>

#include <optional>
#include <string>
#include <string_view>

namespace tovra::detail {

/// A GL feature that the core of one version brings, or an extension before it.
struct Feature {
    /// What needs it, with the verb, as messages say it ("Storage buffers need").
    const char* what;
    int major;
    int minor;
    const char* extension;
};

inline constexpr Feature computeFeature{"Compute needs", 4, 3, "GL_ARB_compute_shader"};
inline constexpr Feature storageFeature{"Storage buffers need", 4, 3,
                                        "GL_ARB_shader_storage_buffer_object"};
inline constexpr Feature multiDrawFeature{"Draw commands need", 4, 3, "GL_ARB_multi_draw_indirect"};
inline constexpr Feature barrierFeature{"Memory barriers need", 4, 2,
                                        "GL_ARB_shader_image_load_store"};
inline constexpr Feature imageFeature{"Image load and store needs", 4, 2,
                                      "GL_ARB_shader_image_load_store"};

/// The refusal for a context of version `major`.`minor` (`version` as GL_VERSION says it)
/// that has or lacks the extension: empty when the context has the feature, else
/// "<what> needs OpenGL <M>.<m> or <extension>; this context is OpenGL <version>."
[[nodiscard]] std::string missingFeature(const Feature& feature, int major, int minor,
                                         bool hasExtension, std::string_view version);

/// Throws std::runtime_error with `missingFeature`'s text when the current context lacks
/// the feature (`contextHas`: two glGetIntegerv, and below the version a walk of the
/// extension names).
void requireFeature(const Feature& feature);

} // namespace tovra::detail
