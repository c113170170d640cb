// Entry point of the GL test suite: one hidden window and context for the whole process.
#include <gtest/gtest.h>
#include <iostream>

#include "GLContext.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (done at build time, without a display) needs no context.
    if (!::testing::GTEST_FLAG(list_tests)) {
        std::string why;
        if (!tovra::test::makeContext(why)) {
            std::cerr << "No GL context for the tests: " << why << std::endl;
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
