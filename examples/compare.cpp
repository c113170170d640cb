// Compares two renders the way golden-image tests do: a per-channel tolerance and a largest
// share of differing pixels. On a headless context it draws a grey frame twice, the second a
// shade lighter (as another CPU's rasteriser may give) with one small square of another
// colour, and judges them with compareImages; --png writes the difference image.
//
//   tovra-example-compare [--headless] [--png FILE]
//
// It always runs headless (--headless is accepted, as by the other examples). Prints the
// counts; exits 0 when the frames match the rule, 1 when they do not.
#include <GL/glew.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include <tovra/tovra.hpp>

namespace {

constexpr GLuint side = 64;

/// A frame cleared to `grey`, with a `square`-pixel square of red in its corner.
tovra::TextureBuffer render(float grey, GLsizei square) {
    tovra::FrameBuffer target(side, side);
    target.bind();
    glClearColor(grey, grey, grey, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    if (square > 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, square, square);
        glClearColor(1.0F, 0.0F, 0.0F, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    target.unbind();
    return target.read();
}

} // namespace

int main(int argc, char** argv) {
    std::string png;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--png" && i + 1 < argc) {
            png = argv[++i];
        } else if (argument != "--headless") {
            std::fprintf(stderr, "usage: %s [--headless] [--png FILE]\n", argv[0]);
            return 2;
        }
    }
    try {
        const tovra::HeadlessContext context;
        const tovra::TextureBuffer golden = render(0.5F, 0);
        const tovra::TextureBuffer candidate = render(0.5F + 1.0F / 255, 4);
        // One step per channel forgiven; at most 1 % of the pixels may differ by more.
        const tovra::ImageComparison result = tovra::compareImages(golden, candidate, 1, 0.01);
        std::printf("%llu of %llu pixels differ (share %.4f), largest difference %d: %s\n",
                    static_cast<unsigned long long>(result.differingPixels),
                    static_cast<unsigned long long>(result.pixels), result.share,
                    result.largestDifference, result.within ? "within the rule" : "differs");
        if (!png.empty())
            result.difference.save(png, true);
        return result.within ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}
