#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include <tovra/Program.hpp>
#include <tovra/Texture.hpp>

namespace tovra::gltf {

/// A glTF 2.0 model (`.gltf` with its buffer and image files, or `.glb`), loaded onto the
/// current context with tinygltf; the optional library `tovra::gltf`, apart from the core.
///
/// Each primitive of each mesh becomes a `VertexArray` with one interleaved `VerticeBuffer`
/// (POSITION at location 0, NORMAL at 1, TEXCOORD_0 at 2; a missing NORMAL or TEXCOORD_0
/// reads as zeros) and an `ElementBuffer` (the primitive's indices, or 0 to n − 1 without).
/// Each base-colour texture becomes an sRGB `Texture` (GL_SRGB8_ALPHA8) with the file's
/// sampler (wrap modes and filters; mipmaps built for a mipmap filter or none given), stored
/// as glTF's texture coordinates expect: the image's first row at v = 0, not flipped. The
/// nodes of the default scene (or the first) are walked from their roots, each node's matrix
/// being its parent's times its own (`matrix`, or translation · rotation · scale).
///
/// Throws std::runtime_error "glTF model <file>: <what>" for a file tinygltf cannot read
/// (its reason, such as a missing buffer file), and for what is not supported: a required
/// extension, a primitive mode that is none of GL's seven, an attribute accessor of another
/// type or component type than those above, a sparse accessor, an image of other than 8 bits
/// per channel. Movable, not copyable; everything is made at construction.
///
///     tovra::gltf::Model model("assets/scene.glb");
///     model.draw(program); // sets uModel, uBaseColour, uBaseColourMap where the program has them
class Model {
public:
    explicit Model(const std::filesystem::path& file);
    ~Model();

    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    Model(Model&&) noexcept;
    Model& operator=(Model&&) noexcept;

    /// Draws every primitive of every node of the scene with `program`, which it uses: for
    /// each, where the program has them (`Program::setUniformIfActive`), `uModel` (mat4, the
    /// node's matrix), `uNormalMatrix` (mat3, its inverse transpose), `uBaseColour` (vec4,
    /// the material's base-colour factor, (1, 1, 1, 1) without a material) and
    /// `uBaseColourMap` (sampler2D, unit 0; a 1 × 1 white texture where the material has no
    /// map), then one `glDrawElements`. Leaves the program, the last vertex array and the
    /// last texture on unit 0 bound, unit 0 active.
    void draw(const Program& program) const;

    /// How many draws `draw` makes: the primitives of the meshes of every node.
    [[nodiscard]] std::size_t draws() const { return placed.size(); }
    /// How many base-colour textures the model holds.
    [[nodiscard]] std::size_t textures() const { return images.size(); }

private:
    struct Primitive;
    struct Material {
        glm::vec4 baseColour{1.0f};
        // Into `images`, or -1 for none.
        int map = -1;
    };
    struct Placed {
        std::size_t primitive;
        glm::mat4 matrix;
    };

    std::vector<std::unique_ptr<Primitive>> primitives;
    std::vector<Material> materials;
    std::vector<Texture> images;
    std::vector<Placed> placed;
    std::unique_ptr<Texture> white;
};

} // namespace tovra::gltf
