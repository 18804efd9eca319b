#pragma once
// Builds the match scene's object tree.

namespace engine {
class App;
class GameObject;
} // namespace engine

namespace scenes {

using engine::GameObject;

/// How the match scene is built.
struct GameSceneOptions {
    bool autoplayLocalSeat = false;
};

void buildGameScene(engine::App& app, const GameSceneOptions& options);

} // namespace scenes
