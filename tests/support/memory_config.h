#pragma once
// Settings of a test device that keeps its stored settings in memory only.

#include "platform/engine/app.h"

#include <cstdint>
#include <string>

/// A device named `deviceName` whose generator starts from `seed` and which reads and writes no
/// settings file.
inline engine::AppConfig memoryConfig(std::string deviceName = "device",
                                      std::uint64_t seed = engine::AppConfig{}.seed) {
    engine::AppConfig config;
    config.deviceName = std::move(deviceName);
    config.persistSettings = false;
    config.seed = seed;
    return config;
}
