// An upload thread on a shared context: the picture is decoded and stored as a texture on a
// thread of its own, on a context that shares objects with the drawing one, and handed over
// with a fence; the drawing thread waits for the fence on the GPU, samples the texture on the
// demo's quad and writes the frame. The EGL devices are listed first. Always headless (no
// window, no display server); run it from the project root (or <prefix>/share/tovra):
//
//     build/tovra-example-upload [--headless] [--png FILE] [--device INDEX]
//
// --png writes the frame (default: none), the picture tovra-offscreen writes.
#include <GL/glew.h>

#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <tovra/tovra.hpp>

#include "Installed.hpp"

namespace {

constexpr int width = 1200;
constexpr int height = 720;

/// What the upload thread hands over: the texture's name and the fence after its upload.
struct Upload {
    GLuint texture = 0;
    tovra::Fence uploaded;
};

tovra::HeadlessContext::Settings settings(std::optional<int> device,
                                          const tovra::HeadlessContext* share) {
    tovra::HeadlessContext::Settings made;
    made.major = 3;
    made.minor = 3;
    made.profile = tovra::HeadlessContext::Profile::CORE;
    made.device = device;
    made.share = share;
    return made;
}

/// The upload thread: its own context sharing the drawing one's objects. The texture is a
/// tovra owner of this context, so it stays here, alive until the drawing thread is done.
/// A failure before the hand-over reaches the drawing thread through `handed`.
void uploadPicture(const tovra::HeadlessContext& drawing, std::promise<Upload>& handed,
                   std::future<void> done) {
    try {
        const tovra::HeadlessContext uploading(settings(drawing.device(), &drawing));
        tovra::TextureBuffer image;
        image.load("assets/textures/Brass_Warden_Armored.png", true);
        tovra::Texture texture(0, GL_TEXTURE_2D);
        texture.store(image);
        Upload upload{texture.identifier(), tovra::Fence()};
        // The fence must reach the GPU from this context: a wait in another flushes only that
        // one.
        glFlush();
        handed.set_value(std::move(upload));
        done.wait();
    } catch (...) {
        handed.set_exception(std::current_exception());
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string png;
    std::optional<int> device;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--headless") {
            // Always headless; accepted as every example takes it.
        } else if (argument == "--png" && i + 1 < argc) {
            png = argv[++i];
        } else if (argument == "--device" && i + 1 < argc) {
            device = std::stoi(argv[++i]);
        } else {
            std::cerr << "Usage: " << argv[0] << " [--headless] [--png FILE] [--device INDEX]\n";
            return 2;
        }
    }

    try {
        // Assets from the project root or the installed share/tovra; the frame into the folder
        // the program was started in (or where --png says).
        const std::filesystem::path start = tovra::example::useAssets();
        if (!png.empty())
            png = (start / png).string();
        // Kept to the end of the process, as a program's only drawing context usually is.
        // Made first, so that devices(), which makes and releases a context on each device,
        // finds the display initialised already.
        static const tovra::HeadlessContext& drawing =
            *new tovra::HeadlessContext(settings(device, nullptr));
        for (const tovra::HeadlessContext::Device& each : tovra::HeadlessContext::devices())
            std::cout << "EGL device " << each.index << ": " << each.renderer
                      << (each.software ? " (software)" : "")
                      << (each.drmNode.empty() ? "" : ", " + each.drmNode) << '\n';
        std::promise<Upload> handed;
        std::promise<void> done;
        std::thread uploader(uploadPicture, std::cref(drawing), std::ref(handed),
                             done.get_future());
        std::future<Upload> handing = handed.get_future();
        std::optional<Upload> received;
        try {
            received.emplace(handing.get());
        } catch (...) {
            uploader.join();
            throw;
        }
        Upload& upload = *received;

        {
            tovra::VertexArray vertexArray(false);
            tovra::VerticeBuffer quad(vertexArray, {tovra::layout::VEC3, tovra::layout::VEC2}, 64,
                                      tovra::EditMode::STATIC);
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
            tovra::Program program;
            {
                const tovra::Source vertex("assets/shaders/Texture.vert", tovra::Source::VERTEX);
                const tovra::Source fragment("assets/shaders/Texture.frag",
                                             tovra::Source::FRAGMENT);
                program << vertex;
                program << fragment;
                program.link();
            }
            const tovra::FrameBuffer target(width, height);
            target.bind();
            glViewport(0, 0, width, height);
            // Drawn with the origin at the upper left, as tovra-offscreen draws, for the same
            // picture to the bit; the rows then come top first.
            const bool topFirst = GLEW_VERSION_4_5 || GLEW_ARB_clip_control;
            if (topFirst)
                glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

            // The GPU waits for the upload before the commands that follow; this thread does not.
            upload.uploaded.waitOnGpu();
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, upload.texture);
            vertexArray.bind();
            program.use();
            program.setUniform("uSamp", std::vector<int>{0, 1});
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quad.vertices()));
            glBindTexture(GL_TEXTURE_2D, 0);
            if (!png.empty())
                target.read().save(png, !topFirst);
            if (topFirst)
                glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
            tovra::FrameBuffer::BindDefaultFrameBuffer();
        }
        done.set_value();
        uploader.join();
        std::cout << "Drew the picture uploaded on another thread on " << drawing.renderer()
                  << (png.empty() ? "" : "; wrote " + png) << std::endl;
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "tovra-example-upload: " << failure.what() << std::endl;
        return 1;
    }
}
