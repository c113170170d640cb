/*
 * Checks how shader files that include other files are expanded, compiled and reported on when
 * they fail. Each test writes small GLSL files into a temporary directory and loads the top one
 * through Source. Tests of success read back from GL the text or compile status of the shader,
 * while tests of failure catch the shader_error and compare its message, log and diagnostics with
 * the file and line where the mistake was put. A table of mistakes covers each file of an include
 * chain under two GLSL versions, and the last test carries the same reporting over to linking a
 * Program.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/shader_error.hpp>

#include "Files.hpp"
#include "GLContext.hpp"

namespace {

using tovra::Program;
using tovra::Source;
using tovra::error::Diagnostic;
using tovra::error::shader_error;

// GL's length counts the terminating null, but the count it writes back does not, so the string is
// cut to the latter before it is compared.
std::string shaderSource(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderSource(shader, length, &written, text.data());
    text.resize(static_cast<std::size_t>(written));
    return text;
}

// Asks GL for the log directly, sized to its whole length, so that a log kept by the library can
// be compared with an uncut one.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, log.data());
    log.resize(static_cast<std::size_t>(written));
    return log;
}

class SourceIncludeTest : public tovra::test::GLTest {
protected:
    // Makes the parent directories first, so a name such as "lib/inner/scale.glsl" works in an
    // empty directory. The path returned is not canonical, so tests put it through canonical()
    // where the message holds the resolved form. Writing a name again replaces that file.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        const std::filesystem::path file = dir / name;
        std::filesystem::create_directories(file.parent_path());
        tovra::test::writeFile(file, text);
        return file;
    }

    /// The error of loading `file` as a fragment shader; fails the test when none is thrown.
    static shader_error failure(const std::filesystem::path& file) {
        Source source;
        try {
            source.load(file, Source::FRAGMENT);
        } catch (const shader_error& error) {
            return error;
        }
        // ADD_FAILURE records the failure and carries on. FAIL would return without a value, which
        // a function returning shader_error cannot do.
        ADD_FAILURE() << "no shader_error for " << file;
        return shader_error("", nullptr);
    }

    tovra::test::TempDir dir;
};

TEST_F(SourceIncludeTest, AFileWithoutIncludeReachesGLByteForByte) {
    // The CRLF, the directive inside a comment and the missing final newline would each show if
    // the text were rewritten on its way to GL.
    const std::string text = "#version 330\r\n// #include \"not/a/directive.glsl\"\n"
                             "out vec4 color; // include\nvoid main() { color = vec4(1.0); }";
    const Source source(write("plain.frag", text), Source::FRAGMENT);
    EXPECT_EQ(shaderSource(source.id()), text);
}

TEST_F(SourceIncludeTest, IncludedFilesAreExpandedRelativeToTheIncludingFile) {
    // "inner/scale.glsl" exists under lib/ and not beside main.frag, so it is found only if the
    // search starts from the including file's directory. The comment after the directive must be
    // accepted too.
    write("lib/colour.glsl", "#include \"inner/scale.glsl\" // nested\n"
                             "vec4 colour() { return vec4(scale()); }\n");
    write("lib/inner/scale.glsl", "float scale() { return 0.5; }");
    const auto file = write("main.frag", "#version 330\n#include \"lib/colour.glsl\"\n"
                                         "out vec4 color;\nvoid main() { color = colour(); }\n");
    const Source source(file, Source::FRAGMENT);
    GLint compiled = GL_FALSE;
    glGetShaderiv(source.id(), GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE);
    const std::string text = shaderSource(source.id());
    // scale.glsl was written without a final newline, yet one is expected after its text: without
    // it, whatever follows would join its last line.
    EXPECT_NE(text.find("float scale() { return 0.5; }\n"), std::string::npos) << text;
    EXPECT_NE(text.find("#line "), std::string::npos) << text;
    EXPECT_EQ(text.find("#include"), std::string::npos) << text;
}

// One mistake to plant and where its report must point. The line is counted from 1 within the
// named file, not within the expanded text.
struct ErrorPlace {
    const char* name;
    // Up to GLSL 1.50, `#line n` gives the following line the number n + 1; from 3.30 it gives it
    // n. Expansion that ignored the version would be one line off in either the 150 or the 330
    // rows.
    const char* version;
    // The error is put in this file of the chain main.frag -> a.glsl -> b.glsl.
    const char* file;
    unsigned line;
    // The line put there, and what the diagnostic's text must hold.
    const char* bad = "float broken() { return undeclared_name; }";
    const char* expected = "undeclared_name";
};

// GoogleTest finds this by its name and uses it to print the parameter in failure messages, in
// place of the struct's raw bytes.
void PrintTo(const ErrorPlace& place, std::ostream* out) {
    *out << place.name;
}

const ErrorPlace errorPlaces[] = {
    {"MainBeforeIncludes", "330", "main.frag", 2},
    {"MainAfterIncludes", "330", "main.frag", 5},
    {"IncludedFile", "330", "a.glsl", 3},
    {"NestedInclude", "330", "b.glsl", 2},
    {"NestedIncludeOldLineRule", "150", "b.glsl", 2},
    {"MainAfterIncludesOldLineRule", "150", "main.frag", 5},
    // Reported by the preprocessor, in a log line of its own form.
    {"PreprocessorErrorInIncludedFile", "330", "b.glsl", 2, "#error custom failure", "custom"},
    {"PreprocessorErrorInMain", "330", "main.frag", 4, "#if", "#if"},
};

class SourceIncludeErrors : public SourceIncludeTest,
                            public ::testing::WithParamInterface<ErrorPlace> {};

TEST_P(SourceIncludeErrors, DiagnosticNamesTheFileAndLineOfTheError) {
    const ErrorPlace& place = GetParam();
    const std::string bad = place.bad;
    // Joins the lines of one file, putting the bad line in place of the one at place.line if this
    // is the chosen file. It replaces and does not insert, so the other lines keep their numbers:
    // for {"a.glsl", 3}, index 2 is swapped and a.glsl still has three lines.
    auto body = [&](const char* file, std::vector<std::string> lines) {
        std::string text;
        for (std::size_t index = 0; index < lines.size(); ++index)
            text +=
                (place.file == std::string(file) && index + 1 == place.line ? bad : lines[index]) +
                "\n";
        return text;
    };
    write("b.glsl", body("b.glsl", {"// b", "float b() { return 1.0; }", "// end"}));
    // `inc/..` leads back to the same directory, so this writes the a.glsl that main.frag
    // includes.
    write("inc/../a.glsl",
          body("a.glsl", {"// a", "#include \"b.glsl\"", "float a() { return b(); }"}));
    const auto main =
        write("main.frag", body("main.frag", {std::string("#version ") + place.version, "// main",
                                              "#include \"a.glsl\"", "out vec4 color;",
                                              "void main() { color = vec4(a()); }"}));

    const shader_error error = failure(main);
    ASSERT_FALSE(error.diagnostics().empty()) << error.log();
    const Diagnostic& first = error.diagnostics().front();
    // Both sides are made canonical, so a different spelling of the same path does not fail the
    // test.
    EXPECT_EQ(std::filesystem::canonical(first.path), std::filesystem::canonical(dir / place.file))
        << error.log();
    EXPECT_EQ(first.line, place.line) << error.log();
    EXPECT_EQ(first.severity, Diagnostic::ERROR);
    EXPECT_NE(first.text.find(place.expected), std::string::npos) << first.text;
}

INSTANTIATE_TEST_SUITE_P(Places, SourceIncludeErrors, ::testing::ValuesIn(errorPlaces),
                         [](const ::testing::TestParamInfo<ErrorPlace>& info) {
                             // GoogleTest requires these names to be unique and made of letters,
                             // digits and underscores, so new rows of the table must keep to that.
                             return std::string(info.param.name);
                         });

TEST_F(SourceIncludeTest, AMissingIncludeNamesTheIncludingFileAndLine) {
    write("lib/a.glsl", "// a\n\n#include \"missing.glsl\"\n");
    const auto main = write("main.frag", "#version 330\n#include \"lib/a.glsl\"\n");
    const shader_error error = failure(main);
    const std::string including = std::filesystem::canonical(dir / "lib/a.glsl").string();
    EXPECT_EQ(
        std::string(error.what()).rfind(including + " : \n 3: #include \"missing.glsl\": ", 0), 0U)
        << error.what();
    ASSERT_EQ(error.diagnostics().size(), 1U);
    EXPECT_EQ(error.diagnostics()[0].path, dir / "lib/a.glsl");
    EXPECT_EQ(error.diagnostics()[0].line, 3U);
}

TEST_F(SourceIncludeTest, AnIncludeCycleIsNamed) {
    write("a.glsl", "#include \"sub/b.glsl\"\n");
    write("sub/b.glsl", "#include \"../a.glsl\"\n");
    const auto main = write("main.frag", "#version 330\n#include \"a.glsl\"\n");
    const shader_error error = failure(main);
    const std::string a = std::filesystem::canonical(dir / "a.glsl").string();
    const std::string b = std::filesystem::canonical(dir / "sub/b.glsl").string();
    // The cycle is listed from the file that is met twice, so main.frag, which only leads into it,
    // is not part of it.
    EXPECT_NE(std::string(error.what()).find("include cycle: " + a + " -> " + b + " -> " + a),
              std::string::npos)
        << error.what();
    ASSERT_EQ(error.diagnostics().size(), 1U);
    // The place reported is the directive that closes the cycle, in b.glsl, not the one that first
    // entered a.glsl.
    EXPECT_EQ(error.diagnostics()[0].path, dir / "sub/b.glsl");
    EXPECT_EQ(error.diagnostics()[0].line, 1U);
}

// `#version 300 es` numbers by the newer `#line` rule, as 330 does.
TEST_F(SourceIncludeTest, AnErrorAfterAnIncludeInAnESShaderMapsToItsLine) {
    write("a.glsl", "// a\nfloat a() { return 1.0; }\n");
    const auto main = write("main.frag", "#version 300 es\nprecision highp float;\n"
                                         "#include \"a.glsl\"\nout vec4 color;\n"
                                         "float broken() { return undeclared_name; }\n"
                                         "void main() { color = vec4(a()); }\n");
    const shader_error error = failure(main);
    ASSERT_FALSE(error.diagnostics().empty()) << error.log();
    EXPECT_EQ(error.diagnostics()[0].path, main) << error.log();
    EXPECT_EQ(error.diagnostics()[0].line, 5U) << error.log();
}

// A chain deeper than the limit is refused, naming where it starts, before it exhausts the
// stack (a chain of 20,000 did).
TEST_F(SourceIncludeTest, IncludesNestedTooDeepAreRefusedNamingTheLimit) {
    constexpr int depth = 70;
    for (int level = 0; level < depth; ++level)
        write("chain" + std::to_string(level) + ".glsl",
              "#include \"chain" + std::to_string(level + 1) + ".glsl\"\n");
    // The chain ends in a file that exists, so a missing include cannot be what fails here.
    write("chain" + std::to_string(depth) + ".glsl", "// end\n");
    const auto main = write("main.frag", "#version 330\n#include \"chain0.glsl\"\n"
                                         "void main() {}\n");
    const shader_error error = failure(main);
    const std::string start = std::filesystem::canonical(main).string();
    EXPECT_EQ(std::string(error.what())
                  .rfind(start + " : \n #include nested deeper than 64 files "
                                 "from this one (at ",
                         0),
              0U)
        << error.what();
    // One diagnostic, placed at main.frag where the chain starts, and not one for each level.
    ASSERT_EQ(error.diagnostics().size(), 1U);
    EXPECT_EQ(std::filesystem::canonical(error.diagnostics()[0].path), start);

    // At the limit, the chain is expanded.
    write("chain62.glsl", "// end\n");
    // chain0 to chain62 are 63 files, which with main.frag make 64. The files from chain63 on
    // still exist but are no longer reached.
    Source source;
    EXPECT_NO_THROW(source.load(main, Source::FRAGMENT)) << "63 files nested";
}

TEST_F(SourceIncludeTest, ALongLogIsKeptWhole) {
    std::string text = "#version 330\nout vec4 color;\nvoid main() {\n";
    for (int line = 0; line < 40; ++line)
        text += "  color = undeclared_number_" + std::to_string(line) + ";\n";
    text += "}\n";
    const auto file = write("long.frag", text);
    // Declared outside the try block so that the handler can still ask GL for the log of the
    // shader that failed.
    Source source;
    try {
        source.load(file, Source::FRAGMENT);
        FAIL() << "compiled";
    } catch (const shader_error& error) {
        const std::string log = shaderLog(source.id());
        // The log must be longer than the 511 characters that what() keeps, or the cut could not
        // be told from the whole. log() must equal GL's text in full.
        ASSERT_GT(log.size(), 511U);
        EXPECT_EQ(error.log(), log);
        EXPECT_EQ(std::string(error.what()),
                  std::filesystem::canonical(file).string() + " : \n " + log.substr(0, 511));
        ASSERT_GE(error.diagnostics().size(), 40U);
        EXPECT_EQ(error.diagnostics().back().line, 43U) << error.diagnostics().back().text;
    }
}

TEST_F(SourceIncludeTest, ALinkErrorNamesTheAttachedStagesByFile) {
    const auto vertex = write("v.vert", "#version 330\nvoid main() { gl_Position = vec4(0.0); }\n");
    // Declared, called, never defined: compiles, then fails to link.
    const auto fragment = write("f.frag", "#version 330\nfloat helper();\nout vec4 color;\n"
                                          "void main() { color = vec4(helper()); }\n");
    // Both stages compile outside the try block, so a compile error cannot be taken for the link
    // error expected below.
    const Source vertexSource(vertex, Source::VERTEX);
    const Source fragmentSource(fragment, Source::FRAGMENT);
    Program program;
    program << vertexSource;
    program << fragmentSource;
    try {
        program.link();
        FAIL() << "linked";
    } catch (const shader_error& error) {
        // A link error belongs to no single file, so the message starts with this fixed word where
        // a compile error has its path.
        EXPECT_EQ(std::string(error.what()).rfind("Unknow : \n", 0), 0U);
        EXPECT_FALSE(error.log().empty());
        const auto& found = error.diagnostics();
        ASSERT_GE(found.size(), 3U);
        EXPECT_EQ(found[found.size() - 2],
                  (Diagnostic{vertex, 0, 0, Diagnostic::NOTE, "vertex stage attached"}));
        EXPECT_EQ(found.back(),
                  (Diagnostic{fragment, 0, 0, Diagnostic::NOTE, "fragment stage attached"}));
    }
}

} // namespace
