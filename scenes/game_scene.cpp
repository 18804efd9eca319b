// The match scene "GameScene": the board with its squares and pawns, four seat panels with
// clocks and dice, the top bar, and the windows of the match screen.

#include "scenes/game_scene.h"

#include "art/art.h"
#include "art/sound_keys.h"
#include "art/sprite_keys.h"
#include "board/game_dice_controller.h"
#include "board/ludo_game_controller.h"
#include "board/ludo_path_object_controller.h"
#include "board/ludo_pawn_controller.h"
#include "board/pawn_look.h"
#include "core/game_manager.h"
#include "core/static_strings.h"
#include "grid/board_grid.h"
#include "match/friend_request_dialog.h"
#include "match/game_finish_video.h"
#include "match/game_finish_window_controller.h"
#include "match/game_gui_controller.h"
#include "match/local_seat_autoplay.h"
#include "match/match_chat_events.h"
#include "match/match_screen_buttons.h"
#include "match/own_avatar.h"
#include "match/player_avatar_controller.h"
#include "match/player_info_controller.h"
#include "match/update_player_timer.h"
#include "menu/my_prefs_data.h"
#include "menu/prefs_keys.h"
#include "platform/engine/ui/animator.h"
#include "platform/engine/ui/audio_source.h"
#include "scenes/menu_scene.h"
#include "scenes/scene_kit.h"

#include <algorithm>
#include <array>

namespace scenes {

namespace {

using engine::Vec2;
using kit::Place;

constexpr float kBoardSize = 660;
// Side of one grid cell in canvas units. Squares, pawns, locks and the final squares are all sized
// or placed from it, so a change of board size or grid rescales them together.
constexpr float kCell = kBoardSize / board::kGridSize;
// With a side of 660 the board covers x 30 to 690 and y 320 to 980. The lower panels end at 200 +
// 85 = 285 and the upper ones begin at 1100 - 85 = 1015, which leaves 35 units free below and
// above.
constexpr Vec2 kBoardCentre{360, 650};
constexpr float kDiceRollSeconds = 0.6f;
constexpr float kBubbleSeconds = 3.f;

// Centre of a grid cell in board space (origin at the board's centre, y up).
Vec2 cellCentre(double column, double row) {
    // The added half moves from a cell's edge to its middle. Rows count downwards while y grows
    // upwards, so the row is subtracted: row 0 gives 330 - kCell / 2, just under the top edge.
    // Fractional cells are accepted, and the yard spots depend on that.
    return {static_cast<float>((column + 0.5) * kCell - kBoardSize / 2),
            static_cast<float>(kBoardSize / 2 - (row + 0.5) * kCell)};
}

// The final home square of each position sits in its colour's triangle of the centre.
Vec2 finalSquare(int position) {
    // Offsets in cells, in the order below, left, above and right of the centre: position 1 lands
    // 0.9 of a cell to the left. The lookup is unchecked, so the position must be 0 to 3.
    static constexpr std::array<Vec2, 4> offsets = {{{0, -0.9f}, {-0.9f, 0}, {0, 0.9f}, {0.9f, 0}}};
    const Vec2 centre = cellCentre(7, 7);
    return centre + offsets[static_cast<std::size_t>(position)] * kCell;
}

// Panel centres of the four display positions: bottom-left, top-left, top-right, bottom-right.
constexpr std::array<Vec2, 4> kPanelCentre = {{{180, 200}, {180, 1100}, {540, 1100}, {540, 200}}};

// Carries the parts made by buildPanel out to buildGameScene, which hands the pointers on to the
// gui and the game controller. The struct is dropped after each seat and frees nothing when it
// goes.
struct SeatCorner {
    GameObject* panel;
    GameObject* timer;
    GameObject* bubble;
    GameObject* bubbleText;
    GameObject* bubbleImage;
    engine::Button* avatarButton;
    GameObject* dice;
    engine::Image* diceBackground;
    GameObject* vip;
    std::vector<engine::Image*> pucks;
};

// The tumbling dice's pictures, named once: every roll shows a dozen of them.
const engine::Sprite& diceRollFrame(int skin, int frame) {
    // Filled by the first call and kept until the program ends, so the returned reference stays
    // valid and later rolls build no key strings. Both indices are used unchecked: skin must be
    // below kDiceSkinCount and frame below kDiceRollFrames.
    static const auto frames = [] {
        std::array<std::array<engine::Sprite, art::kDiceRollFrames>, art::kDiceSkinCount> all;
        for (int s = 0; s < art::kDiceSkinCount; ++s) {
            for (int f = 0; f < art::kDiceRollFrames; ++f) {
                all[static_cast<std::size_t>(s)][static_cast<std::size_t>(f)] = {
                    art::diceRollFrameKey(s, f)};
            }
        }
        return all;
    }();
    return frames[static_cast<std::size_t>(skin)][static_cast<std::size_t>(frame)];
}

// Builds one seat's panel with avatar, clock, dice and chat bubble, for display position q from 0
// to 3, where 0 is the local player. The dice's LudoController is not set here, because only the
// caller knows that object; it must be set before the dice are used. Siblings made later are drawn
// over earlier ones, so the order of the pictures matters.
SeatCorner buildPanel(engine::App& app, GameObject* canvas, int q, GameObject* gui) {
    const bool left = q == 0 || q == 1;
    // Horizontal offsets below are multiplied by this, so one set of numbers serves both halves of
    // the screen. The avatar's -side * 85 gives x 180 - 85 = 95 on the left and 540 + 85 = 625 on
    // the right, both towards the outer edge.
    const float side = left ? 1.f : -1.f; // towards the screen's middle
    SeatCorner corner{};
    GameObject* panel =
        kit::node(app, canvas, "Player" + std::to_string(q), {kPanelCentre[q], {330, 170}, {0, 0}});
    auto* avatarPanel = panel->addComponent<PlayerAvatarController>();
    panel->addComponent<engine::AudioSource>();
    avatarPanel->PlayerLeftRoomAudio = std::string(art::sound::kPlayerLeft);
    corner.panel = panel;

    // Everything but the chat bubble hangs under this node, so switching MainObject off hides the
    // seat's contents while the panel and its bubble remain.
    GameObject* main = kit::filler(app, panel, "Main");
    avatarPanel->MainObject = main;
    kit::picture(app, main, "Background", {{0, 0}, {330, 170}}, art::uiKey("panel"));
    // The avatar sits high so that a whole name line fits under it on the panel's face.
    const Vec2 avatarAt{-side * 85, 16};

    // The clock ring sits behind the avatar and shows the time left of a turn.
    engine::Image* ring = kit::picture(app, main, "Timer", {avatarAt, {120, 120}},
                                       art::uiKey("clock_ring"), engine::Color::bytes(60, 220, 90));
    // A radial fill lets the clock show the remaining time as an arc of the ring instead of
    // scaling the picture.
    ring->fillMethod = engine::FillMethod::Radial360;
    auto* clock = ring->gameObject()->addComponent<UpdatePlayerTimer>();
    ring->gameObject()->addComponent<engine::AudioSource>();
    clock->timer = ring;
    clock->warningClip = std::string(art::sound::kClockTick);
    clock->GUIController = gui;
    // Position 0 is the local player's seat on every device, whatever colour was drawn, so it
    // alone is marked as the own clock. The dice make the same test for isMyDice.
    clock->myTimer = q == 0;
    // The clock component lives on the ring's own object, so activating that object brings up both
    // picture and clock. The gui and the avatar controller are given this same object and
    // therefore switch the same thing.
    ring->gameObject()->SetActive(false);
    corner.timer = ring->gameObject();
    avatarPanel->Timer = corner.timer;

    kit::picture(app, main, "AvatarFrame", {avatarAt, {106, 106}}, art::uiKey("avatar_frame"));
    engine::Image* avatar =
        kit::picture(app, main, "Avatar", {avatarAt, {94, 94}}, art::avatarKey(0));
    avatarPanel->Avatar = avatar;
    if (q == 0) {
        avatar->gameObject()->addComponent<OwnAvatar>(); // the local player sits here
    }
    // No click handler is given here; the button goes out through the corner to
    // gui->PlayersAvatarsButton.
    corner.avatarButton = kit::clickable(avatar->gameObject(), nullptr);

    // The name starts under the avatar and may run towards the middle of the panel, where
    // the pawn mark leaves room: a 20-letter name stays inside the panel and the screen.
    avatarPanel->Name =
        kit::label(app, main, "Name", {{-side * 15, -55}, {258, 24}}, "", 17, kit::kInk, true);
    // The box spans -144 to 114 on a left panel and the pawn mark begins at 136 - 13 = 123, so the
    // two never touch. Aligning to the outer side keeps a short name under the avatar; right
    // panels mirror this.
    avatarPanel->Name->align = left ? engine::TextAlign::Left : engine::TextAlign::Right;
    engine::Image* crown =
        kit::picture(app, main, "Crown", {avatarAt + Vec2{0, 66}, {56, 44}}, art::iconKey("crown"));
    crown->gameObject()->SetActive(false);
    avatarPanel->Crown = crown->gameObject();
    // The place badge takes the avatar's lower inner corner and the VIP mark below takes the upper
    // outer one, so both can show at once without covering each other.
    engine::Image* badge = kit::picture(
        app, main, "Position", {avatarAt + Vec2{side * 44, -40}, {48, 48}}, art::iconKey("place1"));
    badge->gameObject()->SetActive(false);
    avatarPanel->Position = badge;
    for (int place = 1; place <= 4; ++place) {
        // Sprites are stored from index 0 while places count from 1, so a finishing place p is
        // found at index p - 1.
        avatarPanel->PositionSprites.push_back({art::iconKey("place" + std::to_string(place))});
    }
    engine::Image* leftMark =
        kit::picture(app, main, "LeftRoom", {avatarAt, {80, 80}}, art::iconKey("left"));
    leftMark->gameObject()->SetActive(false);
    avatarPanel->leftRoomObject = leftMark->gameObject();
    engine::Image* vip = kit::picture(app, main, "VIP", {avatarAt + Vec2{-side * 44, 40}, {40, 40}},
                                      art::iconKey("vip"));
    vip->gameObject()->SetActive(false);
    corner.vip = vip->gameObject();
    // A list with a single entry, since the gui takes a vector of pawn marks for each seat. Skin 0
    // is only the starting picture; the outlines of the other skins are loaded into
    // gui->puckOuterSprites.
    corner.pucks.push_back(
        kit::picture(app, main, "Puck", {{side * 136, -54}, {26, 30}}, art::pawnOutlineKey(0)));

    // The dice, towards the middle of the screen.
    GameObject* dice = kit::node(app, main, "Dice", {{side * 60, 8}, {96, 96}});
    corner.dice = dice;
    // Larger than the 96-unit dice node, so a rim of 8 units shows around it. It is the first
    // child and so lies beneath the idle picture, the face and the rolling frames.
    corner.diceBackground =
        kit::picture(app, dice, "Background", {{0, 0}, {112, 112}}, art::uiKey("dice_background"));
    auto* diceController = dice->addComponent<GameDiceController>();
    kit::clickable(dice, [diceController] { diceController->RollDice(); });
    dice->addComponent<engine::AudioSource>();
    diceController->rollSound = std::string(art::sound::kDiceRoll);
    diceController->isMyDice = q == 0;
    diceController->InitDiceImage =
        kit::picture(app, dice, "Idle", {{0, 0}, {84, 84}}, art::diceIdleKey(0));
    engine::Image* face =
        kit::picture(app, dice, "Face", {{0, 0}, {84, 84}}, art::diceFaceKey(1, 1));
    // Idle picture, face and rolling frames share one spot. Only the idle one starts active, so a
    // seat that has not rolled shows no value.
    face->gameObject()->SetActive(false);
    diceController->diceValueObject = face->gameObject();
    engine::Image* anim =
        kit::picture(app, dice, "Anim", {{0, 0}, {88, 88}}, art::diceRollFrameKey(0, 0));
    auto* animator = anim->gameObject()->addComponent<engine::Animator>();
    auto* animEnd = anim->gameObject()->addComponent<DiceController2>();
    // The end-of-roll component sits on the animated object, not on the dice, so it needs this
    // link back to the dice it reports for.
    animEnd->mainDice = dice;
    for (int skin = 0; skin < art::kDiceSkinCount; ++skin) {
        engine::AnimationClip clip;
        // One clip for each skin, told apart only by the number in the name, for example
        // \"RollDiceAnimation(2)\". Code that plays a roll has to build exactly this string, so
        // both must change together.
        clip.name = "RollDiceAnimation(" + std::to_string(skin) + ")";
        clip.length = kDiceRollSeconds;
        // The lambda is mutable because it remembers the last frame shown, separately for each
        // clip. The starting value -1 matches no frame, so a clip's first sample always sets a
        // picture.
        clip.sample = [anim, skin, shown = -1](float t) mutable {
            // The factor 2 runs through all frames twice while t goes from 0 to 1. The remainder
            // keeps the index in range: t = 0.5 and t = 1 both come back to frame 0 instead of
            // running past the last one.
            const int frame = static_cast<int>(t * art::kDiceRollFrames * 2) % art::kDiceRollFrames;
            if (frame != shown) { // a new key only when the picture changes
                shown = frame;
                anim->sprite = diceRollFrame(skin, frame);
            }
        };
        // The roll is finished by the clip's end, so kDiceRollSeconds also sets how long the dice
        // tumble before FinishAnim is called.
        clip.endEvent = [animEnd] { animEnd->FinishAnim(); };
        animator->addClip(std::move(clip));
    }
    anim->gameObject()->SetActive(false);
    diceController->diceAnim = anim->gameObject();
    engine::Image* shade = kit::picture(app, dice, "Shade", {{0, 0}, {100, 100}},
                                        art::uiKey("dice_background"), kit::kShade);
    // Unlike the arrow and the face, the shade is left active: the dice start out covered until
    // notInteractable is switched off.
    diceController->notInteractable = shade->gameObject();
    engine::Image* arrow =
        kit::picture(app, dice, "Arrow", {{0, 86}, {48, 56}}, art::iconKey("arrow"));
    arrow->gameObject()->SetActive(false);
    diceController->arrowObject = arrow->gameObject();

    // The chat bubble over the avatar.
    engine::Image* bubble =
        kit::picture(app, panel, "ChatBubble", {avatarAt + Vec2{side * 60, 110}, {220, 80}},
                     art::uiKey("bubble"));
    // The bubble's parent is the panel and not Main, so it does not disappear along with
    // MainObject. Its text and its emoji picture occupy the same place inside it.
    corner.bubble = bubble->gameObject();
    corner.bubbleText =
        kit::label(app, corner.bubble, "Text", {{0, 4}, {200, 60}}, "", 22)->gameObject();
    corner.bubbleImage =
        kit::picture(app, corner.bubble, "Image", {{0, 4}, {60, 60}}, art::emojiKey(0, 0))
            ->gameObject();
    // A bubble pops up and goes again by itself: its animation's length is how long it shows.
    auto* pop = corner.bubble->addComponent<engine::Animator>();
    // The clip's lambdas outlive this function, so they capture a copy of the pointer. A reference
    // to corner would dangle once the struct has been returned.
    GameObject* shownBubble = corner.bubble;
    pop->addClip({.name = "MessageBubbleAnimation",
                  .length = kBubbleSeconds,
                  .loop = false,
                  .sample =
                      [shownBubble](float t) {
                          // Grows the bubble from nothing to full size in the first eighth of t,
                          // then holds it: t = 0.0625 gives 0.5, and from t = 0.125 onwards the
                          // minimum keeps it at 1.
                          const float s = std::min(1.f, t * 8.f);
                          shownBubble->rect.scale = {s, s};
                      },
                  .endEvent = [shownBubble] { shownBubble->SetActive(false); }});
    corner.bubble->SetActive(false);
    return corner;
}

// Builds the profile window hidden and fills the controller's pointers to its texts and buttons.
// Nothing is returned: the caller finds the window again by the name \"PlayerInfoWindow\", so that
// name has to stay the same in both places.
void buildPlayerInfoWindow(engine::App& app, GameObject* canvas, MatchScreenButtons* buttons) {
    GameObject* window =
        kit::windowFrame(app, canvas, "PlayerInfoWindow", {600, 840}, "PLAYER INFO");
    auto* info = window->addComponent<PlayerInfoController>();
    info->window = window;
    info->avatar = kit::picture(app, window, "Avatar", {{0, 188}, {140, 140}}, art::avatarKey(0));
    info->playername =
        kit::label(app, window, "Name", {{0, 86}, {520, 44}}, "", 32, kit::kInk, true);
    struct Line {
        const char* caption;
        engine::Text** value;
    };
    GameObject* fourLabel = nullptr;
    // Each row pairs a caption with the address of the controller field that should receive its
    // value text. The loop writes through that address, so a new statistic needs just one more
    // entry here, and room for one more row.
    const Line lines[] = {{"Total earnings", &info->TotalEarningsValue},
                          {"Coins", &info->CurrentMoneyValue},
                          {"Games played", &info->GamesPlayedValue},
                          {"Games won", &info->GamesWonValue},
                          {"Win rate", &info->WinRateValue},
                          {"Two-player wins", &info->TwoPlayerWinsValue},
                          {"Four-player wins", &info->FourPlayerWinsValue}};
    // The rows keep a margin to the frame's sides, the buttons one to its lower border.
    float y = 30;
    // Seven rows, 42 apart, run from y 30 down to -222. The last one ends at -240 and the buttons
    // begin at -275, so an eighth row at -264 would run into them.
    for (const Line& line : lines) {
        engine::Text* caption = kit::label(app, window, line.caption, {{-120, y}, {260, 36}},
                                           line.caption, 24, kit::kInk);
        caption->align = engine::TextAlign::Left;
        *line.value = kit::label(app, window, std::string(line.caption) + " value",
                                 {{160, y}, {180, 36}}, "0", 24, kit::kInk, true);
        (*line.value)->align = engine::TextAlign::Right;
        // The row is recognised by the address it fills, not by its caption, so rewording the
        // caption is harmless. This is the one caption the controller gets a pointer to, through
        // FourPlayerWinsText.
        if (line.value == &info->FourPlayerWinsValue) {
            fourLabel = caption->gameObject();
        }
        y -= 42;
    }
    info->FourPlayerWinsText = fourLabel;
    info->addFriendButton =
        kit::button(app, window, "AddFriend", {{-125, -310}, {220, 70}}, art::uiKey("button_green"),
                    "ADD FRIEND", [buttons] { buttons->AddFriendButtonClick(); })
            ->gameObject();
    // Placed exactly where the add-friend button is, which is why it starts hidden. Only one of
    // the two may be active at a time, otherwise they overlap.
    info->editProfileButton = kit::button(app, window, "EditProfile", {{-125, -310}, {220, 70}},
                                          art::uiKey("button_blue"), "EDIT", nullptr)
                                  ->gameObject();
    info->editProfileButton->SetActive(false);
    kit::button(app, window, "Close", {{125, -310}, {220, 70}}, art::uiKey("button_red"), "CLOSE",
                [window] { window->SetActive(false); });
    window->SetActive(false);
}

constexpr float kResultRowPitch = 115;
constexpr float kResultFullHeight = 860; // four rows

// Builds the result window hidden, with its height taken from the number of seats.
// GameManager::requiredPlayers must therefore be set before the scene is built; a later change
// does not resize the window. Values outside 2 to 4 are clamped, so 0 gives a two-seat window.
GameObject* buildFinishWindow(engine::App& app, GameObject* canvas, MatchScreenButtons* buttons) {
    // As tall as the table's seats need: a two-seat result shows no empty rows.
    const int seats = std::clamp(GameManager::Instance().requiredPlayers, 2, 4);
    // A shorter frame has a narrower header band: the rows follow its lower edge up.
    const auto bodyTop = [](float h) {
        // Height of the header band for a frame of height h, taken from the art's own layout so
        // that the rows follow the drawn frame.
        return static_cast<float>(art::windowArea(620, h).content.top);
    };
    // Two seats drop two rows: 860 - 2 * 115 = 630. The next line also takes off what the header
    // band loses in a shorter frame, so no gap opens between header and rows.
    const float shorter = kResultFullHeight - static_cast<float>(4 - seats) * kResultRowPitch;
    const float height = shorter - (bodyTop(kResultFullHeight) - bodyTop(shorter));
    // At full height the correction is zero and the first row sits at 430 - 230 = 200, the others
    // at 85, -30 and -145. In a shorter frame the rows move up by as much as the header band
    // shrinks.
    const float firstRow = height / 2 - 230 + (bodyTop(kResultFullHeight) - bodyTop(height));
    // Keeps the button row 85 units above the lower edge whatever the height; four seats give 85 -
    // 430 = -345.
    const float buttonsY = 85 - height / 2;
    GameObject* window =
        kit::windowFrame(app, canvas, "GameFinishWindow", {620, height}, "RESULTS");
    auto* result = window->addComponent<GameFinishWindowController>();
    result->Window = window;
    // All four rows are made even for two seats, so none of the controller's row arrays keeps an
    // unset entry. Rows past the seat count lie lower than the shortened frame was measured for
    // and must not be shown.
    for (int row = 0; row < 4; ++row) {
        // The first row keeps clear of the header band's lower edge.
        const float y = firstRow - kResultRowPitch * static_cast<float>(row);
        GameObject* line =
            kit::node(app, window, "Row" + std::to_string(row), {{0, y}, {560, 104}});
        // Slightly larger than the panel drawn over it, so it appears as a border 10 units wide at
        // the sides and 4 above and below. The controller can switch it for a single row through
        // Backgrounds.
        engine::Image* background =
            kit::picture(app, line, "Highlight", {{0, 0}, {560, 104}}, art::uiKey("panel_dark"));
        kit::picture(app, line, "Frame", {{0, 0}, {540, 96}}, art::uiKey("panel"));
        engine::Image* place = kit::picture(app, line, "Place", {{-226, 0}, {64, 64}},
                                            art::iconKey("place" + std::to_string(row + 1)));
        engine::Image* avatar =
            kit::picture(app, line, "Avatar", {{-140, 0}, {80, 80}}, art::avatarKey(0));
        // Ends short of the prize's coin: a guest's name is as wide as the box.
        engine::Text* name =
            kit::label(app, line, "Name", {{10, 0}, {200, 64}}, "", 26, kit::kInk, true);
        name->align = engine::TextAlign::Left;
        result->AvatarsMain[row] = line;
        result->AvatarsImage[row] = avatar;
        result->Names[row] = name;
        result->Backgrounds[row] = background->gameObject();
        result->placeIndicators[row] = place->gameObject();
    }
    // Each prize sits on the row of the place that wins it: shown apart from the rows, the
    // winner's amount read as the loser's own.
    for (int prize = 0; prize < 2; ++prize) {
        // Being a child of the row, the prize hides and moves with it. The coin spans x 128 to 172
        // in the row, and the name box ends at 110.
        GameObject* display =
            kit::node(app, result->AvatarsMain[static_cast<std::size_t>(prize)],
                      prize == 0 ? "FirstPrize" : "SecondPrize", {{190, 0}, {160, 60}});
        kit::picture(app, display, "Coin", {{-40, 0}, {44, 44}}, art::iconKey("coin"));
        result->prizeText[prize] =
            kit::label(app, display, "Amount", {{32, 0}, {90, 50}}, "0", 30, kit::kInk, true);
        result->PrizeMainObjects[prize] = display;
    }
    // Sharing the result: a picture of the screen, and for social players the store page on the
    // social network with its coin reward.
    const bool social = prefs::read(app.settings(), prefs::kLoggedType) == "Facebook";
    // Without the store button the remaining two move right by 60 to stay centred: they then span
    // -190 to 190. With it the three buttons span -250 to 270. The login type is read once, when
    // the window is built.
    const float shift = social ? 0.f : 60.f;
    kit::button(app, window, "Leave", {{-110 + shift, buttonsY}, {280, 80}},
                art::uiKey("button_green"), "BACK TO MENU", [buttons] {
                    buttons->ShowInterstitial(); // an advert on every second finished match
                    buttons->LeaveGame(true);
                });
    engine::Button* picture =
        kit::button(app, window, "ShareScreenShotButton", {{90 + shift, buttonsY}, {80, 80}},
                    art::uiKey("button_blue"), "", [buttons] { buttons->ShareScreenShot(); });
    kit::picture(app, picture->gameObject(), "Icon", {{0, 0}, {48, 48}}, art::iconKey("share"));
    engine::Button* post =
        kit::button(app, window, "FacebookShareButton", {{205, buttonsY}, {130, 80}},
                    art::uiKey("button_blue"), "", [buttons] { buttons->FacebookShare(); });
    kit::picture(app, post->gameObject(), "Coin", {{-34, 0}, {40, 40}}, art::iconKey("coin"));
    kit::label(app, post->gameObject(), "Reward", {{18, 0}, {70, 40}},
               "+" + std::to_string(StaticStrings::rewardCoinsForShareViaFacebook), 28, kit::kWhite,
               true);
    // The button is built in both cases and only switched off for players without the social
    // login, so the layout code above needs no branch.
    post->gameObject()->SetActive(social);
    // The window pops in; its sound comes at the end of the pop.
    auto* finish = window->addComponent<GameFinishVideo>();
    finish->BeepClip = std::string(art::sound::kBeep);
    finish->animator = window->addComponent<engine::Animator>();
    // The clip is registered under GameFinishVideo::kState, the name it can be played by. Its end
    // event plays the sound, so the beep waits for the full 0.3 length.
    finish->animator->addClip({.name = GameFinishVideo::kState,
                               .length = 0.3f,
                               .sample =
                                   [window](float t) {
                                       // An ease-out from 0.7 to 1: the scale is 0.7 at t = 0,
                                       // 0.925 at t = 0.5 and 1 at t = 1, fast at first and
                                       // slowing towards the end.
                                       const float s = 0.7f + 0.3f * (1 - (1 - t) * (1 - t));
                                       window->rect.scale = {s, s};
                                   },
                               .endEvent = [finish] { finish->PlaySound(); }});
    window->SetActive(false);
    return window;
}

} // namespace

// Builds the whole match screen and wires its controllers together by pointer. The order counts
// twice: an object must exist before another is given its pointer, and later children of the
// canvas are drawn over earlier ones. So the controllers come first, then board, pawns, seat
// panels, top bar and windows, and the optional autoplay last.
void buildGameScene(engine::App& app, const GameSceneOptions& options) {
    GameObject* canvas = kit::filler(app, nullptr, "Canvas");
    // The explicit {0, 0} at the end makes positions count from the canvas's lower left corner, so
    // a centre of 360, 640 fills 720 by 1280. Places without it count from the middle of their
    // parent.
    kit::picture(app, canvas, "Background", {{360, 640}, {720, 1280}, {0, 0}},
                 art::uiKey("table_background"));

    MyPrefsData* prefs = MyPrefsData::instance();
    // An instance that already exists is kept; a second one is never added here.
    if (prefs == nullptr) {
        kit::node(app, canvas, "Prefs", {})->addComponent<MyPrefsData>();
    }
    keepAnimationSounds(app);

    // The gui and game nodes draw nothing themselves. They are made this early because the clocks,
    // dice and buttons built below all need pointers to them.
    GameObject* guiObject = kit::node(app, canvas, "GameGUI", {});
    GameObject* specific = kit::node(app, canvas, "GameSpecific", {});
    auto* gui = guiObject->addComponent<GameGUIController>();
    auto* buttons = guiObject->addComponent<MatchScreenButtons>();
    auto* chatEvents = guiObject->addComponent<MatchChatEvents>();
    chatEvents->buttons = buttons;
    // The packs are laid end to end in one list, so emoji i of a pack is at pack * kEmojiPerPack +
    // i. Swapping the loops would change which picture an index means.
    for (int pack = 0; pack < art::kEmojiPackCount; ++pack) {
        for (int i = 0; i < art::kEmojiPerPack; ++i) {
            chatEvents->emojiSprites.push_back({art::emojiKey(pack, i)});
        }
    }
    guiObject->addComponent<engine::AudioSource>();
    gui->WinSound = std::string(art::sound::kWin);
    gui->oppoTurnSource = std::string(art::sound::kTurnOther);
    gui->myTurnSource = std::string(art::sound::kTurnMine);
    auto* ludo = specific->addComponent<LudoGameController>();
    ludo->GameGui = guiObject;

    // The board: its picture turns with the colour draw; squares and pawns stay put (the layout
    // is the same under a quarter turn).
    GameObject* boardObject =
        kit::node(app, canvas, "Board", {kBoardCentre, {kBoardSize, kBoardSize}, {0, 0}});
    GameObject* scaler =
        kit::node(app, canvas, "BoardScaler", {kBoardCentre, {kBoardSize, 10}, {0, 0}});
    ludo->gameBoard = boardObject;
    ludo->gameBoardScaler = scaler;
    engine::Image* boardImage = kit::picture(app, boardObject, "BoardImage",
                                             {{0, 0}, {kBoardSize, kBoardSize}}, art::boardKey(0));
    ludo->BoardImage = boardImage;
    // The local variable named prefs does not hide the namespace here: a name in front of :: is
    // looked up only among namespaces and types.
    ludo->boardLook = prefs::read(app.settings(), prefs::kSelectedLounge);
    // The gui gets the picture and not the Board node. Squares and pawns are children of the node,
    // so turning the node would carry them along.
    gui->ludoBoard = boardImage->gameObject();
    for (int table = 0; table < art::kTableCount; ++table) {
        ludo->BoardSprites.push_back({art::boardKey(table)});
        engine::Image* decor =
            kit::picture(app, boardObject, "Decor" + std::to_string(table),
                         {{0, 0}, {kBoardSize, kBoardSize}}, art::boardDecorKey(table));
        // Matches the starting picture, which is that of table 0. Decorations and BoardSprites
        // share the table number as index, so both lists must be filled in the same order.
        decor->gameObject()->SetActive(table == 0);
        ludo->boardDecorations.push_back(decor->gameObject());
    }

    GameObject* squares = kit::filler(app, boardObject, "Squares");
    // Makes one square with its hidden-or-shown marker and returns the controller, which is what
    // the routes store. It captures by reference and is only called inside this function.
    auto makeSquare = [&](const std::string& name, Vec2 at, bool isProtected) {
        GameObject* square = kit::node(app, squares, name, {at, {kCell, kCell}});
        auto* controller = square->addComponent<LudoPathObjectController>();
        controller->isProtectedPlace = isProtected;
        controller->marker =
            kit::picture(app, square, "Marker", {{0, 0}, {kCell * 0.6f, kCell * 0.6f}}, "",
                         {1, 0, 1, 0.4f})
                ->gameObject();
        return controller;
    };
    std::array<LudoPathObjectController*, board::kRingLength> ring{};
    // Ring squares are made once and shared by the four routes. Pawns of different seats standing
    // on one cell thus hold the same controller, which a separate copy for each route would break.
    for (int i = 0; i < board::kRingLength; ++i) {
        const board::GridCell cell = board::kRing[static_cast<std::size_t>(i)];
        ring[static_cast<std::size_t>(i)] =
            makeSquare("Ring" + std::to_string(i), cellCentre(cell.column, cell.row),
                       board::isProtectedRingIndex(i));
    }
    std::array<std::vector<LudoPathObjectController*>, 4> routes;
    for (int q = 0; q < 4; ++q) {
        auto& route = routes[static_cast<std::size_t>(q)];
        // A route lists its squares in the order a pawn walks them. The common part includes
        // kLastCommonIndex itself; ringIndexOf converts the seat's own step count into the shared
        // ring index, since each seat enters the ring elsewhere.
        for (int i = 0; i <= board::kLastCommonIndex; ++i) {
            route.push_back(ring[static_cast<std::size_t>(board::ringIndexOf(q, i))]);
        }
        // Stops one short of the stretch's length because the last square is the final one, placed
        // by finalSquare inside the centre triangle. The first home square is thus at
        // kLastCommonIndex + 1 and the final one at kLastCommonIndex + kHomeStretchLength.
        for (int h = 0; h < board::kHomeStretchLength - 1; ++h) {
            const board::GridCell cell =
                board::kHomeStretch[static_cast<std::size_t>(q)][static_cast<std::size_t>(h)];
            route.push_back(makeSquare("Home" + std::to_string(q) + "_" + std::to_string(h),
                                       cellCentre(cell.column, cell.row), false));
        }
        route.push_back(makeSquare("Final" + std::to_string(q), finalSquare(q), false));
    }

    // Home locks on each home entrance.
    for (int q = 0; q < 4; ++q) {
        // Entry 0 is the first square of the stretch, the one a pawn enters on leaving the ring.
        // All locks start hidden and are handed to the gui.
        const board::GridCell cell = board::kHomeStretch[static_cast<std::size_t>(q)][0];
        engine::Image* lock =
            kit::picture(app, boardObject, "HomeLock" + std::to_string(q),
                         {cellCentre(cell.column, cell.row), {kCell * 0.9f, kCell * 0.9f}},
                         art::iconKey("lock"));
        lock->gameObject()->SetActive(false);
        gui->HomeLockObjects[q] = lock->gameObject();
    }

    // Pawns rest on the yard circles of their corner.
    GameObject* pawns = kit::filler(app, boardObject, "Pawns");
    for (int q = 0; q < 4; ++q) {
        const auto spots = art::yardSpots(q);
        for (int n = 0; n < 4; ++n) {
            const art::GridPoint spot = spots[static_cast<std::size_t>(n)];
            // Yard spots are grid points measured from the cell edges, not cell numbers. Taking
            // off 0.5 cancels the half that cellCentre adds, so a spot at column 3 lands at 3 *
            // kCell - 330.
            GameObject* pawnObject =
                kit::node(app, pawns, "Pawn" + std::to_string(q) + "_" + std::to_string(n),
                          {cellCentre(spot.column - 0.5, spot.row - 0.5), {kCell, kCell}});
            engine::Image* glow =
                kit::picture(app, pawnObject, "Highlight",
                             {{0, -4}, {kCell * 1.25f, kCell * 1.25f}}, art::pawnHighlightKey());
            glow->gameObject()->SetActive(false);
            engine::Image* single =
                kit::picture(app, pawnObject, "Top", {{0, 6}, {kCell * 0.9f, kCell * 1.1f}},
                             art::pawnKey("red", 0, false));
            // The picture for several pawns together lies over the single one at the same spot and
            // starts hidden. PawnLook gets both images, while the pawn controller gets their
            // objects to switch between them.
            engine::Image* pair =
                kit::picture(app, pawnObject, "TopMultiple", {{0, 6}, {kCell * 1.2f, kCell * 1.2f}},
                             art::pawnKey("red", 0, true));
            pair->gameObject()->SetActive(false);
            auto* look = pawnObject->addComponent<PawnLook>();
            look->single = single;
            look->pair = pair;
            auto* pawn = pawnObject->addComponent<LudoPawnController>();
            pawnObject->addComponent<engine::AudioSource>();
            kit::clickable(pawnObject, [pawn] { pawn->MakeMove(); });
            pawn->index = n;
            // The four pawns of a position receive the same route, so a step index means the same
            // square for each of them.
            pawn->path = routes[static_cast<std::size_t>(q)];
            pawn->highlight = glow->gameObject();
            pawn->pawnTop = single->gameObject();
            pawn->pawnTopMultiple = pair->gameObject();
            pawn->killedPawnSound = std::string(art::sound::kCapture);
            pawn->inHomeSound = std::string(art::sound::kHome);
            for (std::string_view step : art::sound::kSteps) {
                pawn->sound.emplace_back(step);
            }
            // The gui and the game controller each keep their own list of pawns. Both use position
            // first and pawn number second, and the push below keeps that order because n rises
            // from 0 to 3.
            gui->PlayersPawns[q][static_cast<std::size_t>(n)] = pawnObject;
            gui->playersPawnsLooks[q][static_cast<std::size_t>(n)] = look;
            ludo->pawnsByPosition[static_cast<std::size_t>(q)].push_back(pawn);
        }
    }

    // Seat panels and dice.
    for (int q = 0; q < 4; ++q) {
        // Runs after the pawns exist, since every pawn of the seat is given its dice further down
        // in this loop. The panels are also drawn over the board for the same reason of order.
        SeatCorner corner = buildPanel(app, canvas, q, guiObject);
        gui->Players[q] = corner.panel;
        // Starts with the same four panels as Players, so the two arrays agree until one of them
        // is changed.
        gui->ActivePllllllll[q] = corner.panel;
        gui->PlayersTimers[q] = corner.timer;
        gui->PlayersChatBubbles[q] = corner.bubble;
        gui->PlayersChatBubblesText[q] = corner.bubbleText;
        gui->PlayersChatBubblesImage[q] = corner.bubbleImage;
        gui->PlayersAvatarsButton[q] = corner.avatarButton;
        gui->PlayersDices[q] = corner.dice;
        gui->diceBackgrounds[q] = corner.diceBackground;
        gui->VIPBadgesAllPlayer[q] = corner.vip;
        gui->PucksImages[q] = corner.pucks;
        auto* diceController = corner.dice->getComponent<GameDiceController>();
        // Completes what buildPanel left open: the dice now know the object that carries
        // LudoGameController.
        diceController->LudoController = specific;
        for (LudoPawnController* pawn : ludo->pawnsByPosition[static_cast<std::size_t>(q)]) {
            pawn->dice = corner.dice;
        }
        // Pushed in seat order, so the index in this list equals the display position, as it does
        // in gui->PlayersDices.
        ludo->dice.push_back(corner.dice);
    }
    for (int skin = 0; skin < art::kPawnSkinCount; ++skin) {
        gui->puckOuterSprites.push_back({art::pawnOutlineKey(skin)});
    }
    for (int skin = 0; skin < art::kDiceSkinCount; ++skin) {
        gui->InitDiceSprite.push_back({art::diceIdleKey(skin)});
    }
    for (int set = 0; set < 5; ++set) {
        for (int face = 0; face < 6; ++face) {
            // The tables count from 0 and the picture keys from 1: entry [2][5] holds
            // diceFaceKey(3, 6), the six of the third set.
            ludo->diceValueSprites[static_cast<std::size_t>(set)][static_cast<std::size_t>(face)] =
                {art::diceFaceKey(set + 1, face + 1)};
        }
    }
    for (int face = 0; face < 6; ++face) {
        // Skin 5 is one past the five sets above, so its faces are kept apart, with
        // diceFaceSetOfSkin naming the set they come from.
        ludo->extraFaceSet[static_cast<std::size_t>(face)] = {
            art::diceFaceKey(art::diceFaceSetOfSkin(5), face + 1)};
    }

    // The top bar: leave, prizes, tip, chat and share.
    GameObject* bar = kit::node(app, canvas, "TopBar", {{360, 1235}, {720, 90}, {0, 0}});
    kit::picture(app, bar, "Background", {{0, 0}, {720, 90}}, art::uiKey("panel_dark"));
    engine::Image* leave =
        kit::picture(app, bar, "LeaveButton", {{-310, 0}, {70, 70}}, art::iconKey("back"));
    // Passes false, where the button of the result window passes true; this argument is how
    // LeaveGame tells the two apart.
    kit::clickable(leave->gameObject(), [buttons] { buttons->LeaveGame(false); });
    GameObject* firstPrize = kit::node(app, bar, "FirstPrize", {{-90, 0}, {180, 70}});
    kit::picture(app, firstPrize, "Crown", {{-62, 0}, {44, 36}}, art::iconKey("crown"));
    gui->firstPrizeText =
        kit::label(app, firstPrize, "Amount", {{24, 0}, {120, 40}}, "0", 28, kit::kWhite, true);
    GameObject* secondPrize = kit::node(app, bar, "SecondPrize", {{90, 0}, {180, 70}});
    kit::picture(app, secondPrize, "Coin", {{-62, 0}, {40, 40}}, art::iconKey("coin"));
    gui->secondPrizeText =
        kit::label(app, secondPrize, "Amount", {{24, 0}, {120, 40}}, "0", 28, kit::kWhite, true);
    gui->firstPrizeObject = firstPrize;
    gui->SecondPrizeObject = secondPrize;
    engine::Image* tip =
        kit::picture(app, bar, "TipButton", {{170, 0}, {64, 64}}, art::iconKey("tip"));
    kit::clickable(tip->gameObject(), [buttons] { buttons->TIPButton(); });
    // Hidden at the start. The gui receives the object and can bring the button up, while the
    // click goes to the screen's buttons component.
    tip->gameObject()->SetActive(false);
    gui->TIPButtonObject = tip->gameObject();
    engine::Image* chat =
        kit::picture(app, bar, "ChatButton", {{240, 0}, {64, 64}}, art::iconKey("chat"));
    kit::clickable(chat->gameObject(), [buttons] { buttons->ShowHideChatWindow(); });
    // The button's image is handed over along with both pictures, so the one button can show
    // either the chat or the close icon.
    buttons->ChatButton = chat;
    buttons->ChatSprite = {art::iconKey("chat")};
    buttons->CloseSprite = {art::iconKey("close")};
    engine::Image* share =
        kit::picture(app, bar, "ShareButton", {{310, 0}, {64, 64}}, art::iconKey("share"));
    kit::clickable(share->gameObject(), [buttons] { buttons->ShareScreenShot(); });

    // Windows, drawn over everything else.
    GameObject* chatWindow = kit::node(app, canvas, "ChatWindow", {{360, 640}, {600, 700}, {0, 0}});
    kit::picture(app, chatWindow, "Frame", {{0, 0}, {600, 700}}, art::uiKey("window"));
    kit::windowTitle(app, chatWindow, {600, 700}, "CHAT");
    chatWindow->SetActive(false);
    buttons->ChatWindow = chatWindow;
    // Parent for the chat messages. It is moved down by 40 and is smaller than the frame, which
    // keeps it clear of the window's title.
    gui->ParentForCustomMsgs = kit::node(app, chatWindow, "Messages", {{0, -40}, {560, 560}});

    GameObject* tipPanel = kit::node(app, canvas, "TipPanel", {{360, 640}, {560, 260}, {0, 0}});
    kit::picture(app, tipPanel, "Frame", {{0, 0}, {560, 260}}, art::uiKey("toast"));
    kit::label(app, tipPanel, "Text", {{0, 20}, {500, 160}},
               "You are placed! Stay to watch the others, or leave for the menu.", 26, kit::kWhite);
    // The panel is its own close button: a click anywhere on it hides it.
    kit::clickable(tipPanel, [tipPanel] { tipPanel->SetActive(false); });
    tipPanel->SetActive(false);
    buttons->TIPObject = tipPanel;

    // Before the friend windows: they answer from over it (the request sent, a request come).
    buildPlayerInfoWindow(app, canvas, buttons);
    // Searches by the name set in buildPlayerInfoWindow, so it must run after that call and use
    // the same string.
    buttons->PlayerInfoWindow = canvas->findChild("PlayerInfoWindow");

    GameObject* added = kit::windowFrame(app, canvas, "AddedFriendWindow", {520, 300}, "FRIENDS");
    kit::label(app, added, "Text", {{0, 10}, {460, 60}}, "Friend request sent", 28, kit::kInk);
    kit::button(app, added, "Ok", {{0, -90}, {180, 64}}, art::uiKey("button_green"), "OK",
                [added] { added->SetActive(false); });
    added->SetActive(false);
    buttons->addedFriendWindow = added;

    GameObject* request =
        kit::windowFrame(app, canvas, "FriendRequestDialog", {560, 340}, "FRIENDS");
    auto* dialog = request->addComponent<FriendRequestDialog>();
    dialog->window = request;
    // The confirmation window has to be built before this dialog, which takes its pointer here.
    // Being older, it is also drawn beneath the dialog.
    dialog->addedFriendWindow = added;
    dialog->text = kit::label(app, request, "Text", {{0, 20}, {500, 100}}, "", 28, kit::kInk);
    kit::button(app, request, "Accept", {{-110, -110}, {180, 64}}, art::uiKey("button_green"),
                "ACCEPT", [dialog] { dialog->accept(); });
    kit::button(app, request, "Reject", {{110, -110}, {180, 64}}, art::uiKey("button_red"),
                "DECLINE", [dialog] { dialog->hideDialog(); });
    request->SetActive(false);
    chatEvents->friendRequestDialog = dialog;

    // Built after the other windows, so the results are drawn over any of them that is still open.
    gui->GameFinishWindow = buildFinishWindow(app, canvas, buttons);

    // Only done on request, and last, because it needs the finished dice and pawns of position 0.
    // The pawns are in the order of their numbers.
    if (options.autoplayLocalSeat) {
        auto* autoplay = kit::node(app, canvas, "Autoplay", {})->addComponent<LocalSeatAutoplay>();
        autoplay->dice = gui->PlayersDices[0]->getComponent<GameDiceController>();
        autoplay->pawns = ludo->pawnsByPosition[0];
    }
}

} // namespace scenes
