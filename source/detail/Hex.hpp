#pragma once

// GL values that have no name the library knows, written as messages show them.

#include <array>
#include <cstdio>
#include <string>

namespace tovra::detail {

/// `value` in hexadecimal with at least four digits: "0x8C3D".
inline std::string hex(unsigned value) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%04X", value);
    return text.data();
}

} // namespace tovra::detail
