/*
 * Checks the list of EGL devices and the choice of one through the settings. Indices and renderer
 * names from `devices()` are the reference: contexts are made on the listed devices and must
 * report the same values, and indices outside the list must be refused with a message that tells
 * what is there. The fixture expects the suite's context to be current after each test, since
 * listing and choosing both make contexts for a while.
 */
#include <GL/glew.h>

#include <EGL/egl.h>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/HeadlessContext.hpp>

#include "GLContext.hpp"
#include "Throws.hpp"

namespace {

using tovra::HeadlessContext;
using tovra::test::messageOf;

// Listing the devices and choosing one make contexts of their own; the suite's must be current
// again after each.
class HeadlessDevicesTest : public tovra::test::GLTest {
protected:
    void SetUp() override { suiteContext = eglGetCurrentContext(); }
    void TearDown() override {
        // The test's own contexts are destroyed by now, so this covers their release as well as
        // the listing.
        EXPECT_EQ(eglGetCurrentContext(), suiteContext);
        GLTest::TearDown();
    }

    EGLContext suiteContext = EGL_NO_CONTEXT;
};

// Sets the device alone, leaving version and profile at their defaults.
HeadlessContext::Settings onDevice(int index) {
    HeadlessContext::Settings settings;
    settings.device = index;
    return settings;
}

TEST_F(HeadlessDevicesTest, ListsTheSoftwareDeviceWithItsRenderer) {
    const std::vector<HeadlessContext::Device> devices = HeadlessContext::devices();
    ASSERT_FALSE(devices.empty());
    bool software = false;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // A device's index is its place in the list, which is what lets the tests below take the
        // list's size as the first index that does not exist.
        EXPECT_EQ(devices[i].index, static_cast<int>(i));
        if (devices[i].software) {
            software = true;
            EXPECT_NE(devices[i].renderer.find("llvmpipe"), std::string::npos)
                << devices[i].renderer;
            // A CPU device has no DRM node here and is no CUDA device anywhere.
            EXPECT_FALSE(devices[i].cudaDevice.has_value());
        }
    }
    // The machine that runs this must offer a software device; without one the checks inside the
    // loop would pass unseen.
    EXPECT_TRUE(software);
}

TEST_F(HeadlessDevicesTest, TheDeviceChosenIsTheOneUsed) {
    const std::vector<HeadlessContext::Device> devices = HeadlessContext::devices();
    for (const HeadlessContext::Device& device : devices) {
        // Made anew for each device and destroyed at the end of the round, so `glGetString`
        // answers for the device under test.
        const HeadlessContext context(onDevice(device.index));
        EXPECT_EQ(context.platform(), "device");
        EXPECT_EQ(context.device(), device.index);
        EXPECT_EQ(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), device.renderer);
    }
    // Left to choose, the device platform comes first.
    const HeadlessContext any;
    // `device()` holds a value exactly when the device platform was used, whichever platform that
    // turns out to be here.
    EXPECT_EQ(any.device().has_value(), any.platform() == "device");
}

TEST_F(HeadlessDevicesTest, ADeviceThatIsNotThereIsNamedWithTheOnesThatAre) {
    const std::size_t count = HeadlessContext::devices().size();
    // The wording depends on the count: one device gives "there is 1: 0 (" and three give "there
    // are 3".
    const std::string list = count == 1 ? "there is 1: 0 (" : "there are " + std::to_string(count);
    // One past the last index, one far past it and a negative one; -1 is refused like the others
    // and does not stand for any device.
    for (const int index : {static_cast<int>(count), 99, -1}) {
        const std::string message = messageOf<std::runtime_error>(
            [index] { const HeadlessContext context(onDevice(index)); });
        EXPECT_EQ(message.rfind("HeadlessContext: no EGL device " + std::to_string(index) +
                                    " (asked in the settings); " + list,
                                0),
                  0U)
            << message;
    }
    HeadlessContext::Settings cuda;
    // Assumes that no device on the test machine has CUDA number 7.
    cuda.cudaDevice = 7;
    const std::string message =
        messageOf<std::runtime_error>([&cuda] { const HeadlessContext context(cuda); });
    EXPECT_EQ(message.rfind("HeadlessContext: no EGL device is CUDA device 7; " + list, 0), 0U)
        << message;
}

TEST_F(HeadlessDevicesTest, SettingsOfAVersionGiveIt) {
    HeadlessContext::Settings settings;
    settings.major = 3;
    settings.minor = 3;
    settings.profile = HeadlessContext::Profile::CORE;
    settings.device = 0;
    const HeadlessContext context(settings);
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    EXPECT_NE(mask & GL_CONTEXT_CORE_PROFILE_BIT, 0);
    // An empty optional never equals 0, so this also shows that a device was recorded.
    EXPECT_EQ(context.device(), 0);
}

} // namespace
