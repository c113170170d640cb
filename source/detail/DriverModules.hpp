#pragma once

// Keeping a GL driver's code mapped after its display is terminated.

#include <string>
#include <vector>

namespace tovra::detail {

/// Whether the shared object `file` is part of a GL driver: a vendor library of the dispatch
/// libraries (libEGL_*, libGLX_*), a DRI or Gallium driver, its shader compiler (LLVM),
/// Mesa's GL API table or NVIDIA's driver libraries.
[[nodiscard]] bool isDriverModule(const std::string& file);

/// Marks every GL driver module mapped now RTLD_NODELETE, so that it stays mapped until the
/// process ends. eglTerminate on a display's last user unloads the driver modules its
/// eglInitialize loaded; a leak checker running at exit could then name neither the driver
/// nor its allocations. Costs one dl_iterate_phdr and one dlopen per driver module.
void pinDriverModules();

} // namespace tovra::detail
