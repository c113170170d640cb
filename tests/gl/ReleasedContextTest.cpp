#include <GL/glew.h>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

#include "GLContext.hpp"
#include "Process.hpp"

namespace {

// A program that releases its last context before exit terminates the display; the driver's
// modules must stay mapped, or the sanitizer build's leak checker reports the driver's
// allocations from an "<unknown module>" no suppression can name, and fails the program. In
// the other builds the same run checks that contexts made after a terminated display draw.
TEST(ReleasedContext, AProgramReleasingItsContextsExitsCleanUnderTheLeakChecker) {
    tovra::test::Process::Options options;
    options.environment = {
        {"DISPLAY", std::nullopt},
        {"MESA_SHADER_CACHE_DISABLE", "true"},
        {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=1"},
        {"LSAN_OPTIONS", "suppressions=" TOVRA_SOURCE_DIR "/tests/sanitizer/lsan.supp"},
    };
    tovra::test::Process child({TOVRA_RELEASED_CONTEXT}, options);
    const auto status = child.wait(std::chrono::minutes(5));
    EXPECT_EQ(status, 0) << child.out() << child.err();
    EXPECT_NE(child.out().find("devices; drawn"), std::string::npos) << child.out();
    EXPECT_EQ(child.err().find("LeakSanitizer"), std::string::npos) << child.err();
}

} // namespace
