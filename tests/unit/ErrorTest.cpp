/*
 * Checks the text and values carried by the two exception types. opengl_error is run over a table
 * of codes, each giving a fixed text and keeping its number. shader_error is built with and
 * without a source file, which decides how its message begins and whether construction can fail on
 * the file system.
 */
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <type_traits>

#include <tovra/opengl_error.hpp>
#include <tovra/shader_error.hpp>

#include "Files.hpp"

namespace {

using tovra::error::opengl_error;
using tovra::error::shader_error;

TEST(ErrorTypes, Traits) {
    static_assert(std::is_base_of_v<std::exception, opengl_error>);
    static_assert(std::is_base_of_v<std::exception, shader_error>);
    static_assert(std::is_copy_constructible_v<opengl_error>);
    static_assert(std::is_copy_constructible_v<shader_error>);
    // A bare number must not turn into an error implicitly; the code has to be passed to the
    // constructor explicitly.
    static_assert(!std::is_convertible_v<unsigned, opengl_error>);
}

struct CodeText {
    unsigned code;
    const char* text;
};

void PrintTo(const CodeText& c, std::ostream* out) {
    *out << c.code << " \"" << c.text << '"';
}

class OpenglErrorText : public ::testing::TestWithParam<CodeText> {};

// 1279 and 1288 sit just outside the named range 1280 to 1287 and share the fallback text, yet
// value() still returns the exact code given.
TEST_P(OpenglErrorText, FixedTextPerCode) {
    const opengl_error error(GetParam().code);
    // Compares characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(error.what(), GetParam().text);
    EXPECT_EQ(error.value(), GetParam().code);
    const opengl_error copy = error;
    EXPECT_EQ(copy.value(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, OpenglErrorText,
    ::testing::Values(CodeText{0, "GL NO ERROR"}, CodeText{1280, "GL INVALIDE ENUM"},
                      CodeText{1281, "GL INVALID VALUE"}, CodeText{1282, "GL INVALID OPERATION"},
                      CodeText{1283, "GL STACK OVERFLOW"}, CodeText{1284, "GL STACK UNDERFLOW"},
                      CodeText{1285, "GL OUT OF MEMORY"},
                      CodeText{1286, "GL INVALID FRAMEBUFFER OPERATION"},
                      CodeText{1287, "GL CONTEXT LOST"}, CodeText{1279, "UNKNOWN GL ERROR"},
                      CodeText{1288, "UNKNOWN GL ERROR"},
                      CodeText{0xFFFFFFFFu, "UNKNOWN GL ERROR"}),
    [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST(ShaderError, WithoutFile) {
    EXPECT_STREQ(shader_error("", nullptr).what(), "Unknow : \n");
    // A null message reads the same as an empty one.
    EXPECT_STREQ(shader_error(nullptr, nullptr).what(), "Unknow : \n");
    EXPECT_STREQ(shader_error("Missing Vertex Source attached to Program", nullptr).what(),
                 "Unknow : \nMissing Vertex Source attached to Program");
}

TEST(ShaderError, RelativeFileIsMadeCanonical) {
    const tovra::test::TempDir dir;
    std::filesystem::create_directories(dir / "a" / "b");
    tovra::test::writeFile(dir / "a" / "shader.vert", "void main() {}");

    const auto previous = std::filesystem::current_path();
    // The working directory belongs to the whole process, and the relative path below resolves
    // against it, so the error has to be built before it is restored.
    std::filesystem::current_path(dir / "a" / "b");
    // From a/b this walks to a, a/b, and back to a, ending at a/shader.vert.
    const std::filesystem::path relative = "../b/.././shader.vert";
    const shader_error error("log text", &relative);
    std::filesystem::current_path(previous);

    // The expected path is made canonical too, because the temporary directory may itself be
    // reached through a symbolic link.
    const std::string expected =
        std::filesystem::canonical(dir / "a" / "shader.vert").string() + " : \n log text";
    EXPECT_EQ(error.what(), expected);
    EXPECT_EQ(std::string(error.what()).front(), '/');
}

// Resolving the path needs an existing file, so the constructor itself throws and no shader_error
// comes into being.
TEST(ShaderError, MissingFileRaisesTheFilesystemError) {
    const tovra::test::TempDir dir;
    const auto missing = dir / "gone.frag";
    EXPECT_THROW(shader_error("log", &missing), std::filesystem::filesystem_error);
}

} // namespace
