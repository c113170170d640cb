#include "detail/Capability.hpp"

#include <cstring>
#include <stdexcept>

namespace tovra::detail {

namespace {

bool inCore(const Feature& feature, int major, int minor) {
    return major > feature.major || (major == feature.major && minor >= feature.minor);
}

} // namespace

std::string missingFeature(const Feature& feature, int major, int minor, bool hasExtension,
                           std::string_view version) {
    if (inCore(feature, major, minor) || hasExtension)
        return {};
    return std::string(feature.what) + " OpenGL " + std::to_string(feature.major) + "." +
           std::to_string(feature.minor) + " or " + feature.extension +
           "; this context is OpenGL " + std::string(version) + ".";
}

void requireFeature(const Feature& feature) {
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (inCore(feature, major, minor))
        return;
    bool hasExtension = false;
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions && !hasExtension; ++i) {
        const auto* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        hasExtension = name != nullptr &&
                       std::strcmp(reinterpret_cast<const char*>(name), feature.extension) == 0;
    }
    const auto* version = glGetString(GL_VERSION);
    const std::string refusal =
        missingFeature(feature, major, minor, hasExtension,
                       version == nullptr ? "(none: no current context?)"
                                          : reinterpret_cast<const char*>(version));
    if (!refusal.empty())
        throw std::runtime_error(refusal);
}

} // namespace tovra::detail
