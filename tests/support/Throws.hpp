#pragma once

#include <exception>
#include <gtest/gtest.h>
#include <string>

namespace tovra::test {

/// The message of the `Exception` that `action` throws; "" after recording a failure when it
/// throws nothing or something else.
template <typename Exception, typename Action>
std::string messageOf(Action action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected exception: " << error.what();
        return "";
    }
    ADD_FAILURE() << "no exception";
    return "";
}

} // namespace tovra::test
