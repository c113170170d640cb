#pragma once
// What the example programs share to read their command lines.
#include <charconv>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Installed.hpp"

namespace tovra::example {

/// A frame count as written on the command line: digits only, at least 1.
inline std::optional<unsigned long> frameCount(std::string_view text) {
    unsigned long value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status != std::errc{} || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

/// The main of an example that only runs headless, `--headless [FRAMES [FILE.png]]`: calls
/// `run(frames, file)` with FRAMES (or `frames`) and FILE (or `file`) taken in the folder the
/// program was started in, after `useAssets`. Usage errors exit 2; a failure is printed and
/// exits 1.
inline int headlessMain(int argc, char** argv, unsigned long frames, const char* file,
                        const std::function<int(unsigned long, const std::string&)>& run) {
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        if (arguments.empty() || arguments[0] != "--headless" || arguments.size() > 3) {
            std::cerr << "Usage: " << argv[0] << " --headless [FRAMES [FILE.png]]" << std::endl;
            return 2;
        }
        const std::optional<unsigned long> count =
            arguments.size() > 1 ? frameCount(arguments[1]) : frames;
        if (!count) {
            std::cerr << argv[0] << ": FRAMES must be a whole number of at least 1, not \""
                      << arguments[1] << '"' << std::endl;
            return 2;
        }
        // Assets from the project root or the installed share/tovra; the picture into the
        // folder the program was started in (or where FILE says).
        const std::filesystem::path start = useAssets();
        return run(*count, (start / (arguments.size() > 2 ? arguments[2] : file)).string());
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << std::endl;
        return 1;
    }
}

} // namespace tovra::example
