// Signing out from the menu against the whole server over the in-memory network: the device
// forgets its settings and its account, the login screen works again, and a new guest account
// shows in the menu.

#include "core/static_strings.h"
#include "tests/online/signed_in_device.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace signin_test;

/// How many objects of this name survive scene loads.
int persistent(engine::App& app, const std::string& name) {
    int count = 0;
    engine::GameObject& root = app.persistentRoot();
    for (std::size_t i = 0; i < root.childCount(); ++i) {
        count += root.child(i)->name == name ? 1 : 0;
    }
    return count;
}

TEST(UserSwitch, SignOutThenANewGuestShowsInTheMenu) {
    World world;
    TempFolder folder;
    Device device(world, folder.path());
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    ASSERT_TRUE(device.tap("LoginCanvas/GuestButton"));
    ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
    const std::string firstId = device.playFab().PlayFabId;
    const std::string firstGuid = device.stored(prefs::kUniqueIdentifier).value_or("");
    device.gm().myPlayerData.addCoinsRequest(-1200);
    ASSERT_TRUE(device.serverHolds(firstId, "Coins",
                                   std::to_string(StaticStrings::initCoinsCountGuest - 1200)));
    engine::Settings& settings = device.app.settings();
    prefs::write(settings, prefs::kDiamonds, 55);
    prefs::write(settings, prefs::kSelectedLounge, 4);
    prefs::setSwitch(settings, prefs::kSounds, false);
    auto* credentials = device.app.service<services::CredentialStore>();
    ASSERT_TRUE(credentials->storePassword("secret1")); // as an e-mail account leaves it

    ASSERT_TRUE(device.tap("TopBar/Settings"));
    ASSERT_TRUE(device.tap("Settings/SwitchUser"));
    ASSERT_TRUE(device.shown("SignOutConfirm"));
    ASSERT_TRUE(device.tap("SignOutConfirm/Yes"));
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));

    // Every stored key went: the device is as freshly installed.
    EXPECT_FALSE(device.stored(prefs::kLoggedType).has_value());
    EXPECT_FALSE(device.stored(prefs::kUniqueIdentifier).has_value());
    EXPECT_EQ(prefs::read(settings, prefs::kDiamonds), 20);
    EXPECT_EQ(prefs::read(settings, prefs::kSelectedLounge), 0);
    EXPECT_TRUE(prefs::isSwitchOn(settings, prefs::kSounds));
    EXPECT_FALSE(credentials->readPassword().has_value()) << "no password left behind";
    EXPECT_FALSE(device.gm().myPlayerData.hasData());
    EXPECT_TRUE(device.gm().avatarMy.empty());
    EXPECT_EQ(persistent(device.app, "PlayFabManager"), 1) << "one backend manager";
    EXPECT_EQ(persistent(device.app, "FacebookManager"), 1) << "one social manager";

    ASSERT_TRUE(device.tap("LoginCanvas/GuestButton"));
    ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
    const std::string secondId = device.playFab().PlayFabId;
    EXPECT_NE(secondId, firstId) << "a new guest account";
    EXPECT_NE(device.stored(prefs::kUniqueIdentifier).value_or(""), firstGuid);
    EXPECT_EQ(device.gm().myPlayerData.GetCoins(), StaticStrings::initCoinsCountGuest);
    EXPECT_EQ(device.text("TopBar/PlayerName"), device.gm().nameMy);
    device.run(0.5);
    EXPECT_EQ(device.text("TopBar/Coins"), "5 000");
    // The first account keeps what it had on the server.
    EXPECT_EQ(device.serverData(firstId).at("Coins"),
              std::to_string(StaticStrings::initCoinsCountGuest - 1200));
}

} // namespace
