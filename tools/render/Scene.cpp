/*
 * Draws one textured quad into an off-screen frame buffer and hands back its pixels. The
 * constructor does the lasting work once, uploading vertices and texture and linking the program,
 * and each render call then only moves the camera, draws and reads back. All of it needs the same
 * GL context to be current.
 */
#include "Scene.hpp"

#include <GL/glew.h>

#include <cstring>
#include <glm/mat4x4.hpp>
#include <string>

#include <tovra/EditMode.hpp>
#include <tovra/Source.hpp>
#include <tovra/layout.hpp>

namespace tovra::render {

Scene::Scene(const TextureBuffer& picture, int width, int height,
             const std::filesystem::path& assets)
    : width(width)
    , height(height)
    , vertexArray(false)
    , quad(vertexArray, {layout::VEC3, layout::VEC2}, 64, EditMode::STATIC)
    , texture(0, GL_TEXTURE_2D)
    , target(width, height)
    , camera({0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, 45.0, 0.1, 100.0) {
    // clang-format off
    quad << std::vector<float>{
        -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
         1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
         1.0f,  1.0f, 0.0f, 1.0f, 1.0f,
        -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
         1.0f,  1.0f, 0.0f, 1.0f, 1.0f,
        -1.0f,  1.0f, 0.0f, 0.0f, 1.0f,
    };
    // clang-format on
    texture.store(picture);
    const Source vertex(assets / "shaders/Pose.vert", Source::VERTEX);
    const Source fragment(assets / "shaders/Texture.frag", Source::FRAGMENT);
    program << vertex;
    program << fragment;
    program.link();
    // The cast keeps the division from being an integer one: 640 by 360 gives 1.78, not 1.
    camera.setRatio(static_cast<double>(width) / height);
}

std::vector<std::uint8_t> Scene::render(const Pose& pose) {
    camera.setPosition(pose.position.x, pose.position.y, pose.position.z);
    camera.setTarget(pose.target.x, pose.target.y, pose.target.z);
    // Bound before the clear and the draw, since both act on whichever frame buffer is bound.
    target.bind();
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    vertexArray.bind();
    texture.bind(0);
    program.use();
    program.setUniform("uSamp", std::vector<int>{0, 1});
    // The view applies first, then the projection, as matrices act on column vectors from the
    // right.
    program.setUniform("uViewProjection", glm::mat4(camera.projection() * camera.view()));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quad.vertices()));

    const TextureBuffer read = target.read();
    // GL's rows come bottom first; a PNG's top first.
    const auto row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(height));
    // Copies whole rows in reverse order. At 640 by 360 a row is 2560 bytes, so y = 0 takes row
    // 359, at byte 919040. This relies on the rows read back being RGBA without padding.
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y)
        std::memcpy(pixels.data() + y * row,
                    read.data_ptr() + (static_cast<std::size_t>(height) - 1 - y) * row, row);
    return pixels;
}

} // namespace tovra::render
