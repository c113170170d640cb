/*
 * Renders on eight threads at once, each with its own headless context, and compares every picture
 * byte for byte with one computed on the CPU. frameOf gives the drawing and the checking side the
 * same colours and rectangle; renderOnAThread draws, reads back and collects the frames that
 * differ from expected. The workers only fill in their own result slots, and the test joins them
 * all before it looks at any result.
 */
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/HeadlessContext.hpp>

#include "GLContext.hpp"
#include "ScreenTriangle.hpp"

namespace {

using tovra::HeadlessContext;

constexpr int side = 16;
constexpr int threads = 8;
constexpr int frames = 12;

using Picture = std::vector<std::uint8_t>;

/// Frame `frame` of thread `thread`: a clear colour everywhere and a drawn colour in a
/// scissored rectangle, both different for every thread and frame.
struct Frame {
    std::array<std::uint8_t, 4> clear;
    std::array<std::uint8_t, 4> drawn;
    // In pixels from the lower left corner, as glScissor counts them.
    int x, y, width, height;
};

// Thread 3, frame 6 gives clear (90, 120, 197), drawn (180, 46, 27), and a rectangle at (3, 1)
// that is 2 wide and 5 high.
Frame frameOf(int thread, int frame) {
    const auto byte = [](int value) {
        return static_cast<std::uint8_t>(value % 256);
    };
    // With 8 threads and 12 frames no channel leaves 0 to 255, and the rectangle stays inside the
    // picture: x + width is at most 7 + 8 = 15 and y + height at most 4 + 9 = 13. Check both again
    // when changing `side`, `threads` or `frames`.
    return {{byte(thread * 30), byte(frame * 20), byte(200 - thread), 255},
            {byte(255 - thread * 25), byte(40 + frame), byte(thread * 7 + frame), 255},
            thread,
            frame % 5,
            1 + (thread + frame) % 8,
            2 + thread};
}

Picture expected(const Frame& frame) {
    Picture pixels(static_cast<std::size_t>(side * side * 4));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The far edges are exclusive, like the scissor's. Row 0 is the bottom row, the first
            // that glReadPixels returns, so no flip is needed.
            const bool inside = x >= frame.x && x < frame.x + frame.width && y >= frame.y &&
                                y < frame.y + frame.height;
            const auto& colour = inside ? frame.drawn : frame.clear;
            for (int c = 0; c < 4; ++c)
                pixels[static_cast<std::size_t>((y * side + x) * 4 + c)] = colour[c];
        }
    }
    return pixels;
}

// An 8-bit normalised channel turns value / 255 back into the same byte, which is what allows an
// exact comparison.
float unit(std::uint8_t value) {
    return static_cast<float>(value) / 255.0f;
}

/// Renders every frame of `thread` on a context of its own; the frames that came out wrong.
std::vector<int> renderOnAThread(int thread, std::string& failure) {
    std::vector<int> wrong;
    // An exception that left the thread's function would end the whole process, so it is turned
    // into text for the test to report.
    try {
        HeadlessContext::Settings settings;
        settings.major = 3;
        settings.minor = 3;
        settings.profile = HeadlessContext::Profile::CORE;
        // Made on the thread that uses it, and declared before the triangle and the target so that
        // it outlives them: their GL objects need it when they are destroyed.
        const HeadlessContext context(settings);
        const tovra::test::ScreenTriangle paint(R"(#version 330 core
uniform vec4 colour;
out vec4 result;
void main() { result = colour; })");
        const tovra::FrameBuffer target(side, side);
        target.bind();
        for (int frame = 0; frame < frames; ++frame) {
            const Frame f = frameOf(thread, frame);
            // glClear obeys the scissor test, so with it on only the previous rectangle would be
            // cleared.
            glDisable(GL_SCISSOR_TEST);
            glClearColor(unit(f.clear[0]), unit(f.clear[1]), unit(f.clear[2]), 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            glScissor(f.x, f.y, f.width, f.height);
            glProgramUniform4f(paint.program, paint.uniform("colour"), unit(f.drawn[0]),
                               unit(f.drawn[1]), unit(f.drawn[2]), 1.0f);
            paint.draw(side, side);
            glDisable(GL_SCISSOR_TEST);
            // A row is 16 x 4 = 64 bytes, a multiple of GL's default pack alignment of 4, so rows
            // follow each other without padding.
            Picture pixels(static_cast<std::size_t>(side * side * 4));
            glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            if (pixels != expected(f))
                wrong.push_back(frame);
        }
        tovra::FrameBuffer::BindDefaultFrameBuffer();
        // Errors belong to this thread's context and have to be collected while it still exists.
        const std::string errors = tovra::test::pendingGLErrors();
        if (!errors.empty())
            failure = "GL errors " + errors;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    return wrong;
}

// Each thread has its own context, frame buffer and program, all at once: no state of one may
// show in another's pictures.
TEST(ThreadContextsTest, EightThreadsRenderTheirOwnPicturesExactly) {
    // One slot per worker, so no lock is needed; join makes the writes visible to the main thread.
    std::array<std::vector<int>, threads> wrong;
    std::array<std::string, threads> failures;
    std::vector<std::thread> workers;
    // `i` is captured by value because the loop changes it while workers are starting.
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&, i] { wrong[i] = renderOnAThread(i, failures[i]); });
    for (std::thread& worker : workers)
        worker.join();
    for (int i = 0; i < threads; ++i) {
        EXPECT_EQ(failures[i], "") << "thread " << i;
        EXPECT_EQ(wrong[i], std::vector<int>{}) << "frames of thread " << i << " came out wrong";
    }
}

} // namespace
