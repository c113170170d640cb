// Makes headless contexts, draws with them and releases every one before exit, as a program
// that cleans up does: the last release terminates the display. Run by the tests under the
// sanitizer build's leak checker, which must then find nothing to report. Exits 0 when the
// frames read back right, 1 otherwise.
#include <GL/glew.h>

#include <exception>
#include <iostream>

#include <tovra/FrameBuffer.hpp>
#include <tovra/HeadlessContext.hpp>

namespace {

bool clearsAndReads(float red) {
    const tovra::HeadlessContext context(3, 3);
    const tovra::FrameBuffer target(4, 4);
    target.bind();
    glClearColor(red, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] == static_cast<unsigned char>(red * 255.0F + 0.5F) && pixel[3] == 255;
}

} // namespace

int main() {
    try {
        // The devices first (a context per device, released), then two contexts one after the
        // other: the display is initialised and terminated three times.
        const auto devices = tovra::HeadlessContext::devices();
        const bool drawn = clearsAndReads(1.0F) && clearsAndReads(0.0F);
        std::cout << devices.size() << " devices; " << (drawn ? "drawn" : "wrong pixels")
                  << std::endl;
        return drawn ? 0 : 1;
    } catch (const std::exception& failure) {
        std::cout << failure.what() << std::endl;
        return 1;
    }
}
