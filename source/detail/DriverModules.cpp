/*
 * Picks GL driver libraries out of the loaded modules by file name and pins them in memory.
 * pinDriverModules gathers the matching names in one walk, then reopens each to set the flag.
 */
#include "detail/DriverModules.hpp"

#include <array>
#include <dlfcn.h>
#include <link.h>
#include <string_view>

namespace tovra::detail {

bool isDriverModule(const std::string& file) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
    const std::string_view name = std::string_view(file).substr(file.rfind('/') + 1);
    static constexpr std::array<std::string_view, 5> prefixes = {"libEGL_", "libGLX_", "libgallium",
                                                                 "libLLVM", "libnvidia-"};
    for (const std::string_view prefix : prefixes) {
        if (name.substr(0, prefix.size()) == prefix)
            return true;
    }
    return name.find("_dri.so") != std::string_view::npos || name.substr(0, 10) == "libglapi.s";
}

void pinDriverModules() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            if (info->dlpi_name != nullptr && isDriverModule(info->dlpi_name))
                static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
            // Zero continues the walk; any other value would end it at this module.
            return 0;
        },
        &names);
    for (const std::string& name : names) {
        // RTLD_NOLOAD finds the module already mapped (and maps nothing); RTLD_NODELETE stays
        // on it after the reference taken here is given back.
        if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    }
}

} // namespace tovra::detail
