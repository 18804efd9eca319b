/*
 * Drives the daily reward calendar through its window: a claim pays coins, the tile states and
 * countdown follow, and a rewarded video can double the prize. Both window tests make a
 * RewardDevice, set its profile and then build a Window, which wires DailyRewards to
 * DailyRewardsInterface and activates them. Control then alternates between calls on the
 * interface, scripted video endings and device.run, which lets time pass so that the window
 * catches up. Coins are read back from the device, so a payout is checked apart from what the
 * panel shows.
 */
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "rewards/daily_rewards.h"
#include "rewards/daily_rewards_interface.h"
#include "tests/rewards/reward_device.h"

#include <gtest/gtest.h>

namespace {

TEST(DailyWindow, TileTexts) {
    struct Case {
        int amount;
        const char* unit;
        bool showName;
        const char* text;
    };
    // An amount of 0 makes the unit the whole prize, so no number is printed and showName makes no
    // difference: both "Mystery box" rows expect the same text. With 100, showName decides between
    // "100 Coins" and a bare "100".
    for (const Case c : {Case{100, "Coins", true, "100 Coins"}, Case{100, "Coins", false, "100"},
                         Case{0, "Mystery box", true, "Mystery box"},
                         Case{0, "Mystery box", false, "Mystery box"}}) {
        EXPECT_EQ(tileRewardText(c.amount, c.unit, c.showName), c.text);
    }
    EXPECT_EQ(dayText(7), "Day 7");
    EXPECT_EQ(claimedText(5, "Gems"), "YOU'VE GOT 5 Gems, WATCH AD CLIP TO GET DOUBLE REWARD...!");
}

constexpr float kOkBesideDouble = 130;

/// A three-day calendar window, shown only when a day waits.
struct Window {
    // The manager stays inactive while its components are added and wired, and is activated last,
    // so that neither component starts with unset pointers. The struct keeps bare pointers to
    // objects made by the device's app and frees nothing, so the device must outlive it.
    explicit Window(RewardDevice& device) {
        engine::App& app = device.app();
        engine::GameObject* manager = app.createObject("Daily");
        manager->SetActive(false);
        daily = manager->addComponent<DailyRewards>();
        daily->keepOpen = false;
        // Day n pays 10 * n coins, which is why the tests expect 10 after day 1 and 10 + 20 = 30
        // after day 2.
        for (int day = 1; day <= 3; ++day) {
            daily->rewards.push_back({"Coins", 10 * day, true, false, ""});
        }
        ui = manager->addComponent<DailyRewardsInterface>();
        ui->dailyRewards = daily;
        ui->canvas = app.createObject("Canvas");
        // Hidden at first, so that a visible canvas later proves the interface opened it for a
        // waiting day.
        ui->canvas->SetActive(false);
        for (int day = 1; day <= 3; ++day) {
            engine::GameObject* tile = child(app, ui->canvas, "Tile");
            DailyRewardUI t;
            t.textDay = child(app, tile, "Day")->addComponent<engine::Text>();
            t.textReward = child(app, tile, "Reward")->addComponent<engine::Text>();
            t.DownButton = child(app, tile, "Down");
            t.DownButtonText = child(app, t.DownButton, "State")->addComponent<engine::Text>();
            t.ClaimedPatti = child(app, tile, "Claimed");
            ui->tiles.push_back(t);
        }
        ui->buttonClaim = child(app, ui->canvas, "Claim")->addComponent<engine::Button>();
        ui->textTimeDue = child(app, ui->canvas, "Due")->addComponent<engine::Text>();
        ui->panelReward = child(app, ui->canvas, "Panel");
        ui->panelReward->SetActive(false);
        ui->textReward = child(app, ui->panelReward, "Text")->addComponent<engine::Text>();
        ui->doubleButton = child(app, ui->panelReward, "Double");
        ui->okButton = child(app, ui->panelReward, "Ok");
        // OK starts off the middle, so that its later move to 0 can be told from a button that was
        // left alone.
        ui->okButton->rect.position.x = kOkBesideDouble;
        manager->SetActive(true);
        device.run(0.04f);
    }
    // Joins the states in day order with a space after each, so expected strings must end in a
    // space too.
    std::string states() const {
        std::string s;
        for (const DailyRewardUI& t : ui->tiles) {
            s += std::string(stateText(t.state)) + " ";
        }
        return s;
    }
    DailyRewards* daily = nullptr;
    DailyRewardsInterface* ui = nullptr;
};

TEST(DailyWindow, ClaimCountdownAndTheNextDay) {
    RewardDevice device;
    device.setProfile({{"Coins", "0"}});
    Window w(device);
    EXPECT_TRUE(w.ui->canvas->activeSelf());
    EXPECT_EQ(w.states(), "AVAILABLE UNAVAILABLE UNAVAILABLE ");
    // The tiles share one claim button, which moves under the tile whose day is waiting.
    EXPECT_EQ(w.ui->buttonClaim->gameObject()->parent(), w.ui->tiles[0].DownButton);
    EXPECT_EQ(w.ui->textTimeDue->text, "You can claim your reward!");

    w.ui->Claim();
    w.ui->Claim(); // a double click
    EXPECT_EQ(device.coins(), 10);
    EXPECT_TRUE(w.ui->panelReward->activeSelf());
    EXPECT_EQ(w.states(), "CLAIMED UNAVAILABLE UNAVAILABLE ");
    EXPECT_FALSE(w.ui->buttonClaim->gameObject()->activeSelf());
    // The wait is 24 hours from the claim. With 1.5 seconds gone, the whole seconds left read
    // 23:59:58.
    device.run(1.5f);
    EXPECT_EQ(w.ui->textTimeDue->text, "Come back in 23:59:58 for your next reward");
    w.ui->CloseRewardPanel();
    EXPECT_FALSE(w.ui->canvas->activeSelf());

    // A day later the countdown runs out and day 2 waits under its tile.
    device.offset += 24 * rewards::kTicksPerHour;
    // The offset moves just the clock; the interface still needs running time to notice that the
    // countdown has ended.
    device.run(1.1f);
    EXPECT_EQ(w.states(), "CLAIMED AVAILABLE UNAVAILABLE ");
    EXPECT_EQ(w.ui->buttonClaim->gameObject()->parent(), w.ui->tiles[1].DownButton);
    w.ui->Claim();
    EXPECT_EQ(device.coins(), 30);
}

TEST(DailyWindow, TheRewardPanelDoublesTheDaysPrizeForOneWatchedVideo) {
    struct Case {
        const char* what;
        // Scripts what happens after the first press of the double button. A plain function
        // pointer is enough because the lambdas in the table capture nothing.
        void (*watch)(Window&, ScriptedVideo&);
        int coins;
        bool buttonAfter;
    };
    const Case cases[] = {
        {"watched to the end", [](Window&, ScriptedVideo& v) { v.finish(); }, 20, false},
        {"closed early", [](Window&, ScriptedVideo& v) { v.closeEarly(); }, 10, true},
        {"pressed twice before the end",
         [](Window& w, ScriptedVideo& v) {
             w.ui->DoubleRewardWithVideo();
             v.finish();
         },
         20, false},
        {"reported twice by the advert",
         [](Window&, ScriptedVideo& v) {
             v.grantsPerVideo = 2;
             v.finish();
         },
         20, false},
        {"panel closed while it plays",
         [](Window& w, ScriptedVideo& v) {
             w.ui->CloseRewardPanel();
             v.finish();
         },
         20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new device and window for each row keep the coins and the used-up offer of one case
        // out of the next.
        RewardDevice device;
        device.setProfile({{"Coins", "0"}});
        Window w(device);
        w.ui->Claim();
        // Doubling checks mean nothing without the base prize, so a failure here ends the whole
        // test, remaining rows included.
        ASSERT_EQ(device.coins(), 10);
        EXPECT_TRUE(w.ui->doubleButton->activeSelf());
        EXPECT_EQ(w.ui->okButton->rect.position.x, kOkBesideDouble);
        w.ui->DoubleRewardWithVideo();
        c.watch(w, *device.video);
        EXPECT_EQ(device.coins(), c.coins);
        EXPECT_EQ(device.video->shows, 1) << "one video at a time";
        if (w.ui->panelReward->activeSelf()) {
            EXPECT_EQ(w.ui->doubleButton->activeSelf(), c.buttonAfter);
            // Alone on the panel, OK stands in the middle.
            EXPECT_EQ(w.ui->okButton->rect.position.x, c.buttonAfter ? kOkBesideDouble : 0.f);
        }
        if (c.buttonAfter) { // the offer is still there: a second video may be watched
            w.ui->DoubleRewardWithVideo();
            device.video->finish();
            EXPECT_EQ(device.coins(), 20);
            EXPECT_FALSE(w.ui->doubleButton->activeSelf());
            EXPECT_EQ(w.ui->okButton->rect.position.x, 0.f);
        }
        // Picks the rows where the first video doubled the prize and the panel is still open. The
        // text names the total, 10 claimed plus 10 added, not just the added part.
        if (c.coins == 20 && w.ui->panelReward->activeSelf()) {
            EXPECT_EQ(w.ui->textReward->text, "DOUBLED! YOU'VE GOT 20 Coins!");
        }
    }
}

} // namespace
