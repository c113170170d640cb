#pragma once

// A few things a window manager does, for programs run on a bare X server: find a top-level
// window by its title, read back what it shows, and ask it to close.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tovra::xwin {

/// Pixels read from a window: rows top first, three bytes (R, G, B) per pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    [[nodiscard]] const std::uint8_t* at(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

/// A connection to the X server named by `display` (null: the DISPLAY variable).
class Connection {
public:
    explicit Connection(const char* display = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] bool open() const { return handle != nullptr; }

    /// The first viewable window titled `title` under the root window, or 0.
    [[nodiscard]] unsigned long find(const std::string& title) const;
    /// Polls for `find(title)` until `timeout`; 0 when it never appears.
    [[nodiscard]] unsigned long waitFor(const std::string& title,
                                        std::chrono::milliseconds timeout) const;
    /// What the window shows now, read from the server.
    [[nodiscard]] Image capture(unsigned long window) const;
    /// Sends WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager's close button does.
    bool close(unsigned long window) const;
    /// Resizes the window as a window manager would on a drag of its border; the program
    /// sees the new size through its configure events.
    bool resize(unsigned long window, int width, int height) const;

private:
    void* handle = nullptr;
};

/// Writes `image` as a PNG; false on failure.
bool writePng(const std::string& file, const Image& image);

} // namespace tovra::xwin
