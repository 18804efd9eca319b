#pragma once
// Small fixtures of the engine tests: a component that writes every callback into a shared
// list, and frame stepping (memory-only devices come from the shared support folder).

#include "platform/engine/app.h"
#include "tests/support/memory_config.h"

#include <string>
#include <vector>

namespace engine::testing {

/// The callbacks seen so far, as "name:Callback" entries.
using CallLog = std::vector<std::string>;

/// Records each lifecycle callback as "<name>:<Callback>"; optional hooks run inside them.
class Recorder : public Component {
public:
    Recorder(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}

    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void Update() override {
        note("Update");
        if (onUpdate) {
            auto hook = onUpdate; // the hook may clear itself
            hook();
        }
    }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { note(paused ? "Pause(true)" : "Pause(false)"); }

    void note(const std::string& what) { log_.push_back(name_ + ":" + what); }
    std::function<void()> onUpdate;

private:
    CallLog& log_;
    std::string name_;
};

/// Steps an App `frames` times by 1/60 s.
inline void runFrames(App& app, int frames, float dt = 1.f / 60.f) {
    for (int i = 0; i < frames; ++i) {
        app.step(dt);
    }
}

} // namespace engine::testing
