/*
 * Checks Source, the owner of a single GL shader object, against a live context: loading a file as
 * each stage, replacing and releasing the shader, and the distinct errors for missing, unreadable
 * and uncompilable files. The tests write a shader to a temporary directory, load it, and then ask
 * GL itself whether the shader exists, what text it holds and what its log says. A failed load
 * does not bring the old shader back, since the held one is dropped first. After a compile error
 * load keeps the new, failed shader, while a throwing constructor must leave none.
 */
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <type_traits>
#include <typeinfo>
#include <unistd.h>

#include <tovra/Source.hpp>
#include <tovra/shader_error.hpp>

#include "Files.hpp"
#include "GLContext.hpp"
#include "Throws.hpp"

namespace {

namespace fs = std::filesystem;
using tovra::Source;
using tovra::error::shader_error;

constexpr const char* vertexText = "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n";
constexpr const char* fragmentText =
    "#version 450\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
constexpr const char* brokenText = "#version 450\nvoid main() { undeclared = 1.0; }\n";

GLint shaderParameter(GLuint shader, GLenum parameter) {
    // GL leaves the output untouched when the query fails, so -1 shows up as an impossible answer.
    GLint value = -1;
    glGetShaderiv(shader, parameter, &value);
    return value;
}

/// The text GL holds for `shader`.
std::string glSource(GLuint shader) {
    // The reported length includes the terminating zero, which the resize cuts off. A shader
    // without source reports 0, and the test for that keeps the subtraction from wrapping round to
    // a huge size.
    const GLint length = shaderParameter(shader, GL_SHADER_SOURCE_LENGTH);
    std::string text(static_cast<std::size_t>(length), '\0');
    glGetShaderSource(shader, length, nullptr, text.data());
    text.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return text;
}

/// GL's whole info log for `shader`, however long.
std::string glLog(GLuint shader) {
    const GLint length = shaderParameter(shader, GL_INFO_LOG_LENGTH);
    std::string log(static_cast<std::size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return log;
}

/// How many of the names 1 to `last` are shaders.
int shadersUpTo(GLuint last) {
    int count = 0;
    for (GLuint name = 1; name <= last; ++name)
        count += glIsShader(name) == GL_TRUE ? 1 : 0;
    return count;
}

class SourceTest : public tovra::test::GLTest {
protected:
    fs::path write(const std::string& name, std::string_view text) const {
        const fs::path file = dir / name;
        tovra::test::writeFile(file, text);
        return file;
    }

    /// The message of the `std::runtime_error` (of that exact type) that `action` throws.
    template <typename Action>
    static std::string runtimeErrorOf(Action action) {
        try {
            action();
        } catch (const std::runtime_error& error) {
            // typeid on a reference to a polymorphic object gives the thrown type, so a class
            // derived from std::runtime_error is caught here but still fails the check.
            EXPECT_EQ(typeid(error), typeid(std::runtime_error));
            return error.what();
        }
        ADD_FAILURE() << "no exception";
        return "";
    }

    tovra::test::TempDir dir;
};

TEST_F(SourceTest, TypeTraits) {
    static_assert(!std::is_copy_constructible_v<Source>);
    static_assert(!std::is_copy_assignable_v<Source>);
    static_assert(!std::is_polymorphic_v<Source>);
    // Categorie values stand for GL's own, so the type has to be GLenum underneath and the numbers
    // below have to equal GL's shader type constants.
    static_assert(std::is_same_v<std::underlying_type_t<Source::Categorie>, GLenum>);
    static_assert(sizeof(Source::Categorie) == 4);
    static_assert(Source::VERTEX == 35633 && Source::FRAGMENT == 35632);
    static_assert(Source::GEOMETRY == 36313 && Source::COMPUTE == 37305);
    static_assert(Source::TESS_EVALUATION == 36487 && Source::TESS_CONTROL == 36488);
}

TEST_F(SourceTest, DefaultHoldsNothing) {
    {
        // The inner scope ends the object's life before the GL error check, so the check covers
        // the destructor of an empty Source too.
        const Source source;
        EXPECT_EQ(source.id(), 0u);
        EXPECT_EQ(source.categorie(), Source::Categorie{});
        EXPECT_FALSE(source.usable());
    }
    EXPECT_NO_GL_ERROR();
}

struct StageCase {
    const char* label;
    Source::Categorie stage;
    const char* text;
};

void PrintTo(const StageCase& c, std::ostream* out) {
    *out << c.label;
}

class SourceStage : public SourceTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(SourceStage, CompilesTheFileAsThatStage) {
    const fs::path file = write("shader.glsl", GetParam().text);
    GLuint name = 0;
    {
        const Source source(file, GetParam().stage);
        name = source.id();
        ASSERT_NE(name, 0u);
        EXPECT_TRUE(source.usable());
        EXPECT_EQ(source.categorie(), GetParam().stage);
        EXPECT_EQ(glIsShader(name), GL_TRUE);
        EXPECT_EQ(shaderParameter(name, GL_SHADER_TYPE), static_cast<GLint>(GetParam().stage));
        EXPECT_EQ(shaderParameter(name, GL_COMPILE_STATUS), GL_TRUE) << glLog(name);
        EXPECT_EQ(glSource(name), GetParam().text);
    }
    EXPECT_EQ(glIsShader(name), GL_FALSE) << "the destructor deletes the shader";
}

INSTANTIATE_TEST_SUITE_P(
    Stages, SourceStage,
    ::testing::Values(
        StageCase{"Vertex", Source::VERTEX, vertexText},
        StageCase{"Fragment", Source::FRAGMENT, fragmentText},
        StageCase{"Geometry", Source::GEOMETRY,
                  "#version 450\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                  "void main() { gl_Position = vec4(0.0); EmitVertex(); }\n"},
        StageCase{"TessControl", Source::TESS_CONTROL,
                  "#version 450\nlayout(vertices = 1) out;\n"
                  "void main() { gl_TessLevelOuter[0] = 1.0; }\n"},
        StageCase{"TessEvaluation", Source::TESS_EVALUATION,
                  "#version 450\nlayout(isolines) in;\nvoid main() { gl_Position = vec4(0.0); }\n"},
        StageCase{"Compute", Source::COMPUTE,
                  "#version 450\nlayout(local_size_x = 1) in;\nvoid main() {}\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SourceTest, LoadReplacesTheHeldShader) {
    Source source(write("a.vert", vertexText), Source::VERTEX);
    // Has to be read before load, which changes id(). The check on it afterwards needs the new
    // shader to have a different name from the deleted one.
    const GLuint old = source.id();
    source.load(write("b.frag", fragmentText), Source::FRAGMENT);
    EXPECT_EQ(glIsShader(old), GL_FALSE);
    EXPECT_EQ(glIsShader(source.id()), GL_TRUE);
    EXPECT_EQ(shaderParameter(source.id(), GL_SHADER_TYPE), GL_FRAGMENT_SHADER);
    EXPECT_EQ(source.categorie(), Source::FRAGMENT);
}

TEST_F(SourceTest, ReleaseDeletesTheShaderAndForgetsTheStage) {
    Source source(write("a.vert", vertexText), Source::VERTEX);
    const GLuint old = source.id();
    source.release();
    EXPECT_EQ(glIsShader(old), GL_FALSE);
    EXPECT_EQ(source.id(), 0u);
    EXPECT_EQ(source.categorie(), Source::Categorie{});
    EXPECT_FALSE(source.usable());
    // Releasing twice is allowed: nothing is held any more, and no GL error may result.
    source.release();
    EXPECT_NO_GL_ERROR();
}

TEST_F(SourceTest, MissingFileNamesThePathAsPassed) {
    for (const fs::path& path : {fs::path("no/such/dir/shader.vert"), dir / "absent.vert"}) {
        Source source;
        // The path comes back exactly as given, unlike in compile errors, which carry the
        // canonical one; std::filesystem::canonical would throw for a file that does not exist.
        EXPECT_EQ(runtimeErrorOf([&] { source.load(path, Source::VERTEX); }),
                  "Can't open : " + path.string());
        EXPECT_FALSE(source.usable());
        EXPECT_EQ(runtimeErrorOf([&] { Source(path, Source::VERTEX); }),
                  "Can't open : " + path.string());
    }
}

TEST_F(SourceTest, LoadDeletesTheHeldShaderEvenWhenTheNewFileIsMissing) {
    Source source(write("a.vert", vertexText), Source::VERTEX);
    const GLuint old = source.id();
    // The old shader is gone although nothing replaces it: load gives no rollback, so callers
    // cannot go on using the former shader after a failure.
    EXPECT_EQ(runtimeErrorOf([&] { source.load(dir / "absent.frag", Source::FRAGMENT); }),
              "Can't open : " + (dir / "absent.frag").string());
    EXPECT_EQ(glIsShader(old), GL_FALSE);
    EXPECT_EQ(source.id(), 0u);
    EXPECT_EQ(source.categorie(), Source::Categorie{});
}

TEST_F(SourceTest, FileThatCannotBeOpenedIsAStreamFailure) {
    // Tests run as root, so permission bits would not stop the open; a socket does.
    const fs::path socketPath = dir / "socket";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. The address was zero-initialised and at most size - 1
    // characters are copied, so the path stays terminated; a longer one would be cut and bind a
    // different name from the one the test loads.
    ASSERT_LT(socketPath.string().size(), sizeof(address.sun_path));
    socketPath.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    // Binding creates the socket's entry in the file system. The path therefore exists, but open()
    // refuses it, which sets this case apart from a missing file and its `Can't open` message.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

    Source source(write("a.vert", vertexText), Source::VERTEX);
    const GLuint old = source.id();
    EXPECT_EQ(runtimeErrorOf([&] { source.load(socketPath, Source::VERTEX); }), "Stream fail.");
    EXPECT_EQ(glIsShader(old), GL_FALSE);
    EXPECT_FALSE(source.usable());
    ::close(fd);
}

TEST_F(SourceTest, DirectoryIsAStreamFailure) {
    // A directory opens as a stream on Linux; the failure only shows when reading.
    Source source;
    EXPECT_EQ(runtimeErrorOf([&] { source.load(dir.path(), Source::VERTEX); }), "Stream fail.");
    EXPECT_FALSE(source.usable());
}

TEST_F(SourceTest, CompileFailureCarriesTheCanonicalPathAndTheLog) {
    const fs::path real = write("broken.frag", brokenText);
    fs::create_directory(dir / "sub");
    fs::create_symlink(real, dir / "link.frag");
    // Relative, through "..", and through a symbolic link: the message names the real file.
    const fs::path path = fs::relative(dir / "sub" / ".." / "link.frag", fs::current_path());
    ASSERT_TRUE(path.is_relative());

    Source source;
    const std::string message =
        tovra::test::messageOf<shader_error>([&] { source.load(path, Source::FRAGMENT); });
    // The assertion comes first because everything after it queries the shader, including the log
    // from which the expected message is built. Building it this way keeps the test free of any
    // driver's wording.
    ASSERT_TRUE(source.usable()) << "a failed shader is kept";
    EXPECT_EQ(glIsShader(source.id()), GL_TRUE);
    EXPECT_EQ(shaderParameter(source.id(), GL_COMPILE_STATUS), GL_FALSE);
    EXPECT_EQ(source.categorie(), Source::FRAGMENT);
    const std::string log = glLog(source.id());
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(message, fs::canonical(real).string() + " : \n " + log);

    const GLuint failed = source.id();
    source.release();
    EXPECT_EQ(glIsShader(failed), GL_FALSE);
    EXPECT_EQ(source.id(), 0u);
    EXPECT_EQ(source.categorie(), Source::Categorie{});
}

TEST_F(SourceTest, EmptyFileFailsToCompile) {
    // An empty file is read without error; the failure comes from the compiler, and so the
    // exception is a shader_error with the usual path and log.
    const fs::path file = write("empty.vert", "");
    Source source;
    const std::string message =
        tovra::test::messageOf<shader_error>([&] { source.load(file, Source::VERTEX); });
    ASSERT_TRUE(source.usable());
    EXPECT_EQ(glSource(source.id()), "");
    EXPECT_EQ(message, fs::canonical(file).string() + " : \n " + glLog(source.id()));
}

TEST_F(SourceTest, GLSeesOnlyTheTextBeforeAZeroByte) {
    const std::string valid = vertexText;
    // The zero is added as a one-character string because a zero inside a literal would end it
    // when converted to std::string. What follows is not GLSL, so a successful compile shows that
    // GL stopped at the zero.
    const fs::path file = write("zero.vert", valid + std::string(1, '\0') + "this is no GLSL");
    const Source source(file, Source::VERTEX);
    EXPECT_EQ(shaderParameter(source.id(), GL_COMPILE_STATUS), GL_TRUE);
    EXPECT_EQ(glSource(source.id()), valid);
}

// The file is read in pieces; GL gets all of it, whatever its length against a piece's 4,096
// bytes, and the statement at its end still counts.
TEST_F(SourceTest, GLGetsTheWholeOfALongFile) {
    const std::string head = "#version 450\nout vec4 color;\nvoid main() {\n";
    const std::string filler = "    // a comment to fill the file\n";
    const std::string tail = "    color = vec4(1.0);\n}\n";
    // The lengths lie just below, on and just above one piece, just past three pieces, and far
    // beyond.
    for (const std::size_t length : {4095u, 4096u, 4097u, 3u * 4096u + 1u, 100000u}) {
        SCOPED_TRACE(length);
        std::string text = head;
        // Whole comment lines are added while one more still leaves room for the tail; spaces then
        // make up the rest. For 4,095, the 43-character head and 118 lines of 34 give 4,055, the
        // tail takes 25, and 15 spaces remain. The subtraction cannot go below zero, since the
        // loop stops while the tail still fits.
        while (text.size() + filler.size() + tail.size() <= length)
            text += filler;
        text += std::string(length - text.size() - tail.size(), ' ') + tail;
        ASSERT_EQ(text.size(), length);
        const Source source(write("long.frag", text), Source::FRAGMENT);
        EXPECT_EQ(shaderParameter(source.id(), GL_COMPILE_STATUS), GL_TRUE);
        EXPECT_EQ(shaderParameter(source.id(), GL_SHADER_SOURCE_LENGTH),
                  static_cast<GLint>(length + 1));
        EXPECT_EQ(glSource(source.id()), text);
    }
}

TEST_F(SourceTest, CompileLogIsCutTo511Characters) {
    std::string text = "#version 450\nvoid main() {\n";
    for (int i = 0; i < 40; ++i)
        text += "    undeclared" + std::to_string(i) + " = 1.0;\n";
    text += "}\n";
    const fs::path file = write("noisy.vert", text);
    Source source;
    const std::string message =
        tovra::test::messageOf<shader_error>([&] { source.load(file, Source::VERTEX); });
    const std::string log = glLog(source.id());
    ASSERT_GT(log.size(), 511u) << "the driver must give a long log for this test";
    const std::string prefix = fs::canonical(file).string() + " : \n ";
    // Only the log is cut, to 511 characters; the path and separator in front of it do not count
    // towards the limit.
    EXPECT_EQ(message, prefix + log.substr(0, 511));
}

TEST_F(SourceTest, StageGLCannotCreateIsAShaderError) {
    const fs::path file = write("a.vert", vertexText);
    const auto invalid = static_cast<Source::Categorie>(12345);
    Source source(file, Source::VERTEX);
    const GLuint old = source.id();
    const std::string message =
        tovra::test::messageOf<shader_error>([&] { source.load(file, invalid); });
    // glCreateShader's error is still pending after load threw. Reading it checks its kind and
    // also clears it, so the check at the end sees an error raised by the constructor alone.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(message,
              fs::canonical(file).string() +
                  " : \n Cannot create a shader of stage 12345: glCreateShader gave 0 (a stage "
                  "this context does not have, or no current OpenGL context on this thread?)");
    EXPECT_EQ(glIsShader(old), GL_FALSE);
    EXPECT_EQ(source.id(), 0u);
    EXPECT_FALSE(source.usable());

    EXPECT_FALSE(tovra::test::messageOf<shader_error>([&] { Source(file, invalid); }).empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

TEST_F(SourceTest, ConstructorThatFailsToCompileLeavesNoShaderBehind) {
    const fs::path file = write("broken.frag", brokenText);
    // Names are handed out upwards, so the window above the newest name covers the next ones.
    const GLuint probe = glCreateShader(GL_VERTEX_SHADER);
    glDeleteShader(probe);
    const GLuint last = probe + 64;
    const int before = shadersUpTo(last);
    // After the throw there is no Source whose destructor could delete the shader, so the
    // constructor has to see to it. One left behind would take a name in the window of 64 and
    // raise the count by one.
    EXPECT_FALSE(
        tovra::test::messageOf<shader_error>([&] { Source(file, Source::FRAGMENT); }).empty());
    EXPECT_EQ(shadersUpTo(last), before);
}

} // namespace
