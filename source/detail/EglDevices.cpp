/*
 * Lists the EGL devices with what each tells of itself, and gets a display for a given one.
 * eglDevices looks up the extension entry points, checks the client extensions, takes the handles
 * with a count-then-fill pair of calls and then questions each handle, whose own extension string
 * decides which details are asked for. Such a handle is what eglDeviceDisplay takes.
 */
#include "detail/EglDevices.hpp"

#include <sstream>

namespace tovra::detail {

namespace {

/// Whether the space-separated list `extensions` holds `name` as a whole word.
bool listed(const char* extensions, const std::string& name) {
    std::istringstream words(extensions != nullptr ? extensions : "");
    // Whole words matter: EGL_EXT_device_drm is a prefix of EGL_EXT_device_drm_render_node, so a
    // substring search would find the first in a list that holds only the second. A null list
    // counts as empty.
    for (std::string word; words >> word;) {
        if (word == name)
            return true;
    }
    return false;
}

template <typename Function>
Function entryPoint(const char* name) {
    return reinterpret_cast<Function>(eglGetProcAddress(name));
}

} // namespace

std::vector<EglDevice> eglDevices() {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const auto queryDevices = entryPoint<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
    const auto queryString = entryPoint<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
    const auto queryAttribute =
        entryPoint<PFNEGLQUERYDEVICEATTRIBEXTPROC>("eglQueryDeviceAttribEXT");
    EGLint count = 0;
    // A non-null pointer from eglGetProcAddress does not prove support, so the extension names are
    // checked before the device functions are called.
    if (!listed(client, "EGL_EXT_device_enumeration") && !listed(client, "EGL_EXT_device_base"))
        return {};
    if (queryDevices == nullptr || queryDevices(0, nullptr, &count) != EGL_TRUE || count <= 0)
        return {};
    std::vector<EGLDeviceEXT> handles(static_cast<std::size_t>(count));
    if (queryDevices(count, handles.data(), &count) != EGL_TRUE)
        return {};
    // The second call rewrites count with the number of handles written, which may be fewer than
    // the first call announced.
    handles.resize(static_cast<std::size_t>(count));

    const bool query =
        listed(client, "EGL_EXT_device_query") || listed(client, "EGL_EXT_device_base");
    std::vector<EglDevice> devices;
    for (EGLDeviceEXT handle : handles) {
        EglDevice device;
        device.handle = handle;
        if (query && queryString != nullptr) {
            const char* extensions = queryString(handle, EGL_EXTENSIONS);
            device.software = listed(extensions, "EGL_MESA_device_software");
            // The render node where there is one (what a headless renderer opens), else
            // the primary node.
            const char* node = nullptr;
            if (listed(extensions, "EGL_EXT_device_drm_render_node"))
                node = queryString(handle, EGL_DRM_RENDER_NODE_FILE_EXT);
            if (node == nullptr && listed(extensions, "EGL_EXT_device_drm"))
                node = queryString(handle, EGL_DRM_DEVICE_FILE_EXT);
            device.drmNode = node != nullptr ? node : "";
            // cudaDevice is set only after a successful query, so an empty optional stays distinct
            // from device number 0.
            EGLAttrib cuda = 0;
            if (listed(extensions, "EGL_NV_device_cuda") && queryAttribute != nullptr &&
                queryAttribute(handle, EGL_CUDA_DEVICE_NV, &cuda) == EGL_TRUE)
                device.cudaDevice = static_cast<int>(cuda);
        }
        devices.push_back(std::move(device));
    }
    // A failed query leaves its error behind; the caller's next check must not see it.
    eglGetError();
    return devices;
}

EGLDisplay eglDeviceDisplay(EGLDeviceEXT device) {
    const auto getPlatformDisplay =
        entryPoint<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
}

} // namespace tovra::detail
