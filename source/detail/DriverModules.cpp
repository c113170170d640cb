#include "detail/DriverModules.hpp"

#include <algorithm>
#include <dlfcn.h>
#include <link.h>

namespace tovra::detail {

std::vector<std::string> loadedModules() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) {
            // The program itself and the vDSO have no file name, and are never unloaded.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

void pinModulesLoadedSince(const std::vector<std::string>& before) {
    for (const std::string& name : loadedModules()) {
        if (std::find(before.begin(), before.end(), name) != before.end())
            continue;
        // RTLD_NOLOAD finds the module already mapped; RTLD_NODELETE stays on it after the
        // reference taken here is given back.
        if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    }
}

} // namespace tovra::detail
