/*
 * Creates and removes scratch directories and writes raw, PNG and HDR files for the tests. The stb
 * writer's function bodies are compiled here, so the macro that enables them must not be defined
 * in a second source file of the same program.
 */
#include "Files.hpp"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <fstream>
#include <random>
#include <stb/stb_image_write.h>
#include <stdexcept>
#include <string>

namespace tovra::test {

TempDir::TempDir() {
    std::random_device entropy;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("tovra-test-" + std::to_string(entropy()));
        // Gives false when the directory already exists, which leads to another random name; other
        // failures throw at once.
        if (std::filesystem::create_directory(candidate)) {
            root = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory under " + base.string());
}

TempDir::~TempDir() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE returns from this function only, which must therefore return void; the caller
    // carries on.
    ASSERT_TRUE(out.good()) << "cannot write " << file;
}

bool writePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels) {
    // Widening the width first makes the whole product a size_t.
    if (pixels.size() != static_cast<std::size_t>(width) * height * channels)
        return false;
    return stbi_write_png(file.c_str(), width, height, channels, pixels.data(), width * channels) !=
           0;
}

bool writeHdr(const std::filesystem::path& file, int width, int height, int channels,
              const std::vector<float>& values) {
    if (values.size() != static_cast<std::size_t>(width) * height * channels)
        return false;
    return stbi_write_hdr(file.c_str(), width, height, channels, values.data()) != 0;
}

} // namespace tovra::test
