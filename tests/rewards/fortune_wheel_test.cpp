/*
 * Runs the fortune wheel against a scripted clock, profile, settings and video to check when a
 * spin is allowed, where it stops and what it pays. A test prepares the settings and profile,
 * builds a WheelWindow and then calls open, because the wheel reads that state when its window
 * becomes active. A click takes the free turn if one is due; otherwise it asks for a video, and
 * the spin starts once the video is rewarded. The prize arrives when the wheel stops, so the tests
 * let a little over four seconds pass before they look at balances.
 */
#include "core/tick_count.h"
#include "menu/prefs_keys.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"
#include "rewards/fortune_wheel_manager.h"
#include "rewards/fortune_wheel_rules.h"
#include "rewards/selected_reward_on_reward_screen.h"
#include "tests/rewards/reward_device.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

engine::Text* textIn(engine::App& app, engine::GameObject* parent, const std::string& name) {
    engine::GameObject* object = app.createObject(name);
    object->setParent(parent);
    return object->addComponent<engine::Text>();
}

/// A wheel window with its texts and buttons, sectors given by (weight, coins or -gems).
struct WheelWindow {
    // Wires the wheel while its window is inactive and leaves it so. Tests can then read the clock
    // or change the device before open starts the wheel.
    WheelWindow(RewardDevice& device, const std::vector<std::pair<int, int>>& sectors) {
        engine::App& app = device.app();
        window = app.createObject("Wheel");
        window->SetActive(false);
        wheel = window->addComponent<FortuneWheelManager>();
        for (auto [weight, pays] : sectors) {
            FortuneWheelSector sector;
            sector.Probability = weight;
            // The sign of pays selects the currency and its size the amount: -5 becomes 5 gems,
            // 120 becomes 120 coins.
            sector.amount = pays < 0 ? -pays : pays;
            sector.paysGems = pays < 0;
            sector.RewardValue = std::to_string(sector.amount);
            sector.ValueTextObject = textIn(app, window, "Sector");
            wheel->Sectors.push_back(sector);
        }
        wheel->Circle = app.createObject("Circle");
        wheel->Circle->setParent(window);
        wheel->NextFreeTurnTimerText = textIn(app, window, "Timer");
        wheel->CurrentCoinsText = textIn(app, window, "Counter");
        wheel->DeltaCoinsText = textIn(app, window, "Delta");
        engine::GameObject* free = app.createObject("Free");
        free->setParent(window);
        wheel->FreeTurnButton = free->addComponent<engine::Button>();
        engine::GameObject* paid = app.createObject("Paid");
        paid->setParent(window);
        wheel->PaidTurnButton = paid->addComponent<engine::Button>();
        wheel->VideoNotAvaiblePanel = app.createObject("NoVideo");
        wheel->VideoNotAvaiblePanel->setParent(window);
        // Both this panel and the announcement begin hidden, so seeing one active later means the
        // wheel showed it.
        wheel->VideoNotAvaiblePanel->SetActive(false);
        engine::GameObject* announcement = app.createObject("Announcement");
        announcement->setParent(window);
        announcement->SetActive(false);
        screen = announcement->addComponent<SelectedRewardOnRewardScreen>();
        screen->RewardTextCoins = textIn(app, announcement, "Coins");
        screen->RewardTextGems = textIn(app, announcement, "Gems");
        wheel->rewardScreen = screen;
    }
    // Activates the window and lets 0.04 seconds pass, enough for the timer text and the buttons
    // to be filled in before a test reads them.
    void open(RewardDevice& device) {
        window->SetActive(true);
        device.run(0.04f);
    }
    std::string timer() const { return wheel->NextFreeTurnTimerText->text; }

    engine::GameObject* window = nullptr;
    FortuneWheelManager* wheel = nullptr;
    SelectedRewardOnRewardScreen* screen = nullptr;
};

// Reads the time of the last free turn kept on the device itself, as opposed to the copy in the
// profile. The result is empty while nothing has been stored.
std::optional<std::string> stored(RewardDevice& device) {
    return prefs::read(device.app().settings(), prefs::kLastFreeTurnTimeTicks);
}

class FortuneWheelTest : public ::testing::Test {
protected:
    RewardDevice device;
    // 5000 coins are far above the 300 that a video spin asks for, so a refusal in a test using
    // this profile has some other cause.
    void SetUp() override { device.setProfile({{"Coins", "5000"}}); }
};

TEST_F(FortuneWheelTest, FirstOpenOnADeviceGivesAFreeSpinThenTheCooldown) {
    // The profile says a free spin was taken a moment ago, on another device.
    device.setProfile(
        {{"Coins", "5000"}, {"FortuneWheelLastFreeTime", std::to_string(device.now())}});
    WheelWindow w(device, {{100, 50}, {100, 60}, {100, 70}, {100, 80}});
    w.open(device);
    // The MyFortuneWheel flag is still unset here, and that outweighs the recent time in the
    // profile. Opening then sets the flag to 1, so the gift is made once per device; the other
    // tests set it beforehand to skip this path.
    EXPECT_TRUE(w.wheel->isFreeTurnAvailable());
    EXPECT_EQ(w.timer(), "Ready!");
    EXPECT_EQ(device.app().settings().getInt("MyFortuneWheel", 0), 1);

    w.wheel->TurnWheelButtonClick();
    ASSERT_TRUE(w.wheel->isTurning());
    // The free spin writes its time to the device and to the profile, and both must hold the same
    // text. The cache accepts it because this profile already contained the key.
    const std::string spunAt = *stored(device);
    EXPECT_EQ(device.gm().myPlayerData.value("FortuneWheelLastFreeTime"), spunAt);
    device.run(0.02f);
    // The countdown starts with the spin, not when the wheel stops: it reads 9 at 0.02 seconds and
    // 5 at 4.22, when the wheel has just come to rest. By 9.22 seconds the turn is free again.
    EXPECT_EQ(w.timer(), "00:00:09");
    device.run(4.2f);
    EXPECT_FALSE(w.wheel->isTurning());
    EXPECT_EQ(w.timer(), "00:00:05");
    device.run(5);
    EXPECT_EQ(w.timer(), "Ready!");
    EXPECT_TRUE(w.wheel->isFreeTurnAvailable());
}

TEST_F(FortuneWheelTest, TheCooldownMovesWithTheAccount) {
    // Another device of the account spun 4 seconds ago; this one had its first spin long ago.
    device.app().settings().setInt("MyFortuneWheel", 1);
    device.app().settings().setString("LastFreeTurnTimeTicks", "1");
    const std::int64_t spun = device.now() - 4 * ticks::kTicksPerSecond;
    device.setProfile({{"Coins", "5000"}, {"FortuneWheelLastFreeTime", std::to_string(spun)}});
    WheelWindow w(device, {{100, 50}, {100, 60}});
    w.open(device);
    // Opening replaces the device's own time with the one from the profile. The old value of 1
    // tick would have made a free turn due at once, whereas 4 seconds ago leaves 5 on the timer.
    EXPECT_EQ(stored(device), std::to_string(spun));
    EXPECT_EQ(w.timer(), "00:00:05");
    EXPECT_FALSE(w.wheel->isFreeTurnAvailable());
    // A free spin asked for now is refused.
    w.wheel->TurnWheelForFree();
    EXPECT_FALSE(w.wheel->isTurning());
}

TEST_F(FortuneWheelTest, AProfileWithoutTheTimeGetsTheCurrentOne) {
    device.app().settings().setInt("MyFortuneWheel", 1);
    WheelWindow w(device, {{100, 50}});
    // Read before open, because the stored time must equal the clock at activation, before the
    // 0.04 seconds run.
    const std::string now = std::to_string(device.now());
    w.open(device);
    // The write goes out, but the cache only takes keys it already holds.
    EXPECT_FALSE(device.gm().myPlayerData.value("FortuneWheelLastFreeTime").has_value());
    EXPECT_EQ(stored(device), now);
    EXPECT_EQ(w.timer(), "00:00:09");
}

TEST_F(FortuneWheelTest, SpinEndsOnTheDrawnSectorAndPaysOnce) {
    // Weights decide the draw. With 100 on sector 1 and 0 on the others, the result is fixed
    // although the draw is random.
    WheelWindow w(device, {{0, 50}, {100, 120}, {0, 70}, {0, 80}});
    w.open(device);
    w.wheel->TurnWheelButtonClick();
    w.wheel->TurnWheelButtonClick(); // a double tap
    EXPECT_EQ(w.wheel->drawnSector(), 1);
    // 1980 is five full turns plus 180 degrees (5 * 360 + 180), so the wheel comes to rest at 180.
    EXPECT_FLOAT_EQ(w.wheel->finalAngle(), 1980);
    device.run(2);
    // Halfway through, the wheel must be moving and the prize still unpaid. The wide bounds leave
    // the easing curve free to change.
    const float midway = w.wheel->Circle->rect.rotation;
    EXPECT_GT(midway, 500);
    EXPECT_LT(midway, 1500);
    EXPECT_EQ(device.coins(), 5000);
    device.run(2.2f);
    // At the end the angle is brought back below 360, and the next spin starts from there, so
    // angles don't grow from spin to spin.
    EXPECT_FLOAT_EQ(w.wheel->Circle->rect.rotation, 180);
    EXPECT_FLOAT_EQ(w.wheel->startAngle(), 180);
    EXPECT_EQ(device.coins(), 5120);
    EXPECT_EQ(w.wheel->DeltaCoinsText->text, "+120");
    device.run(1);
    // The counter on the wheel is separate from the player's balance: it starts at 1000 and shows
    // 1000 + 120, while the device holds 5120. It needs some time after the payout to reach the
    // new value.
    EXPECT_EQ(w.wheel->CurrentCoinsText->text, "1120");
    EXPECT_EQ(w.screen->RewardTextCoins->text, "+120 Coins");
    EXPECT_TRUE(w.screen->IsCoinReward);
    device.run(5);
    // Five more seconds of frames must not pay the finished spin again.
    EXPECT_EQ(device.coins(), 5120);
}

TEST_F(FortuneWheelTest, VideoSpinLeavesTheBalanceAndPaysGems) {
    device.app().settings().setInt("MyFortuneWheel", 1);
    device.setProfile(
        {{"Coins", "300"}, {"FortuneWheelLastFreeTime", std::to_string(device.now())}});
    WheelWindow w(device, {{100, -5}});
    w.open(device);
    // The second argument is the default for a missing key, so the same 20 has to be used before
    // and after the spin for the difference to hold.
    const int gems = device.app().settings().getInt("Diamonds", 20);
    w.wheel->TurnWheelButtonClick();
    EXPECT_EQ(device.video->shows, 1);
    device.video->grantsPerVideo = 2; // the advert reports its reward twice
    device.video->finish();
    EXPECT_TRUE(w.wheel->isTurning());
    device.run(0.02f);
    // The wheel displays the price of 300 and its counter drops from 1000 to 700, yet the real
    // balance stays at 300 because the video paid for the spin.
    EXPECT_EQ(w.wheel->DeltaCoinsText->text, "-300");
    device.run(0.6f);
    EXPECT_EQ(w.wheel->CurrentCoinsText->text, "700");
    EXPECT_EQ(device.coins(), 300);
    device.run(4);
    EXPECT_EQ(device.app().settings().getInt("Diamonds", 20), gems + 5);
    EXPECT_EQ(device.coins(), 300);
    EXPECT_EQ(w.screen->RewardTextGems->text, "+5 Gems");
    device.run(5);
    EXPECT_EQ(device.app().settings().getInt("Diamonds", 20), gems + 5);
}

TEST_F(FortuneWheelTest, AVideoClosedEarlySpinsNothingAndTheNextClickTriesAgain) {
    device.app().settings().setInt("MyFortuneWheel", 1);
    device.setProfile(
        {{"Coins", "300"}, {"FortuneWheelLastFreeTime", std::to_string(device.now())}});
    WheelWindow w(device, {{100, -5}});
    w.open(device);
    // The cooldown is running, so this click opens a video. Closing it early must also clear the
    // waiting state, or the second click below would be ignored.
    w.wheel->TurnWheelButtonClick();
    device.video->closeEarly();
    device.run(1);
    EXPECT_FALSE(w.wheel->isTurning());
    EXPECT_EQ(device.coins(), 300);
    w.wheel->TurnWheelButtonClick();
    EXPECT_EQ(device.video->shows, 2);
    device.video->finish();
    EXPECT_TRUE(w.wheel->isTurning());
}

TEST_F(FortuneWheelTest, VideoSpinNeedsTheCoinsAndAVideo) {
    device.app().settings().setInt("MyFortuneWheel", 1);
    struct Case {
        const char* what;
        int coins;
        bool ready;
        int shows;
        bool panel;
    };
    // The rows sit on both sides of the 300 coin limit. At 299 the button is disabled and a direct
    // click does nothing, not even show the panel; at 300 the outcome depends on whether a video
    // is ready.
    for (const Case c :
         {Case{"one coin short", 299, true, 0, false}, Case{"no video", 300, false, 0, true},
          Case{"both", 300, true, 1, false}}) {
        RewardDevice d;
        d.app().settings().setInt("MyFortuneWheel", 1);
        d.setProfile({{"Coins", std::to_string(c.coins)},
                      {"FortuneWheelLastFreeTime", std::to_string(d.now())}});
        d.video->ready = c.ready;
        WheelWindow w(d, {{100, 50}});
        w.open(d);
        EXPECT_EQ(w.wheel->PaidTurnButton->interactable, c.coins >= 300) << c.what;
        w.wheel->TurnWheelButtonClick();
        EXPECT_EQ(d.video->shows, c.shows) << c.what;
        EXPECT_EQ(w.wheel->VideoNotAvaiblePanel->activeSelf(), c.panel) << c.what;
        // False even when coins and video are both there, since the video has started but has not
        // been rewarded yet.
        EXPECT_FALSE(w.wheel->isTurning()) << c.what;
    }
}

TEST_F(FortuneWheelTest, WithoutAnAdvertNetworkTheNoVideoPanelShows) {
    // Removes the video service altogether, which the wheel must treat like a video that isn't
    // ready instead of using a null pointer.
    device.app().setService<rewards::RewardedVideo>(nullptr);
    device.app().settings().setInt("MyFortuneWheel", 1);
    device.setProfile(
        {{"Coins", "5000"}, {"FortuneWheelLastFreeTime", std::to_string(device.now())}});
    WheelWindow w(device, {{100, 50}});
    w.open(device);
    w.wheel->TurnWheelButtonClick();
    EXPECT_TRUE(w.wheel->VideoNotAvaiblePanel->activeSelf());
}

} // namespace
