#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace tovra::test {

/// A fresh directory under the system's temporary directory, removed with everything in it
/// when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return root; }
    /// `path() / name`.
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const {
        return root / name;
    }

private:
    std::filesystem::path root;
};

/// Writes `bytes` to `file` exactly, replacing it; fails the test on error.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

/// Writes a PNG of `width` × `height` pixels of `channels` bytes each (1 to 4), rows top
/// first, tightly packed. Returns false when the encoder fails.
bool writePng(const std::filesystem::path& file, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels);

/// Writes a Radiance HDR file of `width` × `height` pixels of `channels` floats each, rows
/// top first. Returns false when the encoder fails.
bool writeHdr(const std::filesystem::path& file, int width, int height, int channels,
              const std::vector<float>& values);

} // namespace tovra::test
