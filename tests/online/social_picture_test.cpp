// Social pictures in the game: the own picture after a social login, and an opponent's picture
// read with the opponent's profile, downloaded from the real server's sandbox.

#include "core/my_player_data.h"
#include "core/static_strings.h"
#include "platform/engine/pictures/picture_downloads.h"
#include "tests/online/forwarding_clients.h"
#include "tests/online/signed_in_device.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace signin_test;

/// The real social client, except that the profile picture's address in the answer is replaced.
class OtherPictureAddress final : public ForwardingSocial {
public:
    // The wrapper stores its own copy of the address, so a caller may pass a local string that
    // ends before the device does.
    OtherPictureAddress(std::shared_ptr<net::SocialClient> real, std::string url)
        : ForwardingSocial(std::move(real)), url_(std::move(url)) {}

    void graphGet(const std::string& query,
                  std::function<void(net::SocialGraphResult)> done) override {
        // Graph queries that don't mention a picture go through untouched, so the rest of the
        // social login still works on real answers.
        if (query.find("picture") == std::string::npos) {
            return real().graphGet(query, std::move(done));
        }
        // The lambda holds `this`, so the wrapper has to stay alive until the real client has
        // answered. `done` is copied into it because std::function needs a copyable target.
        real().graphGet(query, [this, done](net::SocialGraphResult r) {
            // The body becomes {"picture":{"data":{"url":"..."}}}, each inner brace pair being one
            // key with its value. Only rawResult is overwritten; the other fields of the result
            // stay as the real client filled them.
            r.rawResult = nlohmann::json{{"picture", {{"data", {{"url", url_}}}}}}.dump();
            done(std::move(r));
        });
    }

private:
    std::string url_;
};

// Members are destroyed in reverse order, so the device goes before the folder and the world it
// was built on. GoogleTest makes a new fixture for each test, which gives each its own world.
class SocialPicture : public ::testing::Test {
protected:
    /// A device signed in with a new social identity, in the menu.
    Device& socialPlayer(const std::string& name, const Device::SocialWrap& wrap = {}) {
        device.emplace(world, folder.path(), wrap);
        Device& d = *device;
        EXPECT_TRUE(d.runUntil([&] { return d.shown("LoginCanvas"); }));
        // The person's answer has to be in place before the button is tapped, since the login asks
        // for it from then on.
        d.person.answer = net::SignInAnswer{true, {}, name, {"public_profile"}};
        d.tap("LoginCanvas/FbLoginButton");
        // EXPECT is used here because ASSERT only compiles in functions that return void. After a
        // failed wait the caller therefore still gets the device and runs on.
        EXPECT_TRUE(d.runUntil([&] { return d.inMenu(); }));
        return d;
    }
    /// An account holding exactly `data`; its id.
    std::string accountWith(const net::UserData& data) {
        // The counter keeps names apart within one world: a test that makes four accounts gets
        // picture-1 to picture-4.
        std::string id = makeAccount(world, "picture-" + std::to_string(++made_), data);
        EXPECT_FALSE(id.empty()) << "the account was made";
        return id;
    }

    World world;
    TempFolder folder;
    std::optional<Device> device;

private:
    int made_ = 0;
};

TEST_F(SocialPicture, TheOwnPictureReplacesTheStandInWhereverTheOwnAvatarIsDrawn) {
    Device& d = socialPlayer("Pia Social");
    GameManager& gm = d.gm();
    // Reaching the menu doesn't mean the picture has arrived, so the test waits until the avatar's
    // key is one that a download produced.
    ASSERT_TRUE(
        d.runUntil([&] { return engine::PictureDownloads::isDownloadedKey(gm.avatarMy.key); }));
    EXPECT_EQ(gm.facebookAvatar, gm.avatarMy);
    const engine::PicturePixels* pixels = d.downloads->pixels(gm.avatarMy.key);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->width, 200) << "the 200 x 200 picture of the profile read";
    // The menu was built before the picture came: its avatar follows.
    ASSERT_TRUE(gm.menuAvatarImage);
    d.run(0.1);
    EXPECT_EQ(gm.menuAvatarImage->sprite, gm.avatarMy);
}

TEST_F(SocialPicture, AnOwnPictureThatDoesNotComeLeavesTheBuiltInAvatarAndTheLoginGoesOn) {
    const std::string gone = "http://marbolt-server/social/picture/gone?width=200&height=200";
    Device& d = socialPlayer("Ola Social", [&](std::shared_ptr<net::SocialClient> real) {
        return std::make_shared<OtherPictureAddress>(std::move(real), gone);
    });
    GameManager& gm = d.gm();
    // This shows that the replaced address was really taken over, so the built-in avatar below
    // results from a failed download and not from an address that was never read.
    EXPECT_EQ(gm.avatarMyUrl, gone);
    // There is no event to wait for when something should not happen, so a fixed time is run. The
    // log line checked next proves that the refusal came within it.
    d.run(2);
    EXPECT_TRUE(d.logged("refused by the server"));
    EXPECT_EQ(gm.avatarMy, gm.avatars.at(0));
    ASSERT_TRUE(gm.menuAvatarImage);
    EXPECT_EQ(gm.menuAvatarImage->sprite, gm.avatars.at(0));
}

TEST_F(SocialPicture, AnOpponentsSocialPictureComesBeforeTheOpponentIsReported) {
    Device& d = socialPlayer("Quin Social");
    // The player's own address serves as the working one, because the server is known to have a
    // picture there.
    const std::string realPicture = d.gm().avatarMyUrl;
    ASSERT_FALSE(realPicture.empty());
    struct Case {
        const char* what;
        std::string url;
        bool downloaded; ///< else built-in avatar 0
    };
    const std::vector<Case> cases = {
        {"picture arrives", realPicture, true},
        {"no such identity", "http://marbolt-server/social/picture/gone?width=200&height=200",
         false},
        {"not a picture", "http://marbolt-server/healthz", false},
        {"no server there", "http://nowhere/social/picture/x", false},
    };
    std::vector<std::pair<int, std::string>> joined;
    d.playFab().onOpponentJoined = [&](int index, const std::string& id) {
        joined.emplace_back(index, id);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = accountWith({{"LoggedType", "Facebook"},
                                            {"PlayerName", "Rae"},
                                            {"AvatarIndex", "fb"},
                                            {"PlayerAvatarUrl", c.url}});
        GameManager& gm = d.gm();
        gm.resetAllData();
        // The seat is filled after the reset and before the read, because a profile whose seat no
        // longer holds its id is not reported, as the next test shows.
        gm.opponentsIDs[2] = id; // as matchmaking seats a player before reading the profile
        joined.clear();
        d.playFab().readOpponentProfile(2, id);
        // Each case has to end in a report, the failing downloads too: a missing picture may delay
        // the opponent but not keep them out. The avatar is checked with no further frames in
        // between, so it must already be set when the report comes.
        ASSERT_TRUE(d.runUntil([&] { return !joined.empty(); }));
        EXPECT_EQ(joined[0], std::make_pair(2, id));
        EXPECT_EQ(gm.opponentsNames[2], "Rae");
        if (c.downloaded) {
            EXPECT_TRUE(engine::PictureDownloads::isDownloadedKey(gm.opponentsAvatars[2].key));
            EXPECT_EQ(gm.opponentsAvatars[2], gm.avatarMy) << "one picture, fetched once";
        } else {
            EXPECT_EQ(gm.opponentsAvatars[2], gm.avatars.at(0));
        }
    }
}

TEST_F(SocialPicture, AnOpponentWhoLeftBeforeThePictureCameIsNotReported) {
    Device& d = socialPlayer("Sol Social");
    // A picture not fetched yet on this device.
    std::string url = d.gm().avatarMyUrl;
    // The 9 is the length of "width=200", so only the width changes. If the address lacked that
    // text, find would return npos and replace would throw std::out_of_range.
    url.replace(url.find("width=200"), 9, "width=90");
    const std::string id = accountWith({{"LoggedType", "Facebook"},
                                        {"PlayerName", "Tam"},
                                        {"AvatarIndex", "fb"},
                                        {"PlayerAvatarUrl", url}});
    GameManager& gm = d.gm();
    gm.resetAllData();
    gm.opponentsIDs[0] = id;
    bool reported = false;
    d.playFab().onOpponentJoined = [&](int, const std::string&) { reported = true; };
    d.playFab().readOpponentProfile(0, id);
    // The profile read answers; the picture is still on its way when the player leaves.
    const int fetches = d.downloads->fetches();
    // A rise in the fetch count marks the point where the profile has been read and its picture
    // asked for.
    ASSERT_TRUE(d.runUntil([&] { return d.downloads->fetches() > fetches; }));
    // Emptying the id is how the seat is given up. The picture that comes in later has to notice
    // this, and then neither report the opponent nor fill in the avatar.
    gm.opponentsIDs[0].clear();
    d.run(2);
    EXPECT_FALSE(reported);
    EXPECT_TRUE(gm.opponentsAvatars[0].empty());
}

} // namespace
