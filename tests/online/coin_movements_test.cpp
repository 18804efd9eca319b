// Every way a signed-in guest's coins move outside online matches (their stake and prizes are
// the match simulator's to check), one after the other on one device against the whole server:
// after each, the menu's coin label, the device's profile and the server's profile agree on the
// balance that the movement should leave.

#include "core/static_strings.h"
#include "menu/menu_rules.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"
#include "rewards/fortune_wheel_manager.h"
#include "rewards/free_reward_ladder.h"
#include "scenes/scenes.h"
#include "shop/shop_rules.h"
#include "tests/online/signed_in_device.h"
#include "tests/support/scripted_video.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace signin_test;

/// One guest in the menu, with a video the test plays to its end.
struct Guest {
    // The members are all built before this body runs, so the video exists when it is handed to
    // the app. Only EXPECT checks appear here because googletest's ASSERT macros cannot be used in
    // a constructor.
    Guest() {
        device.app.setService<rewards::RewardedVideo>(video);
        EXPECT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
        device.tap("LoginCanvas/GuestButton");
        EXPECT_TRUE(device.runUntil([&] { return device.inMenu(); }));
        id = device.playFab().PlayFabId;
    }

    /// Presses the button of an object found by name anywhere (the calendar moves its claim
    /// button onto the day's tile).
    bool press(const std::string& name) {
        engine::App::Scope scope(device.app);
        engine::GameObject* object = device.app.findIncludingInactive(name);
        auto* button = object != nullptr ? object->getComponent<engine::Button>() : nullptr;
        return button != nullptr && button->click();
    }
    bool shownAnywhere(const std::string& name) {
        engine::GameObject* object = device.app.findIncludingInactive(name);
        return object != nullptr && object->activeInHierarchy();
    }
    // Unlike press, this has no null checks: the object must exist and carry a Text.
    std::string textAnywhere(const std::string& name) {
        return device.app.findIncludingInactive(name)->getComponent<engine::Text>()->text;
    }
    FortuneWheelManager& wheel() {
        return *device.object("RewardWindows/FortuneWheel")->getComponent<FortuneWheelManager>();
    }
    /// What the spin that just ended pays in coins (a gem sector pays none).
    int spunCoins() {
        EXPECT_TRUE(device.runUntil([&] { return !wheel().isTurning(); }, 10));
        // A negative index means that no sector was drawn. Returning here keeps -1 from being cast
        // to a huge index, on which at() would throw, and the 0 lets the remaining rows go on.
        if (wheel().drawnSector() < 0) {
            ADD_FAILURE() << "the wheel did not turn";
            return 0;
        }
        // The prize is taken from the wheel's own sector table and not from the reward screen, so
        // a wrong payout shows up as a difference in the balance.
        const FortuneWheelSector& sector =
            wheel().Sectors.at(static_cast<std::size_t>(wheel().drawnSector()));
        EXPECT_TRUE(device.runUntil([&] { return device.shown("RewardScreen/CloseButton"); }, 5));
        device.tap("RewardScreen/CloseButton");
        return sector.paysGems ? 0 : sector.amount;
    }

    World world;
    TempFolder folder;
    // Built from the world and the folder, so it must be declared after both; as members are
    // destroyed in reverse order, it also goes before them.
    Device device{world, folder.path()};
    std::shared_ptr<ScriptedVideo> video = std::make_shared<ScriptedVideo>();
    std::string id;
};

// One guest goes through all the rows and the expected balance is carried along, so the order of
// the rows is part of the test. Some start where the one before stopped: doubling needs the panel
// that the claim opened, and the shop stays open from the phrase pack to the pawn skin. A new row
// must return the change it alone makes and leave the screens as the next row expects them.
TEST(CoinMovements, EachMovementLeavesTheSameBalanceOnTheLabelTheDeviceAndTheServer) {
    struct Row {
        const char* movement;
        /// Does it in the menu and returns how far the balance should move.
        std::function<int(Guest&)> act;
    };
    const std::vector<Row> rows = {
        {"daily calendar, first day",
         [](Guest& g) {
             // No tap leads here: the window has to be open by itself when a new guest reaches the
             // menu.
             EXPECT_TRUE(g.device.shown("RewardWindows/DailyRewardsWindow"));
             EXPECT_TRUE(g.press("Claim"));
             return 100;
         }},
        {"daily calendar, doubled by a video",
         [](Guest& g) {
             EXPECT_TRUE(g.device.tap("RewardWindows/DailyRewardsWindow/RewardPanel/Double"));
             g.video->finish();
             g.device.tap("RewardWindows/DailyRewardsWindow/RewardPanel/Close");
             // Only the second 100, as the claim's 100 is already in the running balance; the two
             // rows add 200 together.
             return 100;
         }},
        {"link bonus",
         [](Guest& g) {
             // Set before the tap, since tapping the link button starts the sign-in that this
             // answers.
             g.device.person.answer =
                 net::SignInAnswer{true, {}, "Lin Social", {"public_profile", "email"}};
             EXPECT_TRUE(g.device.tap("MainMenu/FacebookLinkButton"));
             g.device.runUntil([&] { return !g.device.shown("MainMenu/FacebookLinkButton"); }, 30);
             return StaticStrings::CoinsForLinkToFacebook;
         }},
        {"phrase pack for coins",
         [](Guest& g) {
             g.device.tap("MainMenu/OpenShop");
             g.device.tap("Shop/ShopTabPHRASES");
             EXPECT_TRUE(g.device.tap("Shop/Pages/PhrasesPage/Phrases1/BuyPhrases1"));
             return -StaticStrings::chatPrices[1];
         }},
        {"the same pack pressed again",
         [](Guest& g) {
             // The result of the tap is left open, as the button of a bought pack may refuse it.
             // What counts is that the price is not taken twice.
             g.device.tap("Shop/Pages/PhrasesPage/Phrases1/BuyPhrases1");
             return 0;
         }},
        {"emoji pack for coins",
         [](Guest& g) {
             g.device.tap("Shop/ShopTabEMOJI");
             EXPECT_TRUE(g.device.tap("Shop/Pages/EmojiPage/Emoji1/BuyEmoji1"));
             return -StaticStrings::emojisPrices[1];
         }},
        {"dice skin for a video",
         [](Guest& g) {
             g.device.tap("Shop/ShopTabSKINS");
             EXPECT_TRUE(g.device.tap("Shop/Pages/SkinsPage/DiceSkins/ShopDice1/ShopDice1Lock"));
             EXPECT_TRUE(g.device.tap("Shop/DiceUnlockPopUp/DiceWatchVideo"));
             g.video->finish();
             g.device.tap("Shop/DiceUnlockSuccess/DiceUnlockOk");
             return 0;
         }},
        {"pawn skin for coins",
         [](Guest& g) {
             EXPECT_TRUE(g.device.tap("Shop/Pages/SkinsPage/PawnSkins/ShopPawn2/ShopPawn2Lock"));
             EXPECT_TRUE(g.device.tap("Shop/PawnUnlockPopUp/PawnPayCoins"));
             g.device.tap("Shop/PawnUnlockSuccess/PawnUnlockOk");
             g.device.tap("Shop/Close");
             return -shop::kSkinPrice;
         }},
        {"wheel, free spin",
         [](Guest& g) {
             g.device.tap("MainMenu/OpenWHEEL");
             g.device.run(0.1); // the window's first frame
             EXPECT_TRUE(g.device.tap("RewardWindows/FortuneWheel/FreeTurnButton"));
             return g.spunCoins();
         }},
        {"wheel, video spin",
         [](Guest& g) {
             // The button is waited for because it need not be there the moment the free spin's
             // reward screen closes.
             EXPECT_TRUE(g.device.runUntil(
                 [&] { return g.device.shown("RewardWindows/FortuneWheel/PaidTurnButton"); }, 5));
             EXPECT_TRUE(g.device.tap("RewardWindows/FortuneWheel/PaidTurnButton"));
             g.video->finish();
             const int won = g.spunCoins();
             g.device.tap("RewardWindows/FortuneWheel/Close");
             return won;
         }},
        {"free reward ladder, first rung",
         [](Guest& g) {
             g.device.tap("MainMenu/OpenFREE");
             g.device.run(0.1);
             EXPECT_TRUE(g.device.tap("RewardWindows/FreeRewards/Reward0/Collect"));
             g.video->finish();
             g.device.tap("RewardScreen/CloseButton");
             g.device.tap("RewardWindows/FreeRewards/Close");
             return rewards::kLadderCoins[0];
         }},
        {"card picker",
         [](Guest& g) {
             g.device.tap("MainMenu/OpenCARDS");
             g.device.run(0.1);
             EXPECT_TRUE(g.device.tap("RewardWindows/CardPicker/SpinButton"));
             g.video->finish();
             // The card's buttons and prize move onto the drawn card.
             EXPECT_TRUE(
                 g.device.runUntil([&] { return g.shownAnywhere("RewardCollectButton"); }, 10));
             EXPECT_TRUE(g.press("RewardCollectButton"));
             // The prize is known only from the card itself, so it is read before the later taps
             // close the picker. The row therefore checks that the balance gets what the card
             // shows, not which amounts a card may hold.
             const std::string won = g.textAnywhere("RewardText");
             EXPECT_TRUE(g.device.tap("RewardWindows/CardPicker/CollectButton"));
             g.device.tap("RewardWindows/CardPicker/Success/Ok");
             g.device.tap("RewardWindows/CardPicker/Close");
             // std::stoi stops at the first character that is no digit, so this text gives 57; a
             // text without a leading number would throw.
             return std::stoi(won); // "57Coins"
         }},
        {"practice match against the computer, its result shared twice by a social player",
         [](Guest& g) {
             scenes::startLocalMatch(g.device.app, {2, MyGameMode::Quick, true});
             EXPECT_TRUE(
                 g.device.runUntil([&] { return g.device.shown("GameFinishWindow"); }, 1800));
             // Both presses must be accepted, yet the row returns the share reward once, so a
             // second payment would break the balance.
             for (int press = 0; press < 2; ++press) {
                 EXPECT_TRUE(g.device.tap("GameFinishWindow/FacebookShareButton"));
                 g.device.run(1);
             }
             g.device.tap("GameFinishWindow/Leave");
             EXPECT_TRUE(g.device.runUntil([&] { return g.device.inMenu(); }, 30));
             return StaticStrings::rewardCoinsForShareViaFacebook; // the match itself moves none
         }},
    };

    Guest g;
    int balance = StaticStrings::initCoinsCountGuest;
    // A wrong start would make every later sum wrong too, so the test stops here, while the EXPECT
    // checks in the loop let the other rows run on.
    ASSERT_EQ(g.device.gm().myPlayerData.GetCoins(), balance);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.movement);
        // The running sum: the start plus 100 after the claim, plus 200 after the doubling, and
        // lower again once a pack is bought.
        balance += row.act(g);
        const std::string label = menu::groupedCoins(balance);
        // The label may follow the profile a little later, so it gets time to catch up. The
        // failure text reads it again and so shows where it ended.
        EXPECT_TRUE(g.device.runUntil([&] { return g.device.text("TopBar/Coins") == label; }, 2))
            << "the menu shows " << g.device.text("TopBar/Coins") << ", not " << label;
        EXPECT_EQ(g.device.gm().myPlayerData.GetCoins(), balance);
        // The server holds the balance as plain text, so it is compared with the bare digits and
        // not with the grouped form on the label.
        EXPECT_TRUE(g.device.serverHolds(g.id, "Coins", std::to_string(balance)))
            << "the server holds " << g.device.serverData(g.id)["Coins"];
    }
}

} // namespace
