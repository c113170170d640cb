#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>

#include <tovra/opengl_error.hpp>

#include "GLContext.hpp"

namespace {

using tovra::error::opengl_error;

class ErrorCheck : public tovra::test::GLTest {
protected:
    // An invalid enum is the cheapest error to provoke on any context.
    static void provokeInvalidEnum() { glEnable(0xFFFF); }
    // No query is active, so ending one is an invalid operation. This second kind of error shows
    // that the message follows the code.
    static void provokeInvalidOperation() { glEndQuery(GL_SAMPLES_PASSED); }
};

TEST_F(ErrorCheck, NothingPendingWritesAndThrowsNothing) {
    for (const bool shouldThrow : {false, true}) {
        std::ostringstream stream;
        EXPECT_NO_THROW(opengl_error::check(shouldThrow, stream));
        EXPECT_EQ(stream.str(), "");
    }
}

TEST_F(ErrorCheck, ReportsOneLineAndConsumesOneError) {
    provokeInvalidOperation();
    std::ostringstream stream;
    const auto location = tovra::source_location::current();
    opengl_error::check(false, stream, location);
    const std::string expected = std::string(location.file_name()) + "(" +
                                 std::to_string(location.line()) + " : " +
                                 std::to_string(location.column()) + ") : GL INVALID OPERATION\n";
    EXPECT_EQ(stream.str(), expected);

    // Nothing is written the second time, because the first check consumed the error.
    std::ostringstream second;
    opengl_error::check(false, second);
    EXPECT_EQ(second.str(), "");
}

// The default location names the statement that calls check: its file, its line, and a column
// within the call's text on that line (compilers differ on which character of it they name).
TEST_F(ErrorCheck, DefaultLocationIsTheCaller) {
    provokeInvalidEnum();
    std::ostringstream stream;
    // The call to check must stay on the line directly below, or the expected line number is off.
    const unsigned line = tovra::source_location::current().line() + 1;
    opengl_error::check(false, stream);
    const std::string report = stream.str();
    const std::string prefix = std::string(__FILE__) + "(" + std::to_string(line) + " : ";
    ASSERT_EQ(report.rfind(prefix, 0), 0u) << report;
    // stoul stops at the closing parenthesis after the column number.
    const unsigned long column = std::stoul(report.substr(prefix.size()));

    std::ifstream source(__FILE__);
    std::string text;
    // The empty loop leaves the text of the calling line in text. The source must be readable at
    // run time under the path in __FILE__.
    for (unsigned i = 0; i < line && std::getline(source, text); ++i) {
    }
    // Has to match the call above character for character.
    const std::string call = "opengl_error::check(false, stream);";
    const auto start = text.find(call);
    ASSERT_NE(start, std::string::npos) << text;
    // Columns count from 1 and find() from 0. With an indent of 4 the 35 characters of the call
    // cover columns 5 to 39.
    EXPECT_GE(column, start + 1) << report;
    EXPECT_LE(column, start + call.size()) << report;
    EXPECT_EQ(report.substr(report.find(") : ")), ") : GL INVALIDE ENUM\n");
}

TEST_F(ErrorCheck, ThrowsWithoutWriting) {
    provokeInvalidEnum();
    std::ostringstream stream;
    try {
        opengl_error::check(true, stream);
        FAIL() << "no exception";
    } catch (const opengl_error& error) {
        EXPECT_EQ(error.value(), static_cast<unsigned>(GL_INVALID_ENUM));
        EXPECT_STREQ(error.what(), "GL INVALIDE ENUM");
    }
    EXPECT_EQ(stream.str(), "");
}

TEST_F(ErrorCheck, EmptyLocation) {
    provokeInvalidEnum();
    std::ostringstream stream;
    // A default location has an empty file name and zeros, so the report starts at the
    // parenthesis.
    opengl_error::check(false, stream, tovra::source_location{});
    EXPECT_EQ(stream.str(), "(0 : 0) : GL INVALIDE ENUM\n");
}

TEST_F(ErrorCheck, DefaultConstructedTakesThePendingError) {
    EXPECT_EQ(opengl_error().value(), 0u);
    EXPECT_STREQ(opengl_error().what(), "GL NO ERROR");
    provokeInvalidEnum();
    // Construction itself reads the error from GL, so a second opengl_error() would find none.
    EXPECT_EQ(opengl_error().value(), static_cast<unsigned>(GL_INVALID_ENUM));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

/// A stream buffer that keeps what it is given and counts the flushes that reach it.
class CountingBuffer : public std::stringbuf {
public:
    int flushes = 0;

protected:
    int sync() override {
        ++flushes;
        return std::stringbuf::sync();
    }
};

// The report is flushed (std::endl), so that it is out before a crash that may follow; a
// stream with nothing to report is not flushed.
TEST_F(ErrorCheck, TheReportIsFlushed) {
    CountingBuffer buffer;
    std::ostream stream(&buffer);
    opengl_error::check(false, stream);
    EXPECT_EQ(buffer.flushes, 0);
    provokeInvalidEnum();
    opengl_error::check(false, stream);
    EXPECT_EQ(buffer.flushes, 1);
    const std::string text = buffer.str();
    EXPECT_EQ(text.substr(text.find(") : ")), ") : GL INVALIDE ENUM\n");
}

} // namespace
