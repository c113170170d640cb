#pragma once

// The place of a call in the source, for the GL error check: std::source_location where the
// standard library has it, and otherwise a stand-in with the same interface built on the
// compiler's builtins. Clang 14 with libstdc++ 12, for one, has <source_location> but no
// __builtin_source_location, so the header declares nothing there.

#if __has_include(<source_location>)
#include <source_location>
#endif

namespace tovra {

#if defined(__cpp_lib_source_location)

/// The standard record of a place in the source.
using source_location = std::source_location;

#else

/// A record of a place in the source, as std::source_location holds it: file, function, line
/// and column of the call of `current`, or of the call whose default argument it is.
///
/// Built on `__builtin_FILE`, `__builtin_FUNCTION`, `__builtin_LINE` and `__builtin_COLUMN`,
/// which, as default arguments, name the caller's place as the standard's `current` does.
/// `current` is constexpr rather than consteval: clang 14 refuses a consteval call as a
/// default argument. A default-constructed record names no place: empty texts, line and
/// column 0. Costs four words and no allocation.
class source_location {
public:
    constexpr source_location() noexcept = default;

    /// The place of the calling expression.
    [[nodiscard]] static constexpr source_location
    current(const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
            unsigned line = __builtin_LINE(), unsigned column = __builtin_COLUMN()) noexcept {
        source_location here;
        here.fileName = file;
        here.functionName = function;
        here.lineNumber = line;
        here.columnNumber = column;
        return here;
    }

    [[nodiscard]] constexpr const char* file_name() const noexcept { return fileName; }
    [[nodiscard]] constexpr const char* function_name() const noexcept { return functionName; }
    [[nodiscard]] constexpr unsigned line() const noexcept { return lineNumber; }
    [[nodiscard]] constexpr unsigned column() const noexcept { return columnNumber; }

private:
    const char* fileName = "";
    const char* functionName = "";
    unsigned lineNumber = 0;
    unsigned columnNumber = 0;
};

#endif

} // namespace tovra
