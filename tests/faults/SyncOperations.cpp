// The fault table's operations of read-back and streaming: a frame read through a
// ReadbackRing, a FrameBuffer read through a PendingImage, a StreamBuffer made and written.
#include <GL/glew.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/PendingImage.hpp>
#include <tovra/ReadbackRing.hpp>
#include <tovra/StreamBuffer.hpp>
#include <tovra/TextureBuffer.hpp>

#include "ImagesGL.hpp"
#include "Operations.hpp"

namespace tovra::test::faults {

namespace {

// The driver compares this text whole with what was thrown, and also looks in it for "got no GL
// name from" followed by the failed function, so the wording must match the library's exactly.
std::string noName(const char* owner, const char* call) {
    return std::string(owner) + " got no GL name from " + call +
           ": no current OpenGL context on this thread?";
}

std::vector<std::uint8_t> bytesOf(const TextureBuffer& image) {
    return {image.data_ptr(), image.data_ptr() + image.size()};
}

/// A 5 × 3 target cleared to one colour, read back asynchronously: through a ring of two, or
/// as a PendingImage of its GL_RGB bytes.
class ReadOperation : public Operation {
public:
    explicit ReadOperation(bool ring)
        : throughRing(ring) {}

    void setUp() override {
        // Small enough to work out by hand: 15 pixels, 60 bytes as RGBA. The three colour channels
        // differ, so a read that swapped them would not match.
        target.emplace(5, 3);
        target->bind();
        glViewport(0, 0, 5, 3);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        FrameBuffer::BindDefaultFrameBuffer();
    }
    void snapshot() override {
        // The driver calls this before it arms the fault, so the synchronous read that sets the
        // expectation cannot fail by it.
        expected = bytesOf(target->read());
        if (!throughRing) {
            // The PendingImage is read as GL_RGB, so the fourth byte of each pixel is dropped: 60
            // bytes become 45.
            std::vector<std::uint8_t> rgb;
            for (std::size_t i = 0; i < expected.size(); i += 4)
                rgb.insert(rgb.end(), expected.begin() + static_cast<std::ptrdiff_t>(i),
                           expected.begin() + static_cast<std::ptrdiff_t>(i) + 3);
            expected = rgb;
        }
    }
    void run() override {
        // Cleared first, because the driver runs the operation a second time and checkUnchanged
        // takes any image found after a throw as a fault of that run.
        image.reset();
        if (throughRing) {
            // A new ring for each run makes its buffers again, so the GL calls to be failed are
            // reached, and nothing is in flight from before.
            ring.reset();
            ring.emplace(2);
            ring->push(*target);
            image = ring->pop();
        } else {
            pending.reset();
            pending.emplace(target->readAsync(GL_RGB));
            image = pending->get();
        }
    }
    [[nodiscard]] std::vector<std::string> documented() const override {
        // The sizes follow from the 5 × 3 target: 5 * 3 * 4 = 60 bytes for the ring's RGBA read, 5
        // * 3 * 3 = 45 for the GL_RGB one, with no padding between rows.
        if (throughRing)
            return {noName("ReadbackRing", "glGenBuffers"),
                    "ReadbackRing::push: GL could not make a pixel-pack buffer of 60 bytes"};
        return {noName("PendingImage", "glGenBuffers"),
                "FrameBuffer::readAsync: GL could not make a pixel-pack buffer of 45 bytes"};
    }
    [[nodiscard]] std::string checkDone() const override {
        if (!image || bytesOf(*image) != expected)
            return "the read did not give the target's pixels; ";
        return packBufferUnbound();
    }
    [[nodiscard]] std::string checkUnchanged(const std::string&) const override {
        std::string problems = packBufferUnbound();
        if (image)
            problems += "an image came back from a read that threw; ";
        // The ring is absent when its own construction threw; when push threw, the ring exists and
        // must count nothing in flight.
        if (ring && ring->inFlight() != 0)
            problems += "a read stayed in flight after push threw; ";
        return problems;
    }
    void tearDown() override {
        // All of it goes here, since the driver compares the number of live names right after this
        // call.
        image.reset();
        pending.reset();
        ring.reset();
        target.reset();
    }

private:
    [[nodiscard]] static std::string packBufferUnbound() {
        // Nothing in this operation binds a pixel-pack buffer itself, so any binding other than 0
        // was left by the read.
        return glInteger(GL_PIXEL_PACK_BUFFER_BINDING) == 0 ? ""
                                                            : "a pixel-pack buffer left bound; ";
    }

    bool throughRing;
    std::optional<FrameBuffer> target;
    std::optional<ReadbackRing> ring;
    std::optional<PendingImage> pending;
    std::optional<TextureBuffer> image;
    // RGBA bytes for the ring, RGB bytes for the PendingImage.
    std::vector<std::uint8_t> expected;
};

/// A StreamBuffer of 3 regions of 64 floats made, and the first region written.
class StreamOperation : public Operation {
public:
    void run() override {
        stream.reset();
        stream.emplace(64, 3);
        // Writing through next takes the run past construction, into the streaming path.
        for (float& value : stream->next(64))
            value = 1.0f;
    }
    [[nodiscard]] std::vector<std::string> documented() const override {
        // The star at the end makes the driver compare only the text before it, so whatever the
        // library adds after "map" is accepted.
        return {noName("StreamBuffer", "glGenBuffers"), "StreamBuffer: GL could not make or map*"};
    }
    [[nodiscard]] std::string checkDone() const override {
        if (!stream || glIsBuffer(stream->identifier()) != GL_TRUE)
            return "the stream buffer is not there; ";
        // The size is asked through the copy-read target, whose earlier binding is put back so
        // that the check leaves no trace in GL's state.
        const GLint bound = glInteger(GL_COPY_READ_BUFFER_BINDING);
        glBindBuffer(GL_COPY_READ_BUFFER, stream->identifier());
        GLint64 size = 0;
        glGetBufferParameteri64v(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
        glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(bound));
        // A persistent stream keeps its regions in one store, 3 * 64 * 4 = 768 bytes; in another
        // mode the store is one region, 256 bytes.
        const GLint64 expected = stream->mode() == StreamBuffer<float>::Mode::PERSISTENT
                                     ? 3 * 64 * sizeof(float)
                                     : 64 * sizeof(float);
        return size == expected ? "" : "the stream buffer's store is not its regions; ";
    }
    [[nodiscard]] std::string checkUnchanged(const std::string&) const override {
        // An optional whose emplace threw is empty, so a stream found here outlived the exception.
        return stream ? "a stream buffer exists after its construction threw; " : "";
    }
    void tearDown() override { stream.reset(); }

private:
    std::optional<StreamBuffer<float>> stream;
};

} // namespace

void addSyncOperations(Operations& table) {
    table.push_back({"ReadbackRingPushPop", [] {
                         return std::make_unique<ReadOperation>(true);
                     }});
    table.push_back({"FrameBufferReadAsync", [] {
                         return std::make_unique<ReadOperation>(false);
                     }});
    table.push_back({"StreamBufferConstruct", [] {
                         return std::make_unique<StreamOperation>();
                     }});
}

} // namespace tovra::test::faults
