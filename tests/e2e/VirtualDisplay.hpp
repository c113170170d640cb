#pragma once

#include <string>
#include <vector>

namespace tovra::test {

/// An Xvfb server of our own, for runs that need a display set up differently from the
/// one the suite runs on (without GLX, for instance). Stopped when the object goes.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::vector<std::string>& extraArguments = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// The DISPLAY value, such as ":42"; empty when the server did not start.
    [[nodiscard]] const std::string& name() const { return display; }

private:
    int server = -1;
    std::string display;
};

} // namespace tovra::test
