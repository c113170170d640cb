#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

#include <tovra/ImageComparison.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"

namespace {

int run(const std::string& command) {
    const int status = std::system(
        ("cd '" TOVRA_SOURCE_DIR "' && env -u DISPLAY " + command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A texture uploaded on another thread's shared context, fenced, then sampled: the frame is the
// one a single context draws, to the bit.
TEST(UploadExampleTest, TheSharedTextureGivesTheOffscreenPicture) {
    const tovra::test::TempDir scratch;
    const std::filesystem::path uploaded = scratch / "upload.png";
    const std::filesystem::path single = scratch / "offscreen.png";
    ASSERT_EQ(run("'" TOVRA_EXAMPLE_UPLOAD "' --headless --png '" + uploaded.string() + "'"), 0);
    ASSERT_EQ(run("'" TOVRA_OFFSCREEN "' --out '" + single.string() + "'"), 0);
    tovra::TextureBuffer a;
    tovra::TextureBuffer b;
    a.load(uploaded, false);
    b.load(single, false);
    const tovra::ImageComparison compared = tovra::compareImages(a, b, 0, 0.0);
    EXPECT_EQ(compared.differingPixels, 0U) << "largest difference " << compared.largestDifference;
    EXPECT_EQ(compared.pixels, 1200U * 720U);
}

} // namespace
