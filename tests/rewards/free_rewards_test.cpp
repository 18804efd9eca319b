/*
 * Covers four ways of earning rewards: the ladder of free rewards, the announcement that reveals a
 * prize, the card picker and the daily calendar. The fixtures build each window from bare engine
 * objects, and the tests play the user, the video and the clock through RewardDevice. Ladder and
 * picker share one pattern: a click asks for a video, and only its reward moves things on. The
 * ladder pays at that point, while the picker first draws a card, then a prize, and pays on the
 * collect click. Much of the checking is that repeated clicks or reports pay once.
 */
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "rewards/daily_rewards.h"
#include "rewards/free_rewards_handler_ui.h"
#include "rewards/my_card_picker_bro.h"
#include "rewards/selected_reward_on_reward_screen.h"
#include "tests/rewards/reward_device.h"

#include <gtest/gtest.h>

#include <set>

namespace {

/// The free-rewards window with four slots and its announcement.
struct LadderWindow {
    // Leaves the window inactive after wiring, so each test can set up the device first and
    // activate it when ready. Buttons and locks are matched by index: entry n of both arrays
    // belongs to slot n.
    explicit LadderWindow(RewardDevice& device) {
        engine::App& app = device.app();
        window = app.createObject("FreeRewards");
        window->SetActive(false);
        ui = window->addComponent<FreeRewardsHandlerUI>();
        for (std::size_t n = 0; n < 4; ++n) {
            ui->CollectButtons[n] = child(app, window, "Collect")->addComponent<engine::Button>();
            ui->RewardsDisabler[n] = child(app, window, "Lock");
        }
        engine::GameObject* box = child(app, window, "Announcement");
        box->SetActive(false);
        ui->RewardCollectedScreen = box->addComponent<SelectedRewardOnRewardScreen>();
        ui->RewardCollectedScreen->RewardTextCoins =
            child(app, box, "Coins")->addComponent<engine::Text>();
        ui->RewardCollectedScreen->RewardTextGems =
            child(app, box, "Gems")->addComponent<engine::Text>();
        ui->VideoNotAvaiblePanel = child(app, window, "NoVideo");
        ui->VideoNotAvaiblePanel->SetActive(false);
    }
    /// Collectable (unlocked) and collected slots, as the window shows them.
    std::string slots() const {
        std::string s;
        for (std::size_t n = 0; n < 4; ++n) {
            s += ui->RewardsDisabler[n]->activeSelf() ? '-' : 'o';
            s += ui->CollectButtons[n]->interactable ? ' ' : 'x';
        }
        return s;
    }
    // The slot is named by its amount, not by an index: 200, 500, 750 and 1000 from first to last.
    // The 2.1 seconds afterwards give the window time to refresh its locks and buttons.
    void collect(RewardDevice& device, int coins) {
        ui->ShowRewardedAd(coins);
        device.video->finish();
        device.run(2.1f);
    }
    engine::GameObject* window = nullptr;
    FreeRewardsHandlerUI* ui = nullptr;
};

TEST(FreeRewards, LadderUnlocksInOrderAndPaysEachSlotOnce) {
    RewardDevice device;
    device.setProfile({{"Coins", "100"}});
    LadderWindow w(device);
    w.window->SetActive(true);
    device.run(0.04f);
    EXPECT_EQ(w.slots(), "o - - - ");

    w.collect(device, 200);
    EXPECT_EQ(device.coins(), 300);
    EXPECT_EQ(w.slots(), "-xo - - ");
    EXPECT_EQ(w.ui->RewardCollectedScreen->RewardTextCoins->text, "+200 Coins");
    // The same slot again (a repeated click or callback) pays nothing.
    device.video->grantsPerVideo = 3;
    // From here on each finished video reports its reward three times, which also holds for the
    // later slots.
    w.collect(device, 200);
    EXPECT_EQ(device.coins(), 300);
    // A locked slot is not paid either.
    w.collect(device, 1000);
    EXPECT_EQ(device.coins(), 300);
    // Claimed in order, the remaining slots unlock one after another. Each adds its amount once
    // despite three reports, so the total is 300 + 500 + 750 + 1000 = 2550.
    w.collect(device, 500);
    w.collect(device, 750);
    w.collect(device, 1000);
    EXPECT_EQ(device.coins(), 300 + 500 + 750 + 1000);
    EXPECT_EQ(w.slots(), "-x-x-x-x");
    // An amount outside the ladder only refreshes.
    w.collect(device, 300);
    EXPECT_EQ(device.coins(), 2550);

    // Within the run the ladder stays as it is; the next run starts it over.
    LadderWindow again(device);
    // A second window over the same device shows the ladder as finished, so progress is kept
    // outside the window object.
    again.window->SetActive(true);
    device.run(0.04f);
    EXPECT_EQ(again.slots(), "-x-x-x-x");
    // Clearing this flag stands for a new run of the game; the next window to open then resets the
    // ladder.
    device.gm().DidNotQuit = false;
    LadderWindow nextRun(device);
    nextRun.window->SetActive(true);
    device.run(0.04f);
    EXPECT_EQ(nextRun.slots(), "o - - - ");
}

TEST(FreeRewards, AVideoClosedEarlyPaysNothingAndTheSlotStaysCollectable) {
    RewardDevice device;
    device.setProfile({{"Coins", "1000"}});
    LadderWindow w(device);
    w.window->SetActive(true);
    device.run(0.1f);
    // Remembers the slots as they were, so the test compares against the real starting state
    // instead of a fixed string.
    const std::string before = w.slots();
    w.ui->ShowRewardedAd(200);
    device.video->closeEarly();
    device.run(2.1f);
    EXPECT_EQ(device.coins(), 1000);
    EXPECT_EQ(w.slots(), before);
    w.collect(device, 200);
    EXPECT_EQ(device.video->shows, 2);
    EXPECT_EQ(device.coins(), 1200);
}

TEST(FreeRewards, NoVideoShowsThePanelAndAsksForAdverts) {
    RewardDevice device;
    device.setProfile({{"Coins", "100"}});
    device.video->ready = false;
    LadderWindow w(device);
    w.window->SetActive(true);
    w.ui->ShowRewardedAd(200);
    EXPECT_TRUE(w.ui->VideoNotAvaiblePanel->activeSelf());
    // The failed attempt also asks for a video to be loaded, so that a later click has a chance of
    // finding one.
    EXPECT_EQ(device.video->loadRequests, 1);
    EXPECT_EQ(device.coins(), 100);
}

TEST(RewardAnnouncement, RevealsAfterTheDelayAndClosesTheBox) {
    RewardDevice device;
    engine::App& app = device.app();
    engine::GameObject* box = app.createObject("Announcement");
    box->SetActive(false);
    auto* screen = box->addComponent<SelectedRewardOnRewardScreen>();
    screen->RewardTextCoins = child(app, box, "Coins")->addComponent<engine::Text>();
    screen->RewardTextGems = child(app, box, "Gems")->addComponent<engine::Text>();
    screen->CloseButton = child(app, box, "Close");
    screen->CoinRewardScreen = child(app, box, "CoinArt");
    screen->GemRewardScreen = child(app, box, "GemArt");
    for (std::size_t i = 0; i < 2; ++i) {
        screen->BoxClose[i] = child(app, box, "Closed");
        screen->BoxOpen[i] = child(app, box, "Open");
    }
    // The arguments are coins and then gems, so this announces 7 gems and picks the gem art. The
    // box is still inactive and no other line in the test activates it, so announce has to do that
    // itself.
    screen->announce(0, 7);
    device.run(0.1f);
    // The close button stays hidden until the reveal. It is checked at 0.1 seconds, before the
    // delay has passed, and again at 2.6, after it.
    EXPECT_FALSE(screen->CloseButton->activeSelf());
    EXPECT_TRUE(screen->GemRewardScreen->activeSelf());
    EXPECT_FALSE(screen->CoinRewardScreen->activeSelf());
    device.run(2.5f);
    EXPECT_TRUE(screen->CloseButton->activeSelf());
    EXPECT_TRUE(screen->RewardTextGems->gameObject()->activeSelf());
    EXPECT_FALSE(screen->RewardTextCoins->gameObject()->activeSelf());
    EXPECT_EQ(screen->RewardTextGems->text, "+7 Gems");
    box->SetActive(false);
    // Hiding the box puts the closed art back and removes the open art, ready for the next
    // announcement.
    EXPECT_TRUE(screen->BoxClose[0]->activeSelf());
    EXPECT_FALSE(screen->BoxOpen[1]->activeSelf());
}

/// The card picker with `cards` cards.
struct CardTable {
    // Unlike the other windows, this one isn't deactivated during wiring, so the constructor calls
    // ResetAll by hand once the pointers are set. Calling it earlier would have it work on missing
    // objects.
    CardTable(RewardDevice& device, int cards) {
        engine::App& app = device.app();
        window = app.createObject("Cards");
        picker = window->addComponent<MyCardPickerBro>();
        engine::GameObject* row = child(app, window, "Row");
        for (int i = 0; i < cards; ++i) {
            engine::GameObject* card = child(app, row, "Card" + std::to_string(i));
            // Card and glow are added in step, because the picker uses one index, CurrentImage,
            // for both lists.
            picker->MainCardImages.push_back(card);
            picker->AnimateImages.push_back(
                child(app, card, "Glow")->addComponent<engine::Image>());
        }
        picker->RewardText = child(app, window, "Prize")->addComponent<engine::Text>();
        picker->CollectScreenRewardText = child(app, window, "Won")->addComponent<engine::Text>();
        picker->RewardCollectButton = child(app, window, "Open");
        picker->RewardShowImage = child(app, window, "Shown");
        picker->HighlightedPanel = child(app, window, "Shuffle");
        picker->RewardedSuccessfullScreen = child(app, window, "Success");
        picker->SpinButton = child(app, window, "Start");
        picker->CollectButton = child(app, window, "Collect");
        picker->VideoNotAvaiblePanel = child(app, window, "NoVideo");
        picker->ResetAll();
        // Hidden separately after ResetAll, so that finding either of them active later shows that
        // the picker opened it.
        picker->VideoNotAvaiblePanel->SetActive(false);
        picker->RewardedSuccessfullScreen->SetActive(false);
    }
    engine::GameObject* window = nullptr;
    MyCardPickerBro* picker = nullptr;
};

TEST(CardPicker, ShufflesOverAllButTheLastCardAndPaysOnce) {
    RewardDevice device;
    device.setProfile({{"Coins", "1000"}});
    CardTable t(device, 4);
    t.picker->SpinButtonClicked();
    t.picker->SpinButtonClicked(); // a second click during the draw
    // AnimationStarted is already true while the video plays, and it is what turns the second
    // click away.
    EXPECT_EQ(device.video->shows, 1);
    device.video->grantsPerVideo = 2;
    device.video->finish();
    std::set<int> lit;
    // Stops when the draw ends or after 300 frames of 0.02 seconds, 6 seconds in all, so a draw
    // that hangs fails the check below instead of looping forever.
    for (int frame = 0; frame < 300 && t.picker->AnimationStarted; ++frame) {
        device.run(0.02f);
        int shown = 0;
        for (engine::Image* glow : t.picker->AnimateImages) {
            shown += glow->gameObject()->activeSelf() ? 1 : 0;
        }
        // The highlight jumps from card to card, so after any frame at most one glow may be lit.
        EXPECT_LE(shown, 1);
        lit.insert(t.picker->CurrentImage);
    }
    EXPECT_FALSE(t.picker->AnimationStarted);
    // With four cards the light visits indices 0, 1 and 2, and index 3 is left out of the draw.
    EXPECT_EQ(lit, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(t.picker->RewardCollectButton->activeSelf());
    // The collect button joins the row that holds the drawn card, so it becomes a sibling of that
    // card and not its child.
    EXPECT_EQ(t.picker->RewardCollectButton->parent(),
              t.picker->MainCardImages[static_cast<std::size_t>(t.picker->CurrentImage)]->parent());

    // Collecting takes two steps: CollectReward draws the amount and shows it, and
    // CollectButtonClicked pays it. The second click must find nothing left to pay.
    t.picker->CollectReward();
    const int prize = t.picker->reward;
    EXPECT_EQ(t.picker->RewardText->text, std::to_string(prize) + "Coins");
    t.picker->CollectButtonClicked();
    t.picker->CollectButtonClicked();
    EXPECT_EQ(device.coins(), 1000 + prize);
    EXPECT_TRUE(t.picker->SpinButton->activeSelf());
    EXPECT_TRUE(t.picker->RewardedSuccessfullScreen->activeSelf());
}

TEST(CardPicker, PrizeStaysWithinItsRange) {
    RewardDevice device;
    CardTable t(device, 3);
    std::set<int> seen;
    // The range 20 to 99 has 80 values, so 3000 draws give about 37 for each if they are evenly
    // spread, enough to expect both ends to turn up. CollectReward pays nothing by itself, so no
    // profile is needed.
    for (int i = 0; i < 3000; ++i) {
        t.picker->CollectReward();
        seen.insert(t.picker->reward);
    }
    EXPECT_EQ(*seen.begin(), 20);
    EXPECT_EQ(*seen.rbegin(), 99);
    t.picker->reward = 57;
    EXPECT_EQ(std::to_string(t.picker->reward) + "Coins", "57Coins");
}

TEST(CardPicker, AClickWithoutVideoLetsTheNextOneTry) {
    RewardDevice device;
    CardTable t(device, 4);
    device.video->ready = false;
    t.picker->SpinButtonClicked();
    EXPECT_TRUE(t.picker->VideoNotAvaiblePanel->activeSelf());
    EXPECT_FALSE(t.picker->AnimationStarted);
    device.video->ready = true;
    t.picker->SpinButtonClicked();
    // One video in total: the first click found none ready and must not have left the picker
    // blocked.
    EXPECT_EQ(device.video->shows, 1);
}

TEST(CardPicker, AVideoEndedWithoutRewardLetsTheNextClickTry) {
    RewardDevice device;
    device.setProfile({{"Coins", "1000"}});
    CardTable t(device, 4);
    t.picker->SpinButtonClicked();
    ASSERT_TRUE(t.picker->AnimationStarted);
    device.video->closeEarly();
    // Closing the video early has to clear the flag set by the click, or each later click would
    // count as a repeat.
    EXPECT_FALSE(t.picker->AnimationStarted);
    // Six seconds is longer than a whole draw, so a shuffle started by mistake would have shown
    // itself by now.
    device.run(6);
    EXPECT_FALSE(t.picker->HighlightedPanel->activeSelf()) << "nothing is drawn";
    EXPECT_TRUE(t.picker->SpinButton->activeSelf());
    t.picker->SpinButtonClicked();
    EXPECT_EQ(device.video->shows, 2);
    device.video->finish();
    device.run(6);
    EXPECT_TRUE(t.picker->RewardCollectButton->activeSelf()) << "the watched video draws a card";
    // Drawing a card changes no balance; the coins would follow only from the collect click, which
    // this test leaves out.
    EXPECT_EQ(device.coins(), 1000);
}

TEST(CardPicker, AWindowClosedDuringTheVideoIgnoresItsEnd) {
    // Both endings are tried because a rewarded and an unrewarded video take different paths back
    // to the picker, and each must cope with its absence.
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "closed early");
        RewardDevice device;
        device.setProfile({{"Coins", "1000"}});
        CardTable t(device, 4);
        t.picker->SpinButtonClicked();
        // The picker is destroyed while its video is still playing. From here on t.picker must not
        // be used, so the test looks only at the device.
        device.app().destroy(t.window);
        device.run(0.1f);
        if (watched) {
            device.video->finish();
        } else {
            device.video->closeEarly();
        }
        device.run(6);
        EXPECT_EQ(device.coins(), 1000);
    }
}

/// A calendar of seven days; day 3 pays gems.
DailyRewards* calendar(RewardDevice& device) {
    engine::GameObject* object = device.app().createObject("Calendar");
    object->SetActive(false);
    auto* daily = object->addComponent<DailyRewards>();
    for (int day = 1; day <= 7; ++day) {
        daily->rewards.push_back(day == 3 ? Reward{"Gems", 5, false, true, ""}
                                          : Reward{"Coins", 100 * day, true, false, ""});
    }
    object->SetActive(true);
    device.run(0.04f);
    return daily;
}

TEST(DailyCalendar, ClaimsAcrossDaysAndRefusesTwice) {
    RewardDevice device;
    device.setProfile({{"Coins", "0"}});
    DailyRewards* daily = calendar(device);
    EXPECT_EQ(daily->availableReward, 1);
    std::vector<int> claimed;
    // The callback holds a reference to claimed, so the vector has to live until the last claim.
    daily->onClaimPrize = [&](int day) { claimed.push_back(day); };
    daily->ClaimPrize();
    EXPECT_EQ(device.coins(), 100);
    // Zero means that no day is waiting, and ClaimPrize then neither pays nor calls the callback.
    EXPECT_EQ(daily->availableReward, 0);
    daily->ClaimPrize(); // same day
    EXPECT_EQ(device.coins(), 100);
    EXPECT_EQ(claimed, std::vector<int>{1});
    // The clock has not moved since the claim, so the full 24 hours remain.
    EXPECT_EQ(rewards::comeBackText(daily->GetTimeDifference()),
              "Come back in 24:00:00 for your next reward");

    const int gems = device.app().settings().getInt("Diamonds", 20);
    for (int day = 2; day <= 7; ++day) {
        // 25 hours pass the 24 hour wait without missing a day. The clock is re-read by refreshNow
        // before CheckRewards compares it with the last claim; in the other order the check would
        // use the old time.
        device.offset += 25 * rewards::kTicksPerHour;
        daily->refreshNow();
        daily->CheckRewards();
        ASSERT_EQ(daily->availableReward, day);
        daily->ClaimPrize();
    }
    // Day 3 is missing from the sum because it pays 5 gems, checked on the next line.
    EXPECT_EQ(device.coins(), 100 + 200 + 400 + 500 + 600 + 700);
    EXPECT_EQ(device.app().settings().getInt("Diamonds", 20), gems + 5);
    // After day 7 the cycle starts over a day later, and after a long gap.
    device.offset += 30 * rewards::kTicksPerHour;
    // Passing false means the app has come back to the front, which makes the calendar re-read the
    // clock and check again, as the two calls in the loop did.
    daily->OnApplicationPause(false);
    EXPECT_EQ(daily->availableReward, 1);
    daily->ClaimPrize();
    device.offset += 24 * rewards::kTicksPerHour;
    daily->OnApplicationPause(false);
    EXPECT_EQ(daily->availableReward, 2);
    // This makes 48 hours since the last claim. Day 2 went unclaimed for its whole day, so the
    // streak breaks and day 1 is offered again.
    device.offset += 24 * rewards::kTicksPerHour;
    daily->OnApplicationPause(false);
    EXPECT_EQ(daily->availableReward, 1);
    // Seven claims in the first cycle and one in the second; the refused repeat and the unclaimed
    // days add nothing.
    EXPECT_EQ(claimed.size(), 8U);
}

} // namespace
