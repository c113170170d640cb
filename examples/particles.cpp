// A million particles in a StorageBuffer, moved by a compute program each frame and drawn as
// points straight from the same buffer: the vertex stage reads the particle of gl_VertexID, so
// no vertex buffer is involved. Between the two, memoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT)
// makes the compute writes visible to the draw.
//
//     tovra-example-particles --headless [N [FILE]]   draws N frames (default 60) into a frame
//                                                     buffer and writes the last to FILE (a
//                                                     PNG, default particles.png)
//
// It reads examples/assets/shaders/particles.* from the project root when started there, else
// from the installed <prefix>/share/tovra; a relative FILE is written into the folder it was
// started in, never under the prefix.
#include <GL/glew.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <glm/vec4.hpp>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <tovra/tovra.hpp>

#include "Arguments.hpp"

namespace {

constexpr int width = 800;
constexpr int height = 800;
constexpr std::size_t count = 1'000'000;
constexpr GLuint particlesPoint = 0;
constexpr GLuint groupSize = 256;

/// Particles on a disc, thrown outwards and up.
std::vector<glm::vec4> start() {
    std::vector<glm::vec4> particles(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float angle = static_cast<float>(i) * 2.39996323f; // the golden angle
        const float radius = 0.3f * std::sqrt(static_cast<float>(i) / count);
        particles[i] = {radius * std::cos(angle), 0.4f + radius * std::sin(angle),
                        1.5f * radius * std::cos(angle), 0.6f + radius * std::sin(angle)};
    }
    return particles;
}

int headless(unsigned long frames, const std::string& file) {
    static const auto* const made = new tovra::HeadlessContext(4, 3);
    const tovra::HeadlessContext& context = *made;
    tovra::StorageBuffer<glm::vec4> particles(particlesPoint, start(),
                                              tovra::EditMode::DYNAMIC_COPY);
    particles.attach();
    const tovra::Program move("examples/assets/shaders/particles.comp");
    const tovra::Program draw("examples/assets/shaders/particles.vert",
                              "examples/assets/shaders/particles.frag");
    const tovra::VertexArray none(false);
    const tovra::FrameBuffer target(width, height);
    target.bind();
    glViewport(0, 0, width, height);

    const auto started = std::chrono::steady_clock::now();
    for (unsigned long n = 0; n < frames; ++n) {
        move.use();
        move.setUniform("step", 1.0f / 60.0f);
        move.dispatch(static_cast<GLuint>((count + groupSize - 1) / groupSize));
        // The draw's vertex stage reads what the compute stage wrote.
        tovra::memoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
        glClearColor(0.02f, 0.02f, 0.05f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        draw.use();
        none.bind();
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(particles.size()));
    }
    glFinish();
    const std::chrono::duration<double, std::milli> took =
        std::chrono::steady_clock::now() - started;
    target.read().save(file, true);
    tovra::error::opengl_error::check(true, std::cerr);
    std::cout << "Moved and drew " << particles.size() << " particles, " << frames << " frames in "
              << took.count() << " ms on " << context.renderer() << "; wrote " << file << '.'
              << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tovra::example::headlessMain(argc, argv, 60UL, "particles.png", headless);
}
