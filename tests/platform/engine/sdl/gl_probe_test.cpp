// Telling from the environment alone that GL would be emulated on the CPU.

#include "platform/engine/sdl/gl_probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace engine::sdl {
namespace {

// Feeds the probe made-up environment variables and a made-up device folder, and checks when it
// may say that GL would run on the CPU. Each case is one row with the expected answer. For every
// row the folder is built afresh in the test's temporary directory, and both inputs are passed in
// as arguments, so the answer does not depend on the machine running the test.
struct ProbeCase {
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<std::string> deviceFiles; // under the fake device folder
    bool emulated;
};

TEST(GlProbe, EmulatedOnlyWhenTheEnvironmentLeavesNoDoubt) {
    const std::vector<ProbeCase> cases = {
        {"a virtual display: no graphics device at all", {}, {}, true},
        {"a render node", {}, {"dri/renderD128"}, false},
        {"a display card only", {}, {"dri/card0"}, false},
        {"the vendor driver without render nodes", {}, {"nvidia0"}, false},
        {"a device folder with nothing that draws", {}, {"dri/by-path", "null"}, true},
        {"software GL asked for", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, {"dri/renderD128"}, true},
        {"software GL turned off again",
         {{"LIBGL_ALWAYS_SOFTWARE", "0"}},
         {"dri/renderD128"},
         false},
        {"a CPU rasteriser named", {{"GALLIUM_DRIVER", "llvmpipe"}}, {"dri/renderD128"}, true},
        {"a GPU driver named", {{"GALLIUM_DRIVER", "radeonsi"}}, {"dri/renderD128"}, false},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path devices =
            std::filesystem::path(::testing::TempDir()) / "gl_probe_devices";
        // Removes what an aborted run may have left, since one stray file could turn a "no device"
        // case around.
        std::filesystem::remove_all(devices);
        std::filesystem::create_directories(devices);
        for (const std::string& file : c.deviceFiles) {
            std::filesystem::create_directories((devices / file).parent_path());
            // These are ordinary files, so the expected answers rest on names in the folder, not
            // on real device nodes.
            std::ofstream(devices / file).put('\n');
        }
        // Answers like getenv: null for a variable that is not set. The returned pointer stays
        // valid as long as the case does.
        const auto environment = [&](const char* key) -> const char* {
            const auto it = c.environment.find(key);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(glCertainlyEmulated(environment, devices), c.emulated);
        std::filesystem::remove_all(devices);
    }
}

} // namespace
} // namespace engine::sdl
