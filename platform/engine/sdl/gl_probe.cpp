#include "platform/engine/sdl/gl_probe.h"

#include <array>
#include <string_view>
#include <system_error>

namespace engine::sdl {

namespace {

bool set(const char* value) {
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

#if defined(__linux__) && !defined(__ANDROID__)
// Render nodes and cards of kernel display drivers, and the nodes of the one vendor driver
// that has none.
bool anyGraphicsDevice(const std::filesystem::path& devices) {
    std::error_code error;
    if (std::filesystem::exists(devices / "nvidia0", error)) {
        return true;
    }
    for (const auto& entry : std::filesystem::directory_iterator(devices / "dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) {
            return true;
        }
    }
    return false;
}
#endif

} // namespace

bool glCertainlyEmulated(const EnvironmentLookup& environment,
                         const std::filesystem::path& devices) {
    if (set(environment("LIBGL_ALWAYS_SOFTWARE"))) {
        return true;
    }
    if (const char* driver = environment("GALLIUM_DRIVER"); driver != nullptr) {
        constexpr std::array<std::string_view, 3> kCpuDrivers{"llvmpipe", "softpipe", "swr"};
        for (std::string_view cpu : kCpuDrivers) {
            if (cpu == driver) {
                return true;
            }
        }
    }
#if defined(__linux__) && !defined(__ANDROID__)
    return !anyGraphicsDevice(devices);
#else
    (void)devices; // phones and other systems name their GPUs differently: ask GL
    return false;
#endif
}

} // namespace engine::sdl
