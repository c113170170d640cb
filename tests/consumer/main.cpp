// Uses an installed tovra: a hidden window, a program from two shader files written here, a
// quad from a vertex and an index buffer, a 2 × 2 texture, one frame drawn into a frame buffer
// and read back. Exits 0 when every pixel read is the texel expected there, 1 otherwise.
#include <GL/glew.h>

#include <GLFW/glfw3.h>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include <tovra/tovra.hpp>

namespace {

constexpr int size = 64;

// Texels of the 2 × 2 picture, bottom row first (GL's order): red, green; blue, white.
constexpr std::array<std::uint8_t, 12> texels{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

void write(const std::filesystem::path& file, const char* text) {
    std::ofstream out(file);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

/// A temporary directory for the shaders, removed with them when it goes.
struct ShaderDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tovra-consumer-" + std::to_string(getpid()));
    ShaderDir() { std::filesystem::create_directories(path); }
    ~ShaderDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ShaderDir(const ShaderDir&) = delete;
    ShaderDir& operator=(const ShaderDir&) = delete;
};

int run() {
    if (glfwInit() != GLFW_TRUE) {
        std::cerr << "consumer: no GLFW" << std::endl;
        return 1;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(size, size, "tovra consumer", nullptr, nullptr);
    if (window == nullptr) {
        std::cerr << "consumer: no window" << std::endl;
        return 1;
    }
    glfwMakeContextCurrent(window);
    if (glewInit() != GLEW_OK) {
        std::cerr << "consumer: no GLEW" << std::endl;
        return 1;
    }

    const ShaderDir shaders;
    write(shaders.path / "quad.vert", R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 textureCoordinate;
uniform mat4 uModel;
out vec2 coordinate;
void main() {
    coordinate = textureCoordinate;
    gl_Position = uModel * vec4(position, 0.0, 1.0);
}
)");
    write(shaders.path / "quad.frag", R"(#version 330 core
in vec2 coordinate;
uniform sampler2D uPicture;
out vec4 colour;
void main() {
    colour = texture(uPicture, coordinate);
}
)");

    tovra::Program program;
    {
        const tovra::Source vertex(shaders.path / "quad.vert", tovra::Source::VERTEX);
        const tovra::Source fragment(shaders.path / "quad.frag", tovra::Source::FRAGMENT);
        program << vertex;
        program << fragment;
        program.link();
    }

    // A quad twice the size of the view, scaled back to cover it exactly.
    tovra::VertexArray quad(false);
    const tovra::VerticeBuffer corners(quad, {tovra::layout::VEC2, tovra::layout::VEC2},
                                       {-2, -2, 0, 0, 2, -2, 1, 0, 2, 2, 1, 1, -2, 2, 0, 1},
                                       tovra::EditMode::STATIC);
    const tovra::ElementBuffer triangles(quad, {0, 1, 2, 2, 3, 0}, tovra::EditMode::STATIC);
    tovra::Transformable placement({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    placement.setScaling({0.5f, 0.5f, 1.0f});

    // The constructor takes one byte per pixel whatever the format: the RGB bytes come after.
    tovra::TextureBuffer image(2, 2, texels.data(), GL_RGB);
    image.load(texels.data(), texels.size());
    tovra::Texture picture(0, GL_TEXTURE_2D);
    picture.store(image);

    const tovra::FrameBuffer frame(size, size);
    glViewport(0, 0, size, size);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    program.use();
    program.setUniform("uModel", placement.model());
    program.setUniform("uPicture", 0);
    picture.bind();
    quad.bind();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangles.size()), GL_UNSIGNED_INT, nullptr);
    tovra::error::opengl_error::check(true, std::cerr);

    std::vector<std::uint8_t> pixels(size * size * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    int wrong = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* texel = texels.data() + ((y * 2 / size) * 2 + x * 2 / size) * 3;
            const std::uint8_t* pixel = pixels.data() + (y * size + x) * 3;
            if (pixel[0] != texel[0] || pixel[1] != texel[1] || pixel[2] != texel[2])
                ++wrong;
        }
    if (wrong != 0) {
        std::cerr << "consumer: " << wrong << " of " << size * size << " pixels are wrong"
                  << std::endl;
        return 1;
    }
    std::cout << "consumer: all " << size * size << " pixels right" << std::endl;
    return 0;
}

} // namespace

int main() {
    try {
        return run();
    } catch (const std::exception& failure) {
        std::cerr << "consumer: " << failure.what() << std::endl;
        return 1;
    }
}
