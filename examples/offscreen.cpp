// Renders the demo's picture with no window and no display server, and writes it to a file:
// the demo's quad, picture and texture shaders drawn into a 1200 × 720 frame buffer on a
// headless context, read back and saved upright. It finds assets/ in the current folder (the
// project root) or, installed, in <prefix>/share/tovra, and writes into the folder it was
// started in:
//
//     build/tovra-offscreen                  # writes offscreen.png
//     build/tovra-offscreen --out scene.jpg  # the extension picks the kind: png, bmp, tga, jpg
//
// The file shows what the demo's window shows.
#include <GL/glew.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <tovra/tovra.hpp>

#include "Installed.hpp"

namespace {

constexpr int width = 1200;
constexpr int height = 720;

constexpr const char* usage = "usage: tovra-offscreen [--out FILE]\n"
                              "Draws the demo's scene with no display and writes it to FILE\n"
                              "(default offscreen.png in the current folder; .png, .bmp, .tga,\n"
                              ".jpg or .jpeg).\n";

} // namespace

int main(int argc, char** argv) {
    std::string out = "offscreen.png";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (argument.substr(0, 6) == "--out=") {
            out = argument.substr(6);
        } else if (argument == "--out" || argument == "--out=") {
            std::cerr << "tovra-offscreen: --out needs a file name\n" << usage;
            return 2;
        } else if (argument == "--help" || argument == "-h") {
            std::cout << usage;
            return 0;
        } else {
            std::cerr << "tovra-offscreen: unknown argument \"" << argument << "\"\n" << usage;
            return 2;
        }
    }

    try {
        // The picture goes where the program was started, the assets come from the project
        // root or the installed share/tovra.
        const std::filesystem::path written = tovra::example::useAssets() / out;
        // An EGL context with no surface, current on this thread, GL entry points loaded: from
        // here on every tovra class works as it does in a window. It is the program's one
        // context and stays to the end of the process (releasing it before exit would do as
        // well: the driver stays loaded for the leak checkers either way).
        static const tovra::HeadlessContext& context = *new tovra::HeadlessContext();

        // The quad that covers the target (x, y, z, u, v), as the demo draws it.
        tovra::VertexArray vertexArray(false);
        tovra::VerticeBuffer quad(vertexArray, {tovra::layout::VEC3, tovra::layout::VEC2}, 64,
                                  tovra::EditMode::STATIC);
        // clang-format off
        const std::vector<float> vertices = {
            -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
             1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
             1.0f,  1.0f, 0.0f, 1.0f, 1.0f,
            -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
             1.0f,  1.0f, 0.0f, 1.0f, 1.0f,
            -1.0f,  1.0f, 0.0f, 0.0f, 1.0f,
        };
        // clang-format on
        quad << vertices;

        // Flipped on load, so that the picture's top row lies at v = 1, the target's top.
        tovra::TextureBuffer image;
        image.load("assets/textures/Brass_Warden_Armored.png", true);
        tovra::Texture texture(0, GL_TEXTURE_2D);
        texture.store(image);
        image.free();

        tovra::Program program;
        {
            const tovra::Source vertex("assets/shaders/Texture.vert", tovra::Source::VERTEX);
            const tovra::Source fragment("assets/shaders/Texture.frag", tovra::Source::FRAGMENT);
            program << vertex;
            program << fragment;
            program.link();
        }

        // The demo's frame, into the frame buffer instead of the window.
        const tovra::FrameBuffer target(width, height);
        target.bind();
        glViewport(0, 0, width, height);
        // Mesa keeps a window's rows top first and draws into it with the origin at the upper
        // left. Drawn the same way here, the picture is the window's to the bit, also where a
        // pixel's centre falls right on an edge between two texels of the stretched picture
        // (drawn the other way up, such pixels may show the neighbouring texel). The rows then
        // come top first. Without clip control (before GL 4.5), GL's own order.
        const bool topFirst = GLEW_VERSION_4_5 || GLEW_ARB_clip_control;
        if (topFirst)
            glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vertexArray.bind();
        texture.bind(0);
        program.use();
        program.setUniform("uSamp", std::vector<int>{0, 1});
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quad.vertices()));

        // Rows bottom first, GL's order, are saved with the flip; top first, without it.
        target.read().save(written, !topFirst);
        std::cout << "Wrote " << written.string() << " (" << width << " x " << height << ", "
                  << context.renderer() << ")" << std::endl;
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "tovra-offscreen: " << failure.what() << std::endl;
        return 1;
    }
}
