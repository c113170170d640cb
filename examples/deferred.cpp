// Deferred shading with a G-buffer of mixed formats: normals and distance in GL_RGBA16F,
// albedo in GL_SRGB8_ALPHA8, object IDs in GL_R32UI. A geometry pass fills the three
// attachments at once, a lighting pass lights every pixel by 64 point lights from them, and
// picking reads the ID under a pixel and outlines that object. A sun casts cascaded shadows:
// three cascades rendered into the layers of one depth texture array, sampled with a
// comparison sampler. No window.
//
//     tovra-example-deferred --headless [--png FILE] [--pick X Y]
//
// Run it from the project root (or <prefix>/share/tovra): it reads examples/assets/shaders/.
// It shows `FrameBuffer::Settings::colours`, `clear(attachment, value)` of each kind,
// `readId`, integer textures sampled with `usampler2D`, and a `Sampler` overriding the albedo
// texture's filters, `FrameBuffer::attachDepthLayer` and `Sampler::setCompare`.
#include <GL/glew.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <tovra/tovra.hpp>

namespace {

constexpr GLuint width = 640;
constexpr GLuint height = 360;

struct Options {
    std::string png;
    GLuint x = width / 2;
    GLuint y = height / 2;
};

bool number(std::string_view text, GLuint& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

int run(const Options& options) {
    const tovra::HeadlessContext context(4, 3);
    using tovra::layout::VEC2;
    const tovra::VertexArray screenArray(false);
    // clang-format off
    const tovra::VerticeBuffer screen(screenArray, {VEC2, VEC2}, {
        -1.0f, -1.0f, 0.0f, 0.0f,   1.0f, -1.0f, 1.0f, 0.0f,   1.0f,  1.0f, 1.0f, 1.0f,
        -1.0f, -1.0f, 0.0f, 0.0f,   1.0f,  1.0f, 1.0f, 1.0f,  -1.0f,  1.0f, 0.0f, 1.0f,
    }, tovra::EditMode::STATIC);
    // clang-format on
    const glm::vec2 aspect(static_cast<float>(width) / static_cast<float>(height), 1.0f);

    tovra::FrameBuffer gBuffer(
        width, height, {.colours = std::vector<GLenum>{GL_RGBA16F, GL_SRGB8_ALPHA8, GL_R32UI}});
    gBuffer.clear(0, glm::vec4(0.0f));
    gBuffer.clear(1, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    gBuffer.clear(2, glm::uvec4(0));
    const tovra::Program geometry("examples/assets/shaders/screen.vert",
                                  "examples/assets/shaders/deferred-gbuffer.frag");
    gBuffer.bind();
    glViewport(0, 0, width, height);
    // The albedo attachment encodes the linear colours written into sRGB.
    glEnable(GL_FRAMEBUFFER_SRGB);
    geometry.use();
    geometry.setUniform("aspect", aspect);
    screen.draw();

    const std::uint32_t picked = gBuffer.readId(options.x, options.y, 2);
    glDisable(GL_FRAMEBUFFER_SRGB);

    // The sun's view: three cascades, each covering a square twice as wide as the one before,
    // rendered into the layers of one depth array through a depth-only target.
    const glm::vec3 sunDirection = glm::normalize(glm::vec3(0.5f, -1.0f, 0.8f));
    const glm::vec3 sunRight =
        glm::normalize(glm::cross(sunDirection, glm::vec3(0.0f, 0.0f, 1.0f)));
    const glm::vec3 sunUp = glm::cross(sunRight, sunDirection);
    const glm::vec3 centre(0.0f, 0.5f, 0.0f);
    const float range = 12.0f;
    const std::vector<float> halfWidths{3.0f, 6.0f, 12.0f};
    constexpr GLsizei shadowSide = 512;
    tovra::Texture cascades(3, GL_TEXTURE_2D_ARRAY);
    cascades.allocate(shadowSide, shadowSide, 3, 1, GL_DEPTH_COMPONENT32F);
    tovra::FrameBuffer shadowTarget(
        shadowSide, shadowSide,
        {.depthTexture = true, .depth = GL_DEPTH_COMPONENT32F, .colours = std::vector<GLenum>{}});
    const tovra::Program shadowPass("examples/assets/shaders/screen.vert",
                                    "examples/assets/shaders/deferred-shadow.frag");
    shadowPass.use();
    shadowPass.setUniform("sunDirection", sunDirection);
    shadowPass.setUniform("sunRight", sunRight);
    shadowPass.setUniform("sunUp", sunUp);
    shadowPass.setUniform("centre", centre);
    shadowPass.setUniform("range", range);
    // Depth is written only with the depth test on.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    for (GLint cascade = 0; cascade < 3; ++cascade) {
        shadowTarget.attachDepthLayer(cascades, cascade);
        shadowTarget.bind();
        glViewport(0, 0, shadowSide, shadowSide);
        glClear(GL_DEPTH_BUFFER_BIT);
        shadowPass.setUniform("halfWidth", halfWidths[static_cast<std::size_t>(cascade)]);
        screen.draw();
    }
    glDepthFunc(GL_LESS);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, width, height);
    glEnable(GL_FRAMEBUFFER_SRGB);

    tovra::FrameBuffer output(width, height, {.colour = GL_SRGB8_ALPHA8});
    const tovra::Program lighting("examples/assets/shaders/screen.vert",
                                  "examples/assets/shaders/deferred-light.frag");
    lighting.use();
    lighting.setUniform("normals", 0);
    lighting.setUniform("albedos", 1);
    lighting.setUniform("ids", 2);
    lighting.setUniform("aspect", aspect);
    lighting.setUniform("picked", picked);
    lighting.setUniform("shadows", 3);
    lighting.setUniform("sunDirection", sunDirection);
    lighting.setUniform("sunRight", sunRight);
    lighting.setUniform("sunUp", sunUp);
    lighting.setUniform("centre", centre);
    lighting.setUniform("range", range);
    for (std::size_t i = 0; i < halfWidths.size(); ++i)
        lighting.setUniform("halfWidths[" + std::to_string(i) + "]", halfWidths[i]);
    for (int i = 0; i < 64; ++i) {
        const float angle = 0.7f * static_cast<float>(i);
        const float radius = 1.5f + 0.05f * static_cast<float>(i);
        const std::string index = "[" + std::to_string(i) + "]";
        lighting.setUniform("lightPosition" + index, glm::vec3(radius * std::cos(angle),
                                                               0.3f + 0.04f * static_cast<float>(i),
                                                               radius * std::sin(angle)));
        lighting.setUniform("lightColour" + index, glm::vec3(0.3f + 0.2f * std::sin(angle), 0.35f,
                                                             0.3f + 0.2f * std::cos(angle)));
    }
    gBuffer.texture(0).bind(0);
    gBuffer.texture(1).bind(1);
    gBuffer.texture(2).bind(2);
    tovra::Sampler exact;
    exact.setFiltering(GL_NEAREST, GL_NEAREST);
    exact.bind(1);
    // Four depth comparisons filtered: soft shadow edges.
    tovra::Sampler comparison;
    comparison.setFiltering(GL_LINEAR, GL_LINEAR);
    comparison.setWraping(tovra::Texture::Wraping::CLAMP_TO_EDGE, 3);
    comparison.setCompare(GL_LEQUAL);
    cascades.bind(3);
    comparison.bind(3);
    output.bind();
    screen.draw();
    glDisable(GL_FRAMEBUFFER_SRGB);
    tovra::Sampler::unbind(1);
    tovra::Sampler::unbind(3);

    tovra::error::opengl_error::check(true, std::cerr);
    std::cout << "Lit " << width << " x " << height << " pixels by 64 lights on "
              << context.renderer() << "; picked object " << picked << " at " << options.x << ", "
              << options.y << '.';
    if (!options.png.empty()) {
        output.read().save(options.png, true);
        std::cout << " Wrote " << options.png << '.';
    }
    std::cout << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    bool headless = false;
    bool good = true;
    for (int i = 1; i < argc && good; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--headless")
            headless = true;
        else if (argument == "--png" && i + 1 < argc)
            options.png = argv[++i];
        else if (argument == "--pick" && i + 2 < argc)
            good = number(argv[i + 1], options.x) && number(argv[i + 2], options.y) &&
                   options.x < width && options.y < height && (i += 2) > 0;
        else
            good = false;
    }
    if (!headless || !good) {
        std::cerr << "usage: tovra-example-deferred --headless [--png FILE] [--pick X Y] (X below "
                  << width << ", Y below " << height << ")\n";
        return 2;
    }
    try {
        return run(options);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
