/*
 * Builds the main menu under one canvas: the play, shop and reward buttons, the top bar, the
 * pop-up windows and the dialogs. The builders share one MenuParts and connect each control
 * through small closures to InitMenuScript, to a window's own controller or to the app-wide
 * MenuHooks. Build order matters, because a builder takes finished objects from earlier ones: the
 * sign-out dialog comes before the settings window that opens it, and the profile and settings
 * windows before the top bar. The hooks are reset before online play is built, since online play
 * fills some of them. At the end the siblings are reordered so that dialogs draw over windows, and
 * a named preview window can be opened.
 */
#include "scenes/menu_scene.h"

#include "ads/show_ads.h"
#include "art/sound_keys.h"
#include "art/sprite_keys.h"
#include "core/game_manager.h"
#include "core/static_strings.h"
#include "match/own_avatar.h"
#include "menu/animation_sound.h"
#include "menu/do_not_destroy.h"
#include "menu/each_lounge_info_handler.h"
#include "menu/edit_profile_controller.h"
#include "menu/game_configration_controller.h"
#include "menu/init_menu_script.h"
#include "menu/menu_effect.h"
#include "menu/menu_hooks.h"
#include "menu/menu_rules.h"
#include "menu/my_prefs_data.h"
#include "menu/prefs_keys.h"
#include "menu/profile_picture_controller.h"
#include "menu/quit_on_escape_or_back.h"
#include "menu/settings_window_controller.h"
#include "menu/sound_controller_main_menu.h"
#include "menu/sound_on_button.h"
#include "menu/update_coins_frame_value.h"
#include "menu/window_transition_controller.h"
#include "online/facebook_manager.h"
#include "online/play_fab_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/animator.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/engine/ui/toggle.h"
#include "platform/services/browser_link.h"
#include "scenes/matchmaking_scene.h"
#include "scenes/reward_windows.h"
#include "scenes/scene_kit.h"
#include "scenes/scenes.h"
#include "scenes/shop_window.h"
#include "shop/shop_profile.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

namespace scenes {

namespace {

using engine::GameObject;
using engine::Vec2;

constexpr engine::Color kGold{1, 0.84f, 0.2f, 1};
constexpr engine::Color kSoftWhite{1, 1, 1, 0.8f};
constexpr engine::Color kMuted{0.35f, 0.36f, 0.42f, 1};

/// Everything the menu's builders share.
struct MenuParts {
    // A MenuParts is a local of buildMenuScene, so a click handler must copy the pointers it needs
    // instead of holding a reference to the struct.
    engine::App& app;
    GameObject* canvas;
    InitMenuScript* menu;
    // The one audio source on the canvas; each SoundOnButton made here plays through it.
    engine::AudioSource* sounds;
};

/// A button that clicks.
engine::Button* menuButton(const MenuParts& m, GameObject* parent, const std::string& name,
                           kit::Place place, const char* sprite, const std::string& caption,
                           std::function<void()> onClick) {
    engine::Button* b =
        kit::button(m.app, parent, name, place, art::uiKey(sprite), caption, std::move(onClick));
    // The click sound is a separate component beside the button's own handler, so a button made
    // with a null onClick still gets its sound.
    auto* sound = b->gameObject()->addComponent<SoundOnButton>();
    sound->Canvas = m.sounds;
    sound->GenericButtonClip = std::string(art::sound::kClick);
    return b;
}

/// A window of the menu that pops in and out, with a close cross on its frame's corner.
GameObject* menuWindow(const MenuParts& m, const std::string& name, Vec2 size,
                       const std::string& title) {
    // The frame hangs directly on the canvas, which is why buildMenuScene can reorder the windows
    // as siblings and find them again by name.
    GameObject* window = kit::windowFrame(m.app, m.canvas, name, size, title);
    auto* transition = window->addComponent<WindowTransitionController>();
    // The cross sits 44 units in from the top right corner, measured from the window's centre: a
    // 640 by 900 window puts it at (276, 406).
    engine::Image* close =
        kit::picture(m.app, window, "Close", {{size.x / 2 - 44, size.y / 2 - 44}, {72, 72}},
                     art::iconKey("close"));
    // Closing goes through the transition, not SetActive(false), so that the window can play its
    // way out first. The captured pointer is a component of the window that holds the cross.
    kit::clickable(close->gameObject(), [transition] { transition->HideScreen(); });
    auto* sound = close->gameObject()->addComponent<SoundOnButton>();
    sound->Canvas = m.sounds;
    sound->GenericButtonClip = std::string(art::sound::kClick);
    // Every window starts closed and is opened later with SetActive(true) or by its controller.
    window->SetActive(false);
    return window;
}

// Closes a window in the way it supports: through its transition if it has one, otherwise by
// switching it off at once. Windows made by menuWindow take the first path, so their cancel
// buttons close them just as the cross does.
void hide(GameObject* window) {
    if (auto* transition = window->getComponent<WindowTransitionController>()) {
        transition->HideScreen();
    } else {
        window->SetActive(false);
    }
}

/// Keeps a switch's picture and caption in step with its value.
class SwitchLook : public engine::Component {
public:
    // These four pointers are used without a check in Update, so settingsRow has to set them all
    // before the first frame.
    engine::Toggle* toggle = nullptr;
    engine::Image* back = nullptr;
    engine::Text* caption = nullptr;
    GameObject* knob = nullptr;

    // Polls the toggle each frame instead of listening to it, so a value set without a
    // notification still reaches the picture.
    void Update() override {
        const bool on = toggle->isOn();
        // The stored state is compared first, so the sprite, text and positions are written only
        // when the value has changed.
        if (shown_ == static_cast<int>(on)) {
            return;
        }
        shown_ = static_cast<int>(on);
        back->sprite = {art::uiKey(on ? "button_green" : "button_grey")};
        caption->text = on ? "ON" : "OFF";
        // The caption moves to the side the knob has left: on puts the text at -18 and the knob at
        // 36, off puts them at 18 and -36.
        caption->gameObject()->rect.position.x = on ? -18.f : 18.f;
        knob->rect.position.x = on ? 36.f : -36.f;
    }

private:
    // The state last drawn, 0 or 1. Starting at -1 matches neither, so the first Update draws the
    // switch whatever its value.
    int shown_ = -1;
};

// ---- the main menu --------------------------------------------------------------------------

void buildTopBar(const MenuParts& m, GameObject* profileWindow, GameObject* settingsWindow) {
    // Placed from the canvas's bottom left corner, as the trailing {0, 0} pair marks. On the 720
    // by 1280 layout the 700 wide bar leaves 10 units on either side and 15 above. Its children
    // are placed from the bar's centre.
    GameObject* bar = kit::node(m.app, m.canvas, "TopBar", {{360, 1190}, {700, 150}, {0, 0}});
    kit::picture(m.app, bar, "Background", {{0, 0}, {700, 150}}, art::uiKey("panel_dark"));
    kit::picture(m.app, bar, "AvatarFrame", {{-270, 0}, {118, 118}}, art::uiKey("avatar_frame"));
    engine::Image* avatar =
        kit::picture(m.app, bar, "Avatar", {{-270, 0}, {104, 104}}, art::avatarKey(0));
    avatar->gameObject()->addComponent<OwnAvatar>(); // the social picture arrives later
    kit::clickable(avatar->gameObject(), [profileWindow] { profileWindow->SetActive(true); });
    // The avatar and, below, the name label are kept on the menu script; buildMenuScene reads them
    // back from there for the profile editor, so it has to do so after this builder has run.
    m.menu->playerAvatar = avatar;
    engine::Text* name =
        kit::label(m.app, bar, "PlayerName", {{-70, 22}, {250, 44}}, "", 30, kit::kWhite, true);
    name->align = engine::TextAlign::Left;
    m.menu->playerName = name;
    engine::Text* edit =
        kit::label(m.app, bar, "EditHint", {{-70, -26}, {250, 34}}, "Edit profile", 22, kSoftWhite);
    edit->align = engine::TextAlign::Left;
    // An invisible picture, with no sprite and zero alpha, takes the taps for the hint. It is 40
    // high against the text's 34, which gives the finger a little more room.
    kit::clickable(kit::picture(m.app, bar, "EditArea", {{-70, -26}, {250, 40}}, "", {0, 0, 0, 0})
                       ->gameObject(),
                   [profileWindow] { profileWindow->SetActive(true); });

    const std::pair<const char*, float> pills[] = {{"coin", 32}, {"gem", -32}};
    for (const auto& [icon, y] : pills) {
        // A std::string copy of the name lets the lines below join it with + and compare it by
        // content; on the plain char pointer == would compare addresses.
        const std::string kind = icon;
        kit::picture(m.app, bar, kind + "Pill", {{165, y}, {210, 54}}, art::uiKey("badge"));
        kit::picture(m.app, bar, kind + "Icon", {{82, y}, {44, 44}}, art::iconKey(icon));
        engine::Text* value = kit::label(m.app, bar, kind == "coin" ? "Coins" : "Diamonds",
                                         {{180, y}, {150, 40}}, "", 26, kit::kWhite, true);
        if (kind == "coin") {
            // The coin label alone gets the component that updates its value; the gem label is
            // only handed to the menu script.
            value->gameObject()->addComponent<UpdateCoinsFrameValue>();
            m.menu->coinsText = value;
        } else {
            m.menu->DiamondsText = value;
        }
    }
    engine::Image* gear =
        kit::picture(m.app, bar, "Settings", {{305, 0}, {70, 70}}, art::iconKey("settings"));
    kit::clickable(gear->gameObject(), [settingsWindow] { settingsWindow->SetActive(true); });
    // The gear is a plain picture made clickable, not a menuButton, so its click sound has to be
    // attached here by hand.
    auto* sound = gear->gameObject()->addComponent<SoundOnButton>();
    sound->Canvas = m.sounds;
    sound->GenericButtonClip = std::string(art::sound::kClick);
}

/// A wide play button: an icon on the left, a caption and a line under it.
engine::Button* playButton(const MenuParts& m, GameObject* parent, const std::string& name,
                           kit::Place place, const char* sprite, const char* icon,
                           const std::string& caption, const std::string& line,
                           std::function<void()> onClick) {
    // The caption is passed on empty because the title is drawn below, left-aligned and beside the
    // icon.
    engine::Button* b = menuButton(m, parent, name, place, sprite, "", std::move(onClick));
    GameObject* o = b->gameObject();
    const float w = place.size.x;
    // The icon's centre is 56 units from the left edge: on a 600 wide button that is x = -244, so
    // the icon spans -274 to -214 and stays clear of the title, which starts at -200.
    kit::picture(m.app, o, "Icon", {{-w / 2 + 56, 0}, {60, 60}}, art::iconKey(icon));
    // With a second line the title moves up by 14 to make room; without one it stays centred.
    engine::Text* title =
        kit::label(m.app, o, "Caption", {{30, line.empty() ? 0.f : 14.f}, {w - 140, 44}}, caption,
                   32, kit::kWhite, true);
    title->align = engine::TextAlign::Left;
    if (!line.empty()) {
        engine::Text* sub =
            kit::label(m.app, o, "Line", {{30, -24}, {w - 140, 30}}, line, 20, kSoftWhite);
        sub->align = engine::TextAlign::Left;
    }
    return b;
}

void buildMainButtons(const MenuParts& m) {
    // Looked up by name, so buildMenuScene must have created "MainMenu" under the canvas before
    // this runs.
    GameObject* main = m.canvas->findChild("MainMenu");
    InitMenuScript* menu = m.menu;
    kit::picture(m.app, main, "Logo", {{360, 950}, {280, 280}, {0, 0}}, art::iconKey("logo"));
    // Glints on the logo: each grows, turns and fades over its own slow lap.
    const Vec2 glints[] = {{262, 1040}, {455, 870}, {430, 1065}};
    for (std::size_t i = 0; i < std::size(glints); ++i) {
        engine::Image* glint =
            kit::picture(m.app, main, "Glint" + std::to_string(i), {glints[i], {56, 56}, {0, 0}},
                         art::rewardKey("sparkle"));
        GameObject* o = glint->gameObject();
        auto* animator = o->addComponent<engine::Animator>();
        animator->addClip({"Menu_Effect",
                           1,
                           true,
                           [o, glint](float t) {
                               // Half a sine wave: as t goes from 0 to 1 the pulse runs 0, 1, 0,
                               // the scale 0.2, 1, 0.2 and the rotation 0 to 90 degrees. The glint
                               // is fully transparent at both ends, so the jump back to 0 degrees
                               // when the clip repeats is not seen.
                               const float pulse = std::sin(t * std::numbers::pi_v<float>);
                               o->rect.scale = {0.2f + 0.8f * pulse, 0.2f + 0.8f * pulse};
                               o->rect.rotation = 90 * t;
                               glint->color.a = pulse;
                           },
                           {}});
        o->addComponent<MenuEffect>();
    }
    // Beside the logo: the store page (rating counts as rated) and the studio's other games.
    const auto roundButton = [&m, main](const std::string& name, float x, const char* icon,
                                        const std::string& caption, std::function<void()> onClick) {
        // The helper holds m by reference, which is fine because it is called only inside this
        // function. The click handler it passes on is stored by the button and must not refer to
        // locals.
        engine::Button* b = menuButton(m, main, name, {{x, 985}, {104, 104}, {0, 0}}, "button_blue",
                                       "", std::move(onClick));
        kit::picture(m.app, b->gameObject(), "Icon", {{0, 0}, {60, 60}}, art::iconKey(icon));
        kit::label(m.app, main, name + "Caption", {{x, 912}, {160, 34}, {0, 0}}, caption, 19,
                   kit::kWhite, true);
        return b;
    };
    // QuitApp is the call behind both rating buttons, this one and RATE NOW in the rate window, so
    // a change to it affects both.
    roundButton("RateStore", 130, "star", "RATE US", [menu] { menu->QuitApp(); });
    // Created without a handler because the handler needs a component that sits on this very
    // button. The component is added first and the listener after it.
    engine::Button* more = roundButton("MoreGames", 590, "crown", "MORE GAMES", nullptr);
    auto* moreGames = more->gameObject()->addComponent<services::MoreGamesStuff>();
    more->onClick.AddListener([moreGames] { moreGames->OpenURL(StaticStrings::MoreGamesLink()); });

    // The number selects what the table selector is opened for: 0 for two players, 1 for four, 2
    // for a private table. The preview opener passes the same 0 and 2. The local game has a call
    // of its own.
    playButton(m, main, "TwoPlayers", {{360, 720}, {600, 116}, {0, 0}}, "button_green", "friend",
               "2 PLAYERS", "Online, one opponent", [menu] { menu->ShowGameConfiguration(0); });
    // The menu script keeps the button's object, not the Button component, hence the gameObject()
    // at the end of the call.
    menu->FourPlayerMenuButton =
        playButton(m, main, "FourPlayers", {{360, 590}, {600, 116}, {0, 0}}, "button_blue", "crown",
                   "4 PLAYERS", "Online, three opponents",
                   [menu] { menu->ShowGameConfiguration(1); })
            ->gameObject();
    playButton(m, main, "PrivateTable", {{360, 460}, {600, 116}, {0, 0}}, "button_blue", "lock",
               "PRIVATE TABLE", "Play with friends by code",
               [menu] { menu->ShowGameConfiguration(2); });
    playButton(m, main, "PlayLocal", {{360, 330}, {600, 116}, {0, 0}}, "button_grey", "star",
               "PLAY LOCAL", "Practice against the computer",
               [menu] { menu->ShowLocalConfiguration(); });

    menuButton(m, main, "OpenShop", {{205, 205}, {290, 90}, {0, 0}}, "button_red", "SHOP",
               [menu] { menu->OpenShop(); });
    // Built with an empty caption because it carries its own layout: an icon at the left, LINK
    // above, and a coin with the reward under it.
    engine::Button* link =
        menuButton(m, main, "FacebookLinkButton", {{515, 205}, {290, 90}, {0, 0}}, "button_blue",
                   "", [menu] { menu->LinkToFacebook(); });
    GameObject* linkObject = link->gameObject();
    kit::picture(m.app, linkObject, "Icon", {{-105, 0}, {48, 48}}, art::iconKey("share"));
    kit::label(m.app, linkObject, "Caption", {{5, 14}, {170, 34}}, "LINK", 26, kit::kWhite, true);
    kit::picture(m.app, linkObject, "Coin", {{-40, -18}, {28, 28}}, art::iconKey("coin"));
    // Left empty here; the menu script holds the label and with it the text of the reward.
    menu->FacebookLinkReward =
        kit::label(m.app, linkObject, "Reward", {{30, -18}, {130, 30}}, "", 22, kGold, true);
    menu->FacebookLinkButton = linkObject;
}

void buildRewardButtons(const MenuParts& m, const RewardWindows& rewards) {
    GameObject* main = m.canvas->findChild("MainMenu");
    const std::pair<const char*, const char*> entries[] = {
        {"WHEEL", "wheel"}, {"FREE", "free-rewards"}, {"CARDS", "cards"}, {"DAILY", "daily"}};
    // Four buttons of 160 at a step of 170 have their centres at 105, 275, 445 and 615. They cover
    // x = 25 to 695 with gaps of 10, so a fifth entry would not fit on the 720 wide layout.
    float x = 105;
    for (const auto& [caption, window] : entries) {
        // The handler owns copies of the reward windows' handles and of the name, because the
        // reference and the loop variable are gone by the time of a tap. The name must be one that
        // RewardWindows::open knows.
        menuButton(m, main, std::string("Open") + caption, {{x, 85}, {160, 80}, {0, 0}},
                   "button_blue", caption,
                   [rewards, window = std::string(window)] { rewards.open(window); });
        x += 170;
    }
}

// ---- the table selector ---------------------------------------------------------------------

/// A button of a choice row: grey, with a highlight drawn under its caption when chosen.
GameObject* choiceButton(const MenuParts& m, GameObject* parent, const std::string& name,
                         kit::Place place, const std::string& caption,
                         std::function<void()> onClick) {
    // Returns the highlight and not the button, since the caller needs only something to switch on
    // and off when the choice changes.
    engine::Button* b = menuButton(m, parent, name, place, "button_grey", "", std::move(onClick));
    GameObject* highlight = kit::picture(m.app, b->gameObject(), "Chosen", {{0, 0}, place.size},
                                         art::uiKey("button_green"))
                                ->gameObject();
    // Added after the highlight so that the caption stays readable on top of it. The font follows
    // the height: a 72 high button gets about 26, an 84 high one about 30.
    kit::label(m.app, b->gameObject(), "Caption", {{0, 0}, place.size}, caption,
               place.size.y * 0.36f, kit::kWhite, true);
    return highlight;
}

/// The rules of the chosen mode, opened from the corner of the table selector over its choices.
void buildModeInfo(const MenuParts& m, GameObject* window, std::vector<GameObject*> covered) {
    auto* info = window->addComponent<EachLoungeInfoHandler>();
    // The parts that make way for the rules. The caller passes whole containers, so one entry
    // stands for everything inside it.
    info->AllUI = std::move(covered);
    GameObject* panel =
        kit::picture(m.app, window, "ModeInfo", {{0, 30}, {600, 520}}, art::uiKey("panel"))
            ->gameObject();
    info->Panel = panel;
    const std::array<std::pair<const char*, const char*>, 3> rules = {{
        {"CLASSIC", "Bring all four pawns home. A six brings a pawn out of the yard. A six, a "
                    "capture or a pawn arriving home earns another roll; a third six in a row "
                    "ends the turn."},
        {"QUICK", "Your home column opens once you have captured a pawn. The first pawn home "
                  "finishes the game for you."},
        {"MASTER", "Your home column opens once you have captured a pawn. Two of your pawns on "
                   "one square form a pair that moves together on even rolls and cannot be "
                   "passed."},
    }};
    // An entry's position in rules is also its slot in Modes, so reordering the texts changes
    // which slot each one fills.
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // The three texts share one spot on the panel, so they can be read only if one is active
        // at a time.
        GameObject* text =
            kit::node(m.app, panel, std::string("Rules") + rules[i].first, {{0, 0}, {600, 620}});
        kit::label(m.app, text, "Title", {{0, 190}, {520, 60}},
                   std::string(rules[i].first) + " MODE", 40, kit::kInk, true);
        kit::label(m.app, text, "Text", {{0, 40}, {520, 200}}, rules[i].second, 28, kit::kInk);
        info->Modes.at(i) = text;
    }
    menuButton(m, panel, "GotIt", {{0, -170}, {260, 84}}, "button_green", "GOT IT",
               [info] { info->HideInfo(); });
    // Closed until the corner button calls ShowInfo; GOT IT calls HideInfo.
    panel->SetActive(false);
    engine::Image* open =
        kit::picture(m.app, window, "ModeInfoButton", {{-296, 556}, {72, 72}}, art::iconKey("tip"));
    kit::clickable(open->gameObject(), [info] { info->ShowInfo(); });
    auto* sound = open->gameObject()->addComponent<SoundOnButton>();
    sound->Canvas = m.sounds;
    sound->GenericButtonClip = std::string(art::sound::kClick);
}

GameObject* buildTableSelector(const MenuParts& m) {
    // The title is given empty because the selector serves several kinds of game and its
    // controller receives the title label to write to.
    GameObject* window = menuWindow(m, "GameConfigurationScreen", {680, 1200}, "");
    auto* selector = window->addComponent<GameConfigrationController>();
    // Relies on the window frame having a child named "Title" with a Text on it, even when the
    // title is empty.
    selector->TitleText = window->findChild("Title")->getComponent<engine::Text>();
    selector->IconSpritesMode = {engine::Sprite{art::iconKey("crown")},
                                 engine::Sprite{art::iconKey("star")}};

    const std::pair<const char*, MyGameMode> modes[] = {{"CLASSIC", MyGameMode::Classic},
                                                        {"QUICK", MyGameMode::Quick},
                                                        {"MASTER", MyGameMode::Master}};
    float x = -196;
    for (const auto& [caption, mode] : modes) {
        // Indexed by the mode's enum value and not by its place in the row, so the buttons can be
        // rearranged without lighting the wrong one.
        selector->ModeButtonHighlighters[static_cast<std::size_t>(mode)] =
            choiceButton(m, window, std::string("Mode") + caption, {{x, 335}, {180, 72}}, caption,
                         [selector, mode = mode] { selector->ChangeGameModeMine(mode); });
        x += 196;
    }

    // Online: the eight stakes, the chosen one's row and, for private tables, joining by code.
    GameObject* stakes = kit::node(m.app, window, "Stakes", {{0, 0}, {680, 1200}});
    // The online half of the selector. All of it hangs under this one node so that the controller
    // can handle it as a unit, apart from the seats below.
    selector->stakePart = stakes;
    // Index i ties a stake together: it is passed to BidSelection, picks the board and the texts,
    // and is the position in each of the three lists filled below. Each list must therefore get
    // exactly one entry per pass, in this order.
    for (int i = 0; i < GameConfigrationController::kStakeCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const int row = i / 2;
        // Two columns, filled row by row from the top. Stake 5 is in row 5 / 2 = 2 and, being odd,
        // in the right column: its centre is (152, 210 - 270), or (152, -60).
        const Vec2 centre{i % 2 == 0 ? -152.f : 152.f, 210.f - 135.f * static_cast<float>(row)};
        // The gold highlight is created before its button and is slightly larger, 304 by 136
        // against 290 by 124, so it shows as a rim of 7 units at the sides and 6 above and below.
        GameObject* highlight = kit::picture(m.app, stakes, "Chosen" + std::to_string(i),
                                             {centre, {304, 136}}, art::uiKey("panel"), kGold)
                                    ->gameObject();
        selector->stakeHighlighters.push_back(highlight);
        engine::Button* b =
            menuButton(m, stakes, "Lounge" + std::to_string(i), {centre, {290, 124}}, "panel", "",
                       [selector, i] { selector->BidSelection(i); });
        GameObject* o = b->gameObject();
        kit::picture(m.app, o, "Board", {{-84, 0}, {100, 100}}, art::boardKey(i));
        selector->IconImageMode.push_back(
            kit::picture(m.app, o, "ModeIcon", {{-120, 36}, {34, 34}}, art::iconKey("crown")));
        kit::picture(m.app, o, "Coin", {{-8, 24}, {34, 34}}, art::iconKey("coin"));
        // The prize is a ready-made string while the entry below is formatted from the number, so
        // the two tables must list the stakes in the same order and have at least kStakeCount
        // entries.
        engine::Text* prize =
            kit::label(m.app, o, "Prize", {{70, 24}, {110, 44}},
                       std::string(StaticStrings::bidValuesStrings[at]), 34, kit::kInk, true);
        prize->align = engine::TextAlign::Left;
        engine::Text* entry =
            kit::label(m.app, o, "Entry", {{50, -12}, {150, 28}},
                       "Entry " + menu::groupedCoins(StaticStrings::bidValues[at]), 19, kMuted);
        entry->align = engine::TextAlign::Left;
        engine::Text* caption = kit::label(m.app, o, "ModeText", {{50, -40}, {150, 26}},
                                           "CLASSIC MODE", 17, kMuted, true);
        caption->align = engine::TextAlign::Left;
        selector->ModeTextOnEveryLoungeButton.push_back(caption);
    }
    menuButton(m, stakes, "DecreaseBid", {{-250, -325}, {76, 76}}, "button_blue", "<",
               [selector] { selector->DecreaseBid(); });
    menuButton(m, stakes, "IncreaseBid", {{250, -325}, {76, 76}}, "button_blue", ">",
               [selector] { selector->IncreaseBid(); });
    kit::picture(m.app, stakes, "BidBack", {{0, -325}, {380, 86}}, art::uiKey("panel_dark"));
    kit::picture(m.app, stakes, "BidCoin", {{-80, -315}, {40, 40}}, art::iconKey("coin"));
    // The stake and its entry start just right of the coin, whatever their length.
    selector->bidText =
        kit::label(m.app, stakes, "BidText", {{70, -310}, {240, 44}}, "", 36, kGold, true);
    selector->bidText->align = engine::TextAlign::Left;
    selector->entryText =
        kit::label(m.app, stakes, "EntryText", {{70, -350}, {240, 28}}, "", 20, kSoftWhite);
    selector->entryText->align = engine::TextAlign::Left;
    engine::Button* join =
        menuButton(m, stakes, "JoinByCode", {{0, -512}, {320, 60}}, "button_blue", "JOIN WITH CODE",
                   [app = &m.app] {
                       // The hook is looked up at the tap, not while building: online play is
                       // built after this window and fills the hook only then. If it is still
                       // empty, the tap does nothing.
                       if (const auto& open = app->singleton<MenuHooks>().joinPrivateRoomByCode) {
                           open();
                       }
                   });
    selector->privateRoomJoin = join->gameObject();
    // Hidden at first. The controller holds it as privateRoomJoin, since joining by code belongs
    // to private tables only.
    join->gameObject()->SetActive(false);

    // Local: the seats, and the board the practice match is played on.
    GameObject* seats = kit::node(m.app, window, "Seats", {{0, 0}, {680, 1200}});
    selector->seatPart = seats;
    for (int i = 0; i < 2; ++i) {
        // Slot 0 is the left button with 2 seats and slot 1 the right one with 4. The controller
        // is told the number of seats, not the slot.
        const int count = i == 0 ? 2 : 4;
        selector->seatHighlighters[static_cast<std::size_t>(i)] = choiceButton(
            m, seats, "Seats" + std::to_string(count), {{i == 0 ? -150.f : 150.f, 200}, {280, 84}},
            std::to_string(count) + " PLAYERS",
            [selector, count] { selector->setLocalSeats(count); });
    }
    kit::picture(m.app, seats, "BoardFrame", {{0, -100}, {430, 430}}, art::uiKey("panel_dark"));
    engine::Image* board =
        kit::picture(m.app, seats, "Board", {{0, -100}, {400, 400}}, art::boardKey(0));
    // The practice board is the one of the stake last picked.
    struct BoardPreview : engine::Component {
        engine::Image* board = nullptr;
        void OnEnable() override {
            // The setting is read each time the part is enabled, so a stake picked since the last
            // visit shows its board here without any message between the two halves.
            board->sprite = {art::boardKey(prefs::read(app().settings(), prefs::kSelectedLounge))};
        }
    };
    // The board pointer is set right after the component is added. OnEnable uses it unchecked, so
    // it must be in place before the seats are first shown.
    seats->addComponent<BoardPreview>()->board = board;
    seats->SetActive(false);

    // Comes after both halves because it takes them as the parts to cover, and so that its panel
    // is drawn above them. The panel spans y = -230 to 290, which leaves the mode buttons, whose
    // lower edge is at 299, and the Play button at -418 in view.
    buildModeInfo(m, window, {stakes, seats});
    menuButton(m, window, "Play", {{0, -418}, {320, 88}}, "button_green", "PLAY",
               [selector] { selector->startGame(); });
    return window;
}

// ---- profile, settings and the small dialogs ------------------------------------------------

GameObject* buildProfileEditor(const MenuParts& m) {
    GameObject* window = menuWindow(m, "EditProfile", {640, 900}, "PROFILE");
    auto* editor = window->addComponent<EditProfileController>();
    editor->changeName =
        kit::inputField(m.app, window, "ChangeName", {{0, 250}, {500, 76}}, "Your name");
    editor->changeName->characterLimit = 20;
    GameObject* grid = kit::node(m.app, window, "GridView", {{0, -60}, {600, 480}});
    // A separate pointer to the app, because makeTile is stored in the editor and outlives the
    // MenuParts that m refers to.
    engine::App* app = &m.app;
    // The editor calls this once for each picture it wants to offer and gets back the tile's
    // controller. The count lives inside the closure and is never reset, so each call takes the
    // next free place, five to a row.
    editor->makeTile = [app, grid, count = 0](const engine::Sprite& picture) mutable {
        const int column = count % 5;
        const int row = count / 5;
        ++count;
        // The seventh tile is made with count 6, so column 1 and row 1, which gives (-232 + 116,
        // 180 - 116), or (-116, 64).
        const Vec2 at{-232.f + 116.f * static_cast<float>(column),
                      180.f - 116.f * static_cast<float>(row)};
        // The count has already been raised here, so the names start at Tile1 while the positions
        // are reckoned from 0.
        GameObject* tile = kit::node(*app, grid, "Tile" + std::to_string(count), {at, {108, 108}});
        auto* controller = tile->addComponent<ProfilePictureController>();
        controller->frame =
            kit::picture(*app, tile, "Frame", {{0, 0}, {108, 108}}, art::uiKey("avatar_frame"));
        controller->picture = kit::picture(*app, tile, "Picture", {{0, 0}, {92, 92}}, picture.key);
        // The frame and the picture are on child objects, so the tile gets a transparent image of
        // its own to be clickable across its whole area.
        tile->addComponent<engine::Image>(engine::Sprite{}, engine::Color{0, 0, 0, 0});
        // No handler is given here; the tile's behaviour is left to the controller that is
        // returned.
        kit::clickable(tile, nullptr);
        return controller;
    };
    for (int i = 0; i < art::kAvatarCount; ++i) {
        editor->avatars.push_back({art::avatarKey(i)});
    }
    // The same picture the top bar starts with, so both places agree while no social picture is
    // there.
    editor->socialPlaceholder = {art::avatarKey(0)};
    menuButton(m, window, "Save", {{0, -360}, {300, 88}}, "button_green", "SAVE",
               [editor] { editor->Save(); });
    return window;
}

/// One row of the settings window: its caption and a switch.
engine::Toggle* settingsRow(const MenuParts& m, GameObject* window, const std::string& name,
                            float y, const std::string& caption, const char* icon) {
    kit::picture(m.app, window, name + "Row", {{0, y}, {520, 84}}, art::uiKey("panel"));
    kit::picture(m.app, window, name + "Icon", {{-215, y}, {46, 46}}, art::iconKey(icon),
                 kit::kInk);
    engine::Text* text = kit::label(m.app, window, name + "Caption", {{-40, y}, {290, 40}}, caption,
                                    26, kit::kInk, true);
    text->align = engine::TextAlign::Left;
    engine::Image* back =
        kit::picture(m.app, window, name, {{180, y}, {136, 58}}, art::uiKey("button_green"));
    // Set explicitly because this picture is itself the switch and has to receive the taps.
    back->raycastTarget = true;
    auto* toggle = back->gameObject()->addComponent<engine::Toggle>();
    // Starts on, matching the green back, the ON caption and the knob at 36 that are built here.
    // If the setting turns out to be off, SwitchLook redraws the row at its next Update.
    toggle->setIsOnWithoutNotify(true);
    auto* look = back->gameObject()->addComponent<SwitchLook>();
    look->toggle = toggle;
    look->back = back;
    look->knob = kit::picture(m.app, back->gameObject(), "Knob", {{36, 0}, {50, 50}},
                              art::uiKey("input_field"))
                     ->gameObject();
    look->caption = kit::label(m.app, back->gameObject(), "State", {{-18, 0}, {70, 40}}, "ON", 22,
                               kit::kWhite, true);
    auto* sound = back->gameObject()->addComponent<SoundOnButton>();
    sound->Canvas = m.sounds;
    sound->GenericButtonClip = std::string(art::sound::kClick);
    // The click is played from the value change, because the row is a toggle and has no button
    // press to hang it on. A value set without notifying therefore stays silent.
    toggle->onValueChanged.push_back([sound](bool) { sound->AddAudioCliptoAudioSource(); });
    return toggle;
}

GameObject* buildSettings(const MenuParts& m, GameObject* signOutConfirm) {
    GameObject* window = menuWindow(m, "Settings", {600, 840}, "SETTINGS");
    auto* settings = window->addComponent<SettingsWindowController>();
    // The rows are 95 units apart and 84 high, which leaves gaps of 11. A new row has to follow
    // this step and stay above the sign-out button, whose upper edge is at -268.
    settings->Sounds = settingsRow(m, window, "Sounds", 200, "Sound", "speaker");
    settings->Vibrations = settingsRow(m, window, "Vibrations", 105, "Vibration", "tip");
    settings->Notifications = settingsRow(m, window, "Notifications", 10, "Notifications", "chat");
    settings->FriendsRequests =
        settingsRow(m, window, "FriendsRequests", -85, "Friend requests", "friend");
    settings->PrivateRoomRequests =
        settingsRow(m, window, "PrivateRoomRequests", -180, "Table invitations", "lock");
    // Only opens the confirmation; the account is not touched until SIGN OUT is pressed there.
    menuButton(m, window, "SwitchUser", {{0, -310}, {320, 84}}, "button_red", "SIGN OUT",
               [signOutConfirm] { signOutConfirm->SetActive(true); });
    return window;
}

GameObject* buildSignOutConfirm(const MenuParts& m) {
    GameObject* window = menuWindow(m, "SignOutConfirm", {580, 440}, "SIGN OUT");
    kit::label(m.app, window, "Message", {{0, 42}, {480, 130}},
               "Sign out and choose another account? Gems and settings of this device are "
               "cleared.",
               28, kit::kInk);
    InitMenuScript* menu = m.menu;
    menuButton(m, window, "Yes", {{-125, -99}, {220, 84}}, "button_red", "SIGN OUT",
               [menu] { menu->switchUser(); });
    menuButton(m, window, "No", {{125, -99}, {220, 84}}, "button_grey", "CANCEL",
               [window] { hide(window); });
    return window;
}

GameObject* buildRateWindow(const MenuParts& m) {
    GameObject* window = menuWindow(m, "RateWindow", {580, 600}, "RATE US");
    kit::label(m.app, window, "Message", {{0, 130}, {480, 90}},
               "Enjoying the game? Tell other players with a rating.", 28, kit::kInk);
    // Five stars at x = -168, -84, 0, 84 and 168, centred on the window. They are decoration
    // without handlers, so the rating itself happens behind RATE NOW.
    for (int i = 0; i < 5; ++i) {
        kit::picture(m.app, window, "Star" + std::to_string(i),
                     {{-168.f + 84.f * static_cast<float>(i), 29}, {72, 72}}, art::iconKey("star"));
    }
    InitMenuScript* menu = m.menu;
    menuButton(m, window, "Rate", {{0, -83}, {320, 88}}, "button_green", "RATE NOW",
               [menu] { menu->QuitApp(); });
    menuButton(m, window, "Later", {{0, -191}, {220, 64}}, "button_grey", "LATER",
               [window] { hide(window); });
    return window;
}

GameObject* buildNoCoinsDialog(const MenuParts& m) {
    GameObject* window = menuWindow(m, "NotEnoughCoins", {580, 520}, "NOT ENOUGH COINS");
    kit::picture(m.app, window, "Coin", {{0, 95}, {96, 96}}, art::iconKey("coin"));
    kit::label(m.app, window, "Message", {{0, -25}, {480, 110}},
               "This table needs more coins. Pick a smaller stake or collect a reward.", 28,
               kit::kInk);
    menuButton(m, window, "Ok", {{0, -150}, {260, 84}}, "button_green", "OK",
               [window] { hide(window); });
    // This sound belongs to the window and not to a button: the FailPanel type goes with the fail
    // clip, in contrast to the click clip used elsewhere.
    auto* sound = window->addComponent<SoundOnButton>();
    sound->Canvas = m.sounds;
    sound->FailClip = std::string(art::sound::kPlayerLeft);
    sound->soundType = SoundOnButton::Sounds::FailPanel;
    return window;
}

/// Opens a window of the preview flag once the menu's first frame has run.
class MenuWindowOpener : public engine::Component {
public:
    std::string window;
    // Copies of the handles returned by the builders, set by buildMenuScene straight after the
    // component is added and so before Start runs.
    RewardWindows rewards;
    ShopWindow shop;

    void Start() override {
        // Queued with a delay of 0 instead of called directly, so that the windows that open by
        // themselves at the start have done so and can be closed again in open().
        Invoke("Open", 0, [this] { open(); });
    }

private:
    void open() {
        InitMenuScript* menu = InitMenuScript::instance();
        // The opener sits on the canvas, so its own object is the root under which the windows are
        // found by name.
        GameObject* canvas = gameObject();
        // The calendar opens by itself when a reward is due; a preview shows its window alone.
        if (window != "daily") {
            // Done before the name is examined, so that it holds for each preview other than the
            // calendar's own.
            rewards.daily->SetActive(false);
        }
        // The plain menu needs nothing opened; returning here keeps the name from falling through
        // to the reward windows.
        if (window == "menu") {
            return;
        }
        if (window == "table-selector") {
            menu->ShowGameConfiguration(0);
        } else if (window == "private-table") {
            menu->ShowGameConfiguration(2);
        } else if (window == "local") {
            menu->ShowLocalConfiguration();
        } else if (window == "profile") {
            canvas->findChild("EditProfile")->SetActive(true);
        } else if (window == "settings") {
            canvas->findChild("Settings")->SetActive(true);
        } else if (window == "rate") {
            canvas->findChild("RateWindow")->SetActive(true);
        } else if (window == "no-coins") {
            canvas->findChild("NotEnoughCoins")->SetActive(true);
        } else if (window == "sign-out") {
            canvas->findChild("SignOutConfirm")->SetActive(true);
        } else if (window == kShopWindow) {
            shop.open();
        } else {
            // Names not matched above go to the reward windows, among them "wheel",
            // "free-rewards", "cards" and "daily".
            rewards.open(window);
        }
    }
};

/// Fills the hooks the menu can serve from what this build holds.
void wireHooks(engine::App& app) {
    // The hooks are a singleton of the app and outlast a menu scene, so each build has to assign
    // or clear them; otherwise handlers from an earlier menu would stay in place.
    MenuHooks& hooks = app.singleton<MenuHooks>();
    engine::App* device = &app;
    // The autoplay seat is read when the match starts, not when the hook is filled, so a value set
    // in between still counts.
    hooks.startLocalMatch = [device](int seats, MyGameMode mode) {
        startLocalMatch(*device,
                        {seats, mode, device->singleton<MenuLocalMatches>().autoplayLocalSeat});
    };
    hooks.linkToFacebook = [] {
        // The manager is fetched and checked at each tap, so the hook does nothing while there is
        // none.
        if (FacebookManager* fb = GameManager::Instance().facebookManager.get()) {
            fb->FBLinkAccount();
        }
    };
    hooks.switchUser = [] {
        if (PlayFabManager* backend = GameManager::Instance().playfabManager.get()) {
            backend->switchUser();
        }
    };
    if (GameManager::Instance().playfabManager == nullptr) {
        // Without a backend the hook is left empty instead of pointing to a function that does
        // nothing, so a caller can tell that switching accounts is not on offer.
        hooks.switchUser = nullptr;
    }
    hooks.sendLocallySelectedSkins = [device] { shop::SendLocallySelectedSkins(*device); };
    // Filled by the online play of a signed-in device (buildOnlinePlay); offline those buttons
    // open nothing.
    hooks.startMatchmaking = nullptr;
    // Both are cleared on each build, so buildOnlinePlay must run after this function or its hooks
    // would be wiped.
    hooks.joinPrivateRoomByCode = nullptr;
}

} // namespace

void keepAnimationSounds(engine::App& app) {
    // Comes before the early return on purpose: the sound setting is applied on every call, while
    // the sound object is created only once. The switch gives full volume or none.
    app.masterVolume = prefs::isSwitchOn(app.settings(), prefs::kSounds) ? 1.f : 0.f;
    if (SoundControllerMainMenu::instance() != nullptr) {
        return;
    }
    GameObject* animationSounds = kit::node(app, nullptr, "AnimationSounds", {});
    // Marks the object to outlive the scene, which is what lets the instance check above skip
    // building it again for the next one.
    animationSounds->addComponent<DoNotDestroy>();
    auto* soundController = animationSounds->addComponent<SoundControllerMainMenu>();
    soundController->AudioSource = animationSounds->addComponent<engine::AudioSource>();
    soundController->audioSource2 = animationSounds->addComponent<engine::AudioSource>();
    soundController->audioSource3 = animationSounds->addComponent<engine::AudioSource>();
}

void buildMenuScene(engine::App& app, const std::string& window) {
    GameObject* canvas = kit::filler(app, nullptr, "Canvas");
    kit::picture(app, canvas, "Background", {{360, 640}, {720, 1280}, {0, 0}},
                 art::uiKey("menu_background"));
    // One per run: its first frame starts the menu's advert count.
    if (MyPrefsData::instance() == nullptr) {
        GameObject* prefs = kit::node(app, nullptr, "Prefs", {});
        prefs->addComponent<MyPrefsData>();
        // Keeps the object across scene changes, so a later menu finds the instance and does not
        // create a second one.
        app.DontDestroyOnLoad(prefs);
    }
    // Comes before any button can be tapped and before online play, which replaces the two hooks
    // that are cleared here.
    wireHooks(app);
    auto* sounds = canvas->addComponent<engine::AudioSource>();
    keepAnimationSounds(app);

    // Has to exist before the main and the reward buttons are built, because both look it up on
    // the canvas by this name.
    GameObject* main = kit::filler(app, canvas, "MainMenu");
    auto* menu = canvas->addComponent<InitMenuScript>();
    menu->menuCanvas = main;
    menu->storeUrl = StaticStrings::StoreLink();
    const MenuParts m{app, canvas, menu, sounds};

    buildMainButtons(m);
    // Comes before the reward buttons, which copy these handles, and before the lookups of
    // "VideoNotAvaiblePanel" and "RewardScreen" further down.
    const RewardWindows rewards = buildRewardWindows(app, canvas);
    buildRewardButtons(m, rewards);
    GameObject* selector = buildTableSelector(m);
    menu->GameConfigurationScreen = selector;
    // Built ahead of the settings window, whose SIGN OUT button keeps a pointer to it.
    GameObject* signOut = buildSignOutConfirm(m);
    GameObject* settings = buildSettings(m, signOut);
    GameObject* profile = buildProfileEditor(m);
    // Needs both windows ready, because its avatar and gear handlers capture them.
    buildTopBar(m, profile, settings);
    // The top bar's name and avatar are where a saved profile shows at once.
    auto* editor = profile->getComponent<EditProfileController>();
    // Possible only now, since the top bar has just set the menu's name and avatar.
    editor->PlayerNameMain = menu->playerName;
    editor->PlayerAvatarMain = menu->playerAvatar;
    GameObject* rate = buildRateWindow(m);
    menu->rateWindow = rate;
    // One dialog serves the menu, the shop and online play, so it has to exist before the latter
    // two are built.
    GameObject* noCoins = buildNoCoinsDialog(m);
    menu->dialog = noCoins;
    const ShopWindow shop =
        buildShopWindow(app, canvas, canvas->findChild("VideoNotAvaiblePanel"), noCoins);
    // The hook keeps its own copy of the shop's handles, because the local is gone when the
    // function returns.
    app.singleton<MenuHooks>().openShop = [shop] { shop.open(); };
    // The windows that carry the banner while they are open.
    for (GameObject* w : {shop.window, settings}) {
        w->addComponent<ads::ShowAds>();
    }

    // Drawing order: the menu, then its windows; dialogs over the windows that open them.
    for (GameObject* w : {selector, profile, settings, signOut, rate, shop.window}) {
        // Each call moves its window to the top, so the list reads from bottom to top: the
        // sign-out dialog comes after settings and is drawn over it.
        w->SetAsLastSibling();
    }
    // The reward announcement opens with a fanfare, at the volume the sound setting gives.
    canvas->findChild("RewardScreen")->addComponent<AnimationSound>()->clip =
        std::string(art::sound::kWin);
    for (const char* name : {"RewardWindows", "VideoNotAvaiblePanel", "RewardScreen"}) {
        // Raised after the windows above, so rewards and their announcement cover them, with
        // RewardScreen topmost of these three.
        canvas->findChild(name)->SetAsLastSibling();
    }
    noCoins->SetAsLastSibling(); // the shop's too-few-coins panel too
    // Signed in: the matchmaking screen and the code dialog over the menu's windows.
    if (buildOnlinePlay(app, canvas, noCoins)) {
        // Online play has just put its screen and code dialog on top of everything, so the coin
        // dialog is raised once more to be visible over them.
        noCoins->SetAsLastSibling();
    }

    // The back key closes the open window first, and leaves the game from the menu itself.
    auto* back = canvas->addComponent<QuitOnEscapeOrBack>();
    // In drawing order: the topmost open one closes first.
    back->windowsClosedFirst = {selector,
                                profile,
                                settings,
                                signOut,
                                rate,
                                shop.window,
                                rewards.wheel,
                                rewards.freeRewards,
                                rewards.cards,
                                rewards.daily,
                                canvas->findChild("VideoNotAvaiblePanel"),
                                canvas->findChild("RewardScreen"),
                                noCoins};
    // An empty name is the ordinary start of the menu and adds no opener. A name is passed only to
    // preview that window, and it is opened after the whole tree has been built.
    if (!window.empty()) {
        auto* opener = canvas->addComponent<MenuWindowOpener>();
        opener->window = window;
        opener->rewards = rewards;
        opener->shop = shop;
    }
}

} // namespace scenes
