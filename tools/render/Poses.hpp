#pragma once

#include <cstddef>
#include <filesystem>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace tovra::render {

/// Where the camera is and the point it looks at, with y up.
struct Pose {
    glm::vec3 position{0.0f, 0.0f, 3.0f};
    glm::vec3 target{0.0f, 0.0f, 0.0f};
};

/// Reads a pose file: one pose a line, six numbers (position x y z, then target x y z),
/// separated by spaces or tabs; blank lines and lines starting with '#' are skipped. Throws
/// std::runtime_error naming the file and line of anything else, or a file that cannot be
/// read or holds no pose.
std::vector<Pose> readPoses(const std::filesystem::path& file);

/// `count` poses on a circle of radius 3 about the y axis, 0.5 above the picture's centre,
/// looking at it; the first in front of it, then turning anticlockwise seen from above.
std::vector<Pose> orbit(int count);

/// One shard of N: every N-th index from `index`.
struct Shard {
    int index = 0;
    int count = 1;
};

/// Parses "i/N" (0 ≤ i < N); throws std::invalid_argument naming the text otherwise.
Shard parseShard(const std::string& text);

/// The indices of `total` poses that fall to `shard`, in order.
std::vector<std::size_t> posesOf(const Shard& shard, std::size_t total);

} // namespace tovra::render
