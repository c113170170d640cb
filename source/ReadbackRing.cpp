/*
 * Reads colour pixels back from frame buffers in two steps: push starts a copy into a GL buffer
 * and sets a fence behind it, and pop waits on the oldest fence and hands the bytes over. The
 * slots form a ring described by oldest and count, so images come out in the order they were
 * pushed. When all slots are in flight push throws until a pop frees one. A moved-from ring has no
 * slots: push throws and pop returns nothing.
 */
#include <GL/glew.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/ReadbackRing.hpp>

#include "detail/PackRead.hpp"

namespace tovra {

ReadbackRing::ReadbackRing(std::size_t frames) {
    if (frames == 0)
        throw std::invalid_argument("ReadbackRing: a ring of 0 frames can hold no read");
    slots.resize(frames);
    for (Slot& slot : slots) {
        glGenBuffers(1, &slot.buffer);
        if (slot.buffer == 0) {
            // The destructor does not run when a constructor throws, so the names made so far are
            // given up here.
            release();
            throw std::runtime_error("ReadbackRing got no GL name from glGenBuffers: no "
                                     "current OpenGL context on this thread?");
        }
    }
}

ReadbackRing::~ReadbackRing() {
    release();
}

ReadbackRing::ReadbackRing(ReadbackRing&& other) noexcept
    : slots(std::exchange(other.slots, {}))
    , oldest(std::exchange(other.oldest, 0))
    , count(std::exchange(other.count, 0))
    , madeIn(other.madeIn) {}

ReadbackRing& ReadbackRing::operator=(ReadbackRing&& other) noexcept {
    if (this != &other) {
        release();
        slots = std::exchange(other.slots, {});
        oldest = std::exchange(other.oldest, 0);
        count = std::exchange(other.count, 0);
        madeIn = other.madeIn;
    }
    return *this;
}

void ReadbackRing::release() noexcept {
    for (const Slot& slot : slots)
        madeIn.release(GL_BUFFER, slot.buffer);
    slots.clear();
    oldest = 0;
    count = 0;
}

void ReadbackRing::push(const FrameBuffer& target) {
    if (slots.empty())
        throw std::logic_error("ReadbackRing::push: the ring was moved from");
    if (count == slots.size())
        throw std::logic_error("ReadbackRing::push: all " + std::to_string(slots.size()) +
                               " reads are in flight; pop one first");
    if (target.identifier() == 0)
        throw std::logic_error("ReadbackRing::push: the frame buffer was moved from");
    if (target.settings().samples > 0)
        throw std::logic_error("ReadbackRing::push: a multisampled target cannot be read; "
                               "blitTo a single-sampled one first");
    // The first free slot lies count places after the oldest, wrapping round: with 3 slots, oldest
    // 2 and count 1 it is (2 + 1) % 3 = 0.
    Slot& slot = slots[(oldest + count) % slots.size()];
    if (!detail::readIntoBuffer(
            target.identifier(), GL_COLOR_ATTACHMENT0, static_cast<GLsizei>(target.width()),
            static_cast<GLsizei>(target.height()), GL_RGBA, slot.buffer, slot.capacity))
        throw std::runtime_error("ReadbackRing::push: GL could not make a pixel-pack buffer of " +
                                 std::to_string(std::size_t{target.width()} * target.height() * 4) +
                                 " bytes");
    // The fence follows the read command, so its signal covers that read. count grows last: a
    // throw above leaves the reads in flight as they were.
    slot.done.emplace();
    slot.width = target.width();
    slot.height = target.height();
    ++count;
}

std::optional<TextureBuffer> ReadbackRing::pop() {
    if (count == 0)
        return std::nullopt;
    Slot& slot = slots[oldest];
    // A timeout just means waiting again; the copy below must not start before GL has filled the
    // buffer.
    while (slot.done->wait(std::chrono::nanoseconds::max()) == Fence::Status::TIMEOUT) {
    }
    std::vector<std::uint8_t> bytes(std::size_t{slot.width} * slot.height * 4);
    detail::copyFromBuffer(slot.buffer, bytes.size(), bytes.data());
    slot.done.reset();
    oldest = (oldest + 1) % slots.size();
    --count;
    return TextureBuffer(slot.width, slot.height, GL_RGBA, std::move(bytes));
}

} // namespace tovra
