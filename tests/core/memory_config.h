#pragma once
// Settings of a test device that keeps its stored settings in memory only.

#include "platform/engine/app.h"

#include <cstdint>
#include <string>

inline engine::AppConfig memoryConfig(std::string deviceName = "device",
                                      std::uint64_t seed = 0x5eed) {
    engine::AppConfig config;
    config.deviceName = std::move(deviceName);
    config.persistSettings = false;
    config.seed = seed;
    return config;
}
