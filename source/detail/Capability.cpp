/*
 * Checks that the current context offers a GL feature and throws a readable refusal when it does
 * not. requireFeature asks contextHas first and has missingFeature compose the text only after
 * that check fails.
 */
#include "detail/Capability.hpp"

#include <stdexcept>

#include "detail/GLVersion.hpp"

namespace tovra::detail {

std::string missingFeature(const Feature& feature, int major, int minor, bool hasExtension,
                           std::string_view version) {
    // The minor version counts only when the majors tie: for a 4.3 feature, 4.3 and 5.0 pass, 4.2
    // and 3.9 do not.
    const bool inCore = major > feature.major || (major == feature.major && minor >= feature.minor);
    if (inCore || hasExtension)
        return {};
    return std::string(feature.what) + " OpenGL " + std::to_string(feature.major) + "." +
           std::to_string(feature.minor) + " or " + feature.extension +
           "; this context is OpenGL " + std::string(version) + ".";
}

void requireFeature(const Feature& feature) {
    if (contextHas(feature.major, feature.minor, feature.extension))
        return;
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    const auto* version = glGetString(GL_VERSION);
    // False, because contextHas has already ruled the extension out.
    throw std::runtime_error(missingFeature(feature, major, minor, false,
                                            version == nullptr
                                                ? "(none: no current context?)"
                                                : reinterpret_cast<const char*>(version)));
}

} // namespace tovra::detail
