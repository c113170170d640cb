#pragma once
// What the example programs share to run from a build tree and from an installed prefix alike:
// where their assets are, and what they say when there is no display for their window.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

namespace tovra::example {

/// Makes the folder holding `assets/` the current one and answers the folder the program was
/// started in, where its output goes. That is the current folder itself when it holds
/// `assets/` (the project root); otherwise the `share/tovra` folder of the prefix the program is
/// installed in (`<prefix>/bin/../share/tovra`), when that holds them; otherwise nothing
/// changes, and the first asset the program loads says what is missing.
inline std::filesystem::path useAssets() {
    std::filesystem::path start = std::filesystem::current_path();
    std::error_code error;
    if (std::filesystem::exists("assets", error))
        return start;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return start;
    const std::filesystem::path shared = self.parent_path().parent_path() / "share" / "tovra";
    if (std::filesystem::exists(shared / "assets", error))
        std::filesystem::current_path(shared, error);
    return start;
}

/// The one line a windowed program prints when GLFW cannot start: that there is no display
/// (or which one could not be used) and how to run `program` anyway, under a virtual X server
/// or, where the program has it, with `--headless`.
inline void reportNoDisplay(std::string_view program, bool hasHeadless) {
    const char* display = std::getenv("DISPLAY");
    std::cerr << program;
    if (display == nullptr || *display == '\0')
        std::cerr << ": no display to open a window on (DISPLAY is not set)";
    else
        std::cerr << ": cannot open a window on the display \"" << display << '"';
    std::cerr << "; run it under a virtual X server: xvfb-run -a " << program;
    if (hasHeadless)
        std::cerr << ", or with no display at all: " << program << " --headless";
    std::cerr << std::endl;
}

} // namespace tovra::example
