// The owners of read-back, streaming and queries delete their names only in the context they
// were made in: released under another context, they leave that context's objects of the same
// numbers alone, and go once their own context is current again.
#include <GL/glew.h>

#include <optional>
#include <string>
#include <vector>

#include <tovra/FrameBuffer.hpp>
#include <tovra/HeadlessContext.hpp>
#include <tovra/OwnerContext.hpp>
#include <tovra/PendingImage.hpp>
#include <tovra/Query.hpp>
#include <tovra/ReadbackRing.hpp>
#include <tovra/StreamBuffer.hpp>

#include "GLContext.hpp"

namespace {

using tovra::OwnerContext;

void ignore(const std::string&) {}

/// One owner of each kind; the buffer and query names each holds, as GL reports them.
struct SyncOwners {
    tovra::FrameBuffer target{4, 4};
    tovra::StreamBuffer<float> stream{16, 2};
    tovra::Query query{GL_SAMPLES_PASSED};
    tovra::ReadbackRing ring{1};
    std::optional<tovra::PendingImage> pending{target.readAsync()};

    SyncOwners() {
        ring.push(target);
        query.begin();
        query.end();
    }
    [[nodiscard]] std::vector<bool> alive(GLuint streamName, GLuint queryName) const {
        return {glIsBuffer(streamName) == GL_TRUE, glIsQuery(queryName) == GL_TRUE};
    }
};

class SyncOwnersTest : public tovra::test::GLTest {
protected:
    void SetUp() override { OwnerContext::SetStrandedHandler(&ignore); }
    void TearDown() override {
        OwnerContext::SetStrandedHandler(nullptr);
        GLTest::TearDown();
    }
};

TEST_F(SyncOwnersTest, ReleasedUnderAnotherContextTheyWaitForTheirOwn) {
    const tovra::HeadlessContext a;
    std::optional<SyncOwners> fromA(std::in_place);
    const GLuint stream = fromA->stream.identifier();
    const GLuint query = fromA->query.identifier();
    const std::size_t before = OwnerContext::Pending();
    {
        const tovra::HeadlessContext b;
        const SyncOwners fromB;
        ASSERT_EQ(fromB.stream.identifier(), stream);
        ASSERT_EQ(fromB.query.identifier(), query);
        fromA.reset();
        EXPECT_EQ(fromB.alive(stream, query), (std::vector<bool>{true, true}));
        // Beside the target's three names: the stream's, the query's, the ring's and the
        // pending image's.
        EXPECT_EQ(OwnerContext::Pending(), before + 3 + 4);
    }
    EXPECT_EQ(OwnerContext::DeletePending(), 7U);
    EXPECT_FALSE(glIsBuffer(stream));
    EXPECT_FALSE(glIsQuery(query));
    EXPECT_NO_GL_ERROR();
}

} // namespace
