// The cube example as a process: what it prints, how it fails, and what its window shows at a
// known frame, checked against the cube projected here from the example's camera and
// placement.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <stb/stb_image.h>
#include <string>
#include <vector>

#include "Files.hpp"
#include "HeldFrame.hpp"
#include "Process.hpp"

namespace {

using namespace std::chrono_literals;
using tovra::test::lines;
using tovra::test::Process;

const std::filesystem::path sourceDir = TOVRA_SOURCE_DIR;

// What the example promises: its window, its camera, the cube's place and turn per frame, and
// the colour around the cube.
constexpr int windowWidth = 800;
constexpr int windowHeight = 600;
constexpr glm::vec3 eye{1.7f, 1.4f, 2.4f};
constexpr glm::vec3 lookedAt{0.0f, 0.0f, 0.0f};
constexpr float fieldOfView = 45.0f;
constexpr float nearPlane = 0.1f;
constexpr float farPlane = 100.0f;
constexpr glm::vec3 cubePosition{0.25f, 0.0f, 0.0f};
constexpr float yawPerFrame = 1.5f;
constexpr float pitchPerFrame = 0.5f;
constexpr std::array<int, 3> background{16, 112, 64};

/// A face of the unit cube: outward normal, and the picture's right and up directions on it
/// (the whole picture on each face, upright seen from outside).
struct Face {
    glm::vec3 normal;
    glm::vec3 right;
    glm::vec3 up;
};
constexpr std::array<Face, 6> faces{{
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
}};

/// The example's picture, rows top first, RGB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Picture() {
        int channels = 0;
        stbi_uc* pixels =
            stbi_load((sourceDir / "assets/textures/Brass_Warden_Armored.png").c_str(), &width,
                      &height, &channels, 3);
        if (pixels != nullptr)
            rgb.assign(pixels, pixels + static_cast<std::ptrdiff_t>(width) * height * 3);
        stbi_image_free(pixels);
    }
    [[nodiscard]] const std::uint8_t* at(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

bool near(const std::uint8_t* seen, const std::uint8_t* wanted, int tolerance) {
    return std::abs(seen[0] - wanted[0]) <= tolerance &&
           std::abs(seen[1] - wanted[1]) <= tolerance && std::abs(seen[2] - wanted[2]) <= tolerance;
}

/// Every colour of the picture, and those within `tolerance` of one, as a 2^24-entry table.
std::vector<bool> paletteOf(const Picture& picture, int tolerance) {
    std::vector<bool> palette(1u << 24);
    std::vector<bool> seen(1u << 24);
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
        const int r = picture.rgb[i];
        const int g = picture.rgb[i + 1];
        const int b = picture.rgb[i + 2];
        const unsigned key = static_cast<unsigned>(r << 16 | g << 8 | b);
        if (seen[key])
            continue;
        seen[key] = true;
        for (int dr = -tolerance; dr <= tolerance; ++dr)
            for (int dg = -tolerance; dg <= tolerance; ++dg)
                for (int db = -tolerance; db <= tolerance; ++db) {
                    const int nr = std::clamp(r + dr, 0, 255);
                    const int ng = std::clamp(g + dg, 0, 255);
                    const int nb = std::clamp(b + db, 0, 255);
                    palette[static_cast<unsigned>(nr << 16 | ng << 8 | nb)] = true;
                }
    }
    return palette;
}

bool inPalette(const std::vector<bool>& palette, const std::uint8_t* colour) {
    return palette[static_cast<unsigned>(colour[0] << 16 | colour[1] << 8 | colour[2])];
}

/// The cube's model-view-projection at frame `frame` (1 is the first), composed here with glm
/// from the example's parameters: translate · rotate about y · rotate about x.
glm::mat4 cubeAt(int frame) {
    glm::mat4 model = glm::translate(glm::mat4(1.0f), cubePosition);
    model = glm::rotate(model, glm::radians(yawPerFrame * static_cast<float>(frame)), {0, 1, 0});
    model = glm::rotate(model, glm::radians(pitchPerFrame * static_cast<float>(frame)), {1, 0, 0});
    const glm::mat4 view = glm::lookAt(eye, lookedAt, {0, 1, 0});
    const glm::mat4 projection =
        glm::perspective(glm::radians(fieldOfView), static_cast<float>(windowWidth) / windowHeight,
                         nearPlane, farPlane);
    return projection * view * model;
}

/// The cube's outline on the window (pixels, y down) as a counter-clockwise convex polygon.
std::vector<glm::vec2> outline(const glm::mat4& mvp) {
    std::vector<glm::vec2> points;
    for (const float x : {-0.5f, 0.5f})
        for (const float y : {-0.5f, 0.5f})
            for (const float z : {-0.5f, 0.5f}) {
                const glm::vec4 clip = mvp * glm::vec4(x, y, z, 1.0f);
                points.emplace_back((clip.x / clip.w + 1.0f) * 0.5f * windowWidth,
                                    (1.0f - clip.y / clip.w) * 0.5f * windowHeight);
            }
    // Andrew's monotone chain.
    std::sort(points.begin(), points.end(),
              [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const auto turn = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<glm::vec2> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

/// Distance in pixels from `point` to the polygon's border: positive inside, negative outside
/// (outside, at least that far).
float depthInside(const std::vector<glm::vec2>& polygon, glm::vec2 point) {
    float smallest = 1e9f;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const glm::vec2 a = polygon[i];
        const glm::vec2 b = polygon[(i + 1) % polygon.size()];
        const glm::vec2 edge = b - a;
        const float side =
            (edge.x * (point.y - a.y) - edge.y * (point.x - a.x)) / glm::length(edge);
        smallest = std::min(smallest, side);
    }
    return smallest;
}

/// Where the ray through a window point first enters the cube: the face, and the picture's
/// coordinates (s right, t up, 0 to 1) on it.
struct Hit {
    int face = -1;
    float s = 0.0f;
    float t = 0.0f;
};

Hit cast(const glm::mat4& inverse, glm::vec2 point) {
    const float x = point.x / windowWidth * 2.0f - 1.0f;
    const float y = 1.0f - point.y / windowHeight * 2.0f;
    glm::vec4 from = inverse * glm::vec4(x, y, -1.0f, 1.0f);
    glm::vec4 to = inverse * glm::vec4(x, y, 1.0f, 1.0f);
    const glm::vec3 origin = glm::vec3(from) / from.w;
    const glm::vec3 direction = glm::vec3(to) / to.w - origin;
    float enter = -1e9f;
    float leave = 1e9f;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        const float a = (-0.5f - origin[i]) / direction[i];
        const float b = (0.5f - origin[i]) / direction[i];
        if (std::min(a, b) > enter) {
            enter = std::min(a, b);
            axis = i;
        }
        leave = std::min(leave, std::max(a, b));
    }
    Hit hit;
    if (enter > leave)
        return hit;
    glm::vec3 normal(0.0f);
    normal[axis] = direction[axis] > 0 ? -1.0f : 1.0f;
    const glm::vec3 on = origin + enter * direction;
    for (int i = 0; i < 6; ++i)
        if (faces[i].normal == normal) {
            hit.face = i;
            hit.s = glm::dot(on, faces[i].right) + 0.5f;
            hit.t = glm::dot(on, faces[i].up) + 0.5f;
        }
    return hit;
}

TEST(ExampleCube, ShowsTheTexturedCubeWhereTheCameraSeesIt) {
    constexpr int frames = 100;
    const Picture picture;
    ASSERT_FALSE(picture.rgb.empty());
    const std::vector<bool> palette = paletteOf(picture, 3);
    const auto backgroundColour = std::array<std::uint8_t, 3>{
        static_cast<std::uint8_t>(background[0]), static_cast<std::uint8_t>(background[1]),
        static_cast<std::uint8_t>(background[2])};
    // Otherwise the test could not tell the cube from its surroundings.
    ASSERT_FALSE(inPalette(palette, backgroundColour.data()));

    const tovra::test::HeldRun run =
        tovra::test::runHeld({TOVRA_EXAMPLE_CUBE}, sourceDir, "Cube", frames);
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.lastFrame.rfind("frame " + std::to_string(frames) + " ", 0), 0u) << run.lastFrame;
    // The hook read GL's error flag after the last frame: nothing may be pending.
    EXPECT_NE(run.lastFrame.find(" gl_error 0 "), std::string::npos) << run.lastFrame;
    ASSERT_EQ(run.shot.width, windowWidth);
    ASSERT_EQ(run.shot.height, windowHeight);

    const glm::mat4 mvp = cubeAt(frames);
    const glm::mat4 inverse = glm::inverse(mvp);
    const std::vector<glm::vec2> polygon = outline(mvp);
    ASSERT_GE(polygon.size(), 4u);

    // Well outside the outline: the background. Well inside: the picture, and where a pixel
    // lies well within one face, the very texel (or a neighbour) the ray through it meets on
    // the nearest face, which only depth testing guarantees.
    constexpr float margin = 3.0f;
    constexpr float step = 1.5f;
    int outside = 0;
    int inside = 0;
    int exact = 0;
    std::vector<std::string> faults;
    const auto fault = [&](int x, int y, const char* what) {
        if (faults.size() < 5)
            // Appended to, not prepended: GCC 12 at -O3 warns wrongly of the latter.
            faults.push_back(std::string("(").append(std::to_string(x)) + ", " + std::to_string(y) +
                             ") " + what);
    };
    for (int y = 0; y < windowHeight; ++y)
        for (int x = 0; x < windowWidth; ++x) {
            const glm::vec2 centre(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            const std::uint8_t* seen = run.shot.at(x, y);
            const float depth = depthInside(polygon, centre);
            if (depth < -margin) {
                ++outside;
                if (!near(seen, backgroundColour.data(), 2))
                    fault(x, y, "is not the background");
                continue;
            }
            if (depth < margin)
                continue;
            ++inside;
            if (!inPalette(palette, seen)) {
                fault(x, y, "is no colour of the picture");
                continue;
            }
            const Hit hit = cast(inverse, centre);
            bool oneFace = hit.face >= 0;
            for (const glm::vec2 offset :
                 {glm::vec2(step, 0), glm::vec2(-step, 0), glm::vec2(0, step), glm::vec2(0, -step)})
                oneFace = oneFace && cast(inverse, centre + offset).face == hit.face;
            if (!oneFace)
                continue;
            ++exact;
            const int column = static_cast<int>(std::floor(hit.s * picture.width));
            const int row = static_cast<int>(std::floor((1.0f - hit.t) * picture.height));
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int cx = std::clamp(column + dx, 0, picture.width - 1);
                    const int cy = std::clamp(row + dy, 0, picture.height - 1);
                    matched = near(seen, picture.at(cx, cy), 2);
                }
            if (!matched)
                fault(x, y, "is not the texel the nearest face shows there");
        }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    // The cube covers a good part of the window, and most of it is checked texel by texel.
    EXPECT_GT(inside, windowWidth * windowHeight / 10);
    EXPECT_GT(exact, inside * 9 / 10);
    EXPECT_GT(outside, windowWidth * windowHeight / 2);
}

TEST(ExampleCube, SaysWhatItDoesAndHowManyFramesItDrew) {
    const tovra::test::HeldRun run =
        tovra::test::runHeld({TOVRA_EXAMPLE_CUBE}, sourceDir, "Cube", 30);
    ASSERT_EQ(run.status, std::optional<int>(0)) << run.err;
    const std::vector<std::string> expected = {
        "A textured cube turning by 1.5 and 0.5 degrees a frame, drawn into a frame buffer with "
        "depth testing, then onto the window. Close the window to end.",
        "Window closed after 30 frames."};
    EXPECT_EQ(lines(run.out), expected);
    EXPECT_EQ(run.err, "");
}

struct MissingAsset {
    const char* name;
    bool withPicture;
    const char* err;
};

void PrintTo(const MissingAsset& missing, std::ostream* out) {
    *out << missing.name;
}

class ExampleCubeFailure : public ::testing::TestWithParam<MissingAsset> {};

// An exception ends the run with its message and status 1, before any frame.
TEST_P(ExampleCubeFailure, ReportsAndExitsWithOne) {
    const MissingAsset& missing = GetParam();
    const tovra::test::TempDir dir;
    if (missing.withPicture) {
        std::filesystem::create_directories(dir / "assets/textures");
        std::filesystem::copy_file(sourceDir / "assets/textures/Brass_Warden_Armored.png",
                                   dir / "assets/textures/Brass_Warden_Armored.png");
    }
    Process example({TOVRA_EXAMPLE_CUBE}, {dir.path(), {}});
    ASSERT_EQ(example.wait(60s), std::optional<int>(1));
    EXPECT_EQ(lines(example.out()).size(), 1u) << example.out();
    EXPECT_EQ(example.err(), missing.err);
}

INSTANTIATE_TEST_SUITE_P(
    Assets, ExampleCubeFailure,
    ::testing::Values(
        MissingAsset{"NoPicture", false,
                     "Cannot load file : \"assets/textures/Brass_Warden_Armored.png\"\n"},
        MissingAsset{"NoShader", true, "Can't open : examples/assets/shaders/cube.vert\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
