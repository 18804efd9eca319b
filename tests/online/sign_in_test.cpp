// Signing in for real: devices with the real login scene and backend manager talk to the whole
// server (backend, social sandbox, rooms, chat) over the in-memory network. Each device keeps
// its settings and sealed password in a folder, so a second start is a new device on that
// folder.

#include "core/static_strings.h"
#include "platform/net/chat_client.h"
#include "tests/online/forwarding_clients.h"
#include "tests/online/signed_in_device.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace signin_test;

/// Guest name: "Guest" and six digits from 0 to 8.
bool isGuestName(const std::string& name) {
    // Five letters and six digits make the 11 characters, and checking the size first means
    // substr(5) never runs on a shorter name. The digit set leaves out 9 on purpose: "Guest012378"
    // passes, while "Guest012379" fails because find_first_not_of stops at the 9.
    return name.size() == 11 && name.starts_with("Guest") &&
           name.substr(5).find_first_not_of("012345678") == std::string::npos;
}

// gtest builds a new fixture for each test, so no test sees the settings folder or server of
// another. Devices are locals of the test bodies and are destroyed before these members, which
// they depend on: a device keeps a reference to the world and its settings file lies in the
// folder.
class SignIn : public ::testing::Test {
protected:
    World world;
    TempFolder folder;
};

// Follows one guest login through every place that records it: the device's settings, the backend
// manager, the rooms and chat clients, the menu text and finally the data held by the server.
TEST_F(SignIn, AFreshGuestGetsAnAccountAndReachesTheMenuInTheLobby) {
    Device device(world, folder.path());
    // The login scene needs some frames before its canvas is active. Tapping earlier could find no
    // button, and tap() would then just return false.
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    ASSERT_TRUE(device.tap("LoginCanvas/GuestButton"));
    // inMenu() asks for two things, the menu scene being active and the rooms client being in the
    // lobby, so passing this line also proves that the rooms server accepted the login.
    ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));

    // A missing setting becomes an empty string, so it fails the length check instead of throwing.
    // 36 is the length of a GUID in text form: 32 hex digits and 4 hyphens.
    const std::string guid = device.stored(prefs::kUniqueIdentifier).value_or("");
    EXPECT_EQ(guid.size(), 36u);
    EXPECT_EQ(device.stored(prefs::kLoggedType), "Guest");
    const PlayFabManager& manager = device.playFab();
    EXPECT_FALSE(manager.PlayFabId.empty());
    EXPECT_FALSE(manager.authToken.empty());
    // The rooms and chat servers must know the player by the backend's account id. A different id
    // here would mean that the three services see different players.
    EXPECT_EQ(device.rooms()->userId(), manager.PlayFabId);
    net::ChatClient* chat = device.app.service<net::ChatClient>();
    // Being in the menu says nothing about chat, which connects on its own, so it gets its own
    // wait. Five seconds are virtual time, about 300 frames of 1/60 s.
    EXPECT_TRUE(device.runUntil([&] { return chat->isConnected(); }, 5)) << "chat connected";
    EXPECT_EQ(chat->userId(), manager.PlayFabId);
    EXPECT_TRUE(device.logged("Title Display name updated successfully"));

    GameManager& gm = device.gm();
    EXPECT_EQ(gm.myPlayerData.GetCoins(), StaticStrings::initCoinsCountGuest);
    EXPECT_TRUE(isGuestName(gm.nameMy)) << gm.nameMy;
    EXPECT_EQ(gm.myPlayerData.GetPlayerName(), gm.nameMy);
    EXPECT_EQ(device.text("TopBar/PlayerName"), gm.nameMy) << "the menu shows who plays";
    // Read back from the server and not from the local copy, so the keys below prove that the
    // first data was really written. serverData() gives an empty map when no answer comes, and
    // then each key is reported as missing.
    const net::UserData data = device.serverData(manager.PlayFabId);
    for (const char* key :
         {"TotalEarnings", "Chats", "Emoji", "Coins", "AvatarIndex", "GamesPlayed", "TwoPlayerWins",
          "FourPlayerWins", "TitleFirstLogin", "FortuneWheelLastFreeTime", "DiceIndexKey",
          "PuckIndexKey", "SubscriptionStatusKey", "LoggedType", "PlayerName"}) {
        EXPECT_TRUE(data.contains(key)) << key;
    }
    EXPECT_EQ(data.at("AvatarIndex"), "0");
    EXPECT_EQ(data.at("LoggedType"), "Guest");
}

/// The real backend client, except that profile writes leave the device only some frames after
/// they were made: a slow uplink.
class LateWrites final : public ForwardingBackend {
public:
    using ForwardingBackend::ForwardingBackend;

    // The caller gets its handle at once, although the real request starts only when service()
    // runs the stored function. The changes are copied into the closure because the caller's
    // reference may be gone by then. The callbacks go through the ticket's guards, and the inner
    // request is detached since nobody is there to hold its handle.
    net::BackendRequest updateUserData(const net::UserData& changes, std::function<void()> done,
                                       ErrorCallback failed) override {
        auto [handle, ticket] = net::BackendRequest::start();
        held_.push_back({kFramesLate, [this, changes, done = ticket.guard(std::move(done)),
                                       failed = ticket.guard(std::move(failed))]() mutable {
                             real().updateUserData(changes, done, failed).detach();
                         }});
        return std::move(handle);
    }
    void service() override {
        // Writes that are due are first moved out of held_ and sent after the loop. If sending led
        // straight to another updateUserData(), the push_back would otherwise invalidate the
        // iterator in use.
        std::vector<std::function<void()>> due;
        for (auto it = held_.begin(); it != held_.end();) {
            // The counter drops before it is compared, so a write stored with 120 leaves on the
            // 120th call of service() after it was made. Writes due in the same pass keep the
            // order in which they were made, because erase() keeps the order of the rest.
            if (--it->first <= 0) {
                due.push_back(std::move(it->second));
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& send : due) {
            send();
        }
        // Runs last, so that a write released in this pass is already with the real client when
        // that client is serviced.
        ForwardingBackend::service();
    }

private:
    static constexpr int kFramesLate = 120;
    std::vector<std::pair<int, std::function<void()>>> held_;
};

TEST_F(SignIn, TheMenuShowsWhatTheLoginWroteAlsoOverASlowUplink) {
    // The empty third argument leaves the social client unwrapped; only the backend client is
    // replaced. The analytics client still takes its session from the unwrapped HTTP client.
    Device device(world, folder.path(), {}, [](std::shared_ptr<net::BackendClient> real) {
        return std::make_shared<LateWrites>(std::move(real));
    });
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    device.tap("LoginCanvas/GuestButton");
    ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
    // The checks read the device's own copy of the player data. A menu that depended on the
    // delayed writes having reached the server would show a missing name or coin count here.
    const MyPlayerData& data = device.gm().myPlayerData;
    EXPECT_TRUE(isGuestName(data.GetPlayerName())) << data.GetPlayerName();
    EXPECT_EQ(device.gm().nameMy, data.GetPlayerName());
    EXPECT_EQ(data.GetCoins(), StaticStrings::initCoinsCountGuest);
    EXPECT_EQ(data.value("LoggedType"), "Guest");
}

TEST_F(SignIn, ASecondStartSignsInAsTheSameGuestWithoutNewFirstData) {
    std::string id;
    std::string name;
    {
        // The inner scope matters: the first device must be gone before the second one opens the
        // same folder, as with an app that is closed and started again.
        Device first(world, folder.path());
        ASSERT_TRUE(first.runUntil([&] { return first.shown("LoginCanvas"); }));
        first.tap("LoginCanvas/GuestButton");
        ASSERT_TRUE(first.runUntil([&] { return first.inMenu(); }));
        id = first.playFab().PlayFabId;
        name = first.gm().nameMy;
        // Spent coins must not come back with a second set of first data.
        first.playFab().addCoinsRequest(-1200);
        // The game does not wait for its writes, so the test does. If the device were destroyed
        // before the server held the new count, the write could be lost and the coin check of the
        // second start would mean nothing.
        ASSERT_TRUE(first.serverHolds(id, "Coins",
                                      std::to_string(StaticStrings::initCoinsCountGuest - 1200)));
    }
    Device second(world, folder.path());
    ASSERT_TRUE(second.runUntil([&] { return second.inMenu(); })) << "signs in by itself";
    EXPECT_EQ(second.playFab().PlayFabId, id);
    EXPECT_EQ(second.gm().nameMy, name);
    // This value tells the two outcomes apart: first data written again would put the count back
    // to the full initCoinsCountGuest, without the 1200 spent.
    EXPECT_EQ(second.gm().myPlayerData.GetCoins(), StaticStrings::initCoinsCountGuest - 1200);
    EXPECT_FALSE(second.logged("First login for this title"));
}

TEST_F(SignIn, AnAccountThatNeverPlayedThisGameGetsTheFirstDataAtItsFirstLogin) {
    Device device(world, folder.path());
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    // An account made by another game of the backend: it exists, without this game's data.
    const std::string customId = "0b5e5d9e-7a4f-4c3e-9d1a-2f6b8c0a1e77";
    std::optional<std::string> made;
    // The callback writes into `made`, which is declared before the request and so outlives its
    // handle. The handle stays in scope while runUntil() drives the network until the answer is
    // there.
    net::BackendRequest request = device.app.service<net::BackendClient>()->LoginWithCustomID(
        {StaticStrings::PlayFabTitleID(), customId, true},
        [&](const net::LoginResult& r) { made = r.PlayFabId; }, [](const net::BackendFailure&) {});
    ASSERT_TRUE(device.runUntil([&] { return made.has_value(); }));
    // The guest login uses the identifier found in the settings, so storing this one before the
    // tap steers the button to the existing account instead of a new one. The server checks below
    // confirm it, since they look at the id in `made`.
    prefs::write(device.app.settings(), prefs::kUniqueIdentifier, customId);

    device.tap("LoginCanvas/GuestButton");
    // Waits for the log line and not for the menu, because the subject is the decision that the
    // account needs first data. The writes that follow from it are awaited by serverHolds().
    ASSERT_TRUE(device.runUntil([&] { return device.logged("First login for this title"); }));
    EXPECT_TRUE(device.serverHolds(*made, "TitleFirstLogin", "1"));
    EXPECT_TRUE(
        device.serverHolds(*made, "Coins", std::to_string(StaticStrings::initCoinsCountGuest)));
}

TEST_F(SignIn, RegistrationThenEmailLoginsRightAndWrong) {
    {
        Device device(world, folder.path());
        ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
        device.tap("LoginCanvas/EmailButton");
        device.tap("IdLoginDialog/Register");
        device.type("IdRegisterDialog/Email", "ann@example.com");
        device.type("IdRegisterDialog/Password", "secret1");
        device.type("IdRegisterDialog/Nickname", "Ann");
        device.tap("IdRegisterDialog/Register");
        ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
        EXPECT_EQ(device.gm().nameMy, "Ann");
        EXPECT_EQ(device.gm().myPlayerData.GetCoins(), StaticStrings::initCoinsCountGuest);
        EXPECT_EQ(device.stored(prefs::kLoggedType), "EmailAccount");
    }
    {
        // The same address again is refused with the server's own words.
        TempFolder other;
        // A fresh folder holds no remembered login, so this device stops at the login screen,
        // while the server is the same one and already knows the address.
        Device device(world, other.path());
        ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
        device.tap("LoginCanvas/EmailButton");
        device.tap("IdLoginDialog/Register");
        device.type("IdRegisterDialog/Email", "ann@example.com");
        device.type("IdRegisterDialog/Password", "another1");
        device.type("IdRegisterDialog/Nickname", "Ann2");
        device.tap("IdRegisterDialog/Register");
        ASSERT_TRUE(device.runUntil([&] { return device.shown("IdRegisterDialog/InvalidInput"); }));
        EXPECT_NE(device.text("IdRegisterDialog/InvalidInput"), "");
        // "Invalid input specified" is the text of the device's own input check. Any other
        // non-empty text therefore shows that the request went out and that the label carries the
        // answer.
        EXPECT_NE(device.text("IdRegisterDialog/InvalidInput"), "Invalid input specified");
        EXPECT_TRUE(device.logged("Error registering new account with email: "));

        // A wrong password shows the label and keeps the dialog; the right one signs in and
        // keeps the registered name.
        device.tap("IdRegisterDialog/Close");
        device.tap("LoginCanvas/EmailButton");
        device.type("IdLoginDialog/Email", "ann@example.com");
        device.type("IdLoginDialog/Password", "wrong-one");
        device.tap("IdLoginDialog/Login");
        ASSERT_TRUE(
            device.runUntil([&] { return device.shown("IdLoginDialog/InvalidEmailOrPassword"); }));
        EXPECT_TRUE(device.shown("IdLoginDialog"));
        // Only the password is typed again. The login succeeds only if the dialog has kept the
        // address from the failed attempt.
        device.type("IdLoginDialog/Password", "secret1");
        device.tap("IdLoginDialog/Login");
        ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
        EXPECT_EQ(device.gm().nameMy, "Ann");
    }
}

// Each case breaks one rule and leaves the other fields valid: a password of five characters, an
// empty nickname, a capital letter in the address, two dots in a row, and a domain without a dot.
// The registration at the end uses the same address with a six-character password, which shows
// that six are enough.
TEST_F(SignIn, RegistrationInputRefusedOnTheDeviceSendsNothing) {
    struct Case {
        const char* email;
        const char* password;
        const char* nickname;
    };
    Device device(world, folder.path());
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    device.tap("LoginCanvas/EmailButton");
    device.tap("IdLoginDialog/Register");
    for (const Case& c :
         {Case{"bob@example.com", "12345", "Bob"}, Case{"bob@example.com", "123456", ""},
          Case{"Bob@example.com", "123456", "Bob"}, Case{"bob..b@example.com", "123456", "Bob"},
          Case{"bob@example", "123456", "Bob"}}) {
        SCOPED_TRACE(c.email + std::string(" ") + c.password + " " + c.nickname);
        device.type("IdRegisterDialog/Email", c.email);
        device.type("IdRegisterDialog/Password", c.password);
        device.type("IdRegisterDialog/Nickname", c.nickname);
        device.tap("IdRegisterDialog/Register");
        // Read straight after the tap with no frame run in between, so the refusal has to come
        // from the device itself. The half second that follows gives a server answer, if a request
        // had been sent, the chance to change the label.
        EXPECT_EQ(device.text("IdRegisterDialog/InvalidInput"), "Invalid input specified");
        device.run(0.5);
        EXPECT_EQ(device.text("IdRegisterDialog/InvalidInput"), "Invalid input specified")
            << "no server answer replaced it";
    }
    // Nothing was registered: the address is still free.
    device.type("IdRegisterDialog/Email", "bob@example.com");
    device.type("IdRegisterDialog/Password", "123456");
    device.type("IdRegisterDialog/Nickname", "Bob");
    device.tap("IdRegisterDialog/Register");
    EXPECT_TRUE(device.runUntil([&] { return device.inMenu(); }));
}

TEST_F(SignIn, AStoredEmailAccountWhosePasswordChangedFailsWithTheLabel) {
    {
        // Registers the account and leaves its address, login type and sealed password in the
        // folder for the next device.
        Device device(world, folder.path());
        ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
        device.tap("LoginCanvas/EmailButton");
        device.tap("IdLoginDialog/Register");
        device.type("IdRegisterDialog/Email", "cy@example.com");
        device.type("IdRegisterDialog/Password", "first-pass");
        device.type("IdRegisterDialog/Nickname", "Cy");
        device.tap("IdRegisterDialog/Register");
        ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
    }
    // The password changed elsewhere: the device still remembers the old one.
    Device device(world, folder.path());
    ASSERT_TRUE(device.app.service<services::CredentialStore>()->storePassword("old-pass"));
    // The server's password is still "first-pass"; the mismatch comes from overwriting the stored
    // one with "old-pass" before the first frame runs. No button is tapped, so the dialog and its
    // label must come from the automatic login.
    ASSERT_TRUE(
        device.runUntil([&] { return device.shown("IdLoginDialog/InvalidEmailOrPassword"); }));
    EXPECT_TRUE(device.logged("Error logging in player with custom ID: "));
    EXPECT_EQ(device.stored(prefs::kLoggedType), "EmailAccount") << "the markers stay";
    // One more second of frames shows that the failure is final and that no later step moves on to
    // the menu.
    device.run(1);
    EXPECT_EQ(device.app.scenes().activeSceneName(), scenes::kLoginScene);
}

TEST_F(SignIn, RecoveryAnswersForKnownAndUnknownAddresses) {
    Device device(world, folder.path());
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    device.tap("LoginCanvas/EmailButton");
    device.tap("IdLoginDialog/Register");
    device.type("IdRegisterDialog/Email", "dee@example.com");
    device.type("IdRegisterDialog/Password", "secret1");
    device.type("IdRegisterDialog/Nickname", "Dee");
    device.tap("IdRegisterDialog/Register");
    ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));

    TempFolder other;
    // A second device on an empty folder is needed because the first one is signed in and past the
    // login screen. Both talk to the same server, so the address registered by the first is known
    // to it.
    Device second(world, other.path());
    ASSERT_TRUE(second.runUntil([&] { return second.shown("LoginCanvas"); }));
    second.tap("LoginCanvas/EmailButton");
    second.tap("IdLoginDialog/Forgot");
    struct Case {
        const char* email;
        const char* answer;
    };
    for (const Case& c : {Case{"nobody@example.com", FacebookManager::kRecoveryUnknownText},
                          Case{"dee@example.com", FacebookManager::kRecoveryMailSentText}}) {
        SCOPED_TRACE(c.email);
        second.type("ForgetPasswordDialog/Email", c.email);
        second.tap("ForgetPasswordDialog/Send");
        // The second round relies on Send taking down the label of the first: if it stayed
        // visible, the wait would end after one frame and the old answer would be compared with
        // the new text.
        ASSERT_TRUE(
            second.runUntil([&] { return second.shown("ForgetPasswordDialog/Information"); }));
        EXPECT_EQ(second.text("ForgetPasswordDialog/Information"), c.answer);
    }
}

// ---- social ------------------------------------------------------------------------------------

net::SignInAnswer newIdentity(const std::string& name) {
    // The second field, the identity's id, is left empty to ask for a new identity. Tests that
    // return to an existing one do the reverse: they pass the id read from facebookIDMy and leave
    // the name empty.
    return {true, {}, name, {"public_profile", "email", "user_friends"}};
}

TEST_F(SignIn, ASocialLoginMakesAnAccountNamedAfterTheIdentity) {
    Device device(world, folder.path());
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    // The scripted person answers the moment the page is shown, so the answer has to be set before
    // the tap.
    device.person.answer = newIdentity("Eve Social");
    ASSERT_TRUE(device.tap("LoginCanvas/FbLoginButton"));
    ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
    GameManager& gm = device.gm();
    EXPECT_EQ(gm.nameMy, "Eve Social");
    EXPECT_FALSE(gm.facebookIDMy.empty());
    EXPECT_FALSE(gm.avatarMyUrl.empty());
    EXPECT_EQ(gm.myPlayerData.GetCoins(), StaticStrings::initCoinsCountFacebook);
    EXPECT_EQ(gm.myPlayerData.GetAvatarIndex(), "fb");
    EXPECT_EQ(device.stored(prefs::kLoggedType), "Facebook");
    EXPECT_TRUE(device.logged("nie null"));
    // Comparing the whole vector checks two things: the page was shown exactly once, and the
    // game's time stood still while it was open.
    EXPECT_EQ(device.person.timeScales, std::vector<float>{0.0f}) << "frozen under the page";
    EXPECT_EQ(device.app.timeScale, 1.0f) << "running again after it";
    const net::UserData data = device.serverData(device.playFab().PlayFabId);
    EXPECT_EQ(data.at("FacebookID"), gm.facebookIDMy);
    EXPECT_EQ(data.at("PlayerAvatarUrl"), gm.avatarMyUrl);
    // The skins are not login data, and the menu pushes only a choice made on this device.
    for (const char* absent : {"DiceIndexKey", "PuckIndexKey", "SubscriptionStatusKey"}) {
        EXPECT_FALSE(data.contains(absent)) << absent;
    }
}

/// The real social client, except that the name answer is held back until the picture answer
/// has been delivered: a slow name read.
class NameAfterPicture final : public ForwardingSocial {
public:
    using ForwardingSocial::ForwardingSocial;

    void graphGet(const std::string& query,
                  std::function<void(net::SocialGraphResult)> done) override {
        // Queries are told apart by their text alone. One that contains "picture" is passed on
        // and, once answered, releases the held name; every other query is treated as the name
        // read.
        if (query.find("picture") != std::string::npos) {
            real().graphGet(query, [this, done](net::SocialGraphResult r) {
                done(std::move(r));
                ++picturesAnswered;
                if (heldName_) {
                    // The slot is emptied before the call, because the name callback may start
                    // another read that fills it again. The explicit nullptr is needed since a
                    // moved-from std::function is not guaranteed to be empty.
                    auto name = std::move(heldName_);
                    heldName_ = nullptr;
                    name();
                }
            });
            return;
        }
        real().graphGet(query, [this, done](const net::SocialGraphResult& r) {
            // The result arrives by reference and is copied into the closure, as it must outlive
            // this callback. It stays in the slot until a picture answer comes in after it.
            heldName_ = [done, r] { done(r); };
        });
    }

    int picturesAnswered = 0;

private:
    std::function<void()> heldName_;
};

TEST_F(SignIn, ANewSocialAccountIsNamedAlsoWhenTheNameAnswersAfterThePicture) {
    // Not an owner: the wrapper belongs to the device's services, so the pointer may be used only
    // while `device` lives. It is set inside the Device constructor, which calls the wrap
    // function.
    NameAfterPicture* slow = nullptr;
    Device device(world, folder.path(), [&](std::shared_ptr<net::SocialClient> real) {
        auto wrapped = std::make_shared<NameAfterPicture>(std::move(real));
        slow = wrapped.get();
        return wrapped;
    });
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    device.person.answer = newIdentity("Hal Social");
    device.tap("LoginCanvas/FbLoginButton");
    ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
    EXPECT_EQ(slow->picturesAnswered, 1);
    EXPECT_EQ(device.gm().nameMy, "Hal Social");
    EXPECT_TRUE(device.serverHolds(device.playFab().PlayFabId, "PlayerName", "Hal Social"));
}

TEST_F(SignIn, ARememberedSocialLoginWithoutATokenOpensTheLoginScreen) {
    std::string socialId;
    std::string account;
    {
        Device first(world, folder.path());
        ASSERT_TRUE(first.runUntil([&] { return first.shown("LoginCanvas"); }));
        first.person.answer = newIdentity("Ivy Social");
        first.tap("LoginCanvas/FbLoginButton");
        ASSERT_TRUE(first.runUntil([&] { return first.inMenu(); }));
        socialId = first.gm().facebookIDMy;
        account = first.playFab().PlayFabId;
    }
    // The next start has the stored "Facebook" but its social client holds no token yet.
    Device second(world, folder.path());
    ASSERT_TRUE(second.runUntil([&] { return second.shown("LoginCanvas"); }));
    EXPECT_FALSE(second.shown("SplashCanvas"));
    // Two states count as "no dialog": the object was never created, or it exists with its Dialog
    // child inactive. The search includes inactive objects, so the null test has to come first.
    const engine::GameObject* lost = second.app.findIncludingInactive("ConnectionLost");
    EXPECT_FALSE(lost != nullptr && lost->findChild("Dialog")->activeInHierarchy())
        << "nothing was lost";
    EXPECT_FALSE(second.fb().LoggedIn);
    // One tap signs in again, to the same account.
    second.person.answer = net::SignInAnswer{true, socialId, {}, {"public_profile"}};
    ASSERT_TRUE(second.tap("LoginCanvas/FbLoginButton"));
    ASSERT_TRUE(second.runUntil([&] { return second.inMenu(); }));
    EXPECT_EQ(second.playFab().PlayFabId, account);
}

TEST_F(SignIn, ACancelledSocialLoginLeavesTheButtonsUsableAndStoresNothing) {
    Device device(world, folder.path());
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    // With no answer set, the scripted person responds with a default SignInAnswer, which stands
    // for closing the page.
    device.person.answer = std::nullopt;
    ASSERT_TRUE(device.tap("LoginCanvas/FbLoginButton"));
    device.run(1);
    EXPECT_FALSE(device.stored(prefs::kLoggedType));
    EXPECT_TRUE(device.shown("LoginCanvas"));
    // A button left disabled after the cancelled attempt would lock the player out of both ways to
    // sign in, so both are checked.
    EXPECT_TRUE(
        device.object("LoginCanvas/GuestButton")->getComponent<engine::Button>()->interactable);
    EXPECT_TRUE(
        device.object("LoginCanvas/FbLoginButton")->getComponent<engine::Button>()->interactable);
    EXPECT_FALSE(device.fb().LoggedIn);
}

TEST_F(SignIn, AnExistingSocialAccountKeepsItsStoredName) {
    std::string socialId;
    {
        Device first(world, folder.path());
        ASSERT_TRUE(first.runUntil([&] { return first.shown("LoginCanvas"); }));
        first.person.answer = newIdentity("Fay Social");
        first.tap("LoginCanvas/FbLoginButton");
        ASSERT_TRUE(first.runUntil([&] { return first.inMenu(); }));
        socialId = first.gm().facebookIDMy;
        // Renamed in the game's profile.
        first.gm().myPlayerData.UpdateUserData({{"PlayerName", "Fay the Bold"}});
        // The rename must be on the server before this device goes, since the second one has
        // another folder and can learn the name only from there.
        ASSERT_TRUE(first.serverHolds(first.playFab().PlayFabId, "PlayerName", "Fay the Bold"));
    }
    TempFolder other;
    Device second(world, other.path());
    ASSERT_TRUE(second.runUntil([&] { return second.shown("LoginCanvas"); }));
    second.person.answer = net::SignInAnswer{true, socialId, {}, {"public_profile"}};
    second.tap("LoginCanvas/FbLoginButton");
    ASSERT_TRUE(second.runUntil([&] { return second.inMenu(); }));
    // The sign-in answer carries no name, and the identity itself is still called "Fay Social".
    // The result shows that the name stored with the account wins over the one from the social
    // side.
    EXPECT_EQ(second.gm().nameMy, "Fay the Bold");
    EXPECT_EQ(second.gm().myPlayerData.GetCoins(), StaticStrings::initCoinsCountFacebook)
        << "no second set of first data";
}

TEST_F(SignIn, LinkingTwiceCreditsTheBonusTwice) {
    Device device(world, folder.path());
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    device.tap("LoginCanvas/GuestButton");
    ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
    const std::string guest = device.playFab().PlayFabId;

    // The menu's link button.
    device.person.answer = newIdentity("Gil Social");
    device.fb().FBLinkAccount();
    // The coin count is the signal that linking has finished: the guest's starting coins plus one
    // bonus. The account id checked below must still be the guest's, as linking extends the
    // account and does not switch to another.
    ASSERT_TRUE(device.runUntil([&] {
        return device.gm().myPlayerData.GetCoins() ==
               StaticStrings::initCoinsCountGuest + StaticStrings::CoinsForLinkToFacebook;
    }));
    EXPECT_EQ(device.app.scenes().activeSceneName(), scenes::kMenuScene) << "stays in the menu";
    EXPECT_EQ(device.playFab().PlayFabId, guest);
    // Calls the backend manager directly, so the second link needs no sign-in page. The expected
    // total then holds two bonuses on top of the starting coins.
    device.playFab().LinkFacebookAccount();
    ASSERT_TRUE(device.runUntil([&] {
        return device.gm().myPlayerData.GetCoins() ==
               StaticStrings::initCoinsCountGuest + 2 * StaticStrings::CoinsForLinkToFacebook;
    }));
    EXPECT_TRUE(device.serverHolds(guest, "Coins",
                                   std::to_string(StaticStrings::initCoinsCountGuest +
                                                  2 * StaticStrings::CoinsForLinkToFacebook)));
    const net::UserData data = device.serverData(guest);
    EXPECT_EQ(data.at("LoggedType"), "Facebook");
    EXPECT_EQ(data.at("PlayerName"), "Gil Social");
    EXPECT_EQ(data.at("AvatarIndex"), "fb");
}

TEST_F(SignIn, ARoomsConnectionLostFromTheMenuSignsInAgainTheSameWay) {
    Device device(world, folder.path());
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    device.tap("LoginCanvas/GuestButton");
    ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
    const std::string account = device.playFab().PlayFabId;
    // The app stays in the background past its time-out (shortened here) while the network
    // goes on: the rooms connection ends.
    device.rooms()->setBackgroundTimeout(1.0);
    // Only the network moves, the app gets no frames: 300 steps of 10 ms make 3 seconds, well past
    // the time-out of 1 second.
    for (int i = 0; i < 300; ++i) {
        world.network.advance(10ms);
    }
    // Records a scene only when it differs from the last one, so many frames in the menu, then the
    // login, then the menu again give three entries. Waiting for just inMenu() could end at once,
    // before the lost connection is noticed; the size condition prevents that.
    std::vector<std::string> scenes;
    ASSERT_TRUE(device.runUntil([&] {
        const std::string& scene = device.app.scenes().activeSceneName();
        if (scenes.empty() || scenes.back() != scene) {
            scenes.push_back(scene);
        }
        return scenes.size() >= 3 && device.inMenu();
    }));
    EXPECT_EQ(scenes, (std::vector<std::string>{"MenuScene", "Login", "MenuScene"}));
    EXPECT_EQ(device.playFab().PlayFabId, account);
    EXPECT_EQ(device.gm().myPlayerData.GetCoins(), StaticStrings::initCoinsCountGuest);
}

TEST_F(SignIn, TheServerGoneShowsTheLoginScreenWithTheConnectionLostDialog) {
    Device device(world, folder.path());
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    // The address now leads nowhere.
    std::shared_ptr<net::BackendClient> nowhere =
        net::makeMemoryBackendClient(world.network, "no-such-server", {}, {}, 2000ms);
    // From here the game's requests go to the new client. Its time-out is 2 seconds instead of the
    // 10 minutes the devices normally use, so the failure comes soon in virtual time.
    device.app.setService<net::BackendClient>(nowhere);
    // The replacement was not registered with the other online services, so it needs a frame
    // service of its own to be driven. The lambda's copy of the pointer also keeps the client
    // alive.
    device.app.addFrameService([nowhere] { nowhere->service(); });
    device.tap("LoginCanvas/GuestButton");
    ASSERT_TRUE(
        device.runUntil([&] { return device.logged("Error logging in player with custom ID:"); }));
    // About a dozen more frames, so that the screen can react to the failure that was just logged.
    device.run(0.2);
    EXPECT_TRUE(device.shown("LoginCanvas"));
    const engine::GameObject* lost = device.app.findIncludingInactive("ConnectionLost");
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->findChild("Dialog")->activeInHierarchy());
    EXPECT_TRUE(
        device.object("LoginCanvas/GuestButton")->getComponent<engine::Button>()->interactable);
}

} // namespace
