/*
 * Checks that a glTF scene, written afresh into a temporary folder for each test, comes out of
 * `Model` pixel for pixel as it does from plain GL calls, that altered files are refused with a
 * message naming the trouble, and that the example program works when run as a separate process.
 * The fixture writes the scene and links one shader program; `rendered` and `drawnByHand` both
 * draw with it into targets of the same size, so their results can be compared whole. The refusal
 * cases edit the scene's JSON as text, and the example tests go through the shell and read back
 * the files it leaves in the folder.
 */
#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <type_traits>
#include <vector>

#include <tovra/Program.hpp>
#include <tovra/TextureBuffer.hpp>
#include <tovra/gltf/Model.hpp>

#include "DrawGL.hpp"
#include "Files.hpp"
#include "GLContext.hpp"
#include "GltfScene.hpp"
#include "Throws.hpp"

namespace {

using tovra::gltf::Model;
using tovra::test::draw::Pixel;
namespace scene = tovra::test::gltf;

// The normal is added to the texture coordinate so that it influences the picture: on the textured
// mesh, a normal read with a wrong x or y moves the lookup and shows up in the comparison. It also
// keeps the linker from dropping aNormal as unused.
const char* const vertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aCoordinate;
uniform mat4 uModel;
out vec2 vCoordinate;
void main() {
    vCoordinate = aCoordinate + aNormal.xy;
    gl_Position = uModel * vec4(aPosition, 1.0);
}
)";
// The map is sampled for every mesh, textured or not, so a mesh without a texture needs a white
// one bound to keep its plain colour.
const char* const fragmentShader = R"(#version 330 core
uniform vec4 uBaseColour;
uniform sampler2D uBaseColourMap;
in vec2 vCoordinate;
out vec4 colour;
void main() { colour = uBaseColour * texture(uBaseColourMap, vCoordinate); }
)";

// The pixel positions probed in the tests below are chosen for this size, and `at` uses the width
// as its row length; changing either means choosing the positions again.
constexpr int width = 64;
constexpr int height = 32;

// GoogleTest makes a new fixture object for each test, so a file one test adds to its folder is
// never seen by another.
class GltfModel : public tovra::test::GLTest {
protected:
    void SetUp() override {
        scene::writeScene(dir.path());
        tovra::test::draw::linkProgram(program, dir, "model", vertexShader, fragmentShader);
    }

    // Nothing here sets the shader's uniforms or binds a texture: whatever the picture needs has
    // to come from `model.draw`. The target is made before the draw and read while it still
    // exists.
    [[nodiscard]] std::vector<Pixel> rendered(const Model& model) const {
        const tovra::test::draw::Target target(width, height);
        model.draw(program);
        return target.pixels();
    }

    /// The scene drawn with GL alone, from the values the file was written from.
    [[nodiscard]] std::vector<Pixel> drawnByHand() const {
        const tovra::test::draw::Target target(width, height);
        const scene::Scene& s = scene::scene();
        GLuint textures[2];
        glGenTextures(2, textures);
        // A single white texel multiplies the base colour by one, which leaves the untextured mesh
        // in its own colour.
        const std::uint8_t white[4] = {255, 255, 255, 255};
        for (int t = 0; t < 2; ++t) {
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, so
            // without this the texture would be incomplete. Nearest filtering also keeps
            // neighbouring texels from mixing, so the probed pixels have exact colours.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // The sRGB format makes sampling return linear values, for the colours but not for
            // alpha. Rows of four-byte texels always meet GL's default unpack alignment of 4, so
            // any texture width uploads correctly.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, t == 0 ? s.textureWidth : 1,
                         t == 0 ? s.textureHeight : 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         t == 0 ? s.texture.data() : white);
        }
        const GLuint name = program.identifier();
        // `glUniform*` writes to the program in use, so this has to come before every uniform set
        // below.
        glUseProgram(name);
        glUniform1i(glGetUniformLocation(name, "uBaseColourMap"), 0);
        for (const scene::Mesh* mesh : {&s.quad, &s.triangle}) {
            // Positions are a flat list of x, y, z: 12 floats make 4 vertices.
            const std::size_t count = mesh->positions.size() / 3;
            std::vector<float> vertices;
            for (std::size_t v = 0; v < count; ++v) {
                // Each vertex becomes 8 floats in a row: position, normal, coordinate. The
                // pointers lead into the mesh's own arrays, so `vertices` may reallocate while it
                // grows.
                vertices.insert(vertices.end(), &mesh->positions[3 * v],
                                &mesh->positions[3 * v] + 3);
                vertices.insert(vertices.end(), &mesh->normals[3 * v], &mesh->normals[3 * v] + 3);
                const float none[2] = {0.0f, 0.0f};
                // An untextured mesh gets the coordinate (0, 0); with the 1 x 1 white texture
                // clamped at its edge, any other would sample the same texel.
                const float* uv = mesh->textured ? &mesh->coordinates[2 * v] : none;
                vertices.insert(vertices.end(), uv, uv + 2);
            }
            GLuint array = 0;
            GLuint buffers[2];
            glGenVertexArrays(1, &array);
            glBindVertexArray(array);
            glGenBuffers(2, buffers);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                         vertices.data(), GL_STATIC_DRAW);
            // The element buffer's binding is stored in the vertex array, so it must be made while
            // `array` is bound; the draw call takes its indices from there.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(unsigned)),
                         mesh->indices.data(), GL_STATIC_DRAW);
            for (GLuint location = 0; location < 3; ++location) {
                glEnableVertexAttribArray(location);
                // Offsets in floats within one vertex: with 4-byte floats they become bytes 0, 12
                // and 24 of a 32-byte stride.
                const std::size_t start[3] = {0, 3, 6};
                glVertexAttribPointer(
                    location, location == 2 ? 2 : 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                    reinterpret_cast<const void*>(start[location] * sizeof(float)));
            }
            // GLM stores matrices by column, as GL expects, hence no transposing.
            glUniformMatrix4fv(glGetUniformLocation(name, "uModel"), 1, GL_FALSE,
                               glm::value_ptr(mesh->matrix));
            glUniform4fv(glGetUniformLocation(name, "uBaseColour"), 1,
                         glm::value_ptr(mesh->colour));
            // Unit 0 is the one uBaseColourMap was pointed at above.
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, textures[mesh->textured ? 0 : 1]);
            // The null pointer is an offset of 0 into the bound element buffer. Indices are 32-bit
            // here whatever type the file stores them in, so the comparison also covers how the
            // model reads the file's index types.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh->indices.size()),
                           GL_UNSIGNED_INT, nullptr);
            glBindVertexArray(0);
            glDeleteVertexArrays(1, &array);
            glDeleteBuffers(2, buffers);
        }
        // The textures can go before the pixels are read: GL commands take effect in the order
        // they are issued, and the draws that sample them come earlier.
        glDeleteTextures(2, textures);
        return target.pixels();
    }

    // Rows lie one after the other, so (8, 12) is element 12 * 64 + 8 = 776. Nothing checks the
    // range; x must stay below `width` and y below `height`.
    static Pixel at(const std::vector<Pixel>& pixels, int x, int y) {
        return pixels[static_cast<std::size_t>(y * width + x)];
    }

    tovra::test::TempDir dir;
    tovra::Program program;
};

// These are checked while compiling, so a broken trait stops the build rather than failing the
// test. Moves that cannot throw let a `std::vector<Model>` grow without the risk of losing
// elements halfway.
TEST_F(GltfModel, TypeTraits) {
    static_assert(!std::is_copy_constructible_v<Model>);
    static_assert(std::is_nothrow_move_constructible_v<Model>);
    static_assert(std::is_nothrow_move_assignable_v<Model>);
}

// Both forms of the file give the pixels of the same scene drawn with GL by hand: the two
// nodes' matrices (one nested), the two materials, both index types.
TEST_F(GltfModel, RendersWhatRawGLRendersOfTheSameScene) {
    // Drawn once, so both forms of the file are held to the same reference.
    const std::vector<Pixel> expected = drawnByHand();
    for (const char* file : {"scene.gltf", "scene.glb"}) {
        SCOPED_TRACE(file);
        const Model model(dir / file);
        EXPECT_EQ(model.draws(), 2U);
        EXPECT_EQ(model.textures(), 1U);
        const std::vector<Pixel> pixels = rendered(model);
        // Compared inside EXPECT_TRUE so that a failure does not print 2 x 2048 pixels. Two blank
        // pictures would be equal as well, which is why fixed pixels are probed next.
        EXPECT_TRUE(pixels == expected);
        // The image's first row at v = 0 (the quad's bottom, red and green), not flipped; its
        // grey decoded from sRGB (188 is 0.5 in linear terms); the triangle in its colour.
        EXPECT_EQ(at(pixels, 8, 12), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(at(pixels, 25, 12), (Pixel{0, 255, 0, 255}));
        EXPECT_EQ(at(pixels, 8, 19), (Pixel{0, 0, 255, 255}));
        const Pixel grey = at(pixels, 25, 19);
        // One step of tolerance for how a driver rounds the sRGB decoding.
        EXPECT_NEAR(grey[0], 128, 1);
        // No sRGB encoding happens on the way out: 51 / 255 is 0.2 and 153 / 255 is 0.6, written
        // as they are.
        EXPECT_EQ(at(pixels, 46, 15), (Pixel{51, 153, 230, 255}));
        // A point outside both meshes shows the cleared background, opaque black.
        EXPECT_EQ(at(pixels, 2, 2), (Pixel{0, 0, 0, 255}));
    }
}

TEST_F(GltfModel, AMovedModelDrawsTheSame) {
    Model first(dir / "scene.glb");
    // Taken before the move, since `first` is not drawn again afterwards. Both objects live to the
    // end of the test, so `first` must also be left in a state that can be destroyed.
    const std::vector<Pixel> before = rendered(first);
    const Model moved(std::move(first));
    EXPECT_TRUE(rendered(moved) == before);
}

// What cannot be read or is not supported is refused, naming the file and what it is.
TEST_F(GltfModel, RefusesWhatItDoesNotSupport) {
    const std::string json = scene::sceneJson();
    // Changes the first occurrence only, in a copy, so every case differs from the valid scene in
    // one place. If the scene's text changes and `from` is no longer found, the expectation names
    // it, and `replace` then throws `std::out_of_range`, which fails the test rather than testing
    // an unchanged file.
    const auto replaced = [&json](const std::string& from, const std::string& to) {
        std::string changed = json;
        const std::size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return changed.replace(at, from.size(), to);
    };
    // `name` labels a failure and names the file, `text` is the altered JSON and `says` a part the
    // message must contain. The overflowing count is chosen for its product: a position takes 12
    // bytes, and 1537228672809129302 * 12 is 2^64 + 8, which wraps to 8 in 64 bits and would seem
    // to fit the buffer. The count of 100000000000 is too large without wrapping, so the two cases
    // cover different arithmetic.
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"missing buffer file", replaced("scene.bin", "absent.bin"), "absent.bin"},
        {"primitive mode", replaced(R"("material":1,"mode":4)", R"("material":1,"mode":9)"),
         "mesh 1 primitive 0: primitive mode 9 is not supported"},
        {"accessor type", replaced(R"("count":4,"type":"VEC2")", R"("count":4,"type":"VEC3")"),
         "mesh 0 primitive 0 TEXCOORD_0: accessor 2 of type VEC3 and component type FLOAT is "
         "not supported"},
        {"index type",
         replaced(R"({"bufferView":3,"componentType":5123)",
                  R"({"bufferView":3,"componentType":5126)"),
         "mesh 0 primitive 0 indices: accessor 3 of type SCALAR and component type FLOAT is not "
         "supported for indices"},
        {"required extension",
         replaced(R"({"asset")", R"({"extensionsRequired":["KHR_draco_mesh_compression"],)"
                                 R"("extensionsUsed":["KHR_draco_mesh_compression"],"asset")"),
         "required extensions are not supported: KHR_draco_mesh_compression"},
        // Indices past what the file holds, which tinygltf does not check.
        {"material texture",
         replaced(R"("baseColorTexture":{"index":0})", R"("baseColorTexture":{"index":7})"),
         "material 0: no texture 7"},
        // Counts past the buffer view, refused before anything of that size is allocated.
        {"accessor count",
         replaced(R"({"bufferView":0,"componentType":5126,"count":4,)",
                  R"({"bufferView":0,"componentType":5126,"count":100000000000,)"),
         "mesh 0 primitive 0 POSITION: its accessor reaches past the end of buffer 0"},
        {"accessor count overflowing",
         replaced(R"({"bufferView":0,"componentType":5126,"count":4,)",
                  R"({"bufferView":0,"componentType":5126,"count":1537228672809129302,)"),
         "mesh 0 primitive 0 POSITION: its accessor reaches past the end of buffer 0"},
        // tinygltf only warns about an image it cannot read.
        {"missing image file", replaced(R"({"uri":"scene.png"})", R"({"uri":"absent.png"})"),
         "image 0 (absent.png) cannot be read: File not found : absent.png"},
        {"default scene", replaced(R"("scene":0,)", R"("scene":3,)"), "no scene 3"},
        {"sampler", replaced(R"({"sampler":0,"source":0})", R"({"sampler":4,"source":0})"),
         "texture 0: no sampler 4"},
        {"buffer view",
         replaced(R"({"bufferView":2,"componentType")", R"({"bufferView":40,"componentType")"),
         "mesh 0 primitive 0 TEXCOORD_0: no buffer view 40"},
        {"buffer", replaced(R"({"buffer":0,"byteOffset")", R"({"buffer":2,"byteOffset")"),
         "mesh 0 primitive 0 POSITION: buffer view 0: no buffer 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written beside the scene's other files, so the relative names in the JSON still resolve
        // and only the altered part can fail.
        const auto file = dir / (std::string(c.name) + ".gltf");
        tovra::test::writeFile(file, c.text);
        const std::string message =
            tovra::test::messageOf<std::runtime_error>([&] { const Model model(file); });
        // `rfind` with position 0 looks at the start only, so this means "begins with".
        EXPECT_EQ(message.rfind("glTF model " + file.string() + ": ", 0), 0U) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        // The message must not end in a line break, so that a caller can print it as one line.
        EXPECT_NE(message.back(), '\n');
    }
}

// The example renders a model with no display, perspective and orthographic, and writes it.
TEST_F(GltfModel, TheExampleRendersAModelHeadless) {
    for (const char* projection : {"", " --orthographic"}) {
        SCOPED_TRACE(projection);
        const auto picture = dir / "picture.png";
        // The quotes let the paths contain spaces, though not a single quote. `projection` brings
        // its own leading space, so the empty one adds nothing to the command.
        const std::string command = std::string("cd '") + TOVRA_SOURCE_DIR + "' && '" +
                                    TOVRA_EXAMPLE_MODEL + "' '" + (dir / "scene.glb").string() +
                                    "' --headless --png '" + picture.string() + "'" + projection +
                                    " > /dev/null";
        // Without a picture the checks below have nothing to read, so a failed run ends the test
        // here.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        tovra::TextureBuffer image;
        image.load(picture, false);
        ASSERT_EQ(image.width(), 800U);
        // The background and, on the model, more colours than the background alone.
        const std::uint8_t* pixel = image.data_ptr();
        // The loaded image may or may not carry alpha; the step from pixel to pixel follows from
        // it, while only the three colour bytes are compared.
        const std::size_t channels = image.format() == GL_RGBA ? 4 : 3;
        const std::size_t count = static_cast<std::size_t>(image.width()) * image.height();
        // Counts the pixels that differ from the first one, a corner taken as background. The loop
        // starts at 1 because pixel 0 would be compared with itself.
        std::size_t unlike = 0;
        for (std::size_t p = 1; p < count; ++p)
            unlike += std::equal(pixel, pixel + 3, pixel + channels * p) ? 0 : 1;
        // More than a twentieth must differ: at 800 x 600, for example, more than 24000 of 480000.
        EXPECT_GT(unlike, count / 20);
    }
}

// Installed, it runs from any folder: its shaders come from <prefix>/share/tovra, the model
// and the picture are named from the folder it was started in, which it says.
TEST_F(GltfModel, TheInstalledExampleRunsFromAnyFolder) {
    const auto prefix = dir / "prefix";
    const auto shaders = prefix / "share" / "tovra" / "examples" / "assets" / "shaders";
    std::filesystem::create_directories(shaders);
    std::filesystem::create_directories(prefix / "share" / "tovra" / "assets");
    for (const char* stage : {"model.vert", "model.frag"})
        std::filesystem::copy_file(std::filesystem::path(TOVRA_SOURCE_DIR) / "examples" / "assets" /
                                       "shaders" / stage,
                                   shaders / stage);
    std::filesystem::create_directories(prefix / "bin");
    // The program is copied rather than linked, so its own path lies inside the prefix and leads
    // to the shaders placed there.
    std::filesystem::copy_file(TOVRA_EXAMPLE_MODEL, prefix / "bin" / "tovra-example-model");
    const auto work = dir / "work";
    std::filesystem::create_directories(work);
    // The command names this file without a folder, so it is found only if names are resolved from
    // the folder the program starts in.
    std::filesystem::copy_file(dir / "scene.glb", work / "scene.glb");
    const auto said = dir / "said.txt";
    const std::string command = "cd '" + work.string() + "' && env -u DISPLAY '" +
                                (prefix / "bin" / "tovra-example-model").string() +
                                "' scene.glb --headless --png picture.png > '" + said.string() +
                                "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream text(said);
    const std::string out{std::istreambuf_iterator<char>(text), {}};
    // The picture was asked for by a relative name, yet the full path is expected in the output.
    // Comparing all of it also rules out any further line on standard output.
    EXPECT_EQ(out, "Wrote " + (work / "picture.png").string() + "\n");
    tovra::TextureBuffer image;
    image.load(work / "picture.png", false);
    EXPECT_EQ(image.width(), 800U);
}

// With no display and no --headless it says so in one line, with how to run it, and exits 1.
TEST_F(GltfModel, TheExampleWithNoDisplaySaysHowToRunIt) {
    const auto said = dir / "said.txt";
    // Both variables are removed because a window could be opened through either X11 or Wayland.
    // Only standard error is kept, where the message is expected.
    const std::string command =
        "cd '" + std::string(TOVRA_SOURCE_DIR) + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
        TOVRA_EXAMPLE_MODEL + "' '" + (dir / "scene.glb").string() + "' 2> '" + said.string() + "'";
    const int status = std::system(command.c_str());
    // `std::system` returns a wait status, not the exit code; WEXITSTATUS has a meaning only once
    // WIFEXITED holds, hence the assertion first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream text(said);
    const std::string out{std::istreambuf_iterator<char>(text), {}};
    EXPECT_EQ(out, "tovra-example-model: no display to open a window on (DISPLAY is not set); run "
                   "it under a virtual X server: xvfb-run -a tovra-example-model, or with no "
                   "display at all: tovra-example-model --headless\n");
}

// A mesh without NORMAL (zeros, as the model reads it) is drawn unlit, not black.
TEST_F(GltfModel, TheExampleDrawsAMeshWithoutNormals) {
    std::string json = scene::sceneJson();
    const std::string normals = R"("POSITION":4,"NORMAL":5})";
    // Asserted before the edit, because `replace` at `npos` would throw instead of saying what is
    // missing.
    ASSERT_NE(json.find(normals), std::string::npos);
    // Only the reference to accessor 5 goes; the accessor itself stays in the file, unused, so the
    // other indices keep their meaning.
    json.replace(json.find(normals), normals.size(), R"("POSITION":4})");
    tovra::test::writeFile(dir / "no-normals.gltf", json);
    const auto picture = dir / "no-normals.png";
    const std::string command = std::string("cd '") + TOVRA_SOURCE_DIR + "' && '" +
                                TOVRA_EXAMPLE_MODEL + "' '" + (dir / "no-normals.gltf").string() +
                                "' --headless --orthographic --png '" + picture.string() +
                                "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    tovra::TextureBuffer image;
    image.load(picture, false);
    const std::uint8_t* pixel = image.data_ptr();
    const std::size_t channels = image.format() == GL_RGBA ? 4 : 3;
    const std::size_t count = static_cast<std::size_t>(image.width()) * image.height();
    std::size_t black = 0;
    for (std::size_t p = 0; p < count; ++p, pixel += channels)
        black += pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 ? 1 : 0;
    // The whole picture is counted, so the background must not be pure black either.
    EXPECT_EQ(black, 0U);
}

} // namespace
