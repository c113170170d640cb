#include <EGL/egl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>

#include <tovra/HeadlessContext.hpp>

#include "GLContext.hpp"
#include "Throws.hpp"

namespace {

class HeadlessContextPlatforms : public tovra::test::GLTest {};

bool listed(const std::string& extensions, const std::string& name) {
    std::istringstream words(extensions);
    for (std::string word; words >> word;)
        if (word == name)
            return true;
    return false;
}

// Every platform the client extensions offer is tried, whatever its place in the list: asked
// for a version no driver gives, the failure names each one. Here the surfaceless platform is
// the last extension listed, with no space after it.
TEST_F(HeadlessContextPlatforms, EveryListedPlatformIsTried) {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(listed(client, "EGL_MESA_platform_surfaceless")) << client;
    const std::string message = tovra::test::messageOf<std::runtime_error>(
        [] { const tovra::HeadlessContext context(9, 9); });
    EXPECT_NE(message.find("surfaceless: "), std::string::npos) << message;
    if (listed(client, "EGL_EXT_platform_device")) {
        EXPECT_NE(message.find("device"), std::string::npos) << message;
    }
    EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

} // namespace
