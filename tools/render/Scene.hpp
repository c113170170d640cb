#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/Program.hpp>
#include <tovra/Target.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>

#include "Poses.hpp"

namespace tovra::render {

/// The demo's picture on its quad (x and y in [-1, 1] at z = 0), as one thread renders it on
/// the context current there: its own vertex array, texture, program and frame buffer.
/// Neither copyable nor movable (the vertices refer to their array).
class Scene {
public:
    /// Uploads `picture` (rows bottom first) and builds the program from
    /// `assets`/shaders/Pose.vert and Texture.frag. Throws what the tovra classes throw.
    Scene(const TextureBuffer& picture, int width, int height, const std::filesystem::path& assets);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// Draws the quad seen from `pose` (45° vertical field of view) and reads it back: width
    /// × height RGBA pixels, rows top first. Leaves its frame buffer bound.
    [[nodiscard]] std::vector<std::uint8_t> render(const Pose& pose);

private:
    int width;
    int height;
    VertexArray vertexArray;
    VerticeBuffer quad;
    Texture texture;
    Program program;
    FrameBuffer target;
    Target camera;
};

} // namespace tovra::render
