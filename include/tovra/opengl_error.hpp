#pragma once

#include <exception>
#include <iosfwd>

#include <tovra/source_location.hpp>

namespace tovra::error {

/// An OpenGL error code, reported with a fixed text per code.
///
/// The library raises it only from `check`, when the caller asks it to throw.
class opengl_error : public std::exception {
public:
    /// Takes the pending error with one `glGetError` call; the result may be `GL_NO_ERROR`.
    /// Needs a current context.
    opengl_error();

    /// Keeps `code`; makes no GL call.
    explicit opengl_error(unsigned code) noexcept
        : code(code) {}

    /// The fixed text for the code, such as "GL INVALID VALUE"; never allocates.
    [[nodiscard]] const char* what() const noexcept override;

    /// The GL error code held.
    [[nodiscard]] unsigned value() const noexcept { return code; }

    /// Consumes one pending GL error, if any, with a single `glGetError` call.
    ///
    /// With no error pending nothing happens. Otherwise, when `shouldThrow` is true, an
    /// `opengl_error` is thrown and nothing is written; when false, one line
    /// `file(line : column) : text` is written on `stream`, then an end of line and a flush.
    /// Further pending errors stay set for a later query.
    static void check(bool shouldThrow, std::ostream& stream,
                      const source_location& location = source_location::current());

private:
    unsigned code;
};

} // namespace tovra::error
