/*
 * Feeds driver log text to Diagnostic::Parse and checks the place, severity and text that come
 * back. A table holds one log line per case, and the parameterised suite turns each row into its
 * own named test. A separate test covers a log of several lines, where order and blank lines
 * matter. The last one builds shader_error objects to check that the full log and its diagnostics
 * are kept beside the message.
 */
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include <tovra/Diagnostic.hpp>
#include <tovra/shader_error.hpp>

namespace {

using tovra::error::Diagnostic;

struct LogCase {
    const char* name;
    const char* line;
    // The number after the source string index, not the index itself: "2:140(1)" gives 140. It is
    // 0 when the line names no place that Parse recognises.
    unsigned expectedLine;
    // Stays 0 for formats that carry no column, such as "0(12) : error".
    unsigned expectedColumn;
    // Read even when no place is found: "error: linking with..." is an ERROR, while "Vertex info"
    // falls back to NOTE.
    Diagnostic::Severity severity;
    // With a place, what follows the severity prefix; without one, the entire line including its
    // "error:" word.
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LogCase.
void PrintTo(const LogCase& sample, std::ostream* out) {
    *out << sample.name;
}

// clang-format off
const LogCase logCases[] = {
    {"MesaError", "0:12(3): error: `x' undeclared", 12, 3, Diagnostic::ERROR, "`x' undeclared"},
    {"MesaWarning", "0:4(18): warning: `v' used uninitialized", 4, 18, Diagnostic::WARNING,
     "`v' used uninitialized"},
    {"MesaPreprocessorError", "1:5(1): preprocessor error: #error custom failure", 5, 1,
     Diagnostic::ERROR, "#error custom failure"},
    {"MesaOtherSourceString", "2:140(1): error: syntax error, unexpected '}'", 140, 1,
     Diagnostic::ERROR, "syntax error, unexpected '}'"},
    {"NvidiaError", "0(12) : error C1008: undefined variable \"x\"", 12, 0, Diagnostic::ERROR,
     "C1008: undefined variable \"x\""},
    {"NvidiaWarning", "1(7) : warning C7050: \"c\" might be used before being initialized", 7, 0,
     Diagnostic::WARNING, "C7050: \"c\" might be used before being initialized"},
    {"AmdIntelError", "ERROR: 0:12: 'x' : undeclared identifier", 12, 0, Diagnostic::ERROR,
     "'x' : undeclared identifier"},
    {"AmdIntelWarning", "WARNING: 0:3: extension 'GL_foo' is not supported", 3, 0,
     Diagnostic::WARNING, "extension 'GL_foo' is not supported"},
    {"UnparsedErrorKeptWhole", "error: linking with uncompiled/unspecialized shader", 0, 0,
     Diagnostic::ERROR, "error: linking with uncompiled/unspecialized shader"},
    {"UnparsedSummaryKeptWhole", "ERROR: 2 compilation errors.  No code generated.", 0, 0,
     Diagnostic::ERROR, "ERROR: 2 compilation errors.  No code generated."},
    {"UnparsedTextKeptWhole", "Vertex info", 0, 0, Diagnostic::NOTE, "Vertex info"},
    {"NumberWithoutPlaceKeptWhole", "0:12 something else", 0, 0, Diagnostic::NOTE,
     "0:12 something else"},
};
// clang-format on

class DiagnosticParse : public ::testing::TestWithParam<LogCase> {};

TEST_P(DiagnosticParse, ReadsPlaceSeverityAndText) {
    const LogCase& sample = GetParam();
    const std::vector<Diagnostic> found = Diagnostic::Parse(sample.line, "shader.frag");
    // Stops here on a wrong count, since the checks below index found[0].
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].path, "shader.frag");
    EXPECT_EQ(found[0].line, sample.expectedLine);
    EXPECT_EQ(found[0].column, sample.expectedColumn);
    EXPECT_EQ(found[0].severity, sample.severity);
    EXPECT_EQ(found[0].text, sample.text);
}

INSTANTIATE_TEST_SUITE_P(Formats, DiagnosticParse, ::testing::ValuesIn(logCases),
                         [](const ::testing::TestParamInfo<LogCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DiagnosticParseLog, OneDiagnosticPerNonEmptyLineInOrder) {
    // Mixes a CRLF ending, an empty line and a line of spaces. The last two give no diagnostic,
    // and the carriage return must not end up in "first".
    const std::vector<Diagnostic> found =
        Diagnostic::Parse("0:1(2): error: first\r\n\n   \n0:3(4): warning: second\n", {});
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0], (Diagnostic{{}, 1, 2, Diagnostic::ERROR, "first"}));
    EXPECT_EQ(found[1], (Diagnostic{{}, 3, 4, Diagnostic::WARNING, "second"}));
    EXPECT_TRUE(Diagnostic::Parse("", "a").empty());
}

TEST(ShaderErrorLog, KeepsTheWholeLogBesideTheMessage) {
    // Far longer than the 511 characters used for the message, so a log cut to the message's
    // length would fail the comparison.
    const std::string log(2000, 'x');
    const tovra::error::shader_error error(log.substr(0, 511).c_str(), nullptr, log,
                                           {Diagnostic{{}, 0, 0, Diagnostic::NOTE, log}});
    EXPECT_EQ(std::string(error.what()), "Unknow : \n" + log.substr(0, 511));
    EXPECT_EQ(error.log(), log);
    ASSERT_EQ(error.diagnostics().size(), 1U);
    EXPECT_EQ(error.diagnostics()[0].text, log);
    // The two-argument form leaves both the log and the diagnostics empty.
    const tovra::error::shader_error plain("message", nullptr);
    EXPECT_TRUE(plain.log().empty());
    EXPECT_TRUE(plain.diagnostics().empty());
}

} // namespace
