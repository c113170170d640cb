/*
 * Checks how a program takes uniform values whose C++ type differs from the GLSL type, and how it
 * answers for names that are not active. The fixture writes one shader pair to a temporary
 * directory, builds a program from it and leaves it bound, and GL's own read-back then shows what
 * arrived. Two tables drive the parameterised tests: rows whose value must arrive converted, and
 * rows that must throw and leave the uniform as it was. The last two tests cover the optional
 * setter, which reports an absent name as false instead of throwing, and the answers it remembers
 * between calls.
 */
#include <GL/glew.h>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/Program.hpp>

#include "Files.hpp"
#include "GLContext.hpp"
#include "Throws.hpp"

namespace {

using tovra::Program;

constexpr const char* vertexText = "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n";
// Every uniform except uUnused feeds the colour, since a GLSL compiler may drop one that does not
// affect the output and its location would then be -1. All three elements of uFloats and both of
// uBvec2s are read, so the last element of each stays active for the rows that address it.
constexpr const char* fragmentText = R"(#version 450
uniform float uFloat;
uniform vec3 uVec3;
uniform double uDouble;
uniform uint uUint;
uniform int uInt;
uniform bool uBool;
uniform bvec2 uBvec2;
uniform bvec2 uBvec2s[2];
uniform sampler2D uSamp;
uniform float uFloats[3];
uniform mat3 uMat3;
uniform float uUnused;
out vec4 color;
void main() {
    color = vec4(uFloat + float(uDouble) + float(uUint) + float(uInt)) + vec4(uVec3, 0.0);
    color += texture(uSamp, vec2(0.5)) + vec4(uBool ? 1.0 : 0.0, bvec2(uBvec2), 0.0);
    color.xy += vec2(uBvec2s[0]) + vec2(uBvec2s[1]);
    color.xyz += uMat3 * vec3(uFloats[0], uFloats[1], uFloats[2]);
}
)";

// Inherits the constructors and exposes the GL name, which the fixture needs for its own location
// and read-back queries and for the program number in the refusal message.
class Probe : public Program {
public:
    using Program::Program;
    [[nodiscard]] GLuint name() const { return id; }
};

class ProgramConversionTest : public tovra::test::GLTest {
protected:
    // The files must exist before the program is built from their paths. The program stays bound
    // because glUniform calls act on the current program.
    void SetUp() override {
        tovra::test::writeFile(dir / "a.vert", vertexText);
        tovra::test::writeFile(dir / "c.frag", fragmentText);
        program = std::make_unique<Probe>(dir / "a.vert", dir / "c.frag");
        program->use();
    }
    // Unbinds first: the program is destroyed with the fixture, after this runs, and GL only marks
    // a program for deletion while it is still current.
    void TearDown() override {
        glUseProgram(0);
        GLTest::TearDown();
    }

    // Gives -1 for a name that is not active, including an array element past the end.
    [[nodiscard]] GLint at(const char* name) const {
        return glGetUniformLocation(program->name(), name);
    }
    /// Every component of the uniform as GL reads it back, as doubles.
    [[nodiscard]] std::vector<double> read(const char* name, int components) const {
        std::vector<double> values(16); // room for any type: GL writes all of it
        glGetUniformdv(program->name(), at(name), values.data());
        // Keeps the leading components only, so a vec3 read with 3 drops the 13 unused zeros and
        // compares equal to a three-value list.
        values.resize(static_cast<std::size_t>(components));
        return values;
    }

    // Declared before the program, so it is destroyed after it.
    tovra::test::TempDir dir;
    std::unique_ptr<Probe> program;
};

// One accepted conversion. The name read back may differ from the name set: BvecArray sets uBvec2s
// as a whole and reads uBvec2s[1], which shows that the second element arrived too.
struct Conversion {
    const char* label;
    const char* uniform;
    // Must equal the length of the expected list, because vectors of different sizes never compare
    // equal.
    int components;
    // A plain function pointer, so a row's lambda cannot capture anything.
    void (*set)(const Program&);
    std::vector<double> expected;
};

// GoogleTest calls this to print the parameter, so the row appears under its label.
void PrintTo(const Conversion& c, std::ostream* out) {
    *out << c.label;
}

class ProgramConverts : public ProgramConversionTest,
                        public ::testing::WithParamInterface<Conversion> {};

// Each value of another type than the uniform's reaches GL converted, in the call of the
// uniform's own type, and GL reads it back.
TEST_P(ProgramConverts, SetsTheConvertedValue) {
    GetParam().set(*program);
    // Compared exactly, so a float row needs a value that float holds without rounding: 0.5 comes
    // back as 0.5, while 0.1 would not. Booleans come back as 0 or 1, so vec2(0, 2) set on a bvec2
    // reads as {0, 1}.
    EXPECT_EQ(read(GetParam().uniform, GetParam().components), GetParam().expected);
    EXPECT_NO_GL_ERROR();
}

// clang-format off
const Conversion conversions[] = {
    {"DoubleToFloat", "uFloat", 1, [](const Program& p) { p.setUniform("uFloat", 32.0); }, {32}},
    {"IntToFloat", "uFloat", 1, [](const Program& p) { p.setUniform("uFloat", 1); }, {1}},
    {"UnsignedToFloatByString", "uFloat", 1, [](const Program& p) { p.setUniform(std::string("uFloat"), 7u); }, {7}},
    {"IvecToVec", "uVec3", 3, [](const Program& p) { p.setUniform("uVec3", glm::ivec3(1, -2, 3)); }, {1, -2, 3}},
    {"DvecToVec", "uVec3", 3, [](const Program& p) { p.setUniform("uVec3", glm::dvec3(0.5, 1.5, 2.5)); }, {0.5, 1.5, 2.5}},
    {"FloatToDouble", "uDouble", 1, [](const Program& p) { p.setUniform("uDouble", 0.25f); }, {0.25}},
    {"IntToUint", "uUint", 1, [](const Program& p) { p.setUniform("uUint", 5); }, {5}},
    {"UintToInt", "uInt", 1, [](const Program& p) { p.setUniform("uInt", 6u); }, {6}},
    {"FloatToBool", "uBool", 1, [](const Program& p) { p.setUniform("uBool", 0.5f); }, {1}},
    {"IntToBool", "uBool", 1, [](const Program& p) { p.setUniform("uBool", 0); }, {0}},
    {"VecToBvec", "uBvec2", 2, [](const Program& p) { p.setUniform("uBvec2", glm::vec2(0.0f, 2.0f)); }, {0, 1}},
    {"BvecAsIs", "uBvec2", 2, [](const Program& p) { p.setUniform("uBvec2", glm::bvec2(true, false)); }, {1, 0}},
    {"UnsignedUnit", "uSamp", 1, [](const Program& p) { p.setUniform("uSamp", 3u); }, {3}},
    {"IntUnit", "uSamp", 1, [](const Program& p) { p.setUniform("uSamp", 2); }, {2}},
    {"IntArrayToFloats", "uFloats", 1, [](const Program& p) { p.setUniform("uFloats", std::vector<int>{4, 5}); }, {4}},
    {"BvecArray", "uBvec2s[1]", 2, [](const Program& p) { p.setUniform("uBvec2s", std::vector<glm::bvec2>{{true, false}, {false, true}}); }, {0, 1}},
    {"VecArrayToBvecs", "uBvec2s[1]", 2, [](const Program& p) { p.setUniform("uBvec2s", std::vector<glm::vec2>{{1, 0}, {3, 0}}); }, {1, 0}},
    {"DoubleElement", "uFloats[1]", 1, [](const Program& p) { p.setUniform("uFloats[1]", 1.5); }, {1.5}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, ProgramConverts, ::testing::ValuesIn(conversions),
                         [](const auto& info) { return std::string(info.param.label); });

// One refused value. Refusal can depend on the value as well as the type: the int 5 is accepted
// for uUint above, but -1 is refused here, and 4000000000u is beyond the largest int, 2147483647.
struct Refusal {
    const char* label;
    void (*set)(const Program&);
    // Has to be the name the lambda sets, since it is used both for the expected message and for
    // the before and after reads.
    const char* uniform;
    const char* glsl;
    // The given type in GLSL spelling, so an unsigned int appears as uint.
    const char* given;
};

void PrintTo(const Refusal& r, std::ostream* out) {
    *out << r.label;
}

class ProgramRefuses : public ProgramConversionTest,
                       public ::testing::WithParamInterface<Refusal> {};

// A value GL takes no conversion from is refused before any GL call, naming the uniform, its
// GLSL type and the type given; the uniform keeps its value.
TEST_P(ProgramRefuses, NamesTheUniformAndBothTypes) {
    const Refusal& r = GetParam();
    // Only the first component is compared, whatever the uniform's size.
    const std::vector<double> before = read(r.uniform, 1);
    // Built at run time because the message carries the program's GL name, which is not fixed.
    const std::string expected = "Cannot set uniform \"" + std::string(r.uniform) +
                                 "\" of program " + std::to_string(program->name()) + ": it is a " +
                                 r.glsl + " and the value given is a " + r.given +
                                 ", which GL does not convert to it.";
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>([&] { r.set(*program); }), expected);
    EXPECT_EQ(read(r.uniform, 1), before);
    // A glUniform call of the wrong type or size would have raised GL_INVALID_OPERATION.
    EXPECT_NO_GL_ERROR();
}

// clang-format off
const Refusal refusals[] = {
    {"FloatForInt", [](const Program& p) { p.setUniform("uInt", 1.5f); }, "uInt", "int", "float"},
    {"DoubleForUint", [](const Program& p) { p.setUniform(std::string("uUint"), 2.0); }, "uUint", "uint", "double"},
    {"NegativeForUint", [](const Program& p) { p.setUniform("uUint", -1); }, "uUint", "uint", "int"},
    {"TooLargeForInt", [](const Program& p) { p.setUniform("uInt", 4000000000u); }, "uInt", "int", "uint"},
    {"Vec2ForVec3", [](const Program& p) { p.setUniform("uVec3", glm::vec2(1.0f)); }, "uVec3", "vec3", "vec2"},
    {"Vec3ForFloat", [](const Program& p) { p.setUniform("uFloat", glm::vec3(1.0f)); }, "uFloat", "float", "vec3"},
    {"FloatForSampler", [](const Program& p) { p.setUniform("uSamp", 1.0f); }, "uSamp", "sampler2D", "float"},
    {"Mat4ForMat3", [](const Program& p) { p.setUniform("uMat3", glm::mat4(1.0f)); }, "uMat3", "mat3", "mat4"},
    {"FloatForMat3", [](const Program& p) { p.setUniform("uMat3", 1.0f); }, "uMat3", "mat3", "float"},
    {"Mat3ForVec3", [](const Program& p) { p.setUniform("uVec3", glm::mat3(1.0f)); }, "uVec3", "vec3", "mat3"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, ProgramRefuses, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.label); });

// For names a shader variant drops: true and set when active, false and nothing called when
// the compiler removed it or no shader declares it.
TEST_F(ProgramConversionTest, SetUniformIfActiveAnswersWhetherItSet) {
    EXPECT_TRUE(program->setUniformIfActive("uFloat", 2.0f));
    EXPECT_EQ(read("uFloat", 1), std::vector<double>{2.0});
    // The int 3 is converted on this path as well, and index 2 is the last element of the array.
    EXPECT_TRUE(program->setUniformIfActive("uFloats[2]", 3));
    EXPECT_EQ(read("uFloats[2]", 1), std::vector<double>{3.0});
    // The checks below depend on the compiler having removed this uniform.
    ASSERT_EQ(at("uUnused"), -1);
    glUseProgram(0); // any uniform call would now raise GL_INVALID_OPERATION
    EXPECT_FALSE(program->setUniformIfActive("uUnused", 1.0f));
    EXPECT_FALSE(program->setUniformIfActive("uNeverDeclared", glm::vec4(1.0f)));
    // The array has three elements, so index 3 has no location and counts as absent.
    EXPECT_FALSE(program->setUniformIfActive("uFloats[3]", 1.0f));
    EXPECT_NO_GL_ERROR();
    program->use();
    // False stands for absence only; an active uniform given a value it cannot take still throws.
    EXPECT_THROW((void)program->setUniformIfActive("uInt", 1.5f), std::invalid_argument);
}

// A literal's answer is remembered, absence too; `setUniform` of the same literal still
// throws for it.
TEST_F(ProgramConversionTest, SetUniformIfActiveRemembersALiteralsAnswer) {
    // The first round meets each literal for the first time and the later ones repeat it. The
    // value changes each round, 0, 1 then 2, so the read-back shows that a remembered name is
    // still set and not merely answered for.
    for (int round = 0; round < 3; ++round) {
        const auto value = static_cast<float>(round);
        EXPECT_TRUE(program->setUniformIfActive("uFloat", value));
        EXPECT_EQ(read("uFloat", 1), std::vector<double>{value});
        EXPECT_FALSE(program->setUniformIfActive("uUnused", value));
        EXPECT_FALSE(program->setUniformIfActive("uFloats[3]", value));
    }
    // One array for both: the remembered absence is found by `setUniform` too.
    static constexpr char dropped[] = "uUnused";
    // Equal literals need not share an address, so the named array makes all three calls pass the
    // same pointer. The order matters: absence is found first, then the throwing setter meets it,
    // then the optional one must still answer false.
    EXPECT_FALSE(program->setUniformIfActive(dropped, 1.0f));
    EXPECT_THROW(program->setUniform(dropped, 1.0f), std::out_of_range);
    EXPECT_FALSE(program->setUniformIfActive(dropped, 1.0f));
    EXPECT_THROW((void)program->setUniformIfActive("uInt", 1.5f), std::invalid_argument);
    EXPECT_NO_GL_ERROR();
}

} // namespace
