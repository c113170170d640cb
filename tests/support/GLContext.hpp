#pragma once

#include <GL/glew.h>

#include <gtest/gtest.h>
#include <string>

namespace tovra {
class HeadlessContext;
} // namespace tovra

namespace tovra::test {

/// The process's context once `makeContext` made it; never released.
extern HeadlessContext* suiteContext;

/// Creates the process's headless GL context (EGL, no display server), current from then on.
/// Returns false with the reason in `why` when any step fails.
bool makeContext(std::string& why);

/// Every GL error still pending, oldest first (drains the queue).
std::string pendingGLErrors();

/// Base of every test that runs on the context: after each test no GL error may be pending.
/// A test that provokes an error on purpose consumes it with `glGetError()` itself.
class GLTest : public ::testing::Test {
protected:
    void TearDown() override;
};

} // namespace tovra::test

/// Fails the test (non-fatally) when a GL error is pending, and names it.
#define EXPECT_NO_GL_ERROR() EXPECT_EQ(::tovra::test::pendingGLErrors(), "")
