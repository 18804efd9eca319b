#pragma once
// The main menu: what it shows and does when it opens, and its buttons' actions.

#include "platform/engine/component.h"

#include <string>

namespace engine {
class GameObject;
class Image;
class Text;
} // namespace engine

/// The hub of the menu scene; one per menu scene, reached through instance().
class InitMenuScript : public engine::Component {
public:
    /// The current device's menu, or null outside the menu scene.
    static InitMenuScript* instance();

    // Scene-set fields; any may stay null.
    engine::GameObject* rateWindow = nullptr;
    engine::Text* FacebookLinkReward = nullptr;
    engine::GameObject* FacebookLinkButton = nullptr;
    engine::Text* playerName = nullptr;
    engine::Image* playerAvatar = nullptr;
    engine::GameObject* menuCanvas = nullptr;
    engine::Text* coinsText = nullptr;
    engine::Text* DiamondsText = nullptr;
    engine::GameObject* coinsTab = nullptr;
    /// The too-few-coins dialog.
    engine::GameObject* dialog = nullptr;
    engine::GameObject* GameConfigurationScreen = nullptr;
    engine::GameObject* FourPlayerMenuButton = nullptr;
    /// Shown in the banner's place while the menu banner is hidden.
    engine::GameObject* EmptyObject = nullptr;
    /// The game's page in the app store, opened by the rate prompt.
    std::string storeUrl;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ShowInterstitial();
    /// The rate prompt's accept button: remembers the rating and opens the store page.
    void QuitApp();
    void UpdateDiamonds();
    /// Rewrites the gem label; called by whatever changed the gem balance.
    void UpdateDiamondData();
    void LinkToFacebook();
    /// 0 two seats, 1 four seats, 2 private; any other index keeps the seat type. Then shows
    /// the table selector for an online table.
    void ShowGameConfiguration(int index);
    /// Shows the table selector for a local match against the computer.
    void ShowLocalConfiguration();
    /// Hides the local choice again (the table selector's back button).
    void backToMenuFromTableSelect();
    void OpenShop();
    /// GameManager.tableNumber = the whole number in the text of the object "TextTableNumber";
    /// anything else there leaves it as it was.
    void setTableNumber();
    void ShowBanner();
    void HandleMainMenuBanner(bool truth);
    /// Signs out: deletes every stored setting and the remembered password, and returns to a
    /// working login scene.
    void switchUser();

private:
    void registerWithGameManager();
};
