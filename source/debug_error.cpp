/*
 * Turns a debug message into an exception whose text is trimmed at the end and names the labelled
 * object.
 */
#include <tovra/debug_error.hpp>

namespace tovra::error {

namespace {

std::string describe(const DebugMessage& message) {
    std::string text = message.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (!message.label.empty())
        text += " (object \"" + message.label + "\")";
    return text;
}

} // namespace

// The base is initialised before delivered, so describe reads message before it is moved from.
debug_error::debug_error(DebugMessage message)
    : std::runtime_error(describe(message))
    , delivered(std::move(message)) {}

} // namespace tovra::error
