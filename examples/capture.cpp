// Captures frames with no window and no display server, the way a headless renderer records a
// video: 300 frames of 1200 x 720 drawn into a FrameBuffer, read back through a ReadbackRing of
// three reads in flight and written as PNG files. The read of frame n is taken while frames
// n + 1 to n + 3 are drawn, so the CPU never waits for the GPU to finish a frame; --sync reads
// every frame with read(), which waits, for comparison.
//
//   tovra-example-capture [--headless] [--sync] [--frames N] [--out DIR] [--no-save] [--png FILE]
//
// Frames go to DIR/frame-000.png onwards (default folder: build/capture); --no-save skips them, to
// see what the read-back alone costs; --png also writes the last frame to FILE. A progress bar
// shows on a terminal, and the frames per second at the end. Always headless (--headless is
// accepted for the examples' common options). It reads examples/assets/shaders/ from the project
// root when started there, else from the installed <prefix>/share/tovra; a relative DIR or FILE
// is taken from the folder it was started in.
#include <GL/glew.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include <tovra/tovra.hpp>

#include "Installed.hpp"

namespace {

constexpr GLuint width = 1200;
constexpr GLuint height = 720;
constexpr std::size_t inFlight = 3;

struct Options {
    bool sync = false;
    bool save = true;
    unsigned long frames = 300;
    std::filesystem::path out = "build/capture";
    std::string png;
};

constexpr const char* usage = "Usage: tovra-example-capture [--headless] [--sync] [--frames N] "
                              "[--out DIR] [--no-save] [--png FILE]";

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--headless") {
        } else if (argument == "--sync") {
            options.sync = true;
        } else if (argument == "--no-save") {
            options.save = false;
        } else if (argument == "--frames" && i + 1 < argc) {
            const std::string_view text = argv[++i];
            const auto [end, status] =
                std::from_chars(text.data(), text.data() + text.size(), options.frames);
            if (status != std::errc{} || end != text.data() + text.size() || options.frames == 0) {
                std::cerr << argv[0] << ": --frames needs a whole number of at least 1, not \""
                          << text << '"' << std::endl;
                return std::nullopt;
            }
        } else if (argument == "--out" && i + 1 < argc) {
            options.out = argv[++i];
        } else if (argument == "--png" && i + 1 < argc) {
            options.png = argv[++i];
        } else {
            std::cerr << usage << std::endl;
            return std::nullopt;
        }
    }
    return options;
}

/// Draws and records the frames; written by `keep` in the order they were drawn.
class Capture {
public:
    explicit Capture(const Options& options)
        : options(options)
        , terminal(isatty(STDOUT_FILENO) == 1) {
        const tovra::Source vertex("examples/assets/shaders/capture.vert", tovra::Source::VERTEX);
        const tovra::Source fragment("examples/assets/shaders/capture.frag",
                                     tovra::Source::FRAGMENT);
        program << vertex;
        program << fragment;
        program.link();
        if (options.save)
            std::filesystem::create_directories(options.out);
    }

    void draw(unsigned long frame) {
        target.bind();
        glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        program.use();
        program.setUniform("uFrame", static_cast<float>(frame));
        program.setUniform("uSize",
                           glm::vec2{static_cast<float>(width), static_cast<float>(height)});
        screen.bind();
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    /// Writes frame `frame`'s picture, upright, and moves the progress bar on.
    void keep(unsigned long frame, const tovra::TextureBuffer& picture) {
        if (options.save) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%03lu.png", frame);
            picture.save(options.out / name, true);
        }
        if (frame + 1 == options.frames && !options.png.empty())
            picture.save(options.png, true);
        if (terminal) {
            const unsigned long done = (frame + 1) * 40 / std::max(options.frames, 1UL);
            std::cout << "\r[" << std::string(done, '#') << std::string(40 - done, ' ') << "] "
                      << frame + 1 << '/' << options.frames << std::flush;
        }
    }

    void run() {
        if (options.sync) {
            for (unsigned long frame = 0; frame < options.frames; ++frame) {
                draw(frame);
                keep(frame, target.read());
            }
            return;
        }
        tovra::ReadbackRing ring(inFlight);
        unsigned long taken = 0;
        for (unsigned long frame = 0; frame < options.frames; ++frame) {
            draw(frame);
            // The oldest read was queued three frames ago: long done, taking it does not wait.
            if (ring.inFlight() == ring.frames())
                keep(taken++, *ring.pop());
            ring.push(target);
        }
        while (std::optional<tovra::TextureBuffer> picture = ring.pop())
            keep(taken++, *picture);
    }

    [[nodiscard]] bool onTerminal() const { return terminal; }

private:
    const Options& options;
    bool terminal;
    tovra::FrameBuffer target{width, height, {}};
    tovra::Program program;
    tovra::VertexArray screen{false};
};

} // namespace

int main(int argc, char** argv) {
    std::optional<Options> options = parse(argc, argv);
    if (!options)
        return 2;
    try {
        // Shaders from the project root or the installed share/tovra; frames where it was
        // started.
        const std::filesystem::path startedIn = tovra::example::useAssets();
        options->out = startedIn / options->out;
        if (!options->png.empty())
            options->png = (startedIn / options->png).string();
        // Kept to the end of the process, as the other examples keep their one context.
        static const auto* const context = new tovra::HeadlessContext(3, 3);
        static_cast<void>(context);
        Capture capture(*options);
        const auto start = std::chrono::steady_clock::now();
        capture.run();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (capture.onTerminal())
            std::cout << '\n';
        tovra::error::opengl_error::check(true, std::cerr);
        char summary[160];
        std::snprintf(summary, sizeof summary,
                      "Captured %lu frames of %u x %u (%s) in %.2f s: %.1f frames per second.",
                      options->frames, width, height,
                      options->sync ? "read() each frame" : "a ring of 3 reads in flight", seconds,
                      static_cast<double>(options->frames) / seconds);
        std::cout << summary << std::endl;
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
}
