#include <gtest/gtest.h>
#include <string>

#include <tovra/source_location.hpp>

namespace {

using tovra::source_location;

// A function that, as opengl_error::check does, takes the place of its caller by default.
source_location callerOf(const source_location& location = source_location::current()) {
    return location;
}

// Where `current` is called in a function of a known name (compilers spell it differently).
source_location placeInANamedFunction() {
    return source_location::current();
}

TEST(SourceLocation, CurrentNamesItsOwnPlace) {
    const unsigned line = __LINE__ + 1;
    const auto here = source_location::current();
    EXPECT_STREQ(here.file_name(), __FILE__);
    EXPECT_EQ(here.line(), line);
    EXPECT_GT(here.column(), 0u);
    const std::string function = placeInANamedFunction().function_name();
    EXPECT_NE(function.find("placeInANamedFunction"), std::string::npos) << function;
}

// As a default argument it names the caller's statement, not the function's declaration, and
// each call its own column.
TEST(SourceLocation, DefaultArgumentNamesTheCaller) {
    const unsigned line = __LINE__ + 1;
    const auto first = callerOf(), second = callerOf();
    EXPECT_STREQ(first.file_name(), __FILE__);
    EXPECT_EQ(first.line(), line);
    EXPECT_EQ(second.line(), line);
    EXPECT_LT(first.column(), second.column());
    EXPECT_STREQ(first.function_name(), source_location::current().function_name());
}

TEST(SourceLocation, DefaultConstructedNamesNoPlace) {
    constexpr source_location nowhere{};
    EXPECT_STREQ(nowhere.file_name(), "");
    EXPECT_STREQ(nowhere.function_name(), "");
    EXPECT_EQ(nowhere.line(), 0u);
    EXPECT_EQ(nowhere.column(), 0u);
}

} // namespace
