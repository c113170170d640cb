/*
 * Compares two images of equal size pixel by pixel and reports how many pixels differ by more than
 * a tolerance, what share that is and whether it stays within a limit. Every argument is checked
 * before the first pixel is read, so the loop can walk raw pointers. Both inputs are widened to
 * four channels, which lets images of different formats be compared, and the same pass paints an
 * RGBA picture of the differences.
 */
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/ImageComparison.hpp>

#include "detail/PixelFormat.hpp"

namespace tovra {

namespace {

std::string sizeOf(const TextureBuffer& image) {
    return std::to_string(image.width()) + " x " + std::to_string(image.height());
}

/// The channels of `image`, checked against its byte count.
std::size_t channelsChecked(const TextureBuffer& image, const char* which) {
    const int channels = detail::channelsOf(image.format());
    if (channels == 0)
        throw std::invalid_argument(std::string("compareImages: image ") + which +
                                    " is not GL_RED, GL_RG, GL_RGB or GL_RGBA");
    // The leading std::size_t widens the whole product before it can overflow; a 2 x 3 GL_RGB
    // image needs 18 bytes.
    const std::size_t expected =
        std::size_t{image.width()} * image.height() * static_cast<std::size_t>(channels);
    if (image.size() != expected)
        throw std::invalid_argument(std::string("compareImages: image ") + which + " holds " +
                                    std::to_string(image.size()) + " bytes, where " +
                                    sizeOf(image) + " x " + std::to_string(channels) +
                                    " are needed");
    return static_cast<std::size_t>(channels);
}

/// The pixel at `from` of `channels` bytes as RGBA.
std::array<int, 4> rgba(const std::uint8_t* from, std::size_t channels) {
    switch (channels) {
    case 1:
        return {from[0], from[0], from[0], 255};
    case 2:
        // Two channels are read as grey and alpha: bytes 90, 40 become 90, 90, 90, 40.
        return {from[0], from[0], from[0], from[1]};
    case 3:
        return {from[0], from[1], from[2], 255};
    default:
        return {from[0], from[1], from[2], from[3]};
    }
}

} // namespace

ImageComparison compareImages(const TextureBuffer& a, const TextureBuffer& b, int channelTolerance,
                              double maxShare) {
    if (a.width() != b.width() || a.height() != b.height())
        throw std::invalid_argument("compareImages: images of " + sizeOf(a) + " and " + sizeOf(b) +
                                    " pixels");
    if (channelTolerance < 0 || channelTolerance > 255)
        throw std::invalid_argument("compareImages: tolerance " + std::to_string(channelTolerance) +
                                    " is not within 0 to 255");
    // Negated so that NaN, which fails both comparisons, is refused as well.
    if (!(maxShare >= 0.0 && maxShare <= 1.0))
        throw std::invalid_argument("compareImages: share " + std::to_string(maxShare) +
                                    " is not within 0 to 1");
    const std::size_t channelsA = channelsChecked(a, "a");
    const std::size_t channelsB = channelsChecked(b, "b");

    ImageComparison result;
    result.pixels = std::uint64_t{a.width()} * a.height();
    std::vector<std::uint8_t> difference(static_cast<std::size_t>(result.pixels) * 4);
    const std::uint8_t* pixelA = a.data_ptr();
    const std::uint8_t* pixelB = b.data_ptr();
    for (std::size_t i = 0; i < result.pixels; ++i, pixelA += channelsA, pixelB += channelsB) {
        const std::array<int, 4> first = rgba(pixelA, channelsA);
        const std::array<int, 4> second = rgba(pixelB, channelsB);
        int largest = 0;
        for (std::size_t c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(first[c] - second[c]));
        result.largestDifference = std::max(result.largestDifference, largest);
        std::uint8_t* out = difference.data() + i * 4;
        if (largest > channelTolerance) {
            ++result.differingPixels;
            // A difference of 1 gives red 128 and one of 255 gives 128 + 127 = 255, so the sum
            // fits a byte.
            out[0] = static_cast<std::uint8_t>(128 + largest / 2);
            out[1] = 0;
            out[2] = 0;
        } else {
            // The weights add up to 256, so a shift by 8 would give full brightness; a shift by 10
            // gives a quarter of it. White ends at 65280 >> 10 = 63, well below the weakest red of
            // 128. The grey shows the first image only.
            const auto grey =
                static_cast<std::uint8_t>((first[0] * 77 + first[1] * 150 + first[2] * 29) >> 10);
            out[0] = grey;
            out[1] = grey;
            out[2] = grey;
        }
        out[3] = 255;
    }
    // An image without pixels has share 0 and therefore passes with any allowed `maxShare`.
    result.share = result.pixels == 0 ? 0.0
                                      : static_cast<double>(result.differingPixels) /
                                            static_cast<double>(result.pixels);
    result.within = result.share <= maxShare;
    result.difference = TextureBuffer(a.width(), a.height(), GL_RGBA, std::move(difference));
    return result;
}

} // namespace tovra
