/*
 * Builds the four reward windows and the two panels they share as trees of game objects, and
 * leaves them hidden until open() shows one by name. buildRewardWindows makes the no-video panel
 * and the announcement first, because the window builders store pointers to them in their
 * components. Each window builder adds its reward component, fills that component's fields with
 * the pictures, texts and buttons it creates, and wires the clicks back to the component's
 * methods. The fields and the click handlers hold plain pointers, so the objects must live as long
 * as whatever refers to them.
 */
#include "scenes/reward_windows.h"

#include "art/sprite_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "rewards/daily_rewards.h"
#include "rewards/daily_rewards_interface.h"
#include "rewards/fortune_wheel_manager.h"
#include "rewards/free_reward_ladder.h"
#include "rewards/free_rewards_handler_ui.h"
#include "rewards/my_card_picker_bro.h"
#include "rewards/selected_reward_on_reward_screen.h"
#include "scenes/scene_kit.h"

#include <cmath>
#include <numbers>

namespace scenes {

namespace {

using engine::GameObject;

constexpr engine::Color kGold{1, 0.85f, 0.25f, 1};
constexpr engine::Color kOrange{0.95f, 0.45f, 0.1f, 1};

/// The wheel's sectors in wheel order: weight and amount (below 50 the amount is gems).
struct SectorData {
    // A share, not a percentage: the eight weights add up to 520.
    int weight;
    // The 50 limit leaves no room for a coin prize under 50 or a gem prize of 50 and more; such a
    // row would be shown and paid as the other kind.
    int pays;
};
// The order must match the wedges drawn on the wheel picture, since a row's index gives its angle.
// The array is sized by the art's sector count: too many rows do not compile, while missing ones
// would become sectors with weight 0 and amount 0.
constexpr SectorData kSectors[art::kWheelSectors] = {{100, 100}, {60, 5},  {100, 200}, {40, 500},
                                                     {100, 150}, {30, 10}, {80, 300},  {10, 1000}};
constexpr float kWheelRadius = 250;

/// Keeps the sector labels upright at their sector's place while the wheel turns: labels are
/// text, which is drawn unturned.
class WheelLabelOrbit : public engine::Component {
public:
    // Must be set before the first Update, which reads it unchecked. Its position is used directly
    // for the labels, so the circle and the labels need the same parent; here that is the window.
    GameObject* circle = nullptr;
    std::vector<GameObject*> labels;
    float radius = 0;

    // Recomputes every label's place from the circle's current rotation, so nothing builds up from
    // frame to frame. With eight labels, a radius of 155 and the wheel at 0 degrees, label 0 gets
    // -45 degrees and lands about 110 right of and 110 above the centre; label 7 gets -360 and
    // lands at the top. A wheel rotation of 45 brings label 0 to the top.
    void Update() override {
        const float step = 360.0f / static_cast<float>(labels.size());
        for (std::size_t j = 0; j < labels.size(); ++j) {
            // Sector j sits j steps clockwise from the wheel's top.
            const float degrees = circle->rect.rotation - step * static_cast<float>(j + 1);
            const float radians = degrees * std::numbers::pi_v<float> / 180;
            labels[j]->rect.position = {circle->rect.position.x - radius * std::sin(radians),
                                        circle->rect.position.y + radius * std::cos(radians)};
        }
    }
};

// The callers pass half the frame's size less 40 on each axis, which puts the button in the top
// right corner: a 680 by 1120 frame gives {300, 520}. Closing just deactivates the window, so its
// state is kept and open() can show it again.
void closeButton(engine::App& app, GameObject* window, engine::Vec2 at) {
    kit::clickable(
        kit::picture(app, window, "Close", {at, {78, 78}}, art::iconKey("close"))->gameObject(),
        [window] { window->SetActive(false); });
}

// One panel serves all four windows; whichever component needs it activates the pointer it was
// given. OK hides it again for the next use.
GameObject* noVideoPanel(engine::App& app, GameObject* canvas) {
    GameObject* panel =
        kit::windowFrame(app, canvas, "VideoNotAvaiblePanel", {560, 440}, "NO VIDEO");
    kit::label(app, panel, "Message", {{0, 40}, {470, 120}},
               "Video not available right now. Please try again later.", 30, kit::kInk);
    kit::button(app, panel, "Ok", {{0, -110}, {260, 84}}, art::uiKey("button_green"), "OK",
                [panel] { panel->SetActive(false); });
    panel->SetActive(false);
    return panel;
}

SelectedRewardOnRewardScreen* announcement(engine::App& app, GameObject* canvas) {
    GameObject* window = kit::windowFrame(app, canvas, "RewardScreen", {600, 720}, "REWARD");
    // Hidden before the component is added, so that its fields are all filled by the time the
    // window is first shown. The window builders below keep the same order.
    window->SetActive(false);
    auto* screen = window->addComponent<SelectedRewardOnRewardScreen>();
    // The rays end under the header band.
    kit::picture(app, window, "Rays", {{0, 40}, {380, 380}}, art::rewardKey("rays"));
    screen->CoinRewardScreen =
        kit::picture(app, window, "CoinArt", {{0, 150}, {120, 120}}, art::iconKey("coin"))
            ->gameObject();
    // Takes the same place and size as the coin art, so the two overlap whenever both are active.
    // The coin and gem texts below share a place in the same way.
    screen->GemRewardScreen =
        kit::picture(app, window, "GemArt", {{0, 150}, {120, 120}}, art::iconKey("gem"))
            ->gameObject();
    for (std::size_t i = 0; i < 2; ++i) {
        const float x = i == 0 ? -20.f : 20.f;
        screen->BoxClose[i] = kit::picture(app, window, "BoxClose", {{x, 10}, {200, 200}},
                                           art::rewardKey("gift_closed"))
                                  ->gameObject();
        screen->BoxOpen[i] =
            kit::picture(app, window, "BoxOpen", {{x, 10}, {220, 220}}, art::rewardKey("gift_open"))
                ->gameObject();
        screen->BoxOpen[i]->SetActive(false);
    }
    // One box of each pair is enough on screen; the second stays for the announcement's reset.
    screen->BoxClose[1]->SetActive(false);
    // The hiding above has to come before this, or it would hide the first box instead. From here
    // both entries of each pair name the same object, so code that walks the pair finds valid
    // pointers and changes just the box at x -20, while the second pair's pictures stay inactive.
    screen->BoxClose[1] = screen->BoxClose[0];
    screen->BoxOpen[1] = screen->BoxOpen[0];
    screen->RewardTextCoins =
        kit::label(app, window, "RewardTextCoins", {{0, -140}, {520, 70}}, "", 52, kOrange, true);
    screen->RewardTextGems =
        kit::label(app, window, "RewardTextGems", {{0, -140}, {520, 70}}, "", 52, kOrange, true);
    screen->CloseButton =
        kit::button(app, window, "CloseButton", {{0, -260}, {300, 90}}, art::uiKey("button_green"),
                    "COLLECT", [window] { window->SetActive(false); })
            ->gameObject();
    return screen;
}

GameObject* wheelWindow(engine::App& app, GameObject* canvas, GameObject* noVideo,
                        SelectedRewardOnRewardScreen* screen) {
    GameObject* window = kit::windowFrame(app, canvas, "FortuneWheel", {680, 1120}, "LUCKY WHEEL");
    window->SetActive(false);
    auto* wheel = window->addComponent<FortuneWheelManager>();
    wheel->VideoNotAvaiblePanel = noVideo;
    wheel->rewardScreen = screen;
    // The free spin pays coins: a few times a day, not every few seconds.
    wheel->TimerMaxHours = 4;
    wheel->TimerMaxSeconds = 0;
    // Beside a coin, next to the balance of the top bar: it is the balance.
    wheel->counterShowsBalance = true;
    closeButton(app, window, {300, 520});

    // The coin counter sits under the header band, the wheel's pointer under the counter.
    constexpr float kCounterY = 346;
    kit::picture(app, window, "CounterBack", {{0, kCounterY}, {340, 76}}, art::uiKey("panel_dark"));
    kit::picture(app, window, "CounterCoin", {{-130, kCounterY}, {56, 56}}, art::iconKey("coin"));
    wheel->CurrentCoinsText =
        kit::label(app, window, "CurrentCoins", {{20, kCounterY}, {240, 60}}, "", 38, kGold, true);
    wheel->DeltaCoinsText =
        kit::label(app, window, "DeltaCoins", {{250, kCounterY}, {120, 60}}, "", 40, kOrange, true);

    // The 560 wide wheel reaches from y 262 down to -298. That leaves room for the pointer under
    // the counter, whose lower edge is at 308, and for the timer, whose upper edge is at -308.
    // Moving the centre means checking both ends.
    const engine::Vec2 centre{0, -18};
    wheel->Circle =
        kit::picture(app, window, "Circle", {centre, {560, 560}}, art::rewardKey("wheel"))
            ->gameObject();
    // Sits on the window rather than on the circle, because the labels it moves are the window's
    // children. It gets a radius of 155, which keeps the numbers inside the icons' ring at 210.
    auto* orbit = window->addComponent<WheelLabelOrbit>();
    orbit->circle = wheel->Circle;
    orbit->radius = kWheelRadius * 0.62f;
    const float step = 360.0f / art::kWheelSectors;
    for (int j = 0; j < art::kWheelSectors; ++j) {
        const SectorData& data = kSectors[j];
        FortuneWheelSector sector;
        sector.Probability = data.weight;
        sector.amount = data.pays;
        // Small amounts are gems: a handful of gems weighs as much as hundreds of coins.
        sector.paysGems = data.pays < 50;
        sector.RewardValue = std::to_string(data.pays);
        // The sector's coin or gem turns with the wheel, near the rim.
        // Sector j stops under the pointer at (j + 1) steps: it sits that far clockwise.
        const float turn = -step * static_cast<float>(j + 1);
        const float radians = turn * std::numbers::pi_v<float> / 180;
        const float rim = kWheelRadius * 0.84f;
        // The icon is a child of the circle and needs no updating while the wheel turns, unlike
        // the label below. For sector 0 the turn is -45 degrees, so the icon sits about 148 right
        // of and 148 above the wheel's middle.
        engine::Image* icon =
            kit::picture(app, wheel->Circle, "Icon",
                         {{-rim * std::sin(radians), rim * std::cos(radians)}, {44, 44}},
                         art::iconKey(sector.paysGems ? "gem" : "coin"));
        // Points the icon's top at the rim. When sector j stops under the pointer the wheel has
        // turned by (j + 1) steps, which cancels this angle and leaves the icon upright.
        icon->gameObject()->rect.rotation = turn;
        engine::Text* text = kit::label(app, window, "Sector" + std::to_string(j),
                                        {centre, {130, 50}}, "", 36, kit::kWhite, true);
        sector.ValueTextObject = text;
        // The orbit takes a label's angle from its index and its step from the number of labels,
        // so one label per sector must be added, in sector order.
        orbit->labels.push_back(text->gameObject());
        wheel->Sectors.push_back(sector);
    }
    // Belongs to the window, so it stands still while the circle turns. Its centre is on the
    // wheel's upper edge, 280 above the middle, at y 262.
    kit::picture(app, window, "Pointer", {{0, centre.y + 280}, {80, 80}},
                 art::rewardKey("pointer"));

    wheel->NextTurnTimerWrapper = kit::node(app, window, "TimerWrapper", {{0, -338}, {400, 60}});
    kit::picture(app, wheel->NextTurnTimerWrapper, "TimerBack", {{0, 0}, {360, 60}},
                 art::uiKey("panel_dark"));
    wheel->NextFreeTurnTimerText = kit::label(app, wheel->NextTurnTimerWrapper, "Timer",
                                              {{0, 0}, {340, 56}}, "", 32, kit::kWhite, true);
    wheel->FreeTurnIndicator = kit::label(app, window, "FreeTurnIndicator", {{0, -396}, {500, 36}},
                                          "Your free spin is ready", 26, kit::kInk)
                                   ->gameObject();
    // Shares its place with the free spin notice above, so one of the two should be active at a
    // time. The free and paid buttons below share a place as well.
    wheel->TimeToFreeTurnIndicator = kit::node(app, window, "TimeToFree", {{0, -396}, {500, 36}});
    kit::label(app, wheel->TimeToFreeTurnIndicator, "Caption", {{-60, 0}, {340, 40}},
               "Next free spin in", 26, kit::kInk);
    wheel->timeToFreeText = kit::label(app, wheel->TimeToFreeTurnIndicator, "Time",
                                       {{140, 0}, {160, 40}}, "", 26, kOrange, true);
    wheel->FreeTurnButton = kit::button(app, window, "FreeTurnButton", {{0, -466}, {380, 96}},
                                        art::uiKey("button_green"), "SPIN FREE",
                                        [wheel] { wheel->TurnWheelButtonClick(); });
    // Calls the same method as the free button and passes nothing, so the manager has to work out
    // from its own state whether the turn is free or costs a video.
    wheel->PaidTurnButton = kit::button(app, window, "PaidTurnButton", {{0, -466}, {380, 96}},
                                        art::uiKey("button_blue"), "WATCH A VIDEO",
                                        [wheel] { wheel->TurnWheelButtonClick(); });
    return window;
}

GameObject* freeRewardsWindow(engine::App& app, GameObject* canvas, GameObject* noVideo,
                              SelectedRewardOnRewardScreen* screen) {
    GameObject* window = kit::windowFrame(app, canvas, "FreeRewards", {640, 1000}, "FREE REWARDS");
    window->SetActive(false);
    auto* ui = window->addComponent<FreeRewardsHandlerUI>();
    ui->RewardCollectedScreen = screen;
    ui->VideoNotAvaiblePanel = noVideo;
    closeButton(app, window, {280, 460});
    kit::label(app, window, "Hint", {{0, 285}, {540, 60}}, "Watch a video for each reward", 28,
               kit::kInk);
    for (std::size_t n = 0; n < rewards::kLadderCoins.size(); ++n) {
        const int coins = rewards::kLadderCoins[n];
        // Rows are 145 high and 160 apart, which leaves gaps of 15: the first three centres are at
        // 170, 10 and -150. A longer ladder runs further down and needs a taller window.
        const float y = 170 - static_cast<float>(n) * 160;
        GameObject* row = kit::picture(app, window, "Reward" + std::to_string(n),
                                       {{0, y}, {560, 145}}, art::uiKey("panel"))
                              ->gameObject();
        kit::picture(app, row, "Coin", {{-200, 0}, {90, 90}}, art::iconKey("coin"));
        kit::label(app, row, "Amount", {{-60, 0}, {200, 60}}, std::to_string(coins), 44, kit::kInk,
                   true);
        // The button and the lock are stored under the ladder's index, so both component arrays
        // need room for every ladder entry. The handler copies this row's coins, so each button
        // asks for its own amount.
        ui->CollectButtons[n] =
            kit::button(app, row, "Collect", {{160, 0}, {200, 80}}, art::uiKey("button_green"),
                        "COLLECT", [ui, coins] { ui->ShowRewardedAd(coins); });
        // The shade takes the row's own rounded shape; the lock sits on the coin, leaving the
        // button's caption readable.
        GameObject* lock = kit::picture(app, row, "Lock", {{0, 0}, {560, 145}},
                                        art::uiKey("panel_dark"), {1, 1, 1, 0.55f})
                               ->gameObject();
        // Pictures ignore taps by default. With this on, an active lock, which spans the whole row
        // and is created after the button, takes the taps meant for COLLECT.
        lock->getComponent<engine::Image>()->raycastTarget = true;
        kit::picture(app, lock, "LockIcon", {{-200, 0}, {64, 64}}, art::iconKey("lock"));
        ui->RewardsDisabler[n] = lock;
    }
    return window;
}

GameObject* cardsWindow(engine::App& app, GameObject* canvas, GameObject* noVideo) {
    GameObject* window = kit::windowFrame(app, canvas, "CardPicker", {660, 900}, "PICK A CARD");
    window->SetActive(false);
    auto* picker = window->addComponent<MyCardPickerBro>();
    picker->VideoNotAvaiblePanel = noVideo;
    closeButton(app, window, {290, 410});
    kit::label(app, window, "Hint", {{0, 250}, {560, 60}}, "Win 20 to 99 coins for one video", 28,
               kit::kInk);
    constexpr int kCards = 4;
    // The cards share this parent with the prize picture and the OPEN button, so the picker can
    // place those over a card in the same coordinates. The four centres are -217.5, -72.5, 72.5
    // and 217.5, symmetric about the row's middle.
    GameObject* row = kit::node(app, window, "Cards", {{0, 40}, {620, 260}});
    for (int i = 0; i < kCards; ++i) {
        // The outer cards keep a margin to the frame's border.
        const float x = -217.5f + static_cast<float>(i) * 145;
        GameObject* slot = kit::node(app, row, "Slot" + std::to_string(i), {{x, 0}, {140, 200}});
        engine::Image* glow =
            kit::picture(app, slot, "Glow", {{0, 0}, {187, 233}}, art::rewardKey("card_glow"));
        glow->gameObject()->SetActive(false);
        // The glow is created before its card so that it lies behind it. Both lists grow once per
        // slot, so an index means the same card in each.
        picker->AnimateImages.push_back(glow);
        picker->MainCardImages.push_back(
            kit::picture(app, slot, "Card", {{0, 0}, {160, 206}}, art::rewardKey("card_back"))
                ->gameObject());
    }
    picker->RewardShowImage = kit::picture(app, row, "RewardShowImage", {{0, 0}, {160, 206}},
                                           art::rewardKey("card_front"))
                                  ->gameObject();
    picker->RewardText = kit::label(app, picker->RewardShowImage, "RewardText",
                                    {{0, -55}, {150, 40}}, "", 28, kit::kInk, true);
    picker->RewardShowImage->SetActive(false);
    picker->RewardCollectButton =
        kit::button(app, row, "RewardCollectButton", {{0, 0}, {130, 64}},
                    art::uiKey("button_green"), "OPEN", [picker] { picker->CollectReward(); })
            ->gameObject();
    picker->HighlightedPanel = kit::label(app, window, "HighlightedPanel", {{0, -160}, {560, 60}},
                                          "Shuffling...", 34, kit::kInk, true)
                                   ->gameObject();
    // Has the same place and size as the COLLECT button below, so the two are alternatives for
    // different stages of a round.
    picker->SpinButton =
        kit::button(app, window, "SpinButton", {{0, -290}, {380, 100}}, art::uiKey("button_blue"),
                    "WATCH A VIDEO", [picker] { picker->SpinButtonClicked(); })
            ->gameObject();
    picker->CollectButton = kit::button(app, window, "CollectButton", {{0, -290}, {380, 100}},
                                        art::uiKey("button_green"), "COLLECT",
                                        [picker] { picker->CollectButtonClicked(); })
                                ->gameObject();
    // A child of the card window, so closing that window hides this panel too. Its own dim covers
    // the picker and keeps taps off the buttons beneath.
    GameObject* success = kit::windowFrame(app, window, "Success", {520, 420}, "WELL DONE");
    picker->CollectScreenRewardText =
        kit::label(app, success, "Won", {{0, 20}, {440, 70}}, "", 48, kGold, true);
    kit::button(app, success, "Ok", {{0, -110}, {240, 80}}, art::uiKey("button_green"), "OK",
                [success] { success->SetActive(false); });
    picker->RewardedSuccessfullScreen = success;
    // Runs after the picker's fields have been set, since a reset works on the objects they point
    // to. The success panel is hidden afterwards, so it starts hidden whatever state the reset
    // leaves it in.
    picker->ResetAll();
    success->SetActive(false);
    return window;
}

GameObject* dailyWindow(engine::App& app, GameObject* canvas, GameObject* noVideo) {
    // A separate object that stays active while the calendar window is hidden. Putting the two
    // components on the window would tie them to its visibility.
    GameObject* manager = kit::node(app, canvas, "DailyRewards", {});
    auto* daily = manager->addComponent<DailyRewards>();
    // The menu opens the calendar by itself only when a day is waiting.
    daily->keepOpen = false;
    for (int day = 1; day <= 7; ++day) {
        // Days 3 and 7 pay 3 and 10 gems; the others pay 100 coins times the day, so day 2 gives
        // 200 and day 6 gives 600.
        const bool gems = day == 3 || day == 7;
        daily->rewards.push_back(
            gems ? Reward{"Gems", day == 7 ? 10 : 3, false, true, art::iconKey("gem")}
                 : Reward{"Coins", 100 * day, true, false, art::iconKey("coin")});
    }
    GameObject* window =
        kit::windowFrame(app, canvas, "DailyRewardsWindow", {680, 1040}, "DAILY REWARDS");
    window->SetActive(false);
    auto* ui = manager->addComponent<DailyRewardsInterface>();
    ui->dailyRewards = daily;
    // This field gets the calendar window, not the canvas passed to this function, so switching it
    // shows or hides the calendar alone.
    ui->canvas = window;
    ui->AvailableSprite = art::uiKey("button_green");
    ui->DefaultSprite = art::uiKey("panel");
    ui->ClaimedSprite = art::uiKey("button_grey");
    closeButton(app, window, {300, 480});
    for (int day = 1; day <= 7; ++day) {
        const int i = day - 1;
        const bool last = day == 7;
        // Days 1 to 6 fill two rows of three, and day 7 lies below them across the full width. Day
        // 5 has i = 4, so it goes to column 1 of the second row, at {0, -45}.
        const engine::Vec2 at = last ? engine::Vec2{0, -300}
                                     : engine::Vec2{-200 + static_cast<float>(i % 3) * 200,
                                                    200 - static_cast<float>(i >= 3 ? 1 : 0) * 245};
        DailyRewardUI tile;
        tile.imageRewardBackground =
            kit::picture(app, window, "Day" + std::to_string(day), {at, {last ? 580.f : 185, 225}},
                         art::uiKey("panel"));
        GameObject* t = tile.imageRewardBackground->gameObject();
        // Top to bottom inside the tile's visible face: day, prize, amount, then the state
        // line, where the claim button goes on the day that can be claimed.
        tile.textDay = kit::label(app, t, "Day", {{0, 80}, {170, 36}}, "", 26, kit::kInk, true);
        tile.imageReward = kit::picture(app, t, "Prize", {{0, 31}, {64, 64}}, "");
        tile.textReward = kit::label(app, t, "Reward", {{0, -19}, {170, 32}}, "", 24, kit::kInk);
        tile.DownButton = kit::node(app, t, "DownButton", {{0, -64}, {150, 46}});
        tile.DownButtonText =
            kit::label(app, tile.DownButton, "State", {{0, 0}, {150, 30}}, "", 18, kit::kInk);
        tile.ClaimedPatti =
            kit::picture(app, t, "Claimed", {{55, 60}, {56, 56}}, art::iconKey("star"))
                ->gameObject();
        // Tiles are added in day order, like the rewards above, so index i is day i + 1 in both
        // lists.
        ui->tiles.push_back(tile);
    }
    // One button serves all the days. It has the 150 by 46 size of a tile's DownButton, so it fits
    // the state line, and it is created after the tiles so that it lies over them.
    ui->buttonClaim = kit::button(app, window, "Claim", {{0, 0}, {150, 46}},
                                  art::uiKey("button_blue"), "CLAIM", [ui] { ui->Claim(); });
    ui->textTimeDue =
        kit::label(app, window, "TimeDue", {{0, -450}, {600, 44}}, "", 24, kit::kInk, true);
    GameObject* panel = kit::windowFrame(app, window, "RewardPanel", {580, 520}, "DAILY REWARD");
    ui->panelReward = panel;
    ui->imageReward = kit::picture(app, panel, "Image", {{0, 80}, {140, 140}}, "");
    ui->textReward =
        kit::label(app, panel, "Text", {{0, -50}, {500, 110}}, "", 28, kit::kInk, true);
    ui->okButton = kit::button(app, panel, "Close", {{130, -170}, {220, 80}},
                               art::uiKey("button_green"), "OK", [ui] { ui->CloseRewardPanel(); })
                       ->gameObject();
    // The panel's text promises a double reward for a video: this is where it is taken.
    engine::Button* twice =
        kit::button(app, panel, "Double", {{-120, -170}, {240, 80}}, art::uiKey("button_blue"), "",
                    [ui] { ui->DoubleRewardWithVideo(); });
    // The icon and the caption are laid out by hand to share the button: the icon covers x -105 to
    // -51 and the caption -47 to 103. As children of the button they disappear with it when
    // doubleButton is hidden.
    kit::picture(app, twice->gameObject(), "Video", {{-78, 2}, {54, 54}}, art::shopKey("video"));
    kit::label(app, twice->gameObject(), "Caption", {{28, 2}, {150, 44}}, "DOUBLE", 28, kit::kWhite,
               true);
    ui->doubleButton = twice->gameObject();
    ui->VideoNotAvaiblePanel = noVideo;
    panel->SetActive(false);
    return window;
}

} // namespace

// Names must match exactly. An unknown name, or a window that was not built, changes nothing and
// returns false. Windows that are already open stay open; the named one is moved in front of them.
bool RewardWindows::open(const std::string& name) const {
    GameObject* window = name == "wheel"          ? wheel
                         : name == "free-rewards" ? freeRewards
                         : name == "cards"        ? cards
                         : name == "daily"        ? daily
                                                  : nullptr;
    if (window == nullptr) {
        return false;
    }
    window->SetActive(true);
    window->SetAsLastSibling();
    return true;
}

RewardWindows buildRewardWindows(engine::App& app, GameObject* canvas) {
    RewardWindows windows;
    // The four windows get a layer of their own, created before the shared panels. open() reorders
    // windows inside this layer, so the no-video panel and the announcement remain later siblings
    // and can appear over any of them.
    GameObject* layer = kit::filler(app, canvas, "RewardWindows");
    GameObject* noVideo = noVideoPanel(app, canvas);
    SelectedRewardOnRewardScreen* screen = announcement(app, canvas);
    windows.wheel = wheelWindow(app, layer, noVideo, screen);
    windows.freeRewards = freeRewardsWindow(app, layer, noVideo, screen);
    windows.cards = cardsWindow(app, layer, noVideo);
    windows.daily = dailyWindow(app, layer, noVideo);
    return windows;
}

} // namespace scenes
