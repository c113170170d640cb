/*
 * Turns a shader file into a compiled GL shader. load reads the file with its includes expanded,
 * keeps a stamp of each file read, then creates, labels and compiles the shader, and throws with
 * parsed diagnostics when GL rejects the text. release drops the shader and its stage but keeps
 * the path, stamps and label, so the next load labels its new shader alike.
 */
#include <array>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tovra/Source.hpp>
#include <tovra/shader_error.hpp>

#include "detail/FileStamp.hpp"
#include "detail/InfoLog.hpp"
#include "detail/Label.hpp"
#include "detail/ShaderText.hpp"

namespace tovra {

namespace {

/// The whole content of `file`, zero bytes included; throws "Stream fail." when the file
/// cannot be opened or a read fails (a directory opens on Linux but cannot be read).
std::string readAll(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (stream.fail())
        throw std::runtime_error("Stream fail.");
    std::string text;
    std::array<char, 4096> chunk;
    do {
        // The last, short read sets the fail state yet still delivers gcount bytes, so they are
        // appended before the loop tests the stream. A file of 5000 bytes arrives as 4096 and then
        // 904.
        stream.read(chunk.data(), chunk.size());
        text.append(chunk.data(), static_cast<std::size_t>(stream.gcount()));
    } while (stream);
    // Reaching the end sets eof and fail but not bad, so bad alone tells a broken read from a
    // finished one.
    if (stream.bad())
        throw std::runtime_error("Stream fail.");
    return text;
}

} // namespace

Source::Source(const std::filesystem::path& path, Categorie stage)
    : stage(stage) {
    try {
        load(path, stage);
    } catch (...) {
        // No destructor runs for an object whose constructor throws: a shader that failed to
        // compile would be lost.
        release();
        throw;
    }
}

Source::~Source() {
    madeIn.release(GL_SHADER, shader);
}

Source::Source(Source&& other) noexcept
    : shader(std::exchange(other.shader, 0))
    , madeIn(other.madeIn)
    , stage(std::exchange(other.stage, Categorie{}))
    , file(std::move(other.file))
    , read(std::move(other.read))
    , labelText(std::move(other.labelText)) {
    // A moved-from string or path holds an unspecified value; clearing makes the source plainly
    // empty.
    other.file.clear();
    other.read.clear();
    other.labelText.clear();
}

Source& Source::operator=(Source&& other) noexcept {
    if (this == &other)
        return *this;
    release();
    madeIn = other.madeIn;
    shader = std::exchange(other.shader, 0);
    stage = std::exchange(other.stage, Categorie{});
    file = std::move(other.file);
    read = std::move(other.read);
    labelText = std::move(other.labelText);
    other.file.clear();
    other.read.clear();
    other.labelText.clear();
    return *this;
}

void Source::load(const std::filesystem::path& path, Categorie categorie) {
    // The old shader goes before the path is even looked at, so a load of a missing file leaves no
    // shader.
    if (shader != 0)
        release();
    if (!std::filesystem::exists(path))
        throw std::runtime_error("Can't open : " + path.string());
    file = path;
    read.clear();
    std::vector<File> stamps;
    // Both the main file and its includes are read through this callback, which stamps the very
    // text that gets compiled. The stamps reach read only after the expansion succeeds; if it
    // throws, read stays empty.
    const auto reading = [&stamps](const std::filesystem::path& next) {
        std::string content = readAll(next);
        stamps.push_back(detail::stampOf(next, content));
        return content;
    };
    const detail::ShaderText text = detail::expandIncludes(file, reading(file), reading);
    read = std::move(stamps);

    shader = glCreateShader(categorie);
    if (shader == 0) {
        // GL refuses the stage (and raises GL_INVALID_ENUM); there is no shader to compile.
        const std::string message =
            "Cannot create a shader of stage " + std::to_string(static_cast<GLenum>(categorie)) +
            ": glCreateShader gave 0 (a stage this context does not have, or no current OpenGL "
            "context on this thread?)";
        throw error::shader_error(message.c_str(), &file);
    }
    stage = categorie;
    detail::relabel(GL_SHADER, shader, labelText);

    const GLchar* const string = text.text.c_str();
    glShaderSource(shader, 1, &string, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        // The log is parsed before it is moved away. The rejected shader stays in the object; the
        // constructor releases it on the way out, otherwise the next load or the destructor does.
        std::string log = detail::infoLog(shader, false);
        std::vector<error::Diagnostic> diagnostics = error::Diagnostic::Parse(log, file);
        detail::mapToOrigins(diagnostics, text);
        detail::throwLog(std::move(log), &file, std::move(diagnostics));
    }
}

void Source::label(std::string_view text) {
    labelText = text;
    detail::applyLabel(GL_SHADER, shader, labelText);
}

void Source::release() {
    madeIn.release(GL_SHADER, shader);
    shader = 0;
    stage = Categorie{};
}

} // namespace tovra
