#include <gtest/gtest.h>

#include <tovra/Program.hpp>
#include <tovra/Source.hpp>

namespace {

using tovra::Program;
using tovra::Source;

// The table is usable at compile time.
static_assert(Program::Categorie(Source::VERTEX) == 1);

struct StageBit {
    GLenum stage;
    unsigned bit;
};

TEST(ProgramCategorie, StageBits) {
    const StageBit table[] = {
        {GL_VERTEX_SHADER, 1},
        {GL_FRAGMENT_SHADER, 2},
        {GL_GEOMETRY_SHADER, 4},
        {GL_TESS_EVALUATION_SHADER, 8},
        {GL_TESS_CONTROL_SHADER, 8}, // both tessellation stages share a bit; none has 16
        {GL_COMPUTE_SHADER, 32},
        // Anything that is not a stage has no bit.
        {0, 0},
        {GL_VERTEX_SHADER + 2, 0},
        {12345, 0},
        {0xFFFFFFFFu, 0},
    };
    for (const auto& [stage, bit] : table)
        EXPECT_EQ(Program::Categorie(static_cast<Source::Categorie>(stage)), bit)
            << "stage " << stage;
}

} // namespace
