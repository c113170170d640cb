// Read by scripts/check-style.sh only, through clang-tidy-14's -include: clang 14 has no
// __builtin_source_location, so GCC 12's <source_location> declares nothing for it and every
// file that reaches <tovra/opengl_error.hpp> would fail to parse. This stands in for
// std::source_location with the builtins clang 14 does have (constexpr, not consteval: clang 14
// rejects a consteval call as a default argument). Never compiled into anything.
#pragma once
namespace std {
struct source_location {
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION(),
                                             unsigned line = __builtin_LINE(),
                                             unsigned column = __builtin_COLUMN()) noexcept {
        source_location here;
        here.fileName = file;
        here.functionName = function;
        here.lineNumber = line;
        here.columnNumber = column;
        return here;
    }
    constexpr const char* file_name() const noexcept { return fileName; }
    constexpr const char* function_name() const noexcept { return functionName; }
    constexpr unsigned line() const noexcept { return lineNumber; }
    constexpr unsigned column() const noexcept { return columnNumber; }
    const char* fileName = "";
    const char* functionName = "";
    unsigned lineNumber = 0;
    unsigned columnNumber = 0;
};
} // namespace std
