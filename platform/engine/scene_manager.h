#pragma once
// Scenes registered by name and build index. A load happens at the start of the next frame:
// the previous scene's objects are destroyed (survivors stay), then the new one is built.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class App;

/// The App's scene list and the pending load.
class SceneManager {
public:
    using Builder = std::function<void(App&)>;

    void registerScene(std::string name, int buildIndex, Builder builder);
    bool hasScene(std::string_view name) const;
    void LoadScene(std::string_view name);
    void LoadScene(int buildIndex);

    const std::string& activeSceneName() const { return activeName_; }
    int activeSceneIndex() const { return activeIndex_; }
    bool loadPending() const { return pending_ >= 0; }
    /// Number of completed loads, for callers that wait for one.
    int loadCount() const { return loads_; }

private:
    friend class App;
    struct Scene {
        std::string name;
        int buildIndex;
        Builder builder;
    };
    std::vector<Scene> scenes_;
    int pending_ = -1; // index into scenes_
    std::string activeName_;
    int activeIndex_ = -1;
    int loads_ = 0;
};

} // namespace engine
