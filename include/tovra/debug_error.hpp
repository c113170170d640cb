#pragma once

#include <stdexcept>

#include <tovra/DebugMessage.hpp>

namespace tovra::error {

/// A GL error reported through debug output, thrown by `DebugOutput::ThrowingHandler` from
/// inside the GL call that raised it.
///
/// Its text is the driver's message, followed by ` (object "<label>")` when the message
/// names a labelled object.
class debug_error : public std::runtime_error {
public:
    explicit debug_error(DebugMessage message);

    /// The message as GL delivered it.
    [[nodiscard]] const DebugMessage& message() const noexcept { return delivered; }

private:
    DebugMessage delivered;
};

} // namespace tovra::error
