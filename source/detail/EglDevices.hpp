#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <optional>
#include <string>
#include <vector>

namespace tovra::detail {

/// One device of EGL's list with what `EGL_EXT_device_query` tells of it.
struct EglDevice {
    EGLDeviceEXT handle = EGL_NO_DEVICE_EXT;
    bool software = false;
    std::string drmNode;
    std::optional<int> cudaDevice;
};

/// Every EGL device in EGL's order (eglQueryDevicesEXT); empty when the client extensions
/// lack device enumeration. Initialises no display.
std::vector<EglDevice> eglDevices();

/// The display of `device` on the device platform (eglGetPlatformDisplayEXT), or
/// EGL_NO_DISPLAY with EGL's error left for the caller.
EGLDisplay eglDeviceDisplay(EGLDeviceEXT device);

} // namespace tovra::detail
