// The game's bindings against the whole real server on the in-memory network: a player's way in
// through each login, profile reads and writes, friends, the social sign-in, and a multiplayer
// token that the rooms service accepts. The backend answers from its own store and hashing
// threads, so the driver waits for their wake-ups between steps of the virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/bindings.h"
#include "server/core/log.h"
#include "server/services.h"
#include "server/transport/memory_transport.h"

namespace net {
namespace {

using namespace std::chrono_literals;

// Sends requests from client bindings to a server in the same process and checks what each one
// brings back, refusals included. A test passes two callbacks from an Answer with a request, then
// runUntil steps the network, services the client and pauses for the server's threads until one
// callback has filled the Answer. Requests go one after another, because later ones use what
// earlier ones returned, such as a player id or an access token. The fixture's mutex, condition
// variable and count are shared with the server's waker, which cuts those pauses short.
server::backend::BackendOptions cheapOptions() {
    server::backend::BackendOptions options;
    options.titleId = "T1";
    options.passwords = {.memoryBytes = 64 * 1024, .passes = 1};
    options.publicUrl = "http://127.0.0.1:8080"; // where recovery links point
    return options;
}

/// What one request ended with.
template <class Result> struct Answer {
    std::optional<Result> result;
    std::optional<BackendFailure> failure;
    // An optional tests true when it holds a value, whatever that value is, so even an EmptyResult
    // ends the wait.
    bool done() const { return result || failure; }
    auto onSuccess() {
        // The callback holds this object's address, so an Answer must neither move nor go away
        // before its request ends. The tests declare it ahead of the request handle, which means
        // the handle is destroyed first.
        return [this](Result r) { result = std::move(r); };
    }
    auto onError() {
        return [this](const BackendFailure& f) { failure = f; };
    }
};

class RoundTrip : public ::testing::Test {
protected:
    RoundTrip() {
        server::log::setLevel(server::log::Level::Off);
        memoryServer.server.setWaker([this] {
            std::lock_guard lock(mutex);
            ++wakes;
            woken.notify_all();
        });
    }
    // Members are destroyed in reverse order, so the mutex and the condition variable go before
    // the server. Taking the waker out first keeps a late wake-up from touching them.
    ~RoundTrip() override { memoryServer.server.setWaker({}); }

    // Each call gives a client that has not logged in yet, which serves as another player or as a
    // device without a ticket.
    std::unique_ptr<HttpBackendClient> device() {
        return makeMemoryBackendClient(network, "marbolt-server", {5ms}, {5ms});
    }

    /// Steps the network and services the clients until pred holds; between steps it lets the
    /// server's own threads answer (bounded).
    bool runUntil(const std::vector<BackendClient*>& clients, const std::function<bool()>& pred) {
        // The limit is in real time, not on the virtual clock: hashing and storage take real time
        // however far the network has been advanced.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            network.advance(5ms);
            for (auto* client : clients)
                client->service();
            if (pred())
                return true;
            std::unique_lock lock(mutex);
            // Once the lock is held no wake-up can slip in between this reading and the wait. One
            // that came earlier in the same round is not noticed here, and the 1 ms limit keeps
            // that from stalling the loop.
            const auto seen = wakes;
            woken.wait_for(lock, 1ms, [&] { return wakes != seen; });
        }
        return pred();
    }
    // Services only the client given. A failed ASSERT_TRUE leaves this helper but not the test, so
    // the callers look at result or failure themselves afterwards.
    template <class Result> void wait(BackendClient& client, const Answer<Result>& answer) {
        ASSERT_TRUE(runUntil({&client}, [&] { return answer.done(); }));
    }

    // Declared ahead of the server because the server is built on it and must be gone before it is
    // destroyed.
    MemoryNetwork network{11};
    server::MemoryServer memoryServer{network, "marbolt-server", server::Config{},
                                      server::randomKey(),
                                      server::standardServices(cheapOptions())};
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
};

TEST_F(RoundTrip, GuestLoginProfileFriendsAndTheMultiplayerToken) {
    auto ann = device();
    Answer<LoginResult> first;
    auto r1 = ann->LoginWithCustomID({"T1", "6f1c1f7e-0000-4000-8000-000000000001", true},
                                     first.onSuccess(), first.onError());
    wait(*ann, first);
    ASSERT_TRUE(first.result) << first.failure->name;
    EXPECT_TRUE(first.result->NewlyCreated);
    EXPECT_EQ(first.result->PlayFabId.size(), 16u);
    Answer<LoginResult> again;
    // The id and the create flag are the same as before, so this shows that the flag creates an
    // account only when the id is new: NewlyCreated turns false and the PlayFabId stays.
    auto r2 = ann->LoginWithCustomID({"T1", "6f1c1f7e-0000-4000-8000-000000000001", true},
                                     again.onSuccess(), again.onError());
    wait(*ann, again);
    ASSERT_TRUE(again.result);
    EXPECT_FALSE(again.result->NewlyCreated);
    EXPECT_EQ(again.result->PlayFabId, first.result->PlayFabId);
    const auto annId = first.result->PlayFabId;

    Answer<UpdateUserTitleDisplayNameResult> name;
    auto r3 = ann->UpdateUserTitleDisplayName({annId}, name.onSuccess(), name.onError());
    wait(*ann, name);
    ASSERT_TRUE(name.result);

    bool wrote = false;
    // No error callback is given, so a refused write would leave wrote false and show up as
    // runUntil giving up after ten seconds.
    auto r4 = ann->updateUserData(
        {{"PlayerName", "Ann"}, {"Coins", "500"}}, [&] { wrote = true; }, nullptr);
    ASSERT_TRUE(runUntil({ann.get()}, [&] { return wrote; }));
    Answer<GetUserDataResult> own;
    auto r5 = ann->GetUserData({}, own.onSuccess(), own.onError());
    wait(*ann, own);
    ASSERT_TRUE(own.result);
    ASSERT_TRUE(own.result->Data.contains("Coins"));
    EXPECT_EQ(own.result->Data.at("Coins").Value, "500");
    // The write gave no permission, so Public is what an entry gets by default, and Bob's read
    // further down relies on it.
    EXPECT_EQ(own.result->Data.at("Coins").Permission, "Public");
    EXPECT_EQ(own.result->Data.at("Coins").LastUpdated.size(), 20u);

    // A second player reads Ann's public data, befriends her once, and cannot write hers.
    auto bob = device();
    Answer<LoginResult> bobLogin;
    // Registering also logs the client in, so Bob needs no login call before he reads data or adds
    // friends.
    auto r6 = bob->RegisterPlayFabUser({"T1", "bob@example.com", "secret1", std::nullopt},
                                       bobLogin.onSuccess(), bobLogin.onError());
    wait(*bob, bobLogin);
    ASSERT_TRUE(bobLogin.result) << bobLogin.failure->name;
    UserData seen;
    auto r7 = bob->getUserData(
        annId, [&](UserData d) { seen = std::move(d); }, nullptr);
    // An empty answer would look like no answer at all; the wait works because Ann has already
    // written two entries.
    ASSERT_TRUE(runUntil({bob.get()}, [&] { return !seen.empty(); }));
    EXPECT_EQ(seen.at("PlayerName"), "Ann");
    Answer<AddFriendResult> added;
    auto r8 = bob->AddFriend({annId}, added.onSuccess(), added.onError());
    wait(*bob, added);
    ASSERT_TRUE(added.result);
    Answer<AddFriendResult> twice;
    auto r9 = bob->AddFriend({annId}, twice.onSuccess(), twice.onError());
    wait(*bob, twice);
    ASSERT_TRUE(twice.failure);
    EXPECT_EQ(twice.failure->name, "UsersAlreadyFriends");
    Answer<GetFriendsListResult> friends;
    auto r10 = bob->GetFriendsList({true}, friends.onSuccess(), friends.onError());
    wait(*bob, friends);
    ASSERT_TRUE(friends.result);
    // One entry, not two: the refused second AddFriend has left no duplicate behind.
    ASSERT_EQ(friends.result->Friends.size(), 1u);
    EXPECT_EQ(friends.result->Friends[0].FriendPlayFabId, annId);
    Answer<EmptyResult> removed;
    auto r11 = bob->RemoveFriend({annId}, removed.onSuccess(), removed.onError());
    wait(*bob, removed);
    EXPECT_TRUE(removed.result);

    // The multiplayer token lets Ann into the rooms service.
    Answer<GetPhotonAuthenticationTokenResult> token;
    auto r12 = ann->GetPhotonAuthenticationToken({"app"}, token.onSuccess(), token.onError());
    wait(*ann, token);
    ASSERT_TRUE(token.result);
    auto rooms = makeMemoryRoomsClient(network);
    rooms->connect({"marbolt-server", annId, token.result->PhotonCustomAuthenticationToken, "1.4"});
    // runUntil takes only backend clients, so the rooms client is serviced inside the condition,
    // once in each round.
    ASSERT_TRUE(runUntil({ann.get()}, [&] {
        rooms->service();
        return rooms->isConnected();
    }));
}

TEST_F(RoundTrip, EmailLoginsAndTheirRefusalsByName) {
    auto client = device();
    Answer<LoginResult> registered;
    auto r1 = client->RegisterPlayFabUser({"T1", "cy@example.com", "secret1", std::nullopt},
                                          registered.onSuccess(), registered.onError());
    wait(*client, registered);
    ASSERT_TRUE(registered.result);
    EXPECT_TRUE(registered.result->NewlyCreated);
    struct Case {
        const char* what;
        std::string email;
        std::string password;
        std::string name; ///< empty: logs in
    };
    // A wrong password and an unknown address must end with the same name, so this answer alone
    // does not tell whether the address is registered.
    const std::vector<Case> cases = {
        {"right password", "cy@example.com", "secret1", ""},
        {"wrong password", "cy@example.com", "secret2", "InvalidEmailOrPassword"},
        {"unknown address", "nobody@example.com", "secret1", "InvalidEmailOrPassword"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new client for each case, so a login that succeeded earlier cannot help a later one
        // through.
        auto fresh = device();
        Answer<LoginResult> login;
        auto request = fresh->LoginWithEmailAddress({"T1", c.email, c.password}, login.onSuccess(),
                                                    login.onError());
        wait(*fresh, login);
        if (c.name.empty()) {
            ASSERT_TRUE(login.result) << login.failure->name;
            EXPECT_EQ(login.result->PlayFabId, registered.result->PlayFabId);
        } else {
            ASSERT_TRUE(login.failure);
            EXPECT_EQ(login.failure->name, c.name);
            EXPECT_FALSE(login.failure->message.empty());
        }
    }
    Answer<EmptyResult> unknown;
    auto r2 = client->SendAccountRecoveryEmail({"T1", "nobody@example.com"}, unknown.onSuccess(),
                                               unknown.onError());
    wait(*client, unknown);
    ASSERT_TRUE(unknown.failure);
    EXPECT_EQ(unknown.failure->name, "AccountNotFound");
    Answer<EmptyResult> known;
    auto r3 = client->SendAccountRecoveryEmail({"T1", "cy@example.com"}, known.onSuccess(),
                                               known.onError());
    wait(*client, known);
    EXPECT_TRUE(known.result);

    auto stranger = device();
    Answer<GetUserDataResult> noTicket;
    auto r4 = stranger->GetUserData({}, noTicket.onSuccess(), noTicket.onError());
    wait(*stranger, noTicket);
    ASSERT_TRUE(noTicket.failure);
    EXPECT_EQ(noTicket.failure->name, "NotAuthenticated");
    EXPECT_EQ(noTicket.failure->httpStatus, 401);
}

TEST_F(RoundTrip, SocialSignInThenLoginAndLink) {
    auto social = makeMemorySocialClient(network, "marbolt-server", "marbolt", {5ms}, {5ms});
    // Stands in for the person at the sign-in screen and answers inside the call itself, granting
    // both permissions asked for.
    struct Person final : SignInPresenter {
        void showSignIn(const SignInChoices&, std::function<void(SignInAnswer)> answer) override {
            answer({true, {}, "Dee", {"public_profile", "user_friends"}});
        }
    } person;
    social->setPresenter(&person);
    std::optional<SocialLoginResult> signIn;
    social->logInWithReadPermissions({"public_profile", "user_friends"},
                                     [&](SocialLoginResult r) { signIn = std::move(r); });
    auto client = device();
    ASSERT_TRUE(runUntil({client.get()}, [&] {
        social->service();
        return signIn.has_value();
    }));
    ASSERT_TRUE(signIn->token) << signIn->error;
    const auto accessToken = signIn->token->tokenString;

    Answer<LoginResult> notLinked;
    // With false as the last field an unknown identity is refused instead of given an account. The
    // same token is used again below with true, and then the account is made.
    auto r1 = client->LoginWithFacebook({"T1", accessToken, false}, notLinked.onSuccess(),
                                        notLinked.onError());
    wait(*client, notLinked);
    ASSERT_TRUE(notLinked.failure);
    EXPECT_EQ(notLinked.failure->name, "AccountNotLinked");

    Answer<LoginResult> created;
    auto r2 = client->LoginWithFacebook({"T1", accessToken, true}, created.onSuccess(),
                                        created.onError());
    wait(*client, created);
    ASSERT_TRUE(created.result) << created.failure->name;
    EXPECT_TRUE(created.result->NewlyCreated);

    // A guest moves the identity to its own account with ForceLink.
    auto guest = device();
    Answer<LoginResult> guestLogin;
    auto r3 = guest->LoginWithCustomID({"T1", "6f1c1f7e-0000-4000-8000-000000000002", true},
                                       guestLogin.onSuccess(), guestLogin.onError());
    wait(*guest, guestLogin);
    ASSERT_TRUE(guestLogin.result);
    Answer<EmptyResult> linked;
    // The identity already belongs to the account made through client, so the true here is what
    // lets the guest take it over.
    auto r4 = guest->LinkFacebookAccount({accessToken, true}, linked.onSuccess(), linked.onError());
    wait(*guest, linked);
    EXPECT_TRUE(linked.result) << (linked.failure ? linked.failure->name : "");
    Answer<LoginResult> afterLink;
    // Sent with false, so the login cannot succeed by making a new account; getting the guest's
    // PlayFabId back proves that the identity has moved.
    auto r5 = client->LoginWithFacebook({"T1", accessToken, false}, afterLink.onSuccess(),
                                        afterLink.onError());
    wait(*client, afterLink);
    ASSERT_TRUE(afterLink.result);
    EXPECT_EQ(afterLink.result->PlayFabId, guestLogin.result->PlayFabId);
}

} // namespace
} // namespace net
