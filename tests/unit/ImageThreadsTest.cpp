// Loads and saves on several threads at once share no state: each gets its own rows in its own
// order. Run under ThreadSanitizer too; neither makes a GL call, so no context is needed.
#include <GL/glew.h>

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "ImagesPattern.hpp"

namespace {

using tovra::TextureBuffer;
using tovra::test::flipRows;
using tovra::test::pattern;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const TextureBuffer& buffer) {
    return buffer.empty() ? Bytes() : Bytes(buffer.data_ptr(), buffer.data_ptr() + buffer.size());
}

/// Runs `work(i)` on `count` threads at once; each returns how many of its results were wrong.
template <typename Work>
std::vector<int> onThreads(int count, Work work) {
    std::vector<int> wrong(static_cast<std::size_t>(count), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&wrong, &work, i] { wrong[static_cast<std::size_t>(i)] = work(i); });
    for (std::thread& thread : threads)
        thread.join();
    return wrong;
}

constexpr int rounds = 40;

// Thread i saves a picture of its own size with the flip and reads the file back.
TEST(ImageThreads, SavesFlippedAtOnceEachKeepTheirRowOrder) {
    const tovra::test::TempDir dir;
    const std::vector<int> wrong = onThreads(2, [&dir](int i) {
        const int width = 13 + i;
        const int height = 7 + 2 * i;
        const Bytes bytes = pattern(width, height, 3);
        const TextureBuffer image(width, height, GL_RGB, bytes);
        const auto path = dir / ("thread-" + std::to_string(i) + ".png");
        int failures = 0;
        for (int round = 0; round < rounds; ++round) {
            image.save(path, true);
            TextureBuffer loaded;
            loaded.load(path, false);
            failures += bytesOf(loaded) == flipRows(bytes, width, height, 3) ? 0 : 1;
        }
        return failures;
    });
    EXPECT_EQ(wrong, std::vector<int>(2, 0));
}

// Eight threads load pictures of different sizes, every other one flipped, at the same time.
TEST(ImageThreads, LoadsFlippedAndUnflippedAtOnceAreEachRight) {
    const tovra::test::TempDir dir;
    constexpr int threads = 8;
    for (int i = 0; i < threads; ++i)
        ASSERT_TRUE(tovra::test::writePng(dir / (std::to_string(i) + ".png"), 9 + i, 5 + i, 4,
                                          pattern(9 + i, 5 + i, 4)));
    const std::vector<int> wrong = onThreads(threads, [&dir](int i) {
        const int width = 9 + i;
        const int height = 5 + i;
        const Bytes upright = pattern(width, height, 4);
        const Bytes flipped = flipRows(upright, width, height, 4);
        int failures = 0;
        for (int round = 0; round < rounds; ++round) {
            const bool flip = (round + i) % 2 == 1;
            TextureBuffer loaded;
            loaded.load(dir / (std::to_string(i) + ".png"), flip);
            failures += bytesOf(loaded) == (flip ? flipped : upright) ? 0 : 1;
        }
        return failures;
    });
    EXPECT_EQ(wrong, std::vector<int>(threads, 0));
}

} // namespace
