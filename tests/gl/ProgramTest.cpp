/*
 * Exercises tovra::Program against a live GL context: attaching and detaching sources, linking,
 * use(), kill(), and setting uniforms. A typical test writes GLSL text to a temporary file, loads
 * it as a Source, attaches it to a Probe and links, then asks GL directly for the result instead
 * of relying on what Program reports. Order matters throughout: stages go in before link(), link()
 * comes before use(), and a uniform is set while its program is current. A parameterized suite
 * runs a table of uniform types through both ways of naming a uniform, and the last tests pin down
 * the exact error texts.
 */
#include <algorithm>
#include <glm/mat2x2.hpp>
#include <glm/mat2x3.hpp>
#include <glm/mat2x4.hpp>
#include <glm/mat3x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat3x4.hpp>
#include <glm/mat4x2.hpp>
#include <glm/mat4x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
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

// Declares no uniform, so in tests that pair it with another shader the uniforms come from the
// fragment stage alone.
constexpr const char* vertexText = "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n";
constexpr const char* fragmentText =
    "#version 450\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
// A stage that is neither vertex nor fragment. Tests attach it to show that it does not stand in
// for a missing fragment stage, and that its presence affects whether an unlinked program counts
// as ready.
constexpr const char* geometryText =
    "#version 450\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
    "void main() { gl_Position = vec4(0.0); EmitVertex(); }\n";

/// A fragment shader whose only uniform is the float `name`.
std::string fragmentWith(const std::string& name) {
    // The uniform is read in main() on purpose: a uniform that is declared but unused gets no
    // location from GL, and setting it would then throw. With "uFirst" the body becomes color =
    // vec4(uFirst).
    return "#version 450\nuniform float " + name +
           ";\nout vec4 color;\nvoid main() { color = vec4(" + name + "); }\n";
}

/// A program whose GL name the tests can see.
class Probe : public Program {
public:
    // Reads the inherited id afresh on each call. kill() gives the program another name, so a test
    // that needs the earlier one must save it beforehand.
    [[nodiscard]] GLuint name() const { return id; }
};

// Starts from -1 because GL leaves the output untouched when a query fails; the result then equals
// neither GL_TRUE nor GL_FALSE, and a comparison with either one fails.
GLint programParameter(GLuint program, GLenum parameter) {
    GLint value = -1;
    glGetProgramiv(program, parameter, &value);
    return value;
}

// Offers GL 16 slots, far more than the three stages a test attaches at most, then trims to the
// number GL wrote. Without the trim the unused slots would show up as shaders named 0.
std::vector<GLuint> attachedShaders(GLuint program) {
    std::vector<GLuint> shaders(16);
    GLsizei count = 0;
    glGetAttachedShaders(program, static_cast<GLsizei>(shaders.size()), &count, shaders.data());
    shaders.resize(static_cast<std::size_t>(count));
    return shaders;
}

// GL counts the terminating null in GL_INFO_LOG_LENGTH, so a length of 10 means 9 characters of
// text and the last one is dropped. A program without a log reports 0, which is handled apart
// because 0 - 1 would wrap to a huge size.
std::string programLog(GLuint program) {
    const GLint length = programParameter(program, GL_INFO_LOG_LENGTH);
    std::string log(static_cast<std::size_t>(length), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return log;
}

// Gives 0 when no program is current. Should the query fail, the -1 turns into the largest GLuint,
// so it cannot pass for "none".
GLuint currentProgram() {
    GLint name = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &name);
    return static_cast<GLuint>(name);
}

// Queries the program by name, so it need not be current. A name without a location yields -1, for
// which GL raises an error and writes nothing, and the function then returns -1.0f.
float uniformFloat(GLuint program, const std::string& name) {
    float value = -1.0f;
    glGetUniformfv(program, glGetUniformLocation(program, name.c_str()), &value);
    return value;
}

// Compared with the whole exception text, so spelling, spacing and the line break all count. The
// part up to the line break also opens the message of a link that GL itself rejects.
const std::string missingVertex = "Unknow : \nMissing Vertex Source attached to Program";
const std::string missingFragment = "Unknow : \nMissing Fragment Source attached to Program";

// Shared fixture: it owns the directory the shader files are written to, and supplies the two
// steps most tests begin with, compiling a source and linking a pair of them.
class ProgramTest : public tovra::test::GLTest {
protected:
    /// A compiled source of `stage` made from `text`.
    Source compile(const std::string& file, const std::string& text, Source::Categorie stage) {
        // The source is loaded from disk, not from the string, so its path is known to the program
        // and appears in some of the expected messages. Two sources in one test need different
        // file names, or the second overwrites the first file.
        tovra::test::writeFile(dir / file, text);
        return Source(dir / file, stage);
    }

    /// Links `program` from `vertex` and `fragment`, and makes it current.
    static void linkAndUse(Program& program, const Source& vertex, const Source& fragment) {
        // The order is required: link() throws unless both stages are attached, and use() does
        // nothing on a program that is not ready. Making the program current matters as well,
        // since the tests set uniforms on the current program.
        program << vertex;
        program << fragment;
        program.link();
        program.use();
    }

    // The programs local to a test body are destroyed by now, but GL keeps a deleted program alive
    // while it is current. Unbinding lets it go, and must come before the base class does its own
    // teardown.
    void TearDown() override {
        glUseProgram(0);
        GLTest::TearDown();
    }

    // A member of the fixture, so it outlives the sources and programs that are local to a test
    // body.
    tovra::test::TempDir dir;
};

// Checked at compile time; the body does nothing when run. Copying is ruled out because two
// objects holding one GL name would both delete it, and the virtual destructor makes deletion
// through a Program pointer well defined for derived classes such as Probe.
TEST_F(ProgramTest, TypeTraits) {
    static_assert(!std::is_copy_constructible_v<Program>);
    static_assert(!std::is_copy_assignable_v<Program>);
    static_assert(std::is_polymorphic_v<Program>);
    static_assert(std::has_virtual_destructor_v<Program>);
}

// The name exists as soon as the object is constructed, before anything is attached. The inner
// scope ends the object's life so that the last check can see the destructor's effect on the saved
// name.
TEST_F(ProgramTest, OwnsAProgramName) {
    GLuint name = 0;
    {
        const Probe program;
        name = program.name();
        EXPECT_EQ(glIsProgram(name), GL_TRUE);
        EXPECT_EQ(programParameter(name, GL_LINK_STATUS), GL_FALSE);
    }
    EXPECT_EQ(glIsProgram(name), GL_FALSE);
}

/// Whether `setUniform` takes a `Value`, by literal and by string.
template <typename Value>
constexpr bool settable = requires(const Program& program, const Value& value) {
    // Both calls must compile for settable to be true, so a type accepted by only one of the two
    // forms counts as not settable. The program is const here, which also requires the setters to
    // be const.
    program.setUniform("u", value);
    program.setUniform(std::string("u"), value);
};

// A value no GL call takes does not compile, and no conversion finds another setter: a
// glm::mat3 was taken as a mat4 and raised GL_INVALID_OPERATION.
static_assert(settable<glm::mat3> && settable<glm::mat2x3> && settable<std::vector<glm::mat3>>);
static_assert(settable<glm::bvec2> && settable<glm::uvec4> && settable<bool>);
// short and long would convert to int implicitly, and in many interfaces would be accepted that
// way; that they are refused shows the setters do not take arguments through conversion. char is
// accepted as a type of its own, as the "Char" case below shows.
static_assert(!settable<short> && !settable<long> && !settable<glm::dmat4>);
// std::vector<bool> packs its elements, so it has no ordinary array of bool to point to. The next
// line shows that a vector of boolean vectors is nevertheless accepted.
static_assert(!settable<std::vector<bool>> && !settable<std::vector<char>> && !settable<glm::vec1>);
static_assert(settable<std::vector<glm::bvec3>> && !settable<std::string>);

TEST_F(ProgramTest, LinkWithoutVertexStageThrowsBeforeAnyGLCall) {
    // With both stages missing, the message names the vertex stage, so that check comes first.
    Probe empty;
    EXPECT_EQ(tovra::test::messageOf<shader_error>([&] { empty.link(); }), missingVertex);

    // GL would link a fragment-only program, so a link status still false shows that
    // glLinkProgram was never called.
    const Source fragment = compile("a.frag", fragmentText, Source::FRAGMENT);
    Probe program;
    program << fragment;
    EXPECT_EQ(tovra::test::messageOf<shader_error>([&] { program.link(); }), missingVertex);
    EXPECT_EQ(programParameter(program.name(), GL_LINK_STATUS), GL_FALSE);
}

// With the vertex stage present the check moves on to the fragment stage, and the attached
// geometry shader does not satisfy it.
TEST_F(ProgramTest, LinkWithoutFragmentStageThrows) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    const Source geometry = compile("a.geom", geometryText, Source::GEOMETRY);
    Probe program;
    program.attach(vertex);
    program.attach(geometry);
    EXPECT_EQ(tovra::test::messageOf<shader_error>([&] { program.link(); }), missingFragment);
    EXPECT_EQ(programParameter(program.name(), GL_LINK_STATUS), GL_FALSE);
    // A refused link leaves the program unready, so use() makes no change and no program becomes
    // current.
    program.use();
    EXPECT_EQ(currentProgram(), 0u);
}

// One stage goes in through attach() and the other through operator<<, which shows that they have
// the same effect.
TEST_F(ProgramTest, AttachesLinksAndUses) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    const Source fragment = compile("a.frag", fragmentText, Source::FRAGMENT);
    Probe program;
    program.attach(vertex);
    program << fragment;
    const std::vector<GLuint> attached = attachedShaders(program.name());
    EXPECT_EQ(attached.size(), 2u);
    // GL does not promise an order for the attached shaders, so each name is searched for instead
    // of being compared by position.
    EXPECT_NE(std::find(attached.begin(), attached.end(), vertex.id()), attached.end());
    EXPECT_NE(std::find(attached.begin(), attached.end(), fragment.id()), attached.end());
    program.link();
    EXPECT_EQ(programParameter(program.name(), GL_LINK_STATUS), GL_TRUE);
    program.use();
    EXPECT_EQ(currentProgram(), program.name());
}

// A default-constructed Source holds no shader. Both ways of attaching it leave the program as it
// was: GL lists one shader, and link() still reports the vertex stage as missing.
TEST_F(ProgramTest, AttachIgnoresASourceWithoutShader) {
    const Source none;
    const Source fragment = compile("a.frag", fragmentText, Source::FRAGMENT);
    Probe program;
    program.attach(none);
    program << none;
    program << fragment;
    EXPECT_EQ(attachedShaders(program.name()).size(), 1u);
    EXPECT_EQ(tovra::test::messageOf<shader_error>([&] { program.link(); }), missingVertex);
}

TEST_F(ProgramTest, LinkFailureCarriesTheGLLogCutTo511Characters) {
    // GL names the unresolved function in its log, so a long name makes a long log.
    const std::string helper = "helper" + std::string(600, 'h');
    // The function is declared and called but never defined. That is legal while compiling a
    // single shader, so compile() succeeds and the error appears only when the program is linked.
    const Source vertex =
        compile("a.vert",
                "#version 450\nfloat " + helper + "();\nvoid main() { gl_Position = vec4(" +
                    helper + "()); }\n",
                Source::VERTEX);
    const Source fragment = compile("a.frag", fragmentText, Source::FRAGMENT);
    Probe program;
    program << vertex;
    program << fragment;
    const std::string message = tovra::test::messageOf<shader_error>([&] { program.link(); });
    EXPECT_EQ(programParameter(program.name(), GL_LINK_STATUS), GL_FALSE);
    // GL keeps the log until the next link attempt, so it can still be read here and compared with
    // what the exception carried.
    const std::string log = programLog(program.name());
    // Guards the next check: with a log of 511 characters or fewer, substr would return the whole
    // of it and the test would pass without any cutting.
    ASSERT_GT(log.size(), 511u);
    EXPECT_EQ(message, "Unknow : \n" + log.substr(0, 511));
    program.use();
    EXPECT_EQ(currentProgram(), 0u) << "a program that failed to link is not used";
}

TEST_F(ProgramTest, SourceThatFailedToCompileIsAttachedAndFailsTheLink) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    tovra::test::writeFile(dir / "broken.frag", "#version 450\nvoid main() { nothing = 1; }\n");
    // The object is created first and loaded afterwards, because an exception leaving a
    // constructor would leave no Source to attach. After the failed load, usable() must still be
    // true, or the rest of the test has nothing to work on.
    Source broken;
    EXPECT_THROW(broken.load(dir / "broken.frag", Source::FRAGMENT), shader_error);
    ASSERT_TRUE(broken.usable());

    Probe program;
    program << vertex;
    program << broken;
    // Attaching does not look at the compile status: GL lists the broken shader beside the vertex
    // one, and the failure surfaces at link().
    EXPECT_EQ(attachedShaders(program.name()).size(), 2u);
    const std::string message = tovra::test::messageOf<shader_error>([&] { program.link(); });
    const std::string log = programLog(program.name());
    ASSERT_FALSE(log.empty());
    // substr stops at the end of a shorter string, so a log below 511 characters is expected
    // whole.
    EXPECT_EQ(message, "Unknow : \n" + log.substr(0, 511));
}

TEST_F(ProgramTest, UseBeforeLinkMakesNoGLCall) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    const Source fragment = compile("a.frag", fragmentText, Source::FRAGMENT);
    // A second, linked program is made current first. If use() on the unlinked one reached GL, the
    // current program would change or an error would be recorded; the two checks at the end cover
    // both.
    Probe other;
    linkAndUse(other, vertex, fragment);

    // glUseProgram on a program that never linked would raise GL_INVALID_OPERATION.
    Probe program;
    program << vertex;
    program << fragment;
    program.use();
    EXPECT_EQ(currentProgram(), other.name());
    EXPECT_NO_GL_ERROR();
}

// Readiness is tracked apart from GL's link status, and this test follows it: unready with three
// stages attached, ready once the geometry stage is detached, and usable in GL only after a real
// link.
TEST_F(ProgramTest, DettachOfGeometryMakesAnUnlinkedProgramReady) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    const Source fragment = compile("a.frag", fragmentText, Source::FRAGMENT);
    const Source geometry = compile("a.geom", geometryText, Source::GEOMETRY);
    Probe program;
    program << vertex;
    program << fragment;
    program << geometry;
    program.use();
    EXPECT_NO_GL_ERROR() << "not ready yet: use() must not reach GL";

    program.dettach(geometry);
    EXPECT_EQ(attachedShaders(program.name()).size(), 2u);
    // Ready although never linked: use() now calls glUseProgram, which GL refuses.
    program.use();
    // glGetError also clears the recorded error, so the one provoked here does not linger after
    // the check.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));

    program.link();
    program.use();
    EXPECT_EQ(currentProgram(), program.name());
}

TEST_F(ProgramTest, DettachOfFragmentMakesAProgramUnready) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    const Source fragment = compile("a.frag", fragmentText, Source::FRAGMENT);
    Probe program;
    linkAndUse(program, vertex, fragment);
    // Unbinds the program so that the 0 expected below proves that use() did nothing. Left bound,
    // it would still be current whether or not use() had called GL.
    glUseProgram(0);

    // Detaching takes effect in two places: GL no longer lists the shader, and link() treats the
    // fragment stage as missing again.
    program.dettach(fragment);
    EXPECT_EQ(attachedShaders(program.name()), std::vector<GLuint>{vertex.id()});
    program.use();
    EXPECT_EQ(currentProgram(), 0u);
    EXPECT_EQ(tovra::test::messageOf<shader_error>([&] { program.link(); }), missingFragment);
}

// Uniform locations are kept in a table that a new link adds to without clearing it, so names from
// an earlier link are still accepted.
TEST_F(ProgramTest, RelinkKeepsEntriesOfTheEarlierLink) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    const Source first = compile("first.frag", fragmentWith("uFirst"), Source::FRAGMENT);
    const Source second = compile("second.frag", fragmentWith("uSecond"), Source::FRAGMENT);
    Probe program;
    linkAndUse(program, vertex, first);

    // The first fragment shader has to go before the second is linked, because each defines main()
    // and GL rejects two definitions in one stage.
    program.dettach(first);
    program << second;
    program.link();
    program.use();
    program.setUniform("uSecond", 2.5f);
    EXPECT_EQ(uniformFloat(program.name(), "uSecond"), 2.5f);
    // "uFirst" does not occur in the shaders now attached. The call does not throw only because
    // the entry from the first link is still in the table; nothing is claimed about the value.
    EXPECT_NO_THROW(program.setUniform("uFirst", 2.5f));
}

TEST_F(ProgramTest, FailedLinkKeepsTheTable) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    const Source fragment = compile("a.frag", fragmentWith("uKept"), Source::FRAGMENT);
    // Compiles, since helper() is declared, but cannot link, since no shader defines it. That
    // makes the second link() fail after the first has already entered "uKept".
    const Source unresolved = compile(
        "bad.frag",
        "#version 450\nout vec4 color;\nvec4 helper();\nvoid main() { color = helper(); }\n",
        Source::FRAGMENT);
    Probe program;
    linkAndUse(program, vertex, fragment);
    glUseProgram(0);

    program.dettach(fragment);
    program << unresolved;
    EXPECT_FALSE(tovra::test::messageOf<shader_error>([&] { program.link(); }).empty());
    // The same shaders give the same location; with that program current the call is valid.
    Probe other;
    linkAndUse(other, vertex, fragment);
    EXPECT_NO_THROW(program.setUniform("uKept", 1.0f));
}

TEST_F(ProgramTest, KillDeletesTheProgramAndStartsAgain) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    const Source first = compile("first.frag", fragmentWith("uFirst"), Source::FRAGMENT);
    const Source second = compile("second.frag", fragmentWith("uSecond"), Source::FRAGMENT);
    Probe program;
    linkAndUse(program, vertex, first);
    // Saved now because kill() replaces the name, and the checks below need both the old and the
    // new one.
    const GLuint old = program.name();

    program.kill();
    // GL keeps a deleted program alive while it is current.
    EXPECT_EQ(glIsProgram(old), GL_TRUE);
    glUseProgram(0);
    EXPECT_EQ(glIsProgram(old), GL_FALSE) << "kill must delete the old program";

    // After kill() the object already holds a new GL program: valid, with nothing attached,
    // unlinked and not ready for use.
    EXPECT_EQ(glIsProgram(program.name()), GL_TRUE);
    EXPECT_TRUE(attachedShaders(program.name()).empty());
    EXPECT_EQ(tovra::test::messageOf<shader_error>([&] { program.link(); }), missingVertex);
    program.use();
    EXPECT_EQ(currentProgram(), 0u);

    // The same object goes through the whole cycle again with different shaders. "uFirst" is not
    // in them, so its acceptance below can only come from the link made before kill().
    linkAndUse(program, vertex, second);
    EXPECT_EQ(currentProgram(), program.name());
    EXPECT_NO_THROW(program.setUniform("uFirst", 1.0f)) << "the table is kept";
}

// Counterpart of the previous test: no program is current, so GL has no reason to postpone the
// deletion and the old name is invalid right after kill().
TEST_F(ProgramTest, KillOfAProgramNotInUseDeletesItAtOnce) {
    Probe program;
    const GLuint old = program.name();
    program.kill();
    EXPECT_EQ(glIsProgram(old), GL_FALSE);
    EXPECT_EQ(glIsProgram(program.name()), GL_TRUE);
}

// The sources are destroyed in the inner scope while the program lives on. It shows that a linked
// program needs them neither to run nor to have its uniforms set.
TEST_F(ProgramTest, SourcesMayGoOnceLinked) {
    GLuint vertexName = 0;
    GLuint name = 0;
    {
        Probe program;
        name = program.name();
        {
            const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
            const Source fragment = compile("a.frag", fragmentWith("uValue"), Source::FRAGMENT);
            vertexName = vertex.id();
            linkAndUse(program, vertex, fragment);
        }
        // Still attached, so GL only flags the shaders for deletion.
        EXPECT_EQ(glIsShader(vertexName), GL_TRUE);
        program.setUniform("uValue", 4.0f);
        EXPECT_EQ(uniformFloat(name, "uValue"), 4.0f);
        // Must come before the program's scope ends: a program that is still current would only be
        // flagged for deletion, and the checks on both names below would fail.
        glUseProgram(0);
    }
    EXPECT_EQ(glIsProgram(name), GL_FALSE);
    // Deleting the program detaches its shaders, and that completes the deletion GL had put off
    // when the sources were destroyed.
    EXPECT_EQ(glIsShader(vertexName), GL_FALSE);
}

// --- Uniforms ------------------------------------------------------------------------------

constexpr const char* uniformsText = R"(#version 450
uniform int uInt;
uniform uint uUint;
uniform float uFloat;
uniform double uDouble;
uniform int uChar;
uniform mat4 uMat4;
uniform vec2 uVec2;
uniform vec3 uVec3;
uniform uvec3 uUvec3;
uniform ivec3 uIvec3;
uniform vec4 uVec4;
uniform int uInts[4];
uniform float uFloats[4];
uniform vec2 uVec2s[4];
uniform vec4 uVec4s[4];
uniform mat4 uMat4s[3];
uniform float uUnused;
uniform Matrices {
    mat4 uBlockView;
};
// uniform float uCommentedOut;
/* uniform float
   uInABlockComment; uniform float uAfter */ uniform mat2 uMat2;
uniform mat3 uMat3;
uniform mat2x3 uMat2x3;
uniform mat3x2 uMat3x2;
uniform mat2x4 uMat2x4;
uniform mat4x2 uMat4x2;
uniform mat3x4 uMat3x4;
uniform mat4x3 uMat4x3;
uniform ivec2 uIvec2;
uniform ivec4 uIvec4;
uniform uvec2 uUvec2;
uniform uvec4 uUvec4;
uniform dvec3 uDvec3;
uniform bool uBool;
uniform bvec3 uBvec3;
uniform vec3 uVec3s[3];
uniform ivec2 uIvec2s[2];
uniform mat3 uMat3s[2];
out vec4 color;
void main() {
    vec4 s = vec4(float(uInt + uChar) + float(uUint) + uFloat + float(uDouble));
    s.xy += uMat2 * s.xy + uMat3x2 * s.xyz + uMat4x2 * s;
    s.xyz += uMat3 * s.xyz + uMat2x3 * s.xy + uMat4x3 * s + vec3(uDvec3);
    s += uMat2x4 * s.xy + uMat3x4 * s.xyz;
    s += vec4(uIvec2, uUvec2) + vec4(uIvec4) + vec4(uUvec4) + vec4(bvec4(uBvec3, uBool));
    for (int i = 0; i < 2; ++i)
        s.xyz += uMat3s[i] * uVec3s[i] + vec3(uIvec2s[i], uVec3s[2].x);
    s += uMat4 * vec4(uVec2, uVec3.x, 1.0) + vec4(uVec3, 0.0) + uVec4;
    s += vec4(vec3(uUvec3) + vec3(uIvec3), 0.0);
    for (int i = 0; i < 4; ++i)
        s += vec4(float(uInts[i]) + uFloats[i], uVec2s[i], 0.0) + uVec4s[i];
    for (int i = 0; i < 3; ++i)
        s = uMat4s[i] * s;
    color = s;
}
)";

/// A matrix whose elements, in glm's column-major order, are start, start + 1, ...
glm::mat4 counting(float start) {
    // glm indexes a matrix as matrix[column][row], so the value at column 2, row 3 of counting(1)
    // is 1 + 2 * 4 + 3 = 12. As the sixteen values differ, a transposed upload would be noticed.
    glm::mat4 matrix(0.0f);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            matrix[column][row] = start + static_cast<float>(column * 4 + row);
    return matrix;
}

// The expected side of the counting matrices: countingValues(101, 48) runs from 101 to 148, which
// is counting(101), counting(117) and counting(133) laid end to end.
std::vector<double> countingValues(double start, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(start + i);
    return values;
}

// Selects which glGetUniform function reads a value back. Boolean uniforms have no query of their
// own and are read as Int, giving 0 or 1.
enum class Read { Int, Uint, Float, Double };

// One row of the table of uniform types: which uniform to set, how to set it, and what GL must
// then return. The label becomes part of the test's name, so it must be unique and hold only
// characters GoogleTest allows there.
struct UniformCase {
    const char* label;
    const char* uniform;
    Read read;
    int elements;   // more than 1: an array, read back element by element
    int components; // per element
    // A plain function pointer, so the lambdas in the table cannot capture; everything they need
    // arrives as an argument.
    void (*set)(const Program&, bool byString);
    // Holds elements * components values. For "Mat4Array" that is 3 * 16 = 48.
    std::vector<double> expected; // every component of every element, in order
};

/// Reads every component of the uniform (or array element) at `location` as doubles.
std::vector<double> readBack(GLuint program, GLint location, Read read, int components) {
    std::vector<double> values;
    // Each query has a buffer of its own type, and the result is widened to double, which holds
    // every 32-bit integer and float exactly. That lets one comparison serve all the types.
    switch (read) {
    case Read::Int: {
        // Sixteen slots fit the largest uniform, a mat4, so components must not exceed 16. GL
        // writes a single array element per location, however long the array is.
        GLint data[16] = {};
        glGetUniformiv(program, location, data);
        values.assign(data, data + components);
        break;
    }
    case Read::Uint: {
        // Unsigned values need their own query: 4000000000 is above the largest GLint, 2147483647.
        GLuint data[16] = {};
        glGetUniformuiv(program, location, data);
        values.assign(data, data + components);
        break;
    }
    case Read::Float: {
        GLfloat data[16] = {};
        glGetUniformfv(program, location, data);
        values.assign(data, data + components);
        break;
    }
    case Read::Double: {
        // Read as doubles so that a value such as 0.1 is compared at full precision; passing
        // through float would change it.
        GLdouble data[16] = {};
        glGetUniformdv(program, location, data);
        values.assign(data, data + components);
        break;
    }
    }
    return values;
}

// GoogleTest finds this function by argument-dependent lookup and prints the label in its output
// in place of the struct's raw bytes.
void PrintTo(const UniformCase& c, std::ostream* out) {
    *out << c.label;
}

/// Sets the uniform by the literal, or by a `std::string` of it: the two setters.
template <std::size_t N, typename Value>
void both(const Program& program, bool byString, const char (&name)[N], const Value& value) {
    // The name arrives as a reference to an array, not as a pointer, so the literal reaches
    // setUniform with its array type and length intact.
    if (byString)
        program.setUniform(std::string(name), value);
    else
        program.setUniform(name, value);
}

/// A matrix of C columns and R rows whose elements, column by column, are start, start + 1, ...
template <int C, int R>
glm::mat<C, R, float> countingMatrix(float start) {
    // The step from one column to the next is R, the number of rows. countingMatrix<2, 3>(1) has
    // the columns (1, 2, 3) and (4, 5, 6), so reading it back must give 1 to 6 in order; swapped
    // dimensions would mix them up.
    glm::mat<C, R, float> matrix(0.0f);
    for (int column = 0; column < C; ++column)
        for (int row = 0; row < R; ++row)
            matrix[column][row] = start + static_cast<float>(column * R + row);
    return matrix;
}

// The parameter pairs a table row with a flag, and Combine below produces both values of the flag
// for each row: true names the uniform by std::string, false by literal.
class ProgramUniform : public ProgramTest,
                       public ::testing::WithParamInterface<std::tuple<UniformCase, bool>> {};

// Sets one uniform through Program, then collects what GL holds, element after element, into one
// list. The same shader serves each case, so its main() has to read each uniform in the table to
// keep it active.
TEST_P(ProgramUniform, SetsTheValueThatGLReadsBack) {
    const auto& [c, byString] = GetParam();
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    const Source fragment = compile("u.frag", uniformsText, Source::FRAGMENT);
    Probe program;
    linkAndUse(program, vertex, fragment);

    c.set(program, byString);

    std::vector<double> values;
    for (int element = 0; element < c.elements; ++element) {
        // Array elements are looked up one at a time, as "uInts[0]", "uInts[1]" and so on, because
        // a query returns one element only. A uniform that is no array keeps its bare name.
        const std::string name = c.elements > 1
                                     ? std::string(c.uniform) + "[" + std::to_string(element) + "]"
                                     : std::string(c.uniform);
        const GLint location = glGetUniformLocation(program.name(), name.c_str());
        // Fatal on purpose: with location -1 the query would fail and the zero-filled buffer would
        // be compared as if it were a result.
        ASSERT_NE(location, -1) << name << " must be active";
        const std::vector<double> part = readBack(program.name(), location, c.read, c.components);
        values.insert(values.end(), part.begin(), part.end());
    }
    // Comparing whole lists checks the count and the order as well as the values, so an array set
    // only in part, or with its elements shifted, fails too.
    EXPECT_EQ(values, c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Overloads, ProgramUniform,
    ::testing::Combine(::testing::Values(
        UniformCase{"Int", "uInt", Read::Int, 1, 1,
            [](const Program& p, bool s) { both(p, s, "uInt", -7); }, {-7}},
        UniformCase{"Unsigned", "uUint", Read::Uint, 1, 1,
            [](const Program& p, bool s) { both(p, s, "uUint", 4000000000u); }, {4000000000.0}},
        UniformCase{"Float", "uFloat", Read::Float, 1, 1,
            [](const Program& p, bool s) { both(p, s, "uFloat", 1.25f); }, {1.25}},
        UniformCase{"Double", "uDouble", Read::Double, 1, 1,
            [](const Program& p, bool s) { both(p, s, "uDouble", 0.1); }, {0.1}},
        UniformCase{"Char", "uChar", Read::Int, 1, 1,
            [](const Program& p, bool s) { both(p, s, "uChar", static_cast<char>(-3)); },
            {static_cast<double>(static_cast<char>(-3))}},
        UniformCase{"Mat4", "uMat4", Read::Float, 1, 16,
            [](const Program& p, bool s) { both(p, s, "uMat4", counting(1)); }, countingValues(1, 16)},
        UniformCase{"Vec2", "uVec2", Read::Float, 1, 2,
            [](const Program& p, bool s) { both(p, s, "uVec2", glm::vec2(1.5f, -2.5f)); }, {1.5, -2.5}},
        UniformCase{"Vec3", "uVec3", Read::Float, 1, 3,
            [](const Program& p, bool s) { both(p, s, "uVec3", glm::vec3(1, 2, 3)); }, {1, 2, 3}},
        UniformCase{"Uvec3", "uUvec3", Read::Uint, 1, 3,
            [](const Program& p, bool s) { both(p, s, "uUvec3", glm::uvec3(4, 5, 4000000000u)); },
            {4, 5, 4000000000.0}},
        UniformCase{"Ivec3", "uIvec3", Read::Int, 1, 3,
            [](const Program& p, bool s) { both(p, s, "uIvec3", glm::ivec3(-1, 0, 7)); }, {-1, 0, 7}},
        UniformCase{"Vec4", "uVec4", Read::Float, 1, 4,
            [](const Program& p, bool s) { both(p, s, "uVec4", glm::vec4(1, 2, 3, 4)); }, {1, 2, 3, 4}},
        UniformCase{"IntArray", "uInts", Read::Int, 4, 1,
            [](const Program& p, bool s) { both(p, s, "uInts", std::vector<int>{9, -8, 7, -6}); },
            {9, -8, 7, -6}},
        UniformCase{"FloatArray", "uFloats", Read::Float, 4, 1,
            [](const Program& p, bool s) {
                // These fractions are exact in binary, so the floats read back equal the doubles
                // they are compared with.
                both(p, s, "uFloats", std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f});
            },
            {0.5, 1.5, 2.5, 3.5}},
        UniformCase{"Vec2Array", "uVec2s", Read::Float, 4, 2,
            [](const Program& p, bool s) {
                both(p, s, "uVec2s", std::vector<glm::vec2>{{1, 2}, {3, 4}, {5, 6}, {7, 8}});
            },
            {1, 2, 3, 4, 5, 6, 7, 8}},
        UniformCase{"Vec4Array", "uVec4s", Read::Float, 4, 4,
            [](const Program& p, bool s) {
                both(p, s, "uVec4s", std::vector<glm::vec4>{
                    {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
            },
            countingValues(1, 16)},
        UniformCase{"Mat4Array", "uMat4s", Read::Float, 3, 16,
            [](const Program& p, bool s) {
                // The starting values are 16 apart, so the matrices cover 101-116, 117-132 and
                // 133-148 without overlap, and a swapped or skipped matrix shows up in the result.
                both(p, s, "uMat4s",
                             std::vector<glm::mat4>{counting(101), counting(117), counting(133)});
            },
            countingValues(101, 48)},
        UniformCase{"Mat2", "uMat2", Read::Float, 1, 4,
            [](const Program& p, bool s) { both(p, s, "uMat2", countingMatrix<2, 2>(1)); }, countingValues(1, 4)},
        UniformCase{"Mat3", "uMat3", Read::Float, 1, 9,
            [](const Program& p, bool s) { both(p, s, "uMat3", countingMatrix<3, 3>(1)); }, countingValues(1, 9)},
        UniformCase{"Mat2x3", "uMat2x3", Read::Float, 1, 6,
            [](const Program& p, bool s) { both(p, s, "uMat2x3", countingMatrix<2, 3>(1)); }, countingValues(1, 6)},
        UniformCase{"Mat3x2", "uMat3x2", Read::Float, 1, 6,
            [](const Program& p, bool s) { both(p, s, "uMat3x2", countingMatrix<3, 2>(1)); }, countingValues(1, 6)},
        UniformCase{"Mat2x4", "uMat2x4", Read::Float, 1, 8,
            [](const Program& p, bool s) { both(p, s, "uMat2x4", countingMatrix<2, 4>(1)); }, countingValues(1, 8)},
        UniformCase{"Mat4x2", "uMat4x2", Read::Float, 1, 8,
            [](const Program& p, bool s) { both(p, s, "uMat4x2", countingMatrix<4, 2>(1)); }, countingValues(1, 8)},
        UniformCase{"Mat3x4", "uMat3x4", Read::Float, 1, 12,
            [](const Program& p, bool s) { both(p, s, "uMat3x4", countingMatrix<3, 4>(1)); }, countingValues(1, 12)},
        UniformCase{"Mat4x3", "uMat4x3", Read::Float, 1, 12,
            [](const Program& p, bool s) { both(p, s, "uMat4x3", countingMatrix<4, 3>(1)); }, countingValues(1, 12)},
        UniformCase{"Ivec2", "uIvec2", Read::Int, 1, 2,
            [](const Program& p, bool s) { both(p, s, "uIvec2", glm::ivec2(-5, 6)); }, {-5, 6}},
        UniformCase{"Ivec4", "uIvec4", Read::Int, 1, 4,
            [](const Program& p, bool s) { both(p, s, "uIvec4", glm::ivec4(-1, 2, -3, 4)); }, {-1, 2, -3, 4}},
        UniformCase{"Uvec2", "uUvec2", Read::Uint, 1, 2,
            [](const Program& p, bool s) { both(p, s, "uUvec2", glm::uvec2(7, 4000000000u)); }, {7, 4000000000.0}},
        UniformCase{"Uvec4", "uUvec4", Read::Uint, 1, 4,
            [](const Program& p, bool s) { both(p, s, "uUvec4", glm::uvec4(1, 2, 3, 4)); }, {1, 2, 3, 4}},
        UniformCase{"Dvec3", "uDvec3", Read::Double, 1, 3,
            [](const Program& p, bool s) { both(p, s, "uDvec3", glm::dvec3(0.1, 0.2, 0.3)); }, {0.1, 0.2, 0.3}},
        UniformCase{"Bool", "uBool", Read::Int, 1, 1,
            [](const Program& p, bool s) { both(p, s, "uBool", true); }, {1}},
        UniformCase{"Bvec3", "uBvec3", Read::Int, 1, 3,
            [](const Program& p, bool s) { both(p, s, "uBvec3", glm::bvec3(true, false, true)); }, {1, 0, 1}},
        UniformCase{"Vec3Array", "uVec3s", Read::Float, 3, 3,
            [](const Program& p, bool s) {
                // Three components per element is where a wrong stride would show: stepping by
                // four floats would put 5 instead of 4 at the start of the second element.
                both(p, s, "uVec3s", std::vector<glm::vec3>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
            },
            countingValues(1, 9)},
        UniformCase{"Ivec2Array", "uIvec2s", Read::Int, 2, 2,
            [](const Program& p, bool s) { both(p, s, "uIvec2s", std::vector<glm::ivec2>{{1, -2}, {3, -4}}); },
            {1, -2, 3, -4}},
        UniformCase{"Mat3Array", "uMat3s", Read::Float, 2, 9,
            [](const Program& p, bool s) {
                // The second matrix starts at 10 because the first uses up 1 to 9, so both
                // together read back as 1 to 18.
                both(p, s, "uMat3s", std::vector<glm::mat3>{countingMatrix<3, 3>(1), countingMatrix<3, 3>(10)});
            },
            countingValues(1, 18)}),
        ::testing::Bool()),
    [](const auto& info) {
        // Builds names such as "Mat3ByString" and "Mat3ByLiteral". The suffix is needed because
        // each label occurs twice and GoogleTest requires unique names.
        return std::string(std::get<0>(info.param).label) +
               (std::get<1>(info.param) ? "ByString" : "ByLiteral");
    });
// clang-format on

TEST_F(ProgramTest, PartOfAnArrayCanBeSet) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    const Source fragment = compile("u.frag", uniformsText, Source::FRAGMENT);
    Probe program;
    linkAndUse(program, vertex, fragment);
    // Two values go into an array of four. The empty vector that follows must neither throw nor
    // disturb them, and element 2 still has the 0 that linking gave it.
    program.setUniform("uFloats", std::vector<float>{5.0f, 6.0f});
    program.setUniform("uFloats", std::vector<float>{});
    EXPECT_EQ(uniformFloat(program.name(), "uFloats[0]"), 5.0f);
    EXPECT_EQ(uniformFloat(program.name(), "uFloats[1]"), 6.0f);
    EXPECT_EQ(uniformFloat(program.name(), "uFloats[2]"), 0.0f);
}

// Goes through the reasons a name can be refused and compares the full message for each one. The
// message names the program, its files in the order they were attached, and what is known about
// the uniform.
TEST_F(ProgramTest, NameNotInTheTableIsOutOfRange) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    const Source fragment = compile("u.frag", uniformsText, Source::FRAGMENT);
    Probe program;
    linkAndUse(program, vertex, fragment);
    // Declared but unused, so GL does not make it active.
    ASSERT_EQ(glGetUniformLocation(program.name(), "uUnused"), -1);
    // With no program current, any uniform call would raise GL_INVALID_OPERATION.
    glUseProgram(0);

    // The same paths that compile() wrote to, since the messages quote them.
    const std::string file = (dir / "u.frag").string();
    const std::string owner = "Program " + std::to_string(program.name());
    const std::string files = " (" + (dir / "a.vert").string() + ", " + file + ")";
    // Each row holds a name to try and the ending its message must have. "uInts[9]" fails because
    // the array has indices 0 to 3. The names that occur only inside GLSL comments must be
    // reported as undeclared, so the search for declarations has to skip both comment styles.
    const struct {
        std::string name;
        std::string says;
    } absent[] = {
        {"uUnused",
         "it is declared in " + file + " but not active (the compiler removed it as unused)"},
        {"uNeverDeclared", "no shader of the program declares it (unknown)"},
        {"uInts[9]", "the array has 4 elements"},
        {"uCommentedOut", "no shader of the program declares it (unknown)"},
        {"uBlockView", "it is a member of the uniform block \"Matrices\" declared in " + file +
                           ": a block's members are set through its buffer (UniformBuffer)"},
        {"uInABlockComment", "no shader of the program declares it (unknown)"},
        {"uAfter", "no shader of the program declares it (unknown)"},
        {"uInts.x", "\"uInts\" is active, but has no member or element of this name"},
        {"", "no shader of the program declares it (unknown)"},
    };
    for (const auto& [name, says] : absent) {
        const std::string expected =
            owner + files + " has no active uniform \"" + name + "\": " + says;
        try {
            // The name is a std::string here, so this goes through the string setter; the loop
            // after this one repeats the check with a literal.
            program.setUniform(name, 1.0f);
            // Not fatal, so the remaining names are still tried after one fails to throw.
            ADD_FAILURE() << "no exception for \"" << name << "\"";
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
    // A literal says the same, looked up before or not.
    for (int twice = 0; twice < 2; ++twice)
        EXPECT_EQ(
            tovra::test::messageOf<std::out_of_range>([&] { program.setUniform("uUnused", 1.0f); }),
            owner + files + " has no active uniform \"uUnused\": " + absent[0].says);
    // Never linked, so its table is empty and even a name that is valid in the other program is
    // refused.
    const Program unlinked;
    EXPECT_THROW(unlinked.setUniform("uInt", 1), std::out_of_range);
    // Killed, the program has no stage: the text says so rather than call "uInts" active.
    program.kill();
    // The name is read again because kill() changed it, which makes the prefix built earlier out
    // of date. With nothing attached, the list of files gives way to "no stage attached".
    const std::string killed = "Program " + std::to_string(program.name()) +
                               " (no stage attached) has no active uniform \"uInts[2]\": ";
    EXPECT_EQ(tovra::test::messageOf<std::out_of_range>([&] { program.setUniform("uInts[2]", 1); }),
              killed + "the program has no linked stage (attach its stages and link it)");
    // No program has been current since glUseProgram(0), so a refused call that reached GL would
    // have left an error behind.
    EXPECT_NO_GL_ERROR() << "a uniform call was made";
}

// A struct array's bare name is no uniform GL sets (it raised GL_INVALID_OPERATION at the
// location of whichever member came last): refused, naming the members, with nothing set.
TEST_F(ProgramTest, AStructArraysBareNameIsRefusedNamingItsMembers) {
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    // main() reads each member of both elements, which keeps all four active. The refusal lists
    // active members, so dropping one here would change the expected text.
    const Source fragment = compile("s.frag", R"(#version 450
struct S { float a; float b; };
uniform S s[2];
out vec4 color;
void main() { color = vec4(s[0].a, s[0].b, s[1].a, s[1].b); }
)",
                                    Source::FRAGMENT);
    Probe program;
    linkAndUse(program, vertex, fragment);
    const std::string refusal = "Cannot set uniform \"" + std::string("s") + "\" of program " +
                                std::to_string(program.name()) +
                                ": it is a struct or an array of structs, which GL sets member by "
                                "member: s[0].a, s[0].b, s[1].a, s[1].b.";
    // std::invalid_argument, unlike the std::out_of_range for an unknown name: the name exists,
    // but it does not stand for a single value.
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>([&] { program.setUniform("s", 5.0f); }),
              refusal);
    // setUniformIfActive refuses a struct in the same way instead of treating it as merely
    // inactive. Naming one element narrows the list to that element's two members.
    EXPECT_EQ(tovra::test::messageOf<std::invalid_argument>(
                  [&] { (void)program.setUniformIfActive("s[1]", 5.0f); }),
              "Cannot set uniform \"s[1]\" of program " + std::to_string(program.name()) +
                  ": it is a struct or an array of structs, which GL sets member by member: "
                  "s[1].a, s[1].b.");
    // Linking sets uniforms to 0, so finding 0 in each member shows that neither refused call
    // wrote its 5.0f anywhere.
    for (const char* name : {"s[0].a", "s[0].b", "s[1].a", "s[1].b"})
        EXPECT_EQ(uniformFloat(program.name(), name), 0.0f) << name;
    EXPECT_NO_GL_ERROR();
}

TEST_F(ProgramTest, LongNamesAreCutTo63Characters) {
    // "uLong" has 5 characters and 65 more make 70, which is 7 over the limit of 63.
    const std::string longName = "uLong" + std::string(65, 'a');   // 70 characters
    const std::string arrayName = "uArray" + std::string(54, 'b'); // 60, and "[0]" makes 63
    const Source vertex = compile("a.vert", vertexText, Source::VERTEX);
    // The shader reads the long uniform and both array elements, so all of them are active and
    // have locations to compare.
    const Source fragment =
        compile("l.frag",
                "#version 450\nuniform float " + longName + ";\nuniform float " + arrayName +
                    "[2];\nout vec4 color;\nvoid main() { color = vec4(" + longName + ", " +
                    arrayName + "[0], " + arrayName + "[1], 0.0); }\n",
                Source::FRAGMENT);
    Probe program;
    linkAndUse(program, vertex, fragment);

    const std::string cut = longName.substr(0, 63);
    // The whole name is entered too, beside the cut one, with its own location.
    program.setUniform(longName, 1.0f);
    EXPECT_EQ(uniformFloat(program.name(), longName), 1.0f);
    // GL gives the cut name no location, so it is not entered: it is as unknown as any other.
    ASSERT_EQ(glGetUniformLocation(program.name(), cut.c_str()), -1);
    EXPECT_THROW(program.setUniform(cut, 2.0f), std::out_of_range);
    // The value is still 1, not 2: the refused cut name did not fall through to the uniform it was
    // cut from.
    EXPECT_EQ(uniformFloat(program.name(), longName), 1.0f);

    // Exactly 63 characters with the suffix: nothing is cut, element 0's location is kept.
    program.setUniform(arrayName, std::vector<float>{3.0f, 4.0f});
    EXPECT_EQ(uniformFloat(program.name(), arrayName + "[0]"), 3.0f);
    EXPECT_EQ(uniformFloat(program.name(), arrayName + "[1]"), 4.0f);
}

} // namespace
