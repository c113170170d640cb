// A glTF model (.gltf or .glb) drawn with tovra::gltf::Model, turning in front of a Target
// camera, perspective or orthographic.
//
//   tovra-example-model FILE [--headless] [--frames N] [--png OUT] [--orthographic]
//
// In a window it runs until the window closes (or for N frames); --headless renders N frames
// (1 unless given) with no window or display, and --png writes the last frame and says where.
// It reads examples/assets/shaders/model.* from the project root when started there, or from
// the installed <prefix>/share/tovra; FILE and OUT are named from the folder it was started
// in. The model turns by a fixed angle per frame, so frame n always looks the same.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <glm/ext/matrix_transform.hpp>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <tovra/gltf/Model.hpp>
#include <tovra/tovra.hpp>

#include "Installed.hpp"

namespace {

constexpr int width = 800;
constexpr int height = 600;

struct Options {
    std::string model;
    bool headless = false;
    bool orthographic = false;
    std::optional<unsigned long> frames;
    std::filesystem::path png;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--orthographic") {
            options.orthographic = true;
        } else if (argument == "--frames" && i + 1 < argc) {
            const std::string_view text = argv[++i];
            unsigned long value = 0;
            const auto [end, status] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            if (status != std::errc{} || end != text.data() + text.size() || value == 0) {
                std::cerr << argv[0] << ": --frames needs a whole number of at least 1, not \""
                          << text << '"' << std::endl;
                return std::nullopt;
            }
            options.frames = value;
        } else if (argument == "--png" && i + 1 < argc) {
            options.png = argv[++i];
        } else if (options.model.empty() && !argument.starts_with("--")) {
            options.model = argument;
        } else {
            options.model.clear();
            break;
        }
    }
    if (options.model.empty()) {
        std::cerr << "Usage: " << argv[0]
                  << " FILE [--headless] [--frames N] [--png OUT] [--orthographic]" << std::endl;
        return std::nullopt;
    }
    return options;
}

int run(const Options& options, GLFWwindow* window) {
    const tovra::gltf::Model model(options.model);
    tovra::Program program("examples/assets/shaders/model.vert",
                           "examples/assets/shaders/model.frag");
    tovra::Target camera({0.0f, 0.4f, 2.5f}, {0.0f, 0.0f, 0.0f}, 45.0, 0.1, 100.0);
    camera.setRatio(static_cast<double>(width) / height);
    if (options.orthographic)
        camera.setOrthographic(-1.6, 1.6, -1.2, 1.2, 0.1, 100.0);
    tovra::FrameBuffer target(width, height);

    const unsigned long last = options.frames.value_or(options.headless ? 1 : 0);
    for (unsigned long frame = 0;
         window == nullptr ? frame < last : glfwWindowShouldClose(window) == GLFW_FALSE; ++frame) {
        target.bind();
        glViewport(0, 0, width, height);
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The camera circles the model, a fixed step per frame.
        const float angle = 0.02f * static_cast<float>(frame);
        const glm::vec3 eye = glm::vec3(glm::rotate(glm::mat4(1.0f), angle, {0.0f, 1.0f, 0.0f}) *
                                        glm::vec4(0.0f, 0.4f, 2.5f, 1.0f));
        camera.setPosition(eye.x, eye.y, eye.z);
        program.use();
        program.setUniform("uView", camera.view());
        program.setUniform("uProjection", camera.projection());
        model.draw(program);
        if (window != nullptr) {
            int shownWidth = 0;
            int shownHeight = 0;
            glfwGetFramebufferSize(window, &shownWidth, &shownHeight);
            target.blitToDefaultFrameBuffer(shownWidth, shownHeight, GL_COLOR_BUFFER_BIT,
                                            GL_LINEAR);
            glfwSwapBuffers(window);
            glfwPollEvents();
            if (last != 0 && frame + 1 >= last)
                glfwSetWindowShouldClose(window, GLFW_TRUE);
        }
    }
    if (!options.png.empty()) {
        target.read().save(options.png, true);
        std::cout << "Wrote " << options.png.string() << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = parse(argc, argv);
    if (!options)
        return 2;
    try {
        // The shaders come from the project root or the installed share/tovra; the files
        // named on the command line from where the program was started.
        const std::filesystem::path start = tovra::example::useAssets();
        options->model = (start / options->model).string();
        if (!options->png.empty())
            options->png = start / options->png;
        if (options->headless) {
            // Kept to the end of the process, as in the other examples: ending its display
            // would let the driver unload before exit.
            static const auto* const context = new tovra::HeadlessContext(3, 3);
            static_cast<void>(context);
            return run(*options, nullptr);
        }
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            tovra::example::reportNoDisplay("tovra-example-model", true);
            return 1;
        }
        if (glfwInit() != GLFW_TRUE) {
            tovra::example::reportNoDisplay("tovra-example-model", true);
            return 1;
        }
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        GLFWwindow* window = glfwCreateWindow(width, height, "glTF model", nullptr, nullptr);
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
