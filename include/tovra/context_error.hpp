#pragma once

#include <stdexcept>
#include <string>

namespace tovra::error {

/// GL handed out name 0 for an object the library asked it to make: the sign that no OpenGL
/// context is current on the calling thread (without one GL makes nothing and reports
/// nothing). Every owner's constructor, and every operation that makes a new name, throws it
/// with "<Owner> got no GL name from <call>: no current OpenGL context on this thread?".
///
/// Derived from std::runtime_error, which is what these failures were documented as.
class context_error : public std::runtime_error {
public:
    explicit context_error(const std::string& message)
        : std::runtime_error(message) {}
};

} // namespace tovra::error
