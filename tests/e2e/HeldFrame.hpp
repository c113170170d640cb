#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "xwindow.hpp"

namespace tovra::test {

/// What a run held at a given frame left behind.
struct HeldRun {
    std::optional<int> status;
    std::string out;
    std::string err;
    /// The window as it was right after the last frame's buffer swap.
    xwin::Image shot;
    /// The frame hook's log line for the last frame ("frame N rss_kib ... gl_error E ...").
    std::string lastFrame;
};

/// Runs `command` from `directory` with the frame hook, which ends it after exactly `frames`
/// frames, and photographs the window titled `title` while the program is held right after
/// the last frame's buffer swap, so the picture is that frame's whatever the machine's speed.
///
/// The hold uses the hook's frame log (frames 1, 1000 and the last): it is pointed at a named
/// pipe, and opening a pipe for writing waits until someone opens it for reading. A reader is
/// there for the first frame's line and is closed the moment that line arrives; the program
/// then waits in its open at the last frame until the window has been read. The reader must be
/// gone before the last frame, so give at least 20 frames, and fewer than 1000.
HeldRun runHeld(const std::vector<std::string>& command, const std::filesystem::path& directory,
                const std::string& title, int frames);

} // namespace tovra::test
