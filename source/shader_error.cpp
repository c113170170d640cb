#include <tovra/shader_error.hpp>

namespace tovra::error {

namespace {

std::string prefix(const std::filesystem::path* file) {
    if (file == nullptr)
        return "Unknow : \n";
    return std::filesystem::canonical(*file).string() + " : \n ";
}

} // namespace

shader_error::shader_error(const char* message, const std::filesystem::path* file)
    : message(prefix(file) + (message != nullptr ? message : "")) {}

} // namespace tovra::error
