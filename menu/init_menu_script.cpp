/*
 * Runs the main menu: its first frame fills the labels from stored settings and GameManager, hides
 * disabled entries and handles the rate prompt and advert counters; later calls answer the
 * buttons. Awake makes the menu reachable through the App, and Start hands its widgets to
 * GameManager. The two configuration openers set offlineMode and type before switching on the
 * table selector, which reads both as it is enabled. Work owned by other parts goes through
 * MenuHooks or the adverts service and is skipped when absent, except that switchUser has a
 * fallback of its own.
 */
#include "menu/init_menu_script.h"

#include "platform/services/browser_link.h"

#include "core/game_manager.h"
#include "core/static_strings.h"
#include "menu/clear_player_prefs.h"
#include "menu/menu_hooks.h"
#include "menu/menu_rules.h"
#include "menu/my_prefs_data.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "platform/services/credential_store.h"

InitMenuScript* InitMenuScript::instance() {
    engine::App* app = engine::App::currentOrNull();
    return app == nullptr ? nullptr : app->instance<InitMenuScript>();
}

void InitMenuScript::Awake() {
    app().setInstance(this);
}

void InitMenuScript::OnDestroy() {
    // Clears the registration only if it is still this object's, so a menu that registered in the
    // meantime stays reachable.
    if (app().instance<InitMenuScript>() == this) {
        app().setInstance<InitMenuScript>(nullptr);
    }
}

void InitMenuScript::Start() {
    GameManager& gm = GameManager::Instance();
    engine::Settings& settings = app().settings();

    if (const auto& sendSkins = app().singleton<MenuHooks>().sendLocallySelectedSkins) {
        sendSkins();
    }

    UpdateDiamondData();
    // The sound switch works through the master volume: on gives 1, off gives 0.
    app().masterVolume = prefs::isSwitchOn(settings, prefs::kSounds) ? 1.f : 0.f;
    if (FacebookLinkReward != nullptr) {
        FacebookLinkReward->text = "+ " + menu::groupedCoins(StaticStrings::CoinsForLinkToFacebook);
    }
    if (FourPlayerMenuButton != nullptr && !StaticStrings::isFourPlayerModeEnabled) {
        FourPlayerMenuButton->SetActive(false);
    }
    registerWithGameManager();
    if (playerName != nullptr) {
        playerName->text = gm.nameMy;
    }
    // A missing login marker reads as an empty string, so the link button stays visible.
    if (FacebookLinkButton != nullptr &&
        prefs::read(settings, prefs::kLoggedType).value_or("") == "Facebook") {
        FacebookLinkButton->SetActive(false);
    }
    // With no avatar yet, the picture set in the scene stays.
    if (playerAvatar != nullptr && !gm.avatarMy.empty()) {
        playerAvatar->sprite = gm.avatarMy;
    }
    if (coinsTab != nullptr && StaticStrings::hideCoinsTabInShop) {
        coinsTab->SetActive(false);
    }

    const int gamesPlayed = prefs::read(settings, prefs::kGamesPlayed);
    if (menu::ratePromptDue(gamesPlayed, prefs::read(settings, prefs::kGameRated))) {
        if (rateWindow != nullptr) {
            rateWindow->SetActive(true);
        }
        // Moves the counter off the multiple of 8, or every menu start would prompt again until
        // another game is counted. At 8 the prompt shows and 9 is stored, so the next one is due
        // at 16.
        prefs::write(settings, prefs::kGamesPlayed, gamesPlayed + 1);
    }

    if (auto* adverts = app().service<MainMenuAdverts>()) {
        adverts->hideBanner();
        adverts->loadMenuAdverts();
        // The counter is raised and stored before the test: from 0 it becomes 1 and shows nothing,
        // from 1 it becomes 2 and shows the advert. Without an adverts service it does not move.
        const int count = prefs::read(settings, prefs::kCountForInterstitial) + 1;
        prefs::write(settings, prefs::kCountForInterstitial, count);
        if (menu::interstitialDue(count)) {
            ShowInterstitial();
        }
    }
}

// Run at each menu start, so GameManager's links point at the current scene's widgets. The dialog
// handed over here is the one the table selector opens when the stake cannot be paid.
void InitMenuScript::registerWithGameManager() {
    GameManager& gm = GameManager::Instance();
    gm.FacebookLinkButton = FacebookLinkButton;
    gm.dialog = dialog;
    gm.coinsTextMenu = coinsText;
    gm.initMenuScript = this;
    gm.menuAvatarImage = playerAvatar;
    gm.menuNameText = playerName;
}

void InitMenuScript::ShowInterstitial() {
    if (auto* adverts = app().service<MainMenuAdverts>()) {
        adverts->showMenuInterstitial();
    }
}

void InitMenuScript::QuitApp() {
    // Set on the tap itself, whether or not a rating follows; from then on ratePromptDue returns
    // false. Nothing here closes the app, despite the method's name.
    prefs::write(app().settings(), prefs::kGameRated, 1);
    if (rateWindow != nullptr) {
        rateWindow->SetActive(false);
    }
    services::openWebAddress(app(), storeUrl);
}

void InitMenuScript::UpdateDiamonds() {
    UpdateDiamondData();
}

void InitMenuScript::UpdateDiamondData() {
    if (DiamondsText != nullptr) {
        DiamondsText->text = std::to_string(prefs::read(app().settings(), prefs::kDiamonds));
    }
}

void InitMenuScript::LinkToFacebook() {
    if (const auto& link = app().singleton<MenuHooks>().linkToFacebook) {
        link();
    }
}

void InitMenuScript::ShowGameConfiguration(int index) {
    GameManager& gm = GameManager::Instance();
    // Undoes an earlier local choice; otherwise the selector would open with seats instead of
    // stakes.
    gm.offlineMode = false;
    switch (index) {
    case 0:
        gm.type = MyGameType::TwoPlayer;
        break;
    case 1:
        gm.type = MyGameType::FourPlayer;
        break;
    case 2:
        gm.type = MyGameType::Private;
        break;
    default:
        break;
    }
    if (GameConfigurationScreen != nullptr) {
        // Shown afresh, so the selector starts from its first stake and mode.
        GameConfigurationScreen->SetActive(false);
        GameConfigurationScreen->SetActive(true);
    }
}

void InitMenuScript::ShowLocalConfiguration() {
    GameManager& gm = GameManager::Instance();
    gm.offlineMode = true;
    // Private applies to online tables, so a local match takes the other four-seat type instead.
    // TwoPlayer and FourPlayer stay and preset the seat choice.
    if (gm.type == MyGameType::Private) {
        gm.type = MyGameType::FourPlayer;
    }
    if (GameConfigurationScreen != nullptr) {
        // If the selector is already showing, switching it off and on is what makes its OnEnable
        // run again and read the new offlineMode.
        GameConfigurationScreen->SetActive(false);
        GameConfigurationScreen->SetActive(true);
    }
}

void InitMenuScript::backToMenuFromTableSelect() {
    GameManager::Instance().offlineMode = false;
    if (GameConfigurationScreen != nullptr) {
        GameConfigurationScreen->SetActive(false);
    }
    if (menuCanvas != nullptr) {
        menuCanvas->SetActive(true);
    }
}

void InitMenuScript::setTableNumber() {
    // The search covers inactive objects, so the number is found even while its panel is hidden.
    engine::GameObject* source = app().findIncludingInactive("TextTableNumber");
    auto* text = source != nullptr ? source->getComponent<engine::Text>() : nullptr;
    if (text == nullptr) {
        return;
    }
    // " 42 " sets the table to 42, while "42a" or an empty text changes nothing.
    if (const std::optional<int> number = menu::parseWholeNumber(text->text)) {
        GameManager::Instance().tableNumber = *number;
    }
}

void InitMenuScript::OpenShop() {
    if (const auto& open = app().singleton<MenuHooks>().openShop) {
        open();
    }
}

void InitMenuScript::ShowBanner() {
    if (auto* adverts = app().service<MainMenuAdverts>()) {
        adverts->showBanner();
    }
}

// With true, the filler object appears and the banner is hidden. With false, only the filler goes;
// bringing the banner back takes a separate ShowBanner call.
void InitMenuScript::HandleMainMenuBanner(bool truth) {
    if (EmptyObject != nullptr) {
        EmptyObject->SetActive(truth);
    }
    if (truth) {
        if (auto* adverts = app().service<MainMenuAdverts>()) {
            adverts->hideBanner();
        }
    }
}

void InitMenuScript::switchUser() {
    GameManager& gm = GameManager::Instance();
    // Cleared before the paths split, so the old picture is dropped with or without a backend
    // hook.
    gm.avatarMy = {};
    // Login markers go too: the login scene offers every way in again, and a guest login
    // makes a new guest account.
    ClearPlayerPrefs::clearAll(app().settings());
    // The remembered e-mail account goes with its address: its password stays with nobody.
    if (auto* credentials = app().service<services::CredentialStore>()) {
        credentials->deletePassword();
    }
    // The hook does its own reset and scene change, so the steps below must not run after it.
    if (const auto& backendSwitch = app().singleton<MenuHooks>().switchUser) {
        backendSwitch();
        return;
    }
    // Signed in on this device only: no connections to close, only the managers to replace.
    for (const char* name : {"PlayFabManager", "FacebookManager"}) {
        if (engine::GameObject* manager = app().findIncludingInactive(name)) {
            app().destroy(manager);
        }
    }
    gm.logged = false;
    gm.resetAllData();
    // Replaces the signed-out player's data, including the coin balance that the stake check
    // reads.
    gm.myPlayerData = MyPlayerData();
    gm.nameMy.clear();
    // Comes last, so the login scene starts with cleared settings and a reset GameManager.
    app().scenes().LoadScene("Login");
}
