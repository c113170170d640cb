#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

// A small glTF scene written by the tests themselves: two nodes (one nested under a third),
// two materials (a 2 × 2 texture with a nearest, clamped sampler; a plain colour), two index
// types, one mesh without texture coordinates.
namespace tovra::test::gltf {

struct Mesh {
    std::vector<float> positions;   // xyz per vertex
    std::vector<float> normals;     // xyz per vertex
    std::vector<float> coordinates; // uv per vertex, empty where the file has none
    std::vector<unsigned> indices;
    glm::mat4 matrix; // the node's world matrix, made with the glm calls the loader uses
    glm::vec4 colour; // the material's base-colour factor
    bool textured;
};

struct Scene {
    Mesh quad;
    Mesh triangle;
    int textureWidth = 2;
    int textureHeight = 2;
    std::vector<std::uint8_t> texture; // RGBA, first row first
};

/// The scene's content.
const Scene& scene();

/// Writes `folder`/scene.gltf (with scene.bin and scene.png beside it) and `folder`/scene.glb
/// (everything inside).
void writeScene(const std::filesystem::path& folder);

/// The JSON of a .gltf with one buffer `scene.bin`, for tests that change one part of it.
std::string sceneJson();

} // namespace tovra::test::gltf
