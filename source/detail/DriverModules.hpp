#pragma once

// Keeping a GL driver's code mapped after its display is terminated.

#include <string>
#include <vector>

namespace tovra::detail {

/// The file names of the shared objects the process has mapped now (dl_iterate_phdr).
[[nodiscard]] std::vector<std::string> loadedModules();

/// Marks every shared object mapped now and not in `before` RTLD_NODELETE, so that it stays
/// mapped until the process ends. eglTerminate on a display's last user unloads the driver
/// modules eglInitialize loaded; a leak checker running at exit could then name neither the
/// driver nor its allocations. Costs one dl_iterate_phdr and one dlopen per new module.
void pinModulesLoadedSince(const std::vector<std::string>& before);

} // namespace tovra::detail
