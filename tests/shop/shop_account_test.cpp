// Purchases of a signed-in player against the whole server over the in-memory network: what
// the account keeps on the server, and what a restart of the app brings back.

#include "core/static_strings.h"
#include "menu/prefs_keys.h"
#include "shop/shop_rules.h"
#include "tests/online/signed_in_device.h"
#include "tests/shop/shop_device.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace signin_test;

// The path is written from Shop/ down, because this device looks objects up by their full path.
// ShopDevice::tap in shop_device.h adds Shop/ itself and would need it left out.
constexpr const char* kDiceLock = "Shop/Pages/SkinsPage/DiceSkins/ShopDice2/ShopDice2Lock";

// Reads the lock's own active flag and not whether it is on screen, so the answer holds while
// another tab or a closed shop hides the skins page. The path has to name an existing object.
bool locked(Device& device, const std::string& lock) {
    return device.object(lock)->activeSelf();
}

TEST(ShopAccount, PurchasesReachTheServerAndSurviveARestart) {
    World world;
    TempFolder folder;
    std::string id;
    const int coins = StaticStrings::initCoinsCountGuest; // 5 000
    // The dice skin is missing from this sum because a video pays for it. With both first packs at
    // 1000 coins, 5000 - 1000 - 1000 leaves 3000.
    const int left = coins - StaticStrings::chatPrices[0] - StaticStrings::emojisPrices[0];
    {
        // The inner block ends the first app before the second one opens the same folder. The
        // world and the folder are declared outside it, so the server's accounts and the device's
        // files outlive the first app.
        Device first(world, folder.path());
        auto video = std::make_shared<ScriptedVideo>();
        // The test keeps its own pointer to the video, since it has to decide when the video ends.
        first.app.setService<rewards::RewardedVideo>(video);
        ASSERT_TRUE(first.runUntil([&] { return first.shown("LoginCanvas"); }));
        ASSERT_TRUE(first.tap("LoginCanvas/GuestButton"));
        ASSERT_TRUE(first.runUntil([&] { return first.inMenu(); }));
        // Copied out of the block, as the first device is gone when the restarted one is compared
        // with it.
        id = first.playFab().PlayFabId;

        ASSERT_TRUE(first.tap("MainMenu/OpenShop"));
        ASSERT_TRUE(first.tap("Shop/ShopTabPHRASES"));
        ASSERT_TRUE(first.tap("Shop/Pages/PhrasesPage/Phrases0/BuyPhrases0"));
        ASSERT_TRUE(first.tap("Shop/ShopTabEMOJI"));
        ASSERT_TRUE(first.tap("Shop/Pages/EmojiPage/Emoji0/BuyEmoji0"));
        // Too few coins for the most expensive emoji pack: nothing is taken.
        ASSERT_TRUE(first.tap("Shop/Pages/EmojiPage/Emoji4/BuyEmoji4"));
        EXPECT_TRUE(first.shown("NotEnoughCoins"));
        ASSERT_TRUE(first.tap("NotEnoughCoins/Ok"));
        ASSERT_TRUE(first.tap("Shop/ShopTabSKINS"));
        ASSERT_TRUE(first.tap(kDiceLock));
        ASSERT_TRUE(first.tap("Shop/DiceUnlockPopUp/DiceWatchVideo"));
        // The tap before this starts the video, and the reward comes from finish(). The balance
        // check that follows therefore also shows that the skin cost no coins.
        video->finish();
        EXPECT_EQ(first.gm().myPlayerData.GetCoins(), left);

        // The server keeps profile values as text, so the number is converted before the
        // comparison.
        EXPECT_TRUE(first.serverHolds(id, "Coins", std::to_string(left)));
        // A pack list is a run of entries, each written as a semicolon and a quoted index. One
        // purchase of item 0 gives ;'0', and the refused Emoji4 must add nothing to the emoji
        // list.
        EXPECT_TRUE(first.serverHolds(id, "Chats", ";'0'"));
        EXPECT_TRUE(first.serverHolds(id, "Emoji", ";'0'"));
        EXPECT_TRUE(first.serverHolds(id, "DiceIndexKey", "2"));
    }

    // The app starts again on the same device and signs in by itself.
    Device again(world, folder.path());
    ASSERT_TRUE(again.runUntil([&] { return again.inMenu(); }));
    // The same id proves that the restart came back to the old account. A fresh guest would also
    // reach the menu, but with another id and the full 5000 coins.
    EXPECT_EQ(again.playFab().PlayFabId, id);
    EXPECT_EQ(again.gm().myPlayerData.GetCoins(), left);
    // The sign-in resets the profile's skins; the menu sends this device's choice again.
    EXPECT_TRUE(again.serverHolds(id, "DiceIndexKey", "2"));
    EXPECT_TRUE(again.serverHolds(id, "PuckIndexKey", "0"));
    ASSERT_TRUE(again.tap("MainMenu/OpenShop"));
    EXPECT_EQ(again.text("Shop/Coins"), shop::coinsLabel(left));
    EXPECT_FALSE(locked(again, kDiceLock)) << "the unlock stays on the device";
    EXPECT_TRUE(again.object("Shop/Pages/SkinsPage/DiceSkins/ShopDice2/Selected")->activeSelf());
    EXPECT_TRUE(again.object("Shop/Pages/PhrasesPage/Phrases0/Owned")->activeSelf());
    // Phrases1 was not bought, so a page that marked every pack as owned would fail here. Emoji4
    // below does the same for the purchase that was refused.
    EXPECT_FALSE(again.object("Shop/Pages/PhrasesPage/Phrases1/Owned")->activeSelf());
    EXPECT_TRUE(again.object("Shop/Pages/EmojiPage/Emoji0/Owned")->activeSelf());
    EXPECT_FALSE(again.object("Shop/Pages/EmojiPage/Emoji4/Owned")->activeSelf());
}

TEST(ShopAccount, PacksFollowTheAccountToAnotherDeviceAndUnlocksStayOnTheFirst) {
    World world;
    TempFolder phone;
    TempFolder tablet;
    std::string id;
    const char* pawnLock = "Shop/Pages/SkinsPage/PawnSkins/ShopPawn3/ShopPawn3Lock";
    {
        // Two folders stand for two devices with separate local storage, while the shared world
        // gives both the same server.
        Device device(world, phone.path());
        auto video = std::make_shared<ScriptedVideo>();
        device.app.setService<rewards::RewardedVideo>(video);
        ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
        // The results of these taps and entries are not checked one by one. A step that fails
        // keeps the menu from opening, and the wait below reports it.
        device.tap("LoginCanvas/EmailButton");
        device.tap("IdLoginDialog/Register");
        device.type("IdRegisterDialog/Email", "bea@example.com");
        device.type("IdRegisterDialog/Password", "secret1");
        device.type("IdRegisterDialog/Nickname", "Bea");
        device.tap("IdRegisterDialog/Register");
        ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
        id = device.playFab().PlayFabId;

        ASSERT_TRUE(device.tap("MainMenu/OpenShop"));
        ASSERT_TRUE(device.tap(pawnLock));
        ASSERT_TRUE(device.tap("Shop/PawnUnlockPopUp/PawnWatchVideo"));
        video->finish();
        ASSERT_TRUE(device.tap("Shop/ShopTabPHRASES"));
        ASSERT_TRUE(device.tap("Shop/Pages/PhrasesPage/Phrases1/BuyPhrases1"));
        // Pawn skins are stored under the Puck key, so the unlocked ShopPawn3 is recorded there as
        // 3.
        EXPECT_TRUE(device.serverHolds(id, "PuckIndexKey", "3"));
        EXPECT_TRUE(device.serverHolds(id, "Chats", ";'1'"));
        // An e-mail account's profile was read without the skin keys: this device still plays
        // the skin just chosen.
        EXPECT_EQ(device.gm().myPlayerData.GetPuckIndexKey(), 3);
    }

    Device other(world, tablet.path());
    ASSERT_TRUE(other.runUntil([&] { return other.shown("LoginCanvas"); }));
    other.tap("LoginCanvas/EmailButton");
    other.type("IdLoginDialog/Email", "bea@example.com");
    other.type("IdLoginDialog/Password", "secret1");
    other.tap("IdLoginDialog/Login");
    ASSERT_TRUE(other.runUntil([&] { return other.inMenu(); }));
    // Phrases1 costs 5000, the whole starting balance, so 0 coins are expected. The pawn skin was
    // paid for with a video and takes nothing off.
    EXPECT_EQ(other.gm().myPlayerData.GetCoins(),
              StaticStrings::initCoinsCountGuest - StaticStrings::chatPrices[1]);
    ASSERT_TRUE(other.tap("MainMenu/OpenShop"));
    EXPECT_TRUE(locked(other, pawnLock)) << "unlocked on the phone only";
    EXPECT_TRUE(other.object("Shop/Pages/PhrasesPage/Phrases1/Owned")->activeSelf());
    // This device never chose a skin, so its menu leaves the account's choice alone.
    EXPECT_TRUE(other.serverHolds(id, "PuckIndexKey", "3"));
}

} // namespace
