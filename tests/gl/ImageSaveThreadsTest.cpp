// Two threads, each with its own context, read back their own pictures and save them flipped
// at the same time: every file shows its own picture upright. Run under ThreadSanitizer too.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/HeadlessContext.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "GLContext.hpp"

namespace {

constexpr GLuint width = 24;
constexpr GLuint height = 12;
constexpr int saves = 30;

/// Renders a picture of its own on a context of its own (a clear colour and a band of another
/// along the bottom rows, so that rows out of order show), reads it back and saves it flipped
/// `saves` times; how many of the files did not read back as the picture upright.
int saveOnAThread(int thread, const std::filesystem::path& file, std::string& failure) {
    int wrong = 0;
    try {
        const tovra::HeadlessContext context;
        const tovra::FrameBuffer target(width, height);
        target.bind();
        glClearColor(0.1f * static_cast<float>(thread + 1), 0.5f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, static_cast<GLsizei>(width), 3 + thread);
        glClearColor(1.0f, 1.0f - 0.3f * static_cast<float>(thread), 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        const tovra::TextureBuffer picture = target.read(); // bottom row first
        tovra::FrameBuffer::BindDefaultFrameBuffer();
        failure = tovra::test::pendingGLErrors();
        for (int i = 0; i < saves; ++i) {
            picture.save(file, true);
            tovra::TextureBuffer loaded;
            loaded.load(file, true); // bottom row first again
            const bool same = loaded.size() == picture.size() &&
                              std::equal(picture.data_ptr(), picture.data_ptr() + picture.size(),
                                         loaded.data_ptr());
            wrong += same ? 0 : 1;
        }
    } catch (const std::exception& error) {
        failure = error.what();
    }
    return wrong;
}

TEST(ImageSaveThreads, TwoContextsSaveFlippedAtOnceEachUpright) {
    const tovra::test::TempDir dir;
    std::array<int, 2> wrong{};
    std::array<std::string, 2> failures;
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i)
        workers.emplace_back([&, i] {
            wrong[i] =
                saveOnAThread(i, dir / ("thread-" + std::to_string(i) + ".png"), failures[i]);
        });
    for (std::thread& worker : workers)
        worker.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(failures[i], "") << "thread " << i;
        EXPECT_EQ(wrong[i], 0) << "files of thread " << i << " read back wrong";
    }
}

} // namespace
