#pragma once
// The menu's shop window: skins, phrase packs, emoji packs and what the player owns.

namespace engine {
class App;
class GameObject;
} // namespace engine

namespace scenes {

/// The shop's parts that the menu and the tests reach.
struct ShopWindow {
    engine::GameObject* window = nullptr;
    /// Shown when a purchase needs more coins than the player has.
    engine::GameObject* notEnoughCoins = nullptr;

    /// Opens the shop on its first page.
    void open() const;
};

/// Builds the shop, hidden, under `canvas`. `videoNotAvailable` and `tooFewCoins` are the
/// menu's panels; without a too-few-coins panel the shop draws its own.
ShopWindow buildShopWindow(engine::App& app, engine::GameObject* canvas,
                           engine::GameObject* videoNotAvailable,
                           engine::GameObject* tooFewCoins = nullptr);

} // namespace scenes
