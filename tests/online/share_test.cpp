// Sharing: the share sheet's dialog with the real scenes, the match screen's share buttons and
// the private code's share, and the social link share with its coin reward against the real
// server's sandbox.

#include "core/static_strings.h"
#include "match/match_screen_buttons.h"
#include "online/matchmaking_screen.h"
#include "platform/engine/headless/headless_device.h"
#include "platform/services/browser_link.h"
#include "platform/services/share_sheet.h"
#include "scenes/share_dialog.h"
#include "tests/online/signed_in_device.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace signin_test;

// Drives the game's sharing from the calls behind its buttons to what reaches the device: the
// share dialog, the clipboard, saved screenshots, opened addresses and the coin balance. signedIn
// builds the device, gives it the memory clipboard and goes through the login canvas to the menu;
// the other helpers use that device, so it has to come first. A test then calls the share method
// on a component it adds to the scene, and compares the requests the sheet recorded with the
// dialog's parts. Frames are run by hand, because some effects appear or vanish only as time
// passes.
class Share : public ::testing::Test {
protected:
    /// A device signed in the given way ("guest" or a social name), in the menu, with a
    /// clipboard.
    Device& signedIn(const std::string& how) { return signedIn(how, folder.path()); }
    Device& signedIn(const std::string& how, const std::filesystem::path& where) {
        device.emplace(world, where);
        Device& d = *device;
        d.app.setService<services::Clipboard>(clipboard);
        EXPECT_TRUE(d.runUntil([&] { return d.shown("LoginCanvas"); }));
        if (how == "guest") {
            d.tap("LoginCanvas/GuestButton");
        } else {
            // The answer has to be in place before the tap, which starts the social sign-in. The
            // way of signing in doubles as the player's name.
            d.person.answer = net::SignInAnswer{true, {}, how, {"public_profile"}};
            d.tap("LoginCanvas/FbLoginButton");
        }
        EXPECT_TRUE(d.runUntil([&] { return d.inMenu(); }));
        return d;
    }
    DialogShareSheet& sheet() {
        // The device must have a DialogShareSheet registered as its share service. With another
        // kind the cast gives null and this dereference fails.
        return *dynamic_cast<DialogShareSheet*>(device->app.service<services::ShareSheet>());
    }
    engine::GameObject* dialogPart(const std::string& path) {
        // The search includes inactive objects so that a closed dialog's parts can still be
        // examined. The result is null as long as no sheet object exists.
        engine::GameObject* root = device->app.findIncludingInactive("ShareSheet");
        return root != nullptr ? root->findChild(path) : nullptr;
    }
    bool dialogShown() {
        engine::GameObject* window = dialogPart("Dialog");
        return window != nullptr && window->activeInHierarchy();
    }
    bool press(const std::string& path) {
        engine::App::Scope scope(device->app);
        engine::GameObject* o = dialogPart(path);
        // A missing part gives false, as does a click the button does not accept, so tests can
        // assert on the press itself.
        return o != nullptr && o->getComponent<engine::Button>()->click();
    }
    /// The match screen's buttons, on an object of the current scene.
    MatchScreenButtons& matchButtons() {
        engine::App::Scope scope(device->app);
        return *device->app.createObject("MatchButtons")->addComponent<MatchScreenButtons>();
    }
    int coins() { return device->gm().myPlayerData.GetCoins(); }

    World world;
    TempFolder folder;
    std::optional<Device> device;
    std::shared_ptr<services::MemoryClipboard> clipboard =
        std::make_shared<services::MemoryClipboard>();
};

const std::string kStore = StaticStrings::StoreLink();

TEST_F(Share, AScreenshotIsTakenOfTheScreenWithoutTheDialogThenTheTextCanBeCopied) {
    Device& d = signedIn("guest");
    matchButtons().ShareScreenShot();
    const services::ShareRequest expected{
        "", std::string(StaticStrings::ShareScreenShotText) + " " + kStore, true};
    // Comparing the whole list also proves that one call asks for one share.
    ASSERT_EQ(sheet().asked, std::vector<services::ShareRequest>{expected});
    // The picture is of the frame drawn now; the dialog shows only from the next one.
    const auto& shots = d.app.headlessDevice()->screenshots;
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0], sheet().savedPictures.at(0).string());
    EXPECT_EQ(sheet().savedPictures[0].parent_path(), folder.path() / "pictures");
    // If the dialog were already up at this point, it would be in the picture.
    EXPECT_FALSE(dialogShown());
    d.run(1.0 / 60);
    ASSERT_TRUE(dialogShown());
    EXPECT_EQ(dialogPart("Dialog/Text")->getComponent<engine::Text>()->text, expected.text);
    EXPECT_NE(dialogPart("Dialog/Saved")
                  ->getComponent<engine::Text>()
                  ->text.find(sheet().savedPictures[0].filename().string()),
              std::string::npos)
        << "the player is told where the picture is";

    ASSERT_TRUE(press("Dialog/Copy"));
    EXPECT_EQ(clipboard->copied, std::vector<std::string>{expected.text});
    EXPECT_FALSE(dialogShown());
    EXPECT_TRUE(dialogPart("Toast")->activeInHierarchy());
    // Three seconds is longer than the toast stays.
    d.run(3);
    EXPECT_FALSE(dialogPart("Toast")->activeInHierarchy()) << "the toast goes by itself";
}

TEST_F(Share, ThePrivateCodeIsSharedWithItsSubjectAndTheStoreLink) {
    Device& d = signedIn("guest");
    auto* screen = d.app.createObject("Screen")->addComponent<MatchmakingScreen>();
    // The id is set directly, so the text can be checked without opening a room.
    d.gm().privateRoomID = "48213377"; // the code the screen shows
    screen->ShareCode();
    const services::ShareRequest expected{
        "Share via",
        "Join me in Marbolt. My PRIVATE ROOM CODE is: 48213377\n\nDownload Marbolt from: " + kStore,
        false};
    ASSERT_EQ(sheet().asked.size(), 1u);
    EXPECT_EQ(sheet().asked[0], expected);
    EXPECT_TRUE(dialogShown()) << "a text share shows at once";
    EXPECT_EQ(dialogPart("Dialog/Title")->getComponent<engine::Text>()->text, "Share via");
    EXPECT_TRUE(press("Dialog/Close"));
    EXPECT_FALSE(dialogShown());
    // The sheet is opened a second time to try the other way of closing it, which also shows that
    // closing leaves it usable.
    screen->ShareCode();
    ASSERT_TRUE(dialogShown());
    d.app.input().pressBack();
    d.run(1.0 / 60);
    EXPECT_FALSE(dialogShown()) << "the back key closes the sheet";
    // Neither way of closing copies the text, and a share of text alone takes no screenshot.
    EXPECT_TRUE(clipboard->copied.empty());
    EXPECT_TRUE(d.app.headlessDevice()->screenshots.empty());
}

TEST_F(Share, TheSocialShareRewardIsPaidOnceAMatchAndOnlyForAPostedShare) {
    struct Case {
        const char* what;
        std::string login; ///< "guest" or a social name
        bool confirms;
        int presses;
        int reward;
    };
    // The first row presses twice but expects a single reward, so a second payment would show as a
    // balance too high by the same amount. The other two expect the balance to stay as it was,
    // either because the player does not confirm or because the login is not a social one.
    const std::vector<Case> cases = {
        {"social player shares twice", "Uma Social", true, 2,
         StaticStrings::rewardCoinsForShareViaFacebook},
        {"social player cancels", "Vic Social", false, 1, 0},
        {"guest has no social share", "guest", true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder own;
        Device& d = signedIn(c.login, own.path());
        d.person.confirms = c.confirms;
        // The balance is taken after signing in, so the coins a new account starts with do not
        // count as reward.
        const int before = coins();
        MatchScreenButtons& buttons = matchButtons();
        // The same component gets all presses, as within one match. The second of frames after
        // each lets a share finish before the next begins.
        for (int i = 0; i < c.presses; ++i) {
            buttons.FacebookShare();
            d.run(1);
        }
        EXPECT_EQ(coins(), before + c.reward);
        // The server's copy is checked too, as a reward that changed just the cached balance would
        // be gone at the next full read.
        EXPECT_TRUE(
            d.serverHolds(d.playFab().PlayFabId, "Coins", std::to_string(before + c.reward)));
        // The device works in this round's own folder, which is removed at the end of the loop
        // body. It has to be gone before that.
        device.reset();
    }
}

TEST_F(Share, OnlyWebAddressesAreOpenedInTheBrowser) {
    Device& d = signedIn("guest");
    auto* link = d.app.createObject("MoreGames")->addComponent<services::MoreGamesStuff>();
    // Five addresses go in and three come out in the same order. The one with a space and the file
    // address are dropped, while plain http is accepted.
    const std::vector<std::string> asked = {kStore, StaticStrings::MoreGamesLink(),
                                            "https://example.com/more games", "file:///etc/passwd",
                                            "http://games.example/more"};
    for (const std::string& url : asked) {
        link->OpenURL(url);
    }
    EXPECT_EQ(d.app.headlessDevice()->openedUrls,
              (std::vector<std::string>{kStore, StaticStrings::MoreGamesLink(),
                                        "http://games.example/more"}));
}

} // namespace
