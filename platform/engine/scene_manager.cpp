/*
 * Keeps the list of scenes and turns a load request into an index into it. Requesting a load only
 * records that index, so a later successful request replaces an earlier one, while an unknown
 * scene is logged and leaves the pending one as it was.
 */
#include "platform/engine/scene_manager.h"

#include "platform/engine/log.h"

namespace engine {

void SceneManager::registerScene(std::string name, int buildIndex, Builder builder) {
    for (Scene& scene : scenes_) {
        if (scene.name == name) {
            // Replaced in place, so an index already held in `pending_` still means the same name.
            scene = {std::move(name), buildIndex, std::move(builder)};
            return;
        }
    }
    scenes_.push_back({std::move(name), buildIndex, std::move(builder)});
}

bool SceneManager::hasScene(std::string_view name) const {
    for (const Scene& scene : scenes_) {
        if (scene.name == name) {
            return true;
        }
    }
    return false;
}

void SceneManager::LoadScene(std::string_view name) {
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        if (scenes_[i].name == name) {
            pending_ = static_cast<int>(i);
            return;
        }
    }
    logError("scene '" + std::string(name) + "' is not registered");
}

void SceneManager::LoadScene(int buildIndex) {
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        // If scenes share a build index, the first registered wins.
        if (scenes_[i].buildIndex == buildIndex) {
            pending_ = static_cast<int>(i);
            return;
        }
    }
    logError("no scene has build index " + std::to_string(buildIndex));
}

} // namespace engine
