// A compute program from one file: every pixel of a picture computed on the GPU into a
// StorageBuffer, read back after the barrier the read needs, saved as a PNG. No window.
//
//     tovra-example-compute --headless [FILE.png]   (default compute.png), run from the
//                                                    project root (or <prefix>/share/tovra)
//
// It shows `Program(compute)`, `bindStorageBlock`, `workGroupSize`, typed uniforms (`zoom` is a
// float: the double given is converted) and `dispatch` with as many groups as cover the picture.
#include <GL/glew.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <tovra/tovra.hpp>

#include "Installed.hpp"

namespace {

constexpr GLuint width = 640;
constexpr GLuint height = 480;
constexpr GLuint picturePoint = 0;

int run(const std::string& file) {
    const tovra::HeadlessContext context(4, 3);
    tovra::Program picture("examples/assets/shaders/compute.comp");
    picture.bindStorageBlock("Picture", picturePoint);
    tovra::StorageBuffer<std::uint32_t> pixels(picturePoint, std::size_t{width} * height,
                                               tovra::EditMode::DYNAMIC_COPY);
    pixels.push_back(std::vector<std::uint32_t>(std::size_t{width} * height, 0));
    pixels.attach();

    picture.use();
    picture.setUniform("size", glm::uvec2(width, height));
    picture.setUniform("zoom", 0.35);
    picture.setUniform("centre", glm::vec2(-0.6f, 0.0f));
    const auto group = picture.workGroupSize();
    picture.dispatch((width + static_cast<GLuint>(group[0]) - 1) / static_cast<GLuint>(group[0]),
                     (height + static_cast<GLuint>(group[1]) - 1) / static_cast<GLuint>(group[1]));
    // extract() maps the buffer: the barrier for a read through a map.
    tovra::memoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    const std::vector<std::uint32_t> packed = pixels.extract();

    std::vector<std::uint8_t> bytes(packed.size() * 4);
    std::memcpy(bytes.data(), packed.data(), bytes.size());
    tovra::TextureBuffer(width, height, GL_RGBA, std::move(bytes)).save(file, false);
    tovra::error::opengl_error::check(true, std::cerr);
    std::cout << "Computed " << width << " x " << height << " pixels in groups of " << group[0]
              << " x " << group[1] << " on " << context.renderer() << "; wrote " << file << '.'
              << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first != "--headless" || argc > 3) {
        std::cerr << "usage: tovra-example-compute --headless [FILE.png]" << std::endl;
        return 2;
    }
    try {
        // Shaders from the project root or the installed share/tovra; the picture into the
        // folder the program was started in (or where FILE says).
        const std::filesystem::path start = tovra::example::useAssets();
        return run((start / (argc > 2 ? argv[2] : "compute.png")).string());
    } catch (const std::exception& error) {
        std::cerr << "tovra-example-compute: " << error.what() << std::endl;
        return 1;
    }
}
