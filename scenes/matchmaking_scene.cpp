/*
 * Builds the online table screens: the waiting screen with its avatar places, the private code
 * dialog and the previews of both. buildMatchmakingScreen makes the view and leaves its start,
 * cancel and back buttons without actions; buildOnlinePlay attaches those to a MatchmakingMenu and
 * points the menu hooks at it. The previews use the same builders without a menu: fillPreview
 * writes sample players into the GameManager and then has the view show them. The lambdas capture
 * raw pointers to the view, the menu or the dialog's parts, so those objects must live as long as
 * the buttons that use them.
 */
#include "scenes/matchmaking_scene.h"

#include "art/sound_keys.h"
#include "art/sprite_keys.h"
#include "core/game_manager.h"
#include "match/local_identity.h"
#include "match/own_avatar.h"
#include "menu/menu_hooks.h"
#include "online/matchmaking_menu.h"
#include "online/matchmaking_screen.h"
#include "online/play_fab_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/audio_source.h"
#include "scenes/scene_kit.h"

#include <string>

namespace scenes {

namespace {

using engine::GameObject;
using kit::Place;

constexpr engine::Color kSoftWhite{1, 1, 1, 0.85f};
constexpr engine::Color kGold = engine::Color::bytes(255, 214, 90);
constexpr int kPreviewSceneIndex = 90;

/// One avatar place: frame, picture, name, and the searching ring or invite button.
MatchmakingScreen::OpponentPlace buildPlace(engine::App& app, GameObject* parent,
                                            const std::string& name, engine::Vec2 at, float size) {
    MatchmakingScreen::OpponentPlace place;
    // The box is 60 higher than the picture to make room for the name. For size 200 it runs from
    // -130 to 130: the frame, raised by 30, covers -70 to 130, and the name is centred at -200 / 2
    // - 10 = -110, below it.
    GameObject* root = kit::node(app, parent, name, {at, {size, size + 60}, {0, 0}});
    place.root = root;
    kit::picture(app, root, "Frame", {{0, 30}, {size, size}}, art::uiKey("avatar_frame"));
    // The searching ring, the avatar and the invite button are separate objects in the same spot.
    // They are all left active here, and which one shows is up to the MatchmakingScreen.
    place.searching = kit::node(app, root, "Searching", {{0, 30}, {size, size}});
    place.progress =
        kit::picture(app, place.searching, "Ring", {{0, 0}, {size * 0.8f, size * 0.8f}},
                     art::uiKey("clock_ring"), kGold);
    // Radial filling draws the ring as an arc, and a fill of 0.3 starts it at 108 of 360 degrees.
    place.progress->fillMethod = engine::FillMethod::Radial360;
    place.progress->fillAmount = 0.3f;
    kit::label(app, place.searching, "Dots", {{0, 0}, {size, 60}}, "?", size * 0.35f, kSoftWhite,
               true);
    place.avatar = kit::node(app, root, "OppoAvatar", {{0, 0}, {size, size + 60}});
    // Picture 0 stands in until an opponent is known, just as the name below starts empty.
    place.picture = kit::picture(app, place.avatar, "OppoAvatarImage",
                                 {{0, 30}, {size * 0.84f, size * 0.84f}}, art::avatarKey(0));
    place.name = kit::label(app, place.avatar, "Name", {{0, -size / 2 - 10}, {size + 80, 44}}, "",
                            28, kit::kWhite, true);
    // Has no action yet because this function does not know the screen. buildMatchmakingScreen
    // adds the listener once the place is returned.
    place.invite =
        kit::button(app, root, "InviteToJoinButton", {{0, 30}, {size * 0.7f, size * 0.7f}},
                    art::uiKey("button_green"), "+", nullptr)
            ->gameObject();
    return place;
}

} // namespace

MatchmakingScreen* buildMatchmakingScreen(engine::App& app, GameObject* parent) {
    GameObject* canvas = kit::filler(app, parent, "MatchPlayersCanvas");
    // Added before the children, because they are stored in its fields and the share and invite
    // actions capture it.
    auto* screen = canvas->addComponent<MatchmakingScreen>();
    kit::picture(app, canvas, "Background", {{360, 640}, {720, 1280}, {0, 0}},
                 art::uiKey("table_background"));
    screen->title = kit::label(app, canvas, "Title", {{360, 1140}, {640, 70}, {0, 0}},
                               "FINDING PLAYERS", 46, kit::kWhite, true);
    screen->tableLabel = kit::label(app, canvas, "RoomIDTextFake", {{360, 1060}, {600, 50}, {0, 0}},
                                    "2 PLAYERS", 34, kGold, true);
    // The badge, caption, code and share button hang under one node, so a public table can hide
    // them together by switching a single object.
    screen->roomCode = kit::node(app, canvas, "RoomIDObject", {{360, 1010}, {600, 120}, {0, 0}});
    kit::picture(app, screen->roomCode, "Badge", {{-40, 0}, {420, 96}}, art::uiKey("badge"));
    kit::label(app, screen->roomCode, "Caption", {{-40, 70}, {420, 36}}, "PRIVATE CODE", 24,
               kSoftWhite, true);
    screen->roomCodeText = kit::label(app, screen->roomCode, "RoomIDText", {{-40, 0}, {400, 80}},
                                      "Fetching...", 48, kit::kWhite, true);
    kit::button(app, screen->roomCode, "ShareButton", {{230, 0}, {96, 96}},
                art::uiKey("button_blue"), "", [screen] { screen->ShareCode(); });
    // A sibling of the button, not its child, so it needs the same centre of 230. Moving the
    // button means moving the icon too.
    kit::picture(app, screen->roomCode, "ShareIcon", {{230, 0}, {56, 56}}, art::iconKey("share"));

    // The own avatar at the bottom, the opponents above it as on the board.
    GameObject* me = kit::node(app, canvas, "MyAvatar", {{360, 380}, {220, 280}, {0, 0}});
    kit::picture(app, me, "Frame", {{0, 30}, {220, 220}}, art::uiKey("avatar_frame"));
    screen->myAvatar = kit::picture(app, me, "Avatar", {{0, 30}, {184, 184}}, art::avatarKey(3));
    screen->myAvatar->gameObject()->addComponent<OwnAvatar>(); // the social picture comes later
    screen->myName =
        kit::label(app, me, "Name", {{0, -110}, {320, 44}}, "You", 30, kit::kWhite, true);
    kit::label(app, canvas, "Versus", {{360, 620}, {200, 70}, {0, 0}}, "VS", 56, kGold, true);
    // Place 0 is the larger one at the top, 200 wide; places 1 and 2 are 170 wide and stand left
    // and right of the "VS". The index is also the opponent's index in showOpponent, so the order
    // here decides who sits where. The list has to grow with kSlots, or added places would share a
    // default position.
    const engine::Vec2 spots[MatchmakingScreen::kSlots] = {{360, 830}, {140, 620}, {580, 620}};
    for (int i = 0; i < MatchmakingScreen::kSlots; ++i) {
        screen->places[static_cast<std::size_t>(i)] = buildPlace(
            app, canvas, "OppoPlace" + std::to_string(i), spots[i], i == 0 ? 200.f : 170.f);
        // An empty place of a private table offers the code to pass on.
        screen->places[static_cast<std::size_t>(i)]
            .invite->getComponent<engine::Button>()
            ->onClick.AddListener([screen] { screen->ShareCode(); });
    }
    screen->shareNote =
        kit::label(app, canvas, "ShareNote", {{360, 930}, {660, 44}, {0, 0}}, "", 26, kGold, true);
    canvas->addComponent<engine::AudioSource>();
    screen->findingSound = std::string(art::sound::kClockTick);
    screen->joinSound = std::string(art::sound::kPlayerJoined);
    screen->leftSound = std::string(art::sound::kPlayerLeft);
    screen->longWaitMessage =
        kit::label(app, canvas, "LongTimeMessage", {{360, 200}, {640, 80}, {0, 0}},
                   "It takes longer than usual. Hang on, players are on their way!", 26, kSoftWhite)
            ->gameObject();
    // Kept as a button because its usability changes through setStartUsable, while cancel and back
    // are kept as objects. None of the three gets an action here, so pressing them in a preview
    // calls no menu.
    screen->startButton =
        kit::button(app, canvas, "StartButtonPrivate", {{220, 110}, {260, 100}, {0, 0}},
                    art::uiKey("button_green"), "START", nullptr);
    screen->cancelButton =
        kit::button(app, canvas, "CancelButton", {{500, 110}, {260, 100}, {0, 0}},
                    art::uiKey("button_red"), "CANCEL", nullptr)
            ->gameObject();
    screen->backButton = kit::button(app, canvas, "BackButton", {{70, 1210}, {90, 90}, {0, 0}},
                                     art::uiKey("button_grey"), "", nullptr)
                             ->gameObject();
    kit::picture(app, screen->backButton, "Icon", {{0, 0}, {50, 50}}, art::iconKey("back"));

    screen->failedWindow =
        kit::windowFrame(app, canvas, "FailedToJoinRoomWindow", {600, 420}, "COULD NOT JOIN");
    kit::label(app, screen->failedWindow, "Message", {{0, 48}, {520, 120}},
               "The table is closed or its host has left.", 30, kit::kInk);
    // The room is gone: the screen closes with the window.
    kit::button(app, screen->failedWindow, "OkButton", {{0, -84}, {240, 90}},
                art::uiKey("button_green"), "OK", [screen] {
                    screen->failedWindow->SetActive(false);
                    screen->closeScreen();
                });
    // Handed back hidden, so the menu scene can build the screen in advance without covering
    // itself.
    canvas->SetActive(false);
    return screen;
}

namespace {

/// The private code dialog: join becomes usable from 8 characters.
GameObject* buildCodeDialog(engine::App& app, GameObject* parent, MatchmakingMenu* menu) {
    // The menu may be null, as in the preview. The dialog then still checks what is typed, but
    // JOIN does nothing and no pointers are stored.
    GameObject* dialog =
        kit::windowFrame(app, parent, "EnterPrivateCodeDialog", {620, 520}, "PRIVATE TABLE");
    engine::InputField* field = kit::inputField(app, dialog, "CodeField", {{0, 70}, {480, 96}},
                                                "8-digit code", engine::ContentType::IntegerNumber);
    field->characterLimit = 8;
    engine::Text* hint = kit::label(app, dialog, "ConfirmationText", {{0, -10}, {520, 40}},
                                    "Enter all 8 digits", 24, {0.7f, 0.2f, 0.2f, 1});
    // Shares its spot with the hint above, so the two must not show together. The failure message
    // belongs to a complete code, at which point the hint is already hidden.
    engine::Text* failed = kit::label(app, dialog, "CodeFailed", {{0, -10}, {520, 40}},
                                      "No open table has this code", 24, {0.7f, 0.2f, 0.2f, 1});
    failed->gameObject()->SetActive(false);
    engine::Button* join = kit::button(app, dialog, "JoinButton", {{-140, -130}, {240, 96}},
                                       art::uiKey("button_green"), "JOIN", [menu] {
                                           if (menu != nullptr) {
                                               menu->joinByCode();
                                           }
                                       });
    kit::button(app, dialog, "CloseButton", {{140, -130}, {240, 96}}, art::uiKey("button_grey"),
                "CLOSE", [dialog] { dialog->SetActive(false); });
    join->interactable = false;
    engine::Image* joinPicture = join->gameObject()->getComponent<engine::Image>();
    // Runs on each change of the code. With the eighth digit of "04271938" the hint goes and JOIN
    // becomes usable; deleting one digit brings the hint back and locks JOIN again. An edit also
    // clears the failure message, which spoke of the code as it was before.
    field->onValueChanged.push_back([hint, failed, join, joinPicture](const std::string& text) {
        const bool complete = privateCodeComplete(text);
        hint->gameObject()->SetActive(!complete);
        failed->gameObject()->SetActive(false);
        join->interactable = complete;
        // A join that cannot be pressed yet looks it.
        joinPicture->color = complete ? kit::kWhite : engine::Color{0.55f, 0.55f, 0.55f, 1};
    });
    field->setText("");
    // Gives the menu what it needs to open the dialog, read the code and report a failed join.
    if (menu != nullptr) {
        menu->codeDialog = dialog;
        menu->codeField = field;
        menu->codeFailed = failed->gameObject();
    }
    // Returned still visible: buildOnlinePlay hides it at once, while the preview leaves it open.
    return dialog;
}

void fillPreview(engine::App& app, std::string_view screen) {
    GameManager& gm = GameManager::Instance();
    gm.requiredPlayers = 4;
    gm.type = screen == "matchmaking-private" ? MyGameType::Private : MyGameType::FourPlayer;
    MatchmakingScreen* view = buildMatchmakingScreen(app, nullptr);
    view->reset();
    const char* names[] = {"Guest482913", "Mira", "Tobias"};
    // A table of four has three opponent places. "matchmaking-filling" fills two and leaves one,
    // "matchmaking-private" fills one and leaves two, and the other previews start with none.
    const int shown = screen == "matchmaking-filling" ? 2 : screen == "matchmaking-private" ? 1 : 0;
    for (int i = 0; i < shown; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // showOpponent receives just an index, so the player's id, name and avatar have to be in
        // the GameManager before the call. The pictures used are 5 + 0 * 4 = 5 and 5 + 1 * 4 = 9.
        gm.opponentsIDs[at] = names[i];
        gm.opponentsNames[at] = names[i];
        gm.opponentsAvatars[at] = {art::avatarKey(5 + i * 4)};
        ++gm.currentPlayersCount;
        view->showOpponent(i);
    }
    if (screen == "matchmaking-private") {
        // The code is passed as text, which keeps its leading zero.
        view->showRoomCode("04271938");
        view->showCancelButton();
        view->setStartUsable(true);
    } else if (screen == "matchmaking-failed") {
        view->showFailedToJoin();
    } else if (screen == "matchmaking-long-wait") {
        // Takes the waiting time down to zero, so the preview need not sit through a real wait for
        // the message.
        view->longWaitSeconds = 0;
    } else if (screen == "matchmaking-code") {
        // Four of the eight digits leave the code incomplete, so the preview shows the hint and a
        // JOIN that cannot be pressed.
        buildCodeDialog(app, nullptr, nullptr)
            ->findChild("CodeField")
            ->getComponent<engine::InputField>()
            ->setText("0427");
    }
}

} // namespace

bool buildOnlinePlay(engine::App& app, GameObject* canvas, GameObject* notEnoughCoins) {
    // Returns before anything is created or hooked up, so on false the canvas and the menu hooks
    // are as the caller left them.
    if (MatchmakingMenu::matchmaking() == nullptr) {
        return false;
    }
    // The match seats this device by the id it signed in with, as every other device does.
    localIdentity().backendId = GameManager::Instance().playfabManager->PlayFabId;
    auto* menu = kit::node(app, canvas, "OnlinePlay", {})->addComponent<MatchmakingMenu>();
    menu->notEnoughCoins = notEnoughCoins;
    MenuHooks& hooks = app.singleton<MenuHooks>();
    // Assigned, not added to a list, so building the menu again replaces the handlers that pointed
    // at the earlier MatchmakingMenu.
    hooks.startMatchmaking = [menu] { menu->playChosenTable(); };
    hooks.joinPrivateRoomByCode = [menu] { menu->openCodeDialog(); };
    buildCodeDialog(app, canvas, menu)->SetActive(false);

    MatchmakingScreen* screen = buildMatchmakingScreen(app, canvas);
    menu->screen = screen;
    // The view knows nothing of the menu, so its three open actions are filled in here. Cancel and
    // back are not interchangeable: the first leaves the table, the second cancels the search.
    screen->startButton->onClick.AddListener([menu] { menu->startPrivate(); });
    screen->cancelButton->getComponent<engine::Button>()->onClick.AddListener(
        [menu] { menu->leaveTable(); });
    screen->backButton->getComponent<engine::Button>()->onClick.AddListener(
        [menu] { menu->cancelSearch(); });
    return true;
}

void openMatchmakingScreen(engine::App& app, std::string_view screen) {
    // An owned copy, because the scene builder keeps it and may run after the caller's string_view
    // has lost its text.
    const std::string chosen(screen);
    app.scenes().registerScene("MatchmakingPreview", kPreviewSceneIndex,
                               [chosen](engine::App& a) { fillPreview(a, chosen); });
    app.scenes().LoadScene("MatchmakingPreview");
}

} // namespace scenes
