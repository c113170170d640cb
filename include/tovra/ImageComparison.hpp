#pragma once

#include <cstdint>

#include <tovra/TextureBuffer.hpp>

namespace tovra {

/// What `compareImages` found: how many pixels differ, by how much, and whether that is within
/// the rule it was given. A value type; makes no GL call.
struct ImageComparison {
    /// Pixels compared: width × height.
    std::uint64_t pixels = 0;
    /// Pixels with at least one channel apart by more than the tolerance.
    std::uint64_t differingPixels = 0;
    /// The largest difference of any channel of any pixel, 0 to 255.
    int largestDifference = 0;
    /// differingPixels / pixels, 0 to 1.
    double share = 0.0;
    /// Whether the share is at most the largest share allowed.
    bool within = true;
    /// GL_RGBA, the size of the images, rows in their order: differing pixels opaque red,
    /// brighter the larger their difference (128 + half of it); the others the first image's
    /// grey at a quarter of its brightness, so that the picture still shows where they lie.
    TextureBuffer difference;
};

/// Compares `a` and `b` pixel by pixel: a pixel differs when any of its channels is apart by
/// more than `channelTolerance` (0 to 255); the images match the rule when the share of
/// differing pixels is at most `maxShare` (0 to 1). Images of 1 to 4 channels are compared as
/// RGBA, as their files show them: GL_RED as grey, GL_RG as grey and alpha, opaque where
/// they have no alpha; so a grey file and an RGB file of the same grey picture match.
///
/// Throws std::invalid_argument (docs/errors.md) for images of different sizes, a format other
/// than GL_RED, GL_RG, GL_RGB and GL_RGBA, a byte count other than width × height × channels, a
/// tolerance outside 0 to 255 or a share outside 0 to 1. Costs one pass over both images and
/// the difference image's width × height × 4 bytes.
[[nodiscard]] ImageComparison compareImages(const TextureBuffer& a, const TextureBuffer& b,
                                            int channelTolerance, double maxShare);

} // namespace tovra
