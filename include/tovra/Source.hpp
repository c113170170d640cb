#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <tovra/OwnerContext.hpp>

namespace tovra {

/// One shader stage, read from a GLSL file and compiled.
///
/// A source owns its GL shader object and deletes it when it goes. A source whose compilation
/// failed keeps its (uncompiled) shader, so it stays usable until `release`, another `load` or
/// destruction; a `Program` that links it then fails with GL's log. Once a program has been
/// linked, the sources attached to it may be destroyed.
///
///     Source vertex("assets/shaders/Basic.vert", Source::VERTEX);
class Source {
public:
    /// The shader stage, valued as the GL shader-type enumerants ("Categorie" is the library's
    /// spelling). A source that holds no shader has the stage 0, which is no enumerator.
    enum Categorie : GLenum {
        VERTEX = GL_VERTEX_SHADER,
        FRAGMENT = GL_FRAGMENT_SHADER,
        GEOMETRY = GL_GEOMETRY_SHADER,
        TESS_EVALUATION = GL_TESS_EVALUATION_SHADER,
        TESS_CONTROL = GL_TESS_CONTROL_SHADER,
        COMPUTE = GL_COMPUTE_SHADER,
    };

    /// Holds no shader; makes no GL call.
    Source() = default;
    /// Loads `path` as a shader of `stage`; throws what `load` throws.
    Source(const std::filesystem::path& path, Categorie stage);
    /// Deletes the held shader (GL ignores the name 0).
    ~Source();

    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    /// Takes the other's shader, stage, path, files and label; the other then holds no
    /// shader (stage 0) and its destructor deletes nothing.
    Source(Source&& other) noexcept;
    /// Deletes the held shader, then takes the other's as the move constructor does.
    Source& operator=(Source&& other) noexcept;

    /// Deletes the held shader, then reads the whole file (one read; its stamp kept in
    /// `files()`) and compiles it as a shader of `stage`: glCreateShader, one glShaderSource of
    /// the whole text as one zero-terminated string, glCompileShader.
    ///
    /// A line `#include "relative/path.glsl"` is replaced by that file (relative to the
    /// including file, recursively, at most 64 deep), with `#line` directives around it that
    /// keep numbering the lines of the expanded text, so that `diagnostics()` name the file
    /// and line of each message while GL's own log counts the expanded lines. The line is read
    /// as it stands: an include in a comment or an `#if 0` section is expanded too. A file
    /// without one reaches GL byte for byte.
    ///
    /// Throws, with the texts docs/errors.md lists: std::runtime_error for a path that does
    /// not exist or cannot be read; `error::shader_error` before any GL call for an include
    /// that fails (no file, unreadable, a cycle, too deep), with GL's log when compilation
    /// fails (the uncompiled shader is then kept), and when GL cannot create a shader of
    /// `stage` (then none is held).
    void load(const std::filesystem::path& path, Categorie stage);

    /// Deletes the held shader and forgets its stage; the file's path is kept.
    void release();

    /// The GL shader name; 0 when none is held.
    [[nodiscard]] GLuint id() const { return shader; }
    /// The stage of the held shader; 0 when none is held.
    [[nodiscard]] Categorie categorie() const { return stage; }
    /// Whether a shader is held, compiled or not.
    [[nodiscard]] bool usable() const { return shader != 0; }
    /// The file last loaded, as passed; empty before the first `load`.
    [[nodiscard]] const std::filesystem::path& path() const { return file; }

    /// A file the last `load` read, as it was then.
    struct File {
        std::filesystem::path path;
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        std::uint64_t hash = 0; // of the content
    };
    /// Every file the last `load` read: the stage's own first, then each include in the order
    /// met. Empty before a load and after one that failed before compiling.
    [[nodiscard]] const std::vector<File>& files() const { return read; }

    /// Names the shader for debuggers and debug messages with `glObjectLabel` (cut to
    /// GL_MAX_LABEL_LENGTH - 1 characters); every shader a later `load` creates gets it too.
    /// An empty text removes it. A source never labelled makes no label call.
    void label(std::string_view text);
    /// The label given, in full; empty when none.
    [[nodiscard]] const std::string& label() const { return labelText; }

private:
    GLuint shader = 0;
    OwnerContext madeIn; // where the name is deleted
    Categorie stage{};
    std::filesystem::path file;
    std::vector<File> read;
    std::string labelText;
};

} // namespace tovra
