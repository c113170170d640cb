// The demo's frame, through the library and written out in GL: clear, window framebuffer,
// the quad's vertex array, the picture on unit 0, the texture program, "uSamp" = {0, 1}, six
// vertices; glFinish ends each frame so that the renderer's work is inside the time.
#include <GL/glew.h>

#include <stb/stb_image.h>
#include <stdexcept>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "Bench.hpp"
#include "RawGL.hpp"

namespace tovra::bench {

namespace {

// clang-format off
const std::vector<float> quad = {
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
     1.0f, -1.0f, 0.0f, 1.0f, 0.0f,
     1.0f,  1.0f, 0.0f, 1.0f, 1.0f,
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
     1.0f,  1.0f, 0.0f, 1.0f, 1.0f,
    -1.0f,  1.0f, 0.0f, 0.0f, 1.0f,
};
// clang-format on

std::filesystem::path picture() {
    return assets() / "textures" / "Brass_Warden_Armored.png";
}

/// The demo's quad, picture and texture program, made as the demo makes them.
struct LibScene {
    // The members already exist here, so the body only fills them: corners, then picture, then
    // both shader stages, which must be attached before `link`.
    LibScene() {
        buffer << quad;
        TextureBuffer image;
        image.load(picture(), true);
        texture.store(image);
        const Source vertex(assets() / "shaders" / "Texture.vert", Source::VERTEX);
        const Source fragment(assets() / "shaders" / "Texture.frag", Source::FRAGMENT);
        program << vertex;
        program << fragment;
        program.link();
    }

    void frame() const {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        FrameBuffer::BindDefaultFrameBuffer();
        vertexArray.bind();
        texture.bind(0);
        program.use();
        // The temporary vector is built anew for each frame, so its cost counts towards the
        // library's time; the raw path passes a constant array.
        program.setUniform("uSamp", std::vector<int>{0, 1});
        // The count comes from the buffer: 30 floats at 5 per vertex make 6, the number the raw
        // path writes out.
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(buffer.vertices()));
        glFinish();
    }

    // The order of declaration matters: `buffer` is constructed from `vertexArray`, so it must
    // come after it, and it is destroyed before it.
    VertexArray vertexArray{false};
    VerticeBuffer buffer{vertexArray, {layout::VEC3, layout::VEC2}, 64, EditMode::STATIC};
    Texture texture{0, GL_TEXTURE_2D};
    Program program;
};

/// The same objects with plain GL calls; the uniform's location is looked up once.
struct RawScene {
    RawScene() {
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quad.size() * sizeof(float)),
                     quad.data(), GL_STATIC_DRAW);
        // A vertex takes 5 floats, or 20 bytes: the position at byte 0 and the texture coordinates
        // at byte 12, after three floats.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(1);

        // PNG rows start at the top, while GL takes the first row as v = 0, the bottom of this
        // quad. The setting is global to stb_image, so it is put back right after the load, before
        // a failure can throw.
        stbi_set_flip_vertically_on_load(1);
        int width = 0;
        int height = 0;
        int channels = 0;
        stbi_uc* pixels = stbi_load(picture().c_str(), &width, &height, &channels, 0);
        stbi_set_flip_vertically_on_load(0);
        if (pixels == nullptr)
            throw std::runtime_error("Cannot decode " + picture().string());
        // The last argument of `stbi_load` was 0, so the pixels keep the file's own channel count.
        // The picture must have three or four channels, as anything but four is uploaded as RGB.
        const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The decoded rows have no padding. With the default alignment of 4, an RGB row 5 pixels
        // wide would be read as 16 bytes instead of 15, shifting each later row. The default is
        // restored after the upload.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                     GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        // GL_NEAREST reads level 0 alone, so the mipmap chain costs time during setup but does not
        // change what is drawn.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        stbi_image_free(pixels);

        program = rawProgram(assets() / "shaders" / "Texture.vert",
                             assets() / "shaders" / "Texture.frag");
        // The bare name of a uniform array gives the location of its first element, from which
        // `glUniform1iv` fills both.
        samplers = glGetUniformLocation(program, "uSamp");
    }
    ~RawScene() {
        glDeleteProgram(program);
        glDeleteTextures(1, &texture);
        glBindVertexArray(0);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vertexArray);
    }
    RawScene(const RawScene&) = delete;
    RawScene& operator=(const RawScene&) = delete;

    void frame() const {
        static constexpr GLint units[] = {0, 1};
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(vertexArray);
        // `glBindTexture` acts on the active unit, so unit 0 is selected first; the first element
        // of "uSamp" reads from there.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUseProgram(program);
        glUniform1iv(samplers, 2, units);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glFinish();
    }

    GLuint vertexArray = 0;
    GLuint buffer = 0;
    GLuint texture = 0;
    GLuint program = 0;
    // GL silently ignores writes to location -1, so a uniform that is not found raises no GL
    // error.
    GLint samplers = -1;
};

void frame(benchmark::State& state, Clock clock) {
    // The clear colour is context state that neither `frame` method sets, so setting it once here
    // serves both paths.
    glClearColor(0, 0, 0, 0);
    const LibScene lib;
    const RawScene raw;
    alternate(
        state, clock, 1, [&] { lib.frame(); }, [&] { raw.frame(); });
    checkGL(state);
}

/// The demo's frame with every object labelled and the program's reload check made each
/// frame, as a render loop that edits its shaders live does, against the same frame without.
void frameDebuggable(benchmark::State& state, Clock clock) {
    glClearColor(0, 0, 0, 0);
    LibScene labelled;
    labelled.vertexArray.label("quad");
    labelled.buffer.label("quad corners");
    labelled.texture.label("picture");
    labelled.program.label("texture program");
    // This scene takes the raw path's place in the comparison, so the ratio shows what labels and
    // the reload check add to the library's own frame, not its cost against GL.
    const LibScene plain;
    alternate(
        state, clock, 1,
        [&] {
            (void)labelled.program.reload();
            // Drawn after the reload check, within the same timed call, so the check's cost is
            // part of each labelled frame.
            labelled.frame();
        },
        [&] { plain.frame(); });
    checkGL(state);
}

void addPairs() {
    pair("frame", 1.02, Clock::Real, frame);
    pair("frame-labelled-reload", 1.01, Clock::Real, frameDebuggable);
}

// Passes `addPairs` on during static initialisation. `quad` is defined higher up in the same file
// and is therefore initialised first.
const Registration registered(__FILE__, addPairs);

} // namespace

} // namespace tovra::bench
