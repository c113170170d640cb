// A lit scene with shadows under a sky, rendered the way a renderer that cares about light
// does it: into a 4x multisampled half-float target in linear light, resolved, tone-mapped
// into an sRGB target (which encodes on writing), then copied onto the window. The shadows
// come from a depth texture drawn from the sun; the sky is a float cube map computed here.
//
//   tovra-example-targets [--headless] [--frames N] [--png FILE] [--profile]
//
// A FrameProfiler times the four passes on the GPU; its report (mean and max milliseconds of
// each pass) is printed every second on a terminal, or wherever stdout goes with --profile.
// In a window it runs until the window closes (or for N frames), following the window's
// framebuffer size; --headless renders N frames (1 unless given) with no window or display,
// and --png writes the last frame. Run it from the project root (or <prefix>/share/tovra):
// it reads examples/assets/shaders/. One box turns by a fixed angle per frame, so frame n
// always looks the same.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <tovra/tovra.hpp>

#include "Arguments.hpp"

namespace {

constexpr int startWidth = 960;
constexpr int startHeight = 540;
constexpr int shadowSize = 2048;
constexpr int skySize = 64;
constexpr float exposure = 1.0f;

/// The direction toward the sun, a unit vector.
glm::vec3 towardSun() {
    return glm::normalize(glm::vec3{0.5f, 0.6f, 0.35f});
}
// Linear light: the sun is about eight times as bright as the sky's light on a face turned up.
constexpr glm::vec3 sunLight{2.6f, 2.4f, 2.1f};
constexpr glm::vec3 skyLight{0.25f, 0.32f, 0.45f};

struct Options {
    bool headless = false;
    std::optional<unsigned long> frames;
    std::string png;
    bool profile = false;
};

/// One box of the scene: where it stands, its size, its colour (linear reflectance).
struct Box {
    glm::vec3 position;
    glm::vec3 size;
    glm::vec3 colour;
    bool turns;
};

constexpr std::array<Box, 5> boxes{{
    {{0.0f, -0.55f, 0.0f}, {60.0f, 0.1f, 60.0f}, {0.45f, 0.42f, 0.38f}, false},
    {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.8f, 0.15f, 0.1f}, true},
    {{-1.8f, 0.25f, -1.0f}, {0.8f, 1.5f, 0.8f}, {0.1f, 0.4f, 0.8f}, false},
    {{1.6f, -0.2f, -1.4f}, {0.6f, 0.6f, 0.6f}, {0.9f, 0.75f, 0.2f}, false},
    {{1.2f, -0.3f, 1.3f}, {0.4f, 0.4f, 0.4f}, {0.2f, 0.7f, 0.3f}, false},
}};

/// A unit box: four corners per face (x, y, z and the face's normal), two triangles each.
std::vector<float> boxVertices() {
    static constexpr std::array<std::array<glm::vec3, 3>, 6> faces{{
        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
        {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},
        {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
        {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
    }};
    static constexpr std::array<std::array<float, 2>, 4> corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    std::vector<float> vertices;
    for (const auto& [normal, right, up] : faces)
        for (const auto& [x, y] : corners) {
            const glm::vec3 point = 0.5f * normal + (x - 0.5f) * right + (y - 0.5f) * up;
            vertices.insert(vertices.end(),
                            {point.x, point.y, point.z, normal.x, normal.y, normal.z});
        }
    return vertices;
}

std::vector<unsigned> boxIndices() {
    std::vector<unsigned> indices;
    for (unsigned first = 0; first < 24; first += 4)
        indices.insert(indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
    return indices;
}

/// The sky's linear light in a direction: a blue deepening upwards, a bright horizon, a dim
/// ground, and the sun, far brighter than anything else.
glm::vec3 skyIn(const glm::vec3& direction) {
    const glm::vec3 d = glm::normalize(direction);
    const float up = std::max(d.y, 0.0f);
    glm::vec3 light =
        glm::mix(glm::vec3{1.2f, 1.15f, 1.1f}, glm::vec3{0.04f, 0.12f, 0.55f}, std::pow(up, 0.4f));
    if (d.y < 0.0f)
        light = glm::mix(light, glm::vec3{0.12f, 0.11f, 0.1f}, std::min(-d.y * 8.0f, 1.0f));
    const float sun = std::max(glm::dot(d, towardSun()), 0.0f);
    light += glm::vec3{40.0f, 36.0f, 30.0f} * std::pow(sun, 800.0f) +
             glm::vec3{0.6f, 0.5f, 0.3f} * std::pow(sun, 8.0f);
    return light;
}

/// The six faces of the sky in the cube map's order and orientation (see Texture::storeCube):
/// for each face the axis it looks along and the directions of its columns and rows.
std::array<tovra::FloatTextureBuffer, 6> skyFaces() {
    struct Face {
        glm::vec3 axis, s, t;
    };
    static constexpr std::array<Face, 6> faces{{
        {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
    }};
    std::array<tovra::FloatTextureBuffer, 6> images;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        std::vector<float> values;
        for (int row = 0; row < skySize; ++row)
            for (int column = 0; column < skySize; ++column) {
                const float s = (static_cast<float>(column) + 0.5f) / skySize * 2.0f - 1.0f;
                const float t = (static_cast<float>(row) + 0.5f) / skySize * 2.0f - 1.0f;
                const glm::vec3 light = skyIn(faces[f].axis + s * faces[f].s + t * faces[f].t);
                values.insert(values.end(), {light.r, light.g, light.b});
            }
        images[f] = tovra::FloatTextureBuffer(skySize, skySize, GL_RGB, std::move(values));
    }
    return images;
}

void build(tovra::Program& program, const std::string& name) {
    const std::string base = "examples/assets/shaders/targets-" + name;
    const tovra::Source vertex(base + ".vert", tovra::Source::VERTEX);
    const tovra::Source fragment(base + ".frag", tovra::Source::FRAGMENT);
    program << vertex;
    program << fragment;
    program.link();
}

/// The window's framebuffer size, kept up to date by GLFW's callback.
struct WindowSize {
    int width = startWidth;
    int height = startHeight;
    bool changed = false;
};

void framebufferResized(GLFWwindow* window, int width, int height) {
    auto* size = static_cast<WindowSize*>(glfwGetWindowUserPointer(window));
    if (width > 0 && height > 0) {
        size->width = width;
        size->height = height;
        size->changed = true;
    }
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--frames" && i + 1 < argc) {
            options.frames = tovra::example::frameCount(argv[++i]);
            if (!options.frames) {
                std::cerr << argv[0] << ": --frames needs a whole number of at least 1, not \""
                          << argv[i] << '"' << std::endl;
                return std::nullopt;
            }
        } else if (argument == "--png" && i + 1 < argc) {
            options.png = argv[++i];
        } else if (argument == "--profile") {
            options.profile = true;
        } else {
            std::cerr << "Usage: " << argv[0]
                      << " [--headless] [--frames N] [--png FILE] [--profile]" << std::endl;
            return std::nullopt;
        }
    }
    return options;
}

int run(const Options& options, GLFWwindow* window) {
    WindowSize size;
    if (window != nullptr) {
        glfwGetFramebufferSize(window, &size.width, &size.height);
        glfwSetWindowUserPointer(window, &size);
        glfwSetFramebufferSizeCallback(window, framebufferResized);
    }
    const auto width = [&] {
        return static_cast<GLuint>(size.width);
    };
    const auto height = [&] {
        return static_cast<GLuint>(size.height);
    };

    namespace layout = tovra::layout;
    using tovra::EditMode;
    using tovra::FrameBuffer;

    tovra::VertexArray box(false);
    tovra::VerticeBuffer boxCorners(box, {layout::VEC3, layout::VEC3}, boxVertices(),
                                    EditMode::STATIC);
    tovra::ElementBuffer boxTriangles(box, boxIndices(), EditMode::STATIC);
    // The sky and the tone mapping draw one triangle made up in their vertex shaders.
    tovra::VertexArray screen(false);

    tovra::Texture sky(2, GL_TEXTURE_CUBE_MAP);
    sky.storeCube(skyFaces(), GL_RGB16F);

    FrameBuffer shadow(shadowSize, shadowSize,
                       {.depthTexture = true, .depth = GL_DEPTH_COMPONENT32F});
    FrameBuffer scene(width(), height(), {.colour = GL_RGBA16F, .samples = 4});
    FrameBuffer resolved(width(), height(), {.colour = GL_RGBA16F});
    FrameBuffer encoded(width(), height(), {.colour = GL_SRGB8_ALPHA8});

    tovra::Program depthProgram;
    build(depthProgram, "depth");
    tovra::Program sceneProgram;
    build(sceneProgram, "scene");
    tovra::Program skyProgram;
    build(skyProgram, "sky");
    tovra::Program toneProgram;
    build(toneProgram, "tonemap");

    tovra::Target camera({4.6f, 1.8f, 5.4f}, {0.0f, 0.5f, 0.0f}, 45.0, 0.1, 100.0);
    camera.setRatio(static_cast<double>(size.width) / size.height);
    const glm::mat4 light =
        glm::ortho(-7.0f, 7.0f, -7.0f, 7.0f, 0.5f, 30.0f) *
        glm::lookAt(towardSun() * 12.0f, glm::vec3{0.0f}, glm::vec3{0.0f, 1.0f, 0.0f});

    const auto modelOf = [](const Box& placed, unsigned long frame) {
        glm::mat4 model = glm::translate(glm::mat4{1.0f}, placed.position);
        if (placed.turns)
            model = glm::rotate(model, glm::radians(1.2f * static_cast<float>(frame)),
                                glm::vec3{0.0f, 1.0f, 0.0f});
        return glm::scale(model, placed.size);
    };
    const auto drawBoxes = [&](const tovra::Program& program, unsigned long frame, bool coloured) {
        box.bind();
        for (const Box& placed : boxes) {
            program.setUniform("uModel", modelOf(placed, frame));
            if (coloured)
                program.setUniform("uColour", placed.colour);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(boxTriangles.size()), GL_UNSIGNED_INT,
                           nullptr);
        }
    };
    tovra::error::opengl_error::check(true, std::cerr);

    // Results are read three frames later, when the GPU is long done with them.
    tovra::FrameProfiler profiler(3);
    const bool reporting = options.profile || isatty(STDOUT_FILENO) == 1;
    auto reported = std::chrono::steady_clock::now();

    const unsigned long last = options.frames.value_or(options.headless ? 1 : 0);
    unsigned long frame = 0;
    while (window == nullptr ? frame < last : glfwWindowShouldClose(window) == GLFW_FALSE) {
        ++frame;
        if (size.changed) {
            // Every window-sized target follows the window, keeping its settings.
            size.changed = false;
            scene.resize(width(), height());
            resolved.resize(width(), height());
            encoded.resize(width(), height());
            camera.setRatio(static_cast<double>(size.width) / size.height);
        }

        // Depth from the sun, into the shadow map's depth texture.
        profiler.begin("shadows");
        shadow.bind();
        glViewport(0, 0, shadowSize, shadowSize);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glClear(GL_DEPTH_BUFFER_BIT);
        depthProgram.use();
        depthProgram.setUniform("uLight", light);
        drawBoxes(depthProgram, frame, false);
        profiler.end();

        // The scene in linear light, four samples a pixel, the sky behind it.
        profiler.begin("scene");
        scene.bind();
        glViewport(0, 0, size.width, size.height);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        sceneProgram.use();
        sceneProgram.setUniform("uView", camera.view());
        sceneProgram.setUniform("uProjection", camera.projection());
        sceneProgram.setUniform("uLight", light);
        sceneProgram.setUniform("uSunDirection", towardSun());
        sceneProgram.setUniform("uSunLight", sunLight);
        sceneProgram.setUniform("uSkyLight", skyLight);
        sceneProgram.setUniform("uShadow", 1);
        shadow.depthTexture().bind(1);
        drawBoxes(sceneProgram, frame, true);

        glDepthFunc(GL_LEQUAL);
        skyProgram.use();
        // The sky is infinitely far: the view without its translation.
        skyProgram.setUniform("uInverseViewProjection",
                              glm::inverse(camera.projection() * camera.viewRotation()));
        skyProgram.setUniform("uSky", 2);
        sky.bind();
        screen.bind();
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisable(GL_DEPTH_TEST);
        profiler.end();

        // Resolved, then tone-mapped into the sRGB target, which GL encodes on writing.
        profiler.begin("resolve");
        scene.blitTo(resolved);
        profiler.end();
        {
            // Timed until the end of the block.
            const auto tonemap = profiler.section("tonemap");
            encoded.bind();
            glEnable(GL_FRAMEBUFFER_SRGB);
            toneProgram.use();
            toneProgram.setUniform("uHdr", 0);
            toneProgram.setUniform("uExposure", exposure);
            resolved.texture().bind(0);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glDisable(GL_FRAMEBUFFER_SRGB);
        }

        if (reporting && std::chrono::steady_clock::now() - reported >= std::chrono::seconds(1)) {
            reported = std::chrono::steady_clock::now();
            std::cout << profiler.report() << std::flush;
        }
        if (window != nullptr) {
            // The encoded bytes as they are onto the window (sRGB conversion is off).
            encoded.blitToDefaultFrameBuffer(width(), height());
            glfwSwapBuffers(window);
            glfwPollEvents();
            if (options.frames && frame >= *options.frames)
                glfwSetWindowShouldClose(window, GLFW_TRUE);
        }
    }
    tovra::error::opengl_error::check(true, std::cerr);
    if (!options.png.empty()) {
        // The sRGB target's bytes as they are, already encoded; bottom row first, so flipped.
        encoded.read().save(options.png, true);
        std::cout << "Wrote " << options.png << " (" << size.width << " x " << size.height << ")."
                  << std::endl;
    }
    std::cout << "Rendered " << frame << " frames." << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = parse(argc, argv);
    if (!options)
        return 2;
    try {
        // Assets from the project root or the installed share/tovra; the picture where it
        // was started.
        const std::filesystem::path start = tovra::example::useAssets();
        if (!options->png.empty())
            options->png = (start / options->png).string();
        if (options->headless) {
            // Kept to the end of the process: ending its EGL display would let the driver
            // unload before exit, and a leak checker would then report the driver's own
            // allocations from an unknown module.
            static const auto* const context = new tovra::HeadlessContext(3, 3);
            static_cast<void>(context);
            return run(*options, nullptr);
        }
        if (glfwInit() != GLFW_TRUE) {
            tovra::example::reportNoDisplay("tovra-example-targets", true);
            return 1;
        }
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        GLFWwindow* window =
            glfwCreateWindow(startWidth, startHeight, "Render targets", nullptr, nullptr);
        if (window == nullptr) {
            std::cerr << "Cannot create the window." << std::endl;
            return 1;
        }
        glfwMakeContextCurrent(window);
        glfwSwapInterval(1);
        glewExperimental = GL_TRUE;
        if (glewInit() != GLEW_OK) {
            std::cerr << "Cannot load the OpenGL functions." << std::endl;
            return 1;
        }
        const int status = run(*options, window);
        // GLFW is not terminated: that would unload the driver before exit, as above.
        glfwDestroyWindow(window);
        return status;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
}
