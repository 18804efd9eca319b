#pragma once
// Whether GL can only be emulated on the CPU here, told from the environment alone: finding it
// out from GL itself means loading the driver and making a context (tens of milliseconds and
// megabytes) only to throw them away.

#include <filesystem>
#include <functional>
#include <string>

namespace engine::sdl {

/// Reads one environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

/// True when GL would certainly rasterise on the CPU: the GL library is told to draw in
/// software, or the machine has no graphics device node (`devices` is the device folder, /dev).
/// False means a GPU may be there; only GL itself can tell then.
bool glCertainlyEmulated(const EnvironmentLookup& environment,
                         const std::filesystem::path& devices = "/dev");

} // namespace engine::sdl
