#pragma once

#include <stdexcept>
#include <string>

namespace tovra::error {

/// A render target GL cannot make as asked: more samples than the driver offers, a size
/// beyond its limits, a combination of formats it reports incomplete or unsupported, or a
/// blit into a framebuffer that does not exist (a context without a window).
///
/// Derived from std::runtime_error, so that code catching the frame buffer's older
/// "Incomplete FrameBuffer." catches these too. The message names the setting and its value.
class framebuffer_error : public std::runtime_error {
public:
    explicit framebuffer_error(const std::string& message)
        : std::runtime_error(message) {}
};

} // namespace tovra::error
