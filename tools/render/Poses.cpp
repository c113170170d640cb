/*
 * Turns the ways of naming camera poses into a list, and splits such a list between separate runs.
 * Poses come either from a text file or from evenly spaced points on a circle. A shard parsed from
 * its text then selects indices into that list, not poses, so each pose keeps its place in the
 * whole list.
 */
#include "Poses.hpp"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace tovra::render {

std::vector<Pose> readPoses(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read the pose file " + file.string());
    std::vector<Pose> poses;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // '#' starts a comment, on a line of its own or after a pose.
        const std::string text = line.substr(0, line.find('#'));
        // Skipped lines still advance `number`, so an error names the line as an editor counts it.
        // The '\r' lets blank lines with CRLF endings pass as blank.
        if (text.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::istringstream words(text);
        Pose pose;
        words >> pose.position.x >> pose.position.y >> pose.position.z >> pose.target.x >>
            pose.target.y >> pose.target.z;
        std::string rest;
        // Reading `rest` succeeds only if a seventh word follows. One NaN or infinity makes the
        // whole sum non-finite, so a single test covers all six; a sum that overflows float is
        // refused too.
        if (words.fail() || (words >> rest) ||
            !std::isfinite(pose.position.x + pose.position.y + pose.position.z + pose.target.x +
                           pose.target.y + pose.target.z))
            throw std::runtime_error(file.string() + " line " + std::to_string(number) +
                                     ": expected six numbers (position x y z, target x y z), "
                                     "found \"" +
                                     line + "\"");
        poses.push_back(pose);
    }
    // getline ends the loop both at end of file and on a read error; only the latter sets badbit.
    if (in.bad())
        throw std::runtime_error("cannot read the pose file " + file.string());
    if (poses.empty())
        throw std::runtime_error("the pose file " + file.string() + " holds no pose");
    return poses;
}

std::vector<Pose> orbit(int count) {
    std::vector<Pose> poses;
    for (int i = 0; i < count; ++i) {
        // With `count` 4, i = 1 gives a quarter turn: x about 3, z about 0.
        const double angle = 2.0 * std::numbers::pi * i / count;
        Pose pose;
        pose.position = {static_cast<float>(3.0 * std::sin(angle)), 0.5f,
                         static_cast<float>(3.0 * std::cos(angle))};
        poses.push_back(pose);
    }
    return poses;
}

Shard parseShard(const std::string& text) {
    const std::size_t slash = text.find('/');
    const auto number = [](const std::string& digits, int& value) {
        // At most nine digits keeps the value within a 32-bit int, so stoi cannot throw; signs and
        // spaces are refused.
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = std::stoi(digits);
        return true;
    };
    Shard shard;
    if (slash == std::string::npos || !number(text.substr(0, slash), shard.index) ||
        !number(text.substr(slash + 1), shard.count) || shard.count < 1 ||
        shard.index >= shard.count)
        throw std::invalid_argument("--shard \"" + text + "\" is not i/N with 0 <= i < N");
    return shard;
}

std::vector<std::size_t> posesOf(const Shard& shard, std::size_t total) {
    std::vector<std::size_t> indices;
    // Shard 1/4 of 10 poses gives 1, 5, 9; an index at or past `total` gives none. A count of 0
    // would never end the loop.
    for (auto i = static_cast<std::size_t>(shard.index); i < total;
         i += static_cast<std::size_t>(shard.count))
        indices.push_back(i);
    return indices;
}

} // namespace tovra::render
