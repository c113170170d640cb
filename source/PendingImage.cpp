/*
 * Holds pixels that GL may still be copying into a buffer, with a fence to tell when they are
 * there. ready() asks without taking anything; get() waits, copies the bytes out and gives the
 * buffer up, so it succeeds once. `buffer == 0` marks an image taken or moved from, and `done` is
 * empty then too.
 */
#include <GL/glew.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include <tovra/PendingImage.hpp>

#include "detail/PackRead.hpp"
#include "detail/PixelFormat.hpp"

namespace tovra {

PendingImage::PendingImage(GLuint buffer, std::uint32_t width, std::uint32_t height, GLenum format)
    : buffer(buffer)
    , imageWidth(width)
    , imageHeight(height)
    , pixelFormat(format) {
    try {
        done.emplace();
    } catch (...) {
        // The destructor does not run when this constructor throws, so the buffer has to be
        // released here.
        release();
        throw;
    }
}

PendingImage::~PendingImage() {
    release();
}

PendingImage::PendingImage(PendingImage&& other) noexcept
    : buffer(std::exchange(other.buffer, 0))
    , done(std::exchange(other.done, std::nullopt))
    , imageWidth(other.imageWidth)
    , imageHeight(other.imageHeight)
    , pixelFormat(other.pixelFormat)
    , madeIn(other.madeIn) {}

PendingImage& PendingImage::operator=(PendingImage&& other) noexcept {
    if (this != &other) {
        release();
        buffer = std::exchange(other.buffer, 0);
        // A moved-from std::optional still holds a value, hence the exchange for an empty one.
        done = std::exchange(other.done, std::nullopt);
        imageWidth = other.imageWidth;
        imageHeight = other.imageHeight;
        pixelFormat = other.pixelFormat;
        madeIn = other.madeIn;
    }
    return *this;
}

void PendingImage::release() noexcept {
    madeIn.release(GL_BUFFER, buffer);
    buffer = 0;
    done.reset();
}

bool PendingImage::ready() const {
    if (buffer == 0)
        throw std::logic_error("PendingImage::ready: the image was already taken or moved from");
    return done->signaled();
}

TextureBuffer PendingImage::get() {
    if (buffer == 0)
        throw std::logic_error("PendingImage::get: the image was already taken or moved from");
    // Any status other than TIMEOUT ends the wait.
    while (done->wait(std::chrono::nanoseconds::max()) == Fence::Status::TIMEOUT) {
    }
    std::vector<std::uint8_t> bytes(std::size_t{imageWidth} * imageHeight *
                                    static_cast<std::size_t>(detail::channelsOf(pixelFormat)));
    detail::copyFromBuffer(buffer, bytes.size(), bytes.data());
    release();
    return {imageWidth, imageHeight, pixelFormat, std::move(bytes)};
}

} // namespace tovra
