/*
 * Builds the text of a shader failure as the file's path followed by the message, and can carry a
 * log and diagnostics besides.
 */
#include <tovra/shader_error.hpp>

namespace tovra::error {

namespace {

std::string prefix(const std::filesystem::path* file) {
    if (file == nullptr)
        return "Unknow : \n";
    // canonical needs an existing file and throws filesystem_error otherwise.
    return std::filesystem::canonical(*file).string() + " : \n ";
}

} // namespace

shader_error::shader_error(const char* message, const std::filesystem::path* file)
    : message(prefix(file) + (message != nullptr ? message : "")) {}

shader_error::shader_error(const char* message, const std::filesystem::path* file, std::string log,
                           std::vector<Diagnostic> diagnostics)
    : shader_error(message, file) {
    // A delegating constructor cannot initialise members itself, so these are assigned afterwards.
    fullLog = std::move(log);
    found = std::move(diagnostics);
}

} // namespace tovra::error
