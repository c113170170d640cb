// Textures of layers: 2D arrays and 3D textures, each layer stored, sampled by a shader and read
// back.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>

#include "Files.hpp"
#include "GLContext.hpp"
#include "ScreenTriangle.hpp"
#include "Throws.hpp"

namespace {

using tovra::Texture;
using tovra::TextureBuffer;
using tovra::test::messageOf;

/// A 2 x 2 RGBA image of one colour.
TextureBuffer plain(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // Alpha is fixed at 255, so the result is 2 x 2 x 4 = 16 bytes that can be compared directly
    // with a layer read back as RGBA.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 4; ++i)
        bytes.insert(bytes.end(), {red, green, blue, 255});
    return {2, 2, GL_RGBA, bytes};
}

// Indexed by layer or slice. Each entry is one pure channel, so reading the wrong layer, or a
// blend of two, cannot give the expected colour.
const std::array<std::array<std::uint8_t, 3>, 3> colours{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};

/// The colour a shader samples from layer (or slice) `layer` of `texture`, drawn into one pixel.
std::array<std::uint8_t, 3> sampled(const Texture& texture, const char* sampler,
                                    const std::string& coordinate) {
    // The sampler type and the coordinate are spliced into the GLSL text as they stand, which lets
    // one helper serve sampler2D, sampler2DArray and sampler3D. The coordinate must therefore be a
    // GLSL expression of the size that sampler takes.
    const tovra::test::ScreenTriangle triangle(std::string("#version 330 core\n"
                                                           "uniform ") +
                                               sampler +
                                               " image;\nuniform float layer;\n"
                                               "out vec4 colour;\n"
                                               "void main() { colour = texture(image, " +
                                               coordinate + "); }\n");
    tovra::FrameBuffer target(1, 1, {});
    target.bind();
    glViewport(0, 0, 1, 1);
    // No value is given to the sampler uniform here, and GLSL starts samplers at 0, so the texture
    // has to be on unit 0.
    texture.bind(0);
    triangle.draw(1, 1);
    // Read while the target is still the current frame buffer. The channels compare exactly with
    // `colours` because 0 and 255 map to 0.0 and 1.0 and back without rounding.
    const TextureBuffer pixel = target.read();
    tovra::FrameBuffer::BindDefaultFrameBuffer();
    return {pixel.data_ptr()[0], pixel.data_ptr()[1], pixel.data_ptr()[2]};
}

// size() counts bytes, not pixels: a 1 x 1 RGBA image gives four values.
std::vector<std::uint8_t> bytesOf(const TextureBuffer& image) {
    return {image.data_ptr(), image.data_ptr() + image.size()};
}

/// Each of the three slices of `volume` reads back and samples as `colours` says.
void expectSlices(const Texture& volume) {
    // The volume must hold the three colours in order and be filtered with GL_NEAREST. Slice 0 is
    // sampled at 0.5 / 3 = 0.166667 and slice 1 at 0.5; with linear filtering, the rounding of
    // such a coordinate could mix in a neighbour. In x and y, 0.5 is the corner shared by the four
    // texels, which is harmless as they have one colour.
    for (GLint slice = 0; slice < 3; ++slice) {
        const auto& c = colours[static_cast<std::size_t>(slice)];
        EXPECT_EQ(bytesOf(volume.readLayer(slice)), bytesOf(plain(c[0], c[1], c[2])));
        // Slice centres at (slice + 0.5) / 3.
        EXPECT_EQ(sampled(volume, "sampler3D",
                          "vec3(0.5, 0.5, " + std::to_string((slice + 0.5) / 3.0) + ")"),
                  c);
    }
}

class TextureLayersTest : public tovra::test::GLTest {};

// All layers are stored before the first is read, so a store that spilled into another layer would
// show up in the second loop.
TEST_F(TextureLayersTest, EachLayerOfAnArrayIsSampledAndReadBack) {
    Texture array(0, GL_TEXTURE_2D_ARRAY);
    array.setMipmapping(false);
    array.allocate(2, 2, 3, 1, GL_RGBA8);
    for (GLint layer = 0; layer < 3; ++layer) {
        const auto& c = colours[static_cast<std::size_t>(layer)];
        array.store(layer, plain(c[0], c[1], c[2]));
    }
    for (GLint layer = 0; layer < 3; ++layer) {
        const auto& c = colours[static_cast<std::size_t>(layer)];
        EXPECT_EQ(bytesOf(array.readLayer(layer)), bytesOf(plain(c[0], c[1], c[2])));
        // An array's layer coordinate is the layer number itself, not a fraction: layer 2 is
        // sampled at 2.0, where a 3D texture would need 2.5 / 3.
        EXPECT_EQ(
            sampled(array, "sampler2DArray", "vec3(0.5, 0.5, " + std::to_string(layer) + ".0)"), c);
    }
    // With three layers the last index is 2, so 3 is the first one out of range, for storing and
    // for reading alike.
    EXPECT_THROW(array.store(3, plain(0, 0, 0)), std::out_of_range);
    // The image is valid in itself, as 4 x 2 x 4 is 32 bytes; it is refused because its width is
    // not that of the 2 x 2 layers.
    EXPECT_THROW(array.store(0, TextureBuffer(4, 2, GL_RGBA, std::vector<std::uint8_t>(32))),
                 std::invalid_argument);
    EXPECT_THROW(static_cast<void>(array.readLayer(3)), std::out_of_range);
    EXPECT_NO_GL_ERROR();
}

TEST_F(TextureLayersTest, EachSliceOfA3DTextureIsSampledAndReadBack) {
    Texture volume(0, GL_TEXTURE_3D);
    volume.setMipmapping(false);
    volume.allocate(2, 2, 3, 1, GL_RGBA8);
    // Depth is filtered like width and height in a 3D texture, so nearest filtering is what keeps
    // a sample within one slice.
    volume.setFiltering(GL_NEAREST, GL_NEAREST);
    for (GLint slice = 0; slice < 3; ++slice) {
        const auto& c = colours[static_cast<std::size_t>(slice)];
        volume.store(slice, plain(c[0], c[1], c[2]));
    }
    expectSlices(volume);
    EXPECT_NO_GL_ERROR();
}

TEST_F(TextureLayersTest, LayersFromFilesMustAllMatchTheFirst) {
    const tovra::test::TempDir dir;
    plain(255, 0, 0).save(dir / "a.png", false);
    plain(0, 255, 0).save(dir / "b.png", false);
    // A readable image of another size, so that loading it fails on the comparison with layer 0
    // and not on the file.
    TextureBuffer(4, 2, GL_RGBA, std::vector<std::uint8_t>(32, 9)).save(dir / "c.png", false);
    Texture array(0, GL_TEXTURE_2D_ARRAY);
    // No allocate call comes first: the size and the number of layers follow from the files, and a
    // path's place in the list is its layer.
    array.storeLayers({dir / "a.png", dir / "b.png"}, false);
    EXPECT_EQ(bytesOf(array.readLayer(1)), bytesOf(plain(0, 255, 0)));
    // The full chain: level 1 of a 2 x 2 image is 1 x 1.
    EXPECT_EQ(bytesOf(array.readLayer(1, 1)), (std::vector<std::uint8_t>{0, 255, 0, 255}));
    // Layers are reduced separately: level 1 of layer 0 stays pure red, with nothing of the green
    // layer in it.
    EXPECT_EQ(bytesOf(array.readLayer(0, 1)), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // Kept to show that a refused load leaves the texture with the same GL object.
    const GLuint name = array.identifier();
    EXPECT_EQ(messageOf<std::invalid_argument>([&] {
                  array.storeLayers({dir / "a.png", dir / "c.png"}, false);
              }),
              "Texture layer 1 " + (dir / "c.png").string() +
                  " is 4 x 2 GL_RGBA, not 2 x 2 GL_RGBA as layer 0");
    EXPECT_EQ(array.identifier(), name);
    // A plain 2D texture has no layers, so even a single valid file is refused.
    Texture flat(0, GL_TEXTURE_2D);
    EXPECT_THROW(flat.storeLayers({dir / "a.png"}, false), std::logic_error);
    EXPECT_NO_GL_ERROR();
}

TEST_F(TextureLayersTest, SlicesOfA3DTextureFromFiles) {
    const tovra::test::TempDir dir;
    // The file number is the slice number, which is the order expectSlices relies on.
    for (std::size_t i = 0; i < colours.size(); ++i)
        plain(colours[i][0], colours[i][1], colours[i][2])
            .save(dir / (std::to_string(i) + ".png"), false);
    Texture volume(0, GL_TEXTURE_3D);
    volume.storeLayers({dir / "0.png", dir / "1.png", dir / "2.png"}, false);
    GLint depth = 0;
    GLint levels = 0;
    volume.bind(0);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &depth);
    // GL reports 0 here for a texture without immutable storage, so the 2 expected below also
    // shows which kind of storage was made.
    glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
    EXPECT_EQ(depth, 3);
    // The full chain of 2 x 2 x 3: 3, 1, then 1 x 1 x 1.
    EXPECT_EQ(levels, 2);
    // Level 1 has a single slice for all three colours. A minifying filter without mipmaps keeps
    // the samples on level 0.
    volume.setFiltering(GL_NEAREST, GL_NEAREST);
    expectSlices(volume);
    EXPECT_NO_GL_ERROR();
}

} // namespace

namespace {

TEST_F(TextureLayersTest, AViewOfOneLayerSharesItsStorage) {
    Texture array(0, GL_TEXTURE_2D_ARRAY);
    array.setMipmapping(false);
    array.allocate(2, 2, 3, 1, GL_RGBA8);
    for (GLint layer = 0; layer < 3; ++layer) {
        const auto& c = colours[static_cast<std::size_t>(layer)];
        array.store(layer, plain(c[0], c[1], c[2]));
    }
    // Level 0 alone and layer 1 alone, seen as an ordinary 2D texture with a GL name of its own.
    const Texture second = array.view(GL_TEXTURE_2D, 0, 1, 1, 1);
    EXPECT_NE(second.identifier(), array.identifier());
    EXPECT_EQ(second.readAs<std::uint8_t>(), bytesOf(plain(0, 255, 0)));
    EXPECT_EQ(sampled(second, "sampler2D", "vec2(0.5)"), colours[1]);
    // Written through the array after the view was made: the view shows the new bytes only if both
    // use the same storage and nothing was copied.
    array.store(1, plain(9, 9, 9));
    EXPECT_EQ(second.readAs<std::uint8_t>(), bytesOf(plain(9, 9, 9)));
    EXPECT_THROW(static_cast<void>(array.view(GL_TEXTURE_2D, 0, 1, 3, 1)), std::invalid_argument);
    // Never given any storage. A GL texture view needs an original with immutable storage, so this
    // fails whatever range is asked for.
    Texture mutableOne(0, GL_TEXTURE_2D);
    EXPECT_THROW(static_cast<void>(mutableOne.view(GL_TEXTURE_2D, 0, 1, 0, 1)), std::logic_error);
    EXPECT_NO_GL_ERROR();
}

} // namespace
