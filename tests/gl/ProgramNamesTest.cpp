/*
 * Checks a Program's table of uniform names against GL itself. The first fixture writes shader
 * text to a temporary directory, links it and puts it in use; its tests set values by name through
 * the Program, then read them back with plain GL queries at the location GL reports, so both sides
 * must agree. Later tests relink, kill or fail to link a program and check that names and
 * remembered locations follow the program's current state. A second fixture covers construction
 * straight from files: what is linked, which message a failure throws, and that no program object
 * is left behind.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <glm/vec3.hpp>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/shader_error.hpp>

#include "Files.hpp"
#include "GLContext.hpp"
#include "Throws.hpp"

namespace {

using tovra::Program;
using tovra::Source;
using tovra::error::shader_error;

// Has no uniforms, so the names a test sees come from the fragment stage alone.
constexpr const char* vertexText = "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n";
// Its `max_vertices = 1` is the value ThreeFilesLinkAGeometryStage reads back from the linked
// program.
constexpr const char* geometryText =
    "#version 450\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
    "void main() { gl_Position = vec4(0.0); EmitVertex(); }\n";

// Three lights in an array of structs, a float array, a sampler array, a struct member that is
// itself an array, and `uUnused`, which the compiler removes.
constexpr const char* sceneText = R"(#version 450
struct Light {
    vec3 position;
    vec3 colour;
    float range;
    float falloff[2];
};
uniform Light lights[3];
uniform float weights[4];
uniform sampler2D uSamp[2];
uniform float uUnused;
uniform float uValue;
out vec4 color;
void main() {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 3; ++i)
        sum += lights[i].position * lights[i].colour * lights[i].range *
               (lights[i].falloff[0] + lights[i].falloff[1]);
    float w = 0.0;
    for (int i = 0; i < 4; ++i)
        w += weights[i];
    color = vec4(sum, w * uValue) + texture(uSamp[0], vec2(0.5)) + texture(uSamp[1], vec2(0.5));
}
)";

/// A program whose GL name the tests can see.
class Probe : public Program {
public:
    using Program::Program;
    // The using-declaration does not bring in the base's default constructor. The relink tests
    // start from this empty state and stream their stages in one at a time.
    Probe() = default;
    [[nodiscard]] GLuint name() const { return id; }
};

// Starts from -1, which stays if GL rejects the query, so a bad program name or parameter fails
// the comparisons instead of passing as 0.
GLint programParameter(GLuint program, GLenum parameter) {
    GLint value = -1;
    glGetProgramiv(program, parameter, &value);
    return value;
}

// Each test gets its own directory and a newly linked `scene`. GL sets uniforms to zero at link,
// and several tests rely on that: an element they did not write must still read 0.
class ProgramNamesTest : public tovra::test::GLTest {
protected:
    // Both files have to exist before the constructor reads them, and the program is put in use so
    // that the tests can set uniforms at once.
    void SetUp() override {
        tovra::test::writeFile(dir / "a.vert", vertexText);
        tovra::test::writeFile(dir / "scene.frag", sceneText);
        scene = std::make_unique<Probe>(dir / "a.vert", dir / "scene.frag");
        scene->use();
    }

    // GL only marks a program for deletion while it is current. `scene` is destroyed after this,
    // with the fixture, so it is taken out of use here first.
    void TearDown() override {
        glUseProgram(0);
        GLTest::TearDown();
    }

    /// The value of the float uniform `name`, read from GL at the location GL gives the name.
    [[nodiscard]] std::vector<float> readFloats(const std::string& name, int count) const {
        // Filled with -1 because GL writes nothing when the name has no location: a missing
        // uniform then reads as -1 and cannot pass for one that holds 0.
        std::vector<float> values(static_cast<std::size_t>(count), -1.0f);
        // GL writes all the components of one element, so `count` must be at least that number: 3
        // for a vec3, 1 for a float. A smaller count would let GL write past the vector. An array
        // is read one element per call.
        glGetUniformfv(scene->name(), glGetUniformLocation(scene->name(), name.c_str()),
                       values.data());
        return values;
    }

    // Declared before `scene`, so the program is destroyed first and the directory after it.
    tovra::test::TempDir dir;
    std::unique_ptr<Probe> scene;
};

// All lights are written before any is read, so a value stored at another light's location is
// caught. Light 2, for example, must read position (2, 2.5, -2), colour (0.5, 1, 2), range 12 and
// falloff[1] 1.
TEST_F(ProgramNamesTest, StructArrayMembersAreSetByFullName) {
    for (int light = 0; light < 3; ++light) {
        const std::string element = "lights[" + std::to_string(light) + "]";
        const auto f = static_cast<float>(light);
        scene->setUniform(element + ".position", glm::vec3(f, f + 0.5f, -f));
        scene->setUniform(element + ".colour", glm::vec3(0.25f * f, 1.0f, 2.0f));
        scene->setUniform(element + ".range", 10.0f + f);
        scene->setUniform(element + ".falloff[1]", 3.0f - f);
    }
    for (int light = 0; light < 3; ++light) {
        SCOPED_TRACE(light);
        const std::string element = "lights[" + std::to_string(light) + "]";
        const auto f = static_cast<float>(light);
        EXPECT_EQ(readFloats(element + ".position", 3), (std::vector<float>{f, f + 0.5f, -f}));
        EXPECT_EQ(readFloats(element + ".colour", 3), (std::vector<float>{0.25f * f, 1.0f, 2.0f}));
        EXPECT_EQ(readFloats(element + ".range", 1), std::vector<float>{10.0f + f});
        EXPECT_EQ(readFloats(element + ".falloff[1]", 1), std::vector<float>{3.0f - f});
        EXPECT_EQ(readFloats(element + ".falloff[0]", 1), std::vector<float>{0.0f});
    }
}

// GL takes a member array's own name for its first element, and a vector from there on.
TEST_F(ProgramNamesTest, AMemberArrayIsSetByItsName) {
    // The vector fills from element 0 on, so 4 goes to falloff[0] and 5 to falloff[1]. The single
    // float below reaches falloff[0] of light 2 only.
    scene->setUniform("lights[1].falloff", std::vector<float>{4.0f, 5.0f});
    scene->setUniform("lights[2].falloff", 6.0f);
    EXPECT_EQ(readFloats("lights[1].falloff[0]", 1), std::vector<float>{4.0f});
    EXPECT_EQ(readFloats("lights[1].falloff[1]", 1), std::vector<float>{5.0f});
    EXPECT_EQ(readFloats("lights[2].falloff[0]", 1), std::vector<float>{6.0f});
    // Light 0 was not touched; a nonzero value here would mean a bare member name was resolved to
    // the wrong light.
    EXPECT_EQ(readFloats("lights[0].falloff[0]", 1), std::vector<float>{0.0f});
}

// Elements are set out of order and weights[1] is left out, so its 0 shows that no write spilled
// into a neighbour.
TEST_F(ProgramNamesTest, ArrayElementsAreSetOneByOne) {
    scene->setUniform("weights[2]", 2.5f);
    scene->setUniform("weights[3]", -1.0f);
    scene->setUniform("weights[0]", 7.0f);
    EXPECT_EQ(readFloats("weights[0]", 1), std::vector<float>{7.0f});
    EXPECT_EQ(readFloats("weights[1]", 1), std::vector<float>{0.0f});
    EXPECT_EQ(readFloats("weights[2]", 1), std::vector<float>{2.5f});
    EXPECT_EQ(readFloats("weights[3]", 1), std::vector<float>{-1.0f});

    // A sampler's value is the integer number of a texture unit, so it is read with the integer
    // query and not with readFloats. Nothing is drawn, so unit 5 needs no texture.
    scene->setUniform("uSamp[1]", 5);
    GLint unit = -1;
    glGetUniformiv(scene->name(), glGetUniformLocation(scene->name(), "uSamp[1]"), &unit);
    EXPECT_EQ(unit, 5);
}

// Checking the last and the first element shows that the whole vector arrived and in order. For
// the samplers, {3, 4} must put unit 4 in uSamp[1].
TEST_F(ProgramNamesTest, BareNamesStillSetWholeArrays) {
    scene->setUniform("weights", std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(readFloats("weights[3]", 1), std::vector<float>{4.0f});
    EXPECT_EQ(readFloats("weights[0]", 1), std::vector<float>{1.0f});
    scene->setUniform("uSamp", std::vector<int>{3, 4});
    GLint unit = -1;
    glGetUniformiv(scene->name(), glGetUniformLocation(scene->name(), "uSamp[1]"), &unit);
    EXPECT_EQ(unit, 4);
}

// The first name misspells the member `colour`; the second is one past the end, as `weights` has
// elements 0 to 3.
TEST_F(ProgramNamesTest, AnAbsentNameStillThrowsOutOfRangeWithoutAGLCall) {
    EXPECT_THROW(scene->setUniform("lights[1].color", glm::vec3(1.0f)), std::out_of_range);
    EXPECT_THROW(scene->setUniform("weights[4]", 1.0f), std::out_of_range);
}

// One row of the name table: a uniform name to ask for and whether the linked scene program has
// it.
struct Presence {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    const char* uniform;
    bool present;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the struct as raw bytes.
void PrintTo(const Presence& value, std::ostream* out) {
    *out << value.name;
}

// ProgramNamesTest supplies the linked scene and the interface supplies the row, so the scene is
// built anew for each row.
class ProgramHasUniform : public ProgramNamesTest,
                          public ::testing::WithParamInterface<Presence> {};

// Runs once per row of `presences`.
TEST_P(ProgramHasUniform, AnswersForTheName) {
    EXPECT_EQ(scene->hasUniform(GetParam().uniform), GetParam().present);
}

// Used twice: by AnswersForTheName for hasUniform and by ListsEveryNameOnceSorted for
// uniformNames. A new row must hold for both, so `present` also means that the name is listed. An
// array of floats is present under its bare name and its element names, while an array of structs
// is present only through its members.
const Presence presences[] = {
    {"StructMember", "lights[1].colour", true},
    {"LastStructElement", "lights[2].range", true},
    {"MemberArrayElement", "lights[0].falloff[1]", true},
    {"MemberArrayInFull", "lights[2].falloff[0]", true},
    {"MemberArrayByItsName", "lights[1].falloff", true},
    {"ArrayInFull", "weights[0]", true},
    {"ArrayElement", "weights[3]", true},
    {"SamplerElement", "uSamp[1]", true},
    {"BareArray", "weights", true},
    {"BareStructArray", "lights", false},
    {"Plain", "uValue", true},
    {"RemovedByTheCompiler", "uUnused", false},
    {"MisspeltMember", "lights[1].color", false},
    {"PastTheLastElement", "weights[4]", false},
    {"PastTheLastLight", "lights[3].range", false},
    {"MisspeltArray", "light[0].position", false},
    {"StructWithoutMember", "lights[0]", false},
    {"Empty", "", false},
};

// The lambda names each test after its row; otherwise GoogleTest would number them.
INSTANTIATE_TEST_SUITE_P(Names, ProgramHasUniform, ::testing::ValuesIn(presences),
                         [](const auto& info) { return std::string(info.param.name); });

// Order is checked first because the next steps depend on it: adjacent_find sees duplicates only
// when they are neighbours, and binary_search needs a sorted range. The final count, 18 + 4 + 2 +
// 1 + 2 = 27, catches extra names that no row of the table mentions.
TEST_F(ProgramNamesTest, ListsEveryNameOnceSorted) {
    const std::vector<std::string> names = scene->uniformNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    for (const Presence& presence : presences) {
        SCOPED_TRACE(presence.uniform);
        EXPECT_EQ(std::binary_search(names.begin(), names.end(), presence.uniform),
                  presence.present);
    }
    // 3 lights × (3 members + falloff, falloff[0], falloff[1]), weights[0..3], uSamp[0..1],
    // uValue, and the bare "weights" and "uSamp" (a struct array's bare name is no uniform).
    EXPECT_EQ(names.size(), 3u * 6u + 4u + 2u + 1u + 2u);
}

TEST_F(ProgramNamesTest, EveryEntryHasTheLocationGLGivesItsName) {
    // Distinct values through the table, read back at GL's own locations: an entry with
    // another name's location would show as a value in the wrong place.
    const std::vector<std::string> names = scene->uniformNames();
    // Starts at 1 and grows, so no written value equals the 0 of an untouched uniform or the -1
    // readFloats gives for a missing one.
    float next = 1.0f;
    for (const std::string& name : names) {
        // Leaves only the names that take a single float: vec3 members and samplers would not
        // match the type passed to setUniform below.
        if (name.find("position") != std::string::npos ||
            name.find("colour") != std::string::npos || name.find("uSamp") != std::string::npos ||
            name == "lights")
            continue;
        SCOPED_TRACE(name);
        scene->setUniform(name, next);
        // Read back at once because some names share a location: `weights` and `weights[0]` are
        // the same element, and the later write replaces the earlier one.
        EXPECT_EQ(readFloats(name, 1), std::vector<float>{next});
        next += 1.0f;
    }
}

// An element set before a relink is looked up again in the program the relink made, where
// the element may sit elsewhere; so is a literal name.
TEST_F(ProgramNamesTest, ARelinkFindsArrayElementsAnew) {
    // The Source objects are kept in variables because dettach later needs the same `first` that
    // was streamed in.
    const Source vertex(dir / "a.vert", Source::VERTEX);
    const Source first(dir / "scene.frag", Source::FRAGMENT);
    Probe program;
    program << vertex;
    program << first;
    program.link();
    program.use();
    // One element is set by literal and one by std::string, so both ways of looking up a name have
    // been used before the relink.
    program.setUniform("weights[2]", 1.0f);
    program.setUniform(std::string("weights[3]"), 1.0f);
    // Puts seven floats ahead of `weights`, so that the elements may get other locations than in
    // the first program.
    tovra::test::writeFile(dir / "padded.frag", R"(#version 450
uniform float pad[7];
uniform float weights[4];
out vec4 color;
void main() {
    float w = 0.0;
    for (int i = 0; i < 7; ++i)
        w += pad[i];
    color = vec4(w + weights[0] + weights[1] + weights[2] + weights[3]);
}
)");
    const Source padded(dir / "padded.frag", Source::FRAGMENT);
    // The old fragment stage has to go before the relink: two fragment shaders that each define
    // `main` do not link.
    program.dettach(first);
    program << padded;
    program.link();
    program.use();
    // The same two names as before the relink, now with values that differ from the first ones and
    // from each other.
    program.setUniform("weights[2]", 2.0f);
    program.setUniform(std::string("weights[3]"), 3.0f);
    for (const auto& [name, value] :
         {std::pair{"weights[2]", 2.0f}, std::pair{"weights[3]", 3.0f}}) {
        SCOPED_TRACE(name);
        float read = -1.0f;
        glGetUniformfv(program.name(), glGetUniformLocation(program.name(), name), &read);
        EXPECT_EQ(read, value);
    }
    // Nothing was written where the old program kept those elements.
    std::vector<float> pads(7, -1.0f);
    // Reads the seven elements one at a time. The -1 they start from tells a failed query from the
    // 0 that is expected.
    for (int i = 0; i < 7; ++i)
        glGetUniformfv(
            program.name(),
            glGetUniformLocation(program.name(), ("pad[" + std::to_string(i) + "]").c_str()),
            &pads[static_cast<std::size_t>(i)]);
    EXPECT_EQ(pads, std::vector<float>(7, 0.0f));
}

// Element names are those GL itself would take: no sign, no leading zero; and a program that
// a link left without uniforms asks GL for no element.
TEST_F(ProgramNamesTest, ElementNamesAreCanonicalAndBelongToTheLinkedProgram) {
    // Read as plain numbers, "01" and "+1" would both give 1, an element that exists, so the
    // spelling itself must be refused. The last entry is spelt correctly but is past the end.
    for (const char* odd : {"weights[-1]", "weights[-0]", "weights[+1]", "weights[01]",
                            "weights[1 ]", "weights[]", "weights[4]"}) {
        SCOPED_TRACE(odd);
        EXPECT_FALSE(scene->hasUniform(odd));
        EXPECT_THROW(scene->setUniform(odd, 1.0f), std::out_of_range);
    }
    Probe program(dir / "a.vert", dir / "scene.frag");
    // Asked before `kill`, so that the element is known to be found while the program is linked
    // and its later absence is due to `kill`.
    ASSERT_TRUE(program.hasUniform("weights[1]"));
    program.kill();
    EXPECT_FALSE(program.hasUniform("weights[1]"));
    EXPECT_THROW(program.setUniform("weights[1]", 1.0f), std::out_of_range);
    // Asking GL for a location in a program that no longer exists would leave an error here; a
    // clear state shows the names were refused without it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProgramNamesTest, FullNamesLongerThanTheBareLimitAreEnteredWhole) {
    // 5 + 80 = 85 characters, so the bare name is well past 63 and "[1]" makes it 88.
    const std::string longName = "uLong" + std::string(80, 'x');
    tovra::test::writeFile(dir / "long.frag",
                           "#version 450\nuniform float " + longName +
                               "[2];\nout vec4 color;\nvoid main() { color = vec4(" + longName +
                               "[0] + " + longName + "[1]); }\n");
    Probe program(dir / "a.vert", dir / "long.frag");
    program.use();
    program.setUniform(longName + "[1]", 6.5f);
    float value = -1.0f;
    glGetUniformfv(program.name(), glGetUniformLocation(program.name(), (longName + "[1]").c_str()),
                   &value);
    EXPECT_EQ(value, 6.5f);
    // The bare name is read cut to its first 63 characters, which GL gives no location: it is
    // not entered, under either spelling.
    ASSERT_EQ(glGetUniformLocation(program.name(), longName.substr(0, 63).c_str()), -1);
    EXPECT_FALSE(program.hasUniform(longName.substr(0, 63)));
    EXPECT_FALSE(program.hasUniform(longName));
}

// SetUp only writes files; the tests construct the programs themselves, since construction is what
// they check.
class ProgramFilesTest : public tovra::test::GLTest {
protected:
    void SetUp() override {
        tovra::test::writeFile(dir / "a.vert", vertexText);
        tovra::test::writeFile(dir / "a.geom", geometryText);
        tovra::test::writeFile(dir / "a.frag", "#version 450\nuniform float uValue;\nout vec4 "
                                               "color;\nvoid main() { color = vec4(uValue); }\n");
    }

    /// Whether any program name is alive among those GL hands out next: a program leaked by a
    /// failed construction would be one of them.
    static bool programNearby(GLuint from) {
        // Looks at 32 names beginning with `from` itself, because GL may hand a freed name out
        // again. With `from` 5 that is 5 to 36.
        for (GLuint name = from; name < from + 32; ++name)
            if (glIsProgram(name) == GL_TRUE)
                return true;
        return false;
    }

    // Creates an empty program and deletes it at once. It is not current, so it goes immediately
    // and its number marks where GL is handing out names. Call it just before the construction
    // that is expected to fail.
    static GLuint nextName() {
        const GLuint name = glCreateProgram();
        glDeleteProgram(name);
        return name;
    }

    tovra::test::TempDir dir;
};

TEST_F(ProgramFilesTest, TwoFilesLinkInOneCall) {
    // Kept outside the block, so that the program can still be looked up by name after its
    // destructor has run.
    GLuint name = 0;
    {
        Probe program(dir / "a.vert", dir / "a.frag");
        name = program.name();
        EXPECT_EQ(programParameter(name, GL_LINK_STATUS), GL_TRUE);
        // Both shaders are still attached when the constructor returns.
        EXPECT_EQ(programParameter(name, GL_ATTACHED_SHADERS), 2);
        program.use();
        program.setUniform("uValue", 0.75f);
        float value = -1.0f;
        glGetUniformfv(name, glGetUniformLocation(name, "uValue"), &value);
        EXPECT_EQ(value, 0.75f);
        // Must come before the end of the block: a program deleted while current stays alive, and
        // the glIsProgram check below would still find it.
        glUseProgram(0);
    }
    EXPECT_EQ(glIsProgram(name), GL_FALSE);
}

TEST_F(ProgramFilesTest, ThreeFilesLinkAGeometryStage) {
    // The geometry file is the third argument, after the fragment file, although that stage runs
    // before it in the pipeline.
    Probe program(dir / "a.vert", dir / "a.frag", dir / "a.geom");
    EXPECT_EQ(programParameter(program.name(), GL_LINK_STATUS), GL_TRUE);
    EXPECT_EQ(programParameter(program.name(), GL_ATTACHED_SHADERS), 3);
    // GL answers this query only for a linked program with a geometry stage, so the 1 from
    // `max_vertices` shows that the third file was really used.
    EXPECT_EQ(programParameter(program.name(), GL_GEOMETRY_VERTICES_OUT), 1);
}

TEST_F(ProgramFilesTest, AMissingFileThrowsTheSourceMessageAndLeaksNoProgram) {
    // Taken before both failures, so the single check at the end covers the two-file and the
    // three-file constructor.
    const GLuint next = nextName();
    const std::filesystem::path missing = dir / "none.frag";
    EXPECT_EQ(tovra::test::messageOf<std::runtime_error>(
                  [&] { const Program program(dir / "a.vert", missing); }),
              "Can't open : " + missing.string());
    // Here the missing file is the last of three, so the failure comes with two good files given
    // before it.
    EXPECT_EQ(tovra::test::messageOf<std::runtime_error>(
                  [&] { const Program program(dir / "a.vert", dir / "a.frag", missing); }),
              "Can't open : " + missing.string());
    EXPECT_FALSE(programNearby(next));
}

TEST_F(ProgramFilesTest, ACompileErrorThrowsTheSourceMessage) {
    tovra::test::writeFile(dir / "bad.frag", "#version 450\nvoid main() { undeclared = 1; }\n");
    // The expected text comes from compiling the same file as a Source alone, so the test does not
    // depend on the driver's wording.
    const std::string expected = tovra::test::messageOf<shader_error>(
        [&] { const Source s(dir / "bad.frag", Source::FRAGMENT); });
    // With no message from the Source alone, the comparison below would prove nothing.
    ASSERT_NE(expected, "");
    const GLuint next = nextName();
    EXPECT_EQ(tovra::test::messageOf<shader_error>(
                  [&] { const Program program(dir / "a.vert", dir / "bad.frag"); }),
              expected);
    EXPECT_FALSE(programNearby(next));
}

TEST_F(ProgramFilesTest, ALinkErrorThrowsTheLinkLog) {
    // Compiles alone, but the vertex stage calls a function no stage defines.
    tovra::test::writeFile(dir / "unresolved.vert",
                           "#version 450\nfloat missingHelper();\nvoid main() { gl_Position = "
                           "vec4(missingHelper()); }\n");
    const GLuint next = nextName();
    const std::string message = tovra::test::messageOf<shader_error>(
        [&] { const Program program(dir / "unresolved.vert", dir / "a.frag"); });
    // rfind from position 0 can match only at the start, so this asks whether the message begins
    // with that text.
    EXPECT_EQ(message.rfind("Unknow : \n", 0), 0u) << message;
    // The rest of the log is the driver's own wording, so only the name of the undefined function
    // is looked for.
    EXPECT_NE(message.find("missingHelper"), std::string::npos) << message;
    EXPECT_FALSE(programNearby(next));
}

} // namespace

namespace {

TEST_F(ProgramNamesTest, LiteralsAndStringsReachTheSameUniforms) {
    scene->setUniform("lights[1].range", 4.0f);
    EXPECT_EQ(readFloats("lights[1].range", 1), std::vector<float>{4.0f});
    scene->setUniform(std::string("lights[1].range"), 5.0f);
    EXPECT_EQ(readFloats("lights[1].range", 1), std::vector<float>{5.0f});
    // Repeated, the remembered location is used; alternating literals share no slot's answer.
    for (int round = 0; round < 3; ++round) {
        // Values change every round, so an answer left over from the round before would show:
        // weights[1] and weights[2] get 0 and 10, then 1 and 11, then 2 and 12.
        const auto f = static_cast<float>(round);
        scene->setUniform("weights[1]", f);
        scene->setUniform("weights[2]", f + 10.0f);
        scene->setUniform("lights[0].position", glm::vec3(f, 1.0f, 2.0f));
        EXPECT_EQ(readFloats("weights[1]", 1), std::vector<float>{f});
        EXPECT_EQ(readFloats("weights[2]", 1), std::vector<float>{f + 10.0f});
        EXPECT_EQ(readFloats("lights[0].position", 3), (std::vector<float>{f, 1.0f, 2.0f}));
    }
    // One letter short of a real name, so a match on the beginning alone would accept it. It is
    // tried twice because the second call must throw as well, with nothing remembered from the
    // first.
    EXPECT_THROW(scene->setUniform("lights[0].positio", glm::vec3(1.0f)), std::out_of_range);
    EXPECT_THROW(scene->setUniform("lights[0].positio", glm::vec3(1.0f)), std::out_of_range);
}

TEST_F(ProgramNamesTest, ABufferWrittenAgainIsLookedUpAgain) {
    // A writable array keeps its address while its text changes, so a location remembered by
    // address alone would be wrong on the second call.
    char name[] = "weights[1]";
    scene->setUniform(name, 1.0f);
    // "weights[" takes indices 0 to 7, so index 8 is the digit: the name becomes weights[3], and
    // with '9' below an element that does not exist.
    name[8] = '3';
    scene->setUniform(name, 3.0f);
    EXPECT_EQ(readFloats("weights[1]", 1), std::vector<float>{1.0f});
    EXPECT_EQ(readFloats("weights[3]", 1), std::vector<float>{3.0f});
    name[8] = '9';
    EXPECT_THROW(scene->setUniform(name, 9.0f), std::out_of_range);
}

// A name formatted into a larger buffer ends at its first zero, whatever follows it.
TEST_F(ProgramNamesTest, ANameInALargerBufferEndsAtItsZero) {
    for (int element = 0; element < 4; ++element) {
        char name[32];
        // Fills the buffer so that what follows the terminating zero is not zero too. "weights[0]"
        // takes 10 characters and its zero, and the rest stays 'x'.
        std::memset(name, 'x', sizeof name);
        std::snprintf(name, 16, "weights[%d]", element);
        const auto value = static_cast<float>(element) + 0.5f;
        scene->setUniform(name, value);
        EXPECT_EQ(readFloats(name, 1), std::vector<float>{value});
        // Returns true when the uniform was there and set; for an absent name, as with uMissing
        // below, it returns false where setUniform throws.
        EXPECT_TRUE(scene->setUniformIfActive(name, value + 1.0f));
        EXPECT_EQ(readFloats(name, 1), std::vector<float>{value + 1.0f});
    }
    // Rows of 16 characters, so each name is passed as an array longer than its text and padded
    // with zeros.
    static const char names[][16] = {"weights[1]", "uMissing"};
    scene->setUniform(names[0], 7.0f);
    EXPECT_EQ(readFloats("weights[1]", 1), std::vector<float>{7.0f});
    EXPECT_FALSE(scene->setUniformIfActive(names[1], 1.0f));
    // Its message is the one the name as a string gets, with no zero or filler in it.
    EXPECT_EQ(tovra::test::messageOf<std::out_of_range>([&] { scene->setUniform(names[1], 1.0f); }),
              tovra::test::messageOf<std::out_of_range>(
                  [&] { scene->setUniform(std::string("uMissing"), 1.0f); }));
}

TEST_F(ProgramNamesTest, ARelinkForgetsTheRememberedLocations) {
    tovra::test::writeFile(dir / "one.frag", "#version 450\nuniform float uValue;\nout vec4 "
                                             "color;\nvoid main() { color = vec4(uValue); }\n");
    // Uniforms before uValue move its location.
    tovra::test::writeFile(dir / "two.frag",
                           "#version 450\nuniform float uA;\nuniform float uB;\nuniform float "
                           "uValue;\nout vec4 color;\nvoid main() { color = vec4(uA + uB + "
                           "uValue); }\n");
    const Source vertex(dir / "a.vert", Source::VERTEX);
    const Source one(dir / "one.frag", Source::FRAGMENT);
    const Source two(dir / "two.frag", Source::FRAGMENT);
    Probe program;
    program << vertex;
    program << one;
    program.link();
    program.use();
    // Makes the program look up `uValue` by literal before the relink, so there is a location to
    // forget.
    program.setUniform("uValue", 1.0f);
    const GLint before = glGetUniformLocation(program.name(), "uValue");
    program.dettach(one);
    program << two;
    program.link();
    const GLint after = glGetUniformLocation(program.name(), "uValue");
    // If the location had not moved, a stale one would still work and the test would prove
    // nothing.
    ASSERT_NE(before, after);
    program.setUniform("uValue", 2.0f);
    float value = -1.0f;
    glGetUniformfv(program.name(), after, &value);
    EXPECT_EQ(value, 2.0f);
    // A write through the remembered location would have left 2 here.
    glGetUniformfv(program.name(), before, &value);
    EXPECT_NE(value, 2.0f);
}

// The remembered literals die with the entries they copy: after `kill` an element entered on
// first use is gone and its literal throws as a string does; after a failed link the table is
// as it was and the literal still finds it. Run under AddressSanitizer, this read freed
// memory while the cache pointed into the table.
TEST_F(ProgramNamesTest, RememberedLiteralsOutliveNoEntry) {
    tovra::test::writeFile(dir / "broken.frag", "#version 450\nout vec4 color;\nfloat helper();\n"
                                                "void main() { color = vec4(helper()); }\n");
    const Source vertex(dir / "a.vert", Source::VERTEX);
    const Source fragment(dir / "scene.frag", Source::FRAGMENT);
    Probe program;
    program << vertex;
    program << fragment;
    program.link();
    program.use();
    // Sets an array element by literal, so that the literal has been used before the failed link
    // and before `kill`.
    program.setUniform("weights[2]", 1.0f);
    const std::vector<std::string> before = program.uniformNames();

    // A stage swapped for one that does not link.
    const Source broken(dir / "broken.frag", Source::FRAGMENT);
    program.dettach(fragment);
    program << broken;
    // `helper` is declared and called but not defined, so the stage compiles and only the link
    // fails.
    EXPECT_THROW(program.link(), shader_error);
    EXPECT_EQ(program.uniformNames(), before);
    EXPECT_TRUE(program.hasUniform("weights[2]"));
    // Only the lookup is checked here; the value is not read back.
    EXPECT_NO_THROW(program.setUniform("weights[2]", 2.0f));
    glUseProgram(0);
    (void)glGetError(); // the call on a program that is no longer current

    // From here on the table must be empty of this element by both routes, string and literal. The
    // error state was cleared above, so the last check covers only these calls.
    program.kill();
    EXPECT_FALSE(program.hasUniform("weights[2]"));
    EXPECT_THROW(program.setUniform(std::string("weights[2]"), 3.0f), std::out_of_range);
    EXPECT_THROW(program.setUniform("weights[2]", 3.0f), std::out_of_range);
    EXPECT_NO_GL_ERROR();
}

// A name of exactly 63 characters fills link's buffer: its elements are still found, each one.
TEST_F(ProgramNamesTest, AnArrayNameOf63CharactersHasItsElements) {
    const std::string array = "uArray" + std::string(54, 'b'); // 60, and "[0]" makes 63
    tovra::test::writeFile(dir / "l.frag", "#version 450\nuniform float " + array +
                                               "[2];\nout vec4 color;\nvoid main() { color = "
                                               "vec4(" +
                                               array + "[0], " + array + "[1], 0.0, 0.0); }\n");
    Probe program(dir / "a.vert", dir / "l.frag");
    program.use();
    // Set in reverse order: if both names led to element 0, it would end as 3 and element 1 would
    // stay 0, which the loop below reports.
    program.setUniform(array + "[1]", 4.0f);
    program.setUniform(array + "[0]", 3.0f);
    for (const auto& [element, value] : {std::pair{"[0]", 3.0f}, std::pair{"[1]", 4.0f}}) {
        float read = -1.0f;
        glGetUniformfv(program.name(),
                       glGetUniformLocation(program.name(), (array + element).c_str()), &read);
        EXPECT_EQ(read, value) << element;
    }
}

} // namespace
