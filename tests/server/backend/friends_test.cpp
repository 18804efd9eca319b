// Friends lists, and the social sandbox's part: sign-in tokens, links and social friends.
#include <gtest/gtest.h>

#include "tests/server/backend/backend_fixture.h"

namespace backend_test {
namespace {

/// Signs `name` in through the game's dialog of the sandbox; the access token, or "" when
/// the person cancelled.
std::string socialSignIn(Backend& backend, const std::string& userId, bool cancel = false) {
    // A sign-in takes two requests: this one opens the dialog and yields a nonce, and the grant
    // below must carry that nonce back with the person's choice.
    server::HttpRequest choices{"GET",
                                "/social/dialog/choices?client_id=app&scope=public_profile,"
                                "user_friends&state=s",
                                ""};
    // A missing nonce reads as null, and get<std::string>() throws on it, so a dialog that did not
    // open ends the test here instead of sending a useless grant.
    const auto nonce = json::parse(backend.http(choices).body)["nonce"].get<std::string>();
    // Cancelling changes only the choice; the user and permissions are sent all the same, so the
    // empty token comes from the choice and not from an incomplete request.
    const json grant = {{"nonce", nonce},
                        {"choice", cancel ? "cancel" : "grant"},
                        {"user_id", userId},
                        {"permissions", {"public_profile", "user_friends"}}};
    server::HttpRequest post{"POST", "/social/dialog/grant", grant.dump()};
    post.headers.emplace_back("Content-Type", "application/json");
    // A cancelled grant has no access_token, and the default turns that into the empty string
    // callers test for.
    return json::parse(backend.http(post).body).value("access_token", "");
}

// Three sandbox identities, with ann a friend of both bob and cy. They are people of the social
// service, not game accounts: an account comes only with a LoginWithFacebook that asks for one.
// Keeps a reference to the backend, which must outlive it.
struct SocialWorld {
    explicit SocialWorld(Backend& b) : backend(b) {
        // Creates one identity and returns the id the sandbox gave it. If the call is refused
        // there is no id to read, and the conversion throws, so no test runs on half a world.
        auto make = [&](const char* name) {
            server::HttpRequest request{"POST", "/social/admin/identities",
                                        json{{"name", name}}.dump()};
            request.headers.emplace_back("Authorization", "Bearer " + operatorKey());
            return json::parse(backend.http(request).body)["id"].get<std::string>();
        };
        ann = make("Ann");
        bob = make("Bob");
        cy = make("Cy");
        befriend(ann, bob);
        befriend(ann, cy);
    }
    // Read from the running server's data folder, so the backend must be up first. getline drops
    // the line end, which must not get into the header; a missing file gives an empty key.
    std::string operatorKey() const {
        std::ifstream in(std::filesystem::path(backend.core().config().dataDir) /
                         "social-admin.key");
        std::string key;
        std::getline(in, key);
        return key;
    }
    // Both identities must exist already, hence the order in the constructor. The answer is not
    // looked at: a friendship that was not made shows up later, as bob missing from ann's social
    // friends.
    void befriend(const std::string& a, const std::string& b) {
        server::HttpRequest request{"POST", "/social/admin/befriend",
                                    json{{"a", a}, {"b", b}}.dump()};
        request.headers.emplace_back("Authorization", "Bearer " + operatorKey());
        backend.http(request);
    }
    Backend& backend;
    // The ids given by the sandbox, not the names; socialSignIn takes these as its userId.
    std::string ann, bob, cy;
};

TEST(BackendFriends, AddListAndRemoveTable) {
    server::storage::TempFolder data;
    server::Config config;
    // With room for two, the third friend is already past the limit and four guests are enough for
    // the table.
    config.limits.maxFriends = 2;
    Backend backend(data.path(), testOptions(), config);
    const auto [a, aTicket] = backend.guest("a");
    const auto [b, bTicket] = backend.guest("b");
    const auto [c, cTicket] = backend.guest("c");
    const auto [d, dTicket] = backend.guest("d");
    // Only b gets a display name, so the list at the end can show that it carries the friend's
    // current name.
    backend.call("UpdateUserTitleDisplayName", {{"DisplayName", "Bee"}}, bTicket);
    struct Case {
        const char* name;
        const char* operation;
        std::string friendId;
        int status;
        const char* error;
    };
    // The rows share a's list and depend on their order. It goes from b to b and c, which fills
    // it, so d is refused; removing c leaves b, and removing c again finds nothing. A row moved or
    // added changes what the later ones meet.
    const std::vector<Case> cases = {
        {"a new friend", "AddFriend", b, 200, ""},
        {"the same again", "AddFriend", b, 409, "UsersAlreadyFriends"},
        {"oneself", "AddFriend", a, 400, "CannotBefriendSelf"},
        {"an unknown account", "AddFriend", "0000000000000000", 404, "AccountNotFound"},
        {"a second friend", "AddFriend", c, 200, ""},
        {"past the list's limit", "AddFriend", d, 400, "TooManyFriends"},
        {"remove one", "RemoveFriend", c, 200, ""},
        {"remove one not listed", "RemoveFriend", c, 404, "FriendNotFound"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto answer = backend.call(k.operation, {{"FriendPlayFabId", k.friendId}}, aTicket);
        EXPECT_EQ(answer.status, k.status) << answer.raw.body;
        // A successful answer has no error field, so error() gives the empty string the 200 rows
        // expect.
        EXPECT_EQ(answer.error(), k.error);
    }
    const auto list = backend.call("GetFriendsList", json::object(), aTicket).body["Friends"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["FriendPlayFabId"], b);
    EXPECT_EQ(list[0]["TitleDisplayName"], "Bee");
    // One direction: b's list stays empty.
    EXPECT_TRUE(backend.call("GetFriendsList", json::object(), bTicket).body["Friends"].empty());
}

TEST(BackendFriends, SocialTokenTable) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    SocialWorld world(backend);
    // One token serves the whole test: the table, the login after it and the expired login all use
    // it, so a sign-in token is not used up by a login.
    const auto valid = socialSignIn(backend, world.ann);
    ASSERT_FALSE(valid.empty());
    const auto cancelled = socialSignIn(backend, world.bob, true);
    EXPECT_TRUE(cancelled.empty());
    struct Case {
        const char* name;
        std::string token;
        json extra;
        int status;
        const char* error;
    };
    // The row without CreateAccount must come before the one with it: once the account exists, the
    // same request succeeds, as the login after the table shows.
    const std::vector<Case> cases = {
        {"forged",
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
         {{"CreateAccount", true}},
         401,
         "InvalidAccessToken"},
        {"a cancelled sign-in gives none",
         cancelled,
         {{"CreateAccount", true}},
         401,
         "InvalidAccessToken"},
        {"valid, no account yet, no CreateAccount", valid, json::object(), 404, "AccountNotLinked"},
        {"valid, made on request", valid, {{"CreateAccount", true}}, 200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json body = {{"TitleId", "T1"}, {"AccessToken", c.token}};
        // Merges the row's extra keys into the body; an empty object adds none, which leaves
        // CreateAccount out rather than false.
        body.update(c.extra);
        const auto answer = backend.call("LoginWithFacebook", body);
        EXPECT_EQ(answer.status, c.status) << answer.raw.body;
        EXPECT_EQ(answer.error(), c.error);
    }
    const auto again =
        backend.call("LoginWithFacebook", {{"TitleId", "T1"}, {"AccessToken", valid}});
    EXPECT_EQ(again.status, 200);
    EXPECT_FALSE(again.body["NewlyCreated"].get<bool>());
    // Expired: the sandbox's tokens live two hours.
    backend.clock().advance(std::chrono::hours(2) + std::chrono::seconds(1));
    // The account still exists and the same request worked before the clock moved, so the refusal
    // comes from the token's age alone.
    EXPECT_EQ(
        backend.call("LoginWithFacebook", {{"TitleId", "T1"}, {"AccessToken", valid}}).error(),
        "InvalidAccessToken");
}

TEST(BackendFriends, LinkMovesTheIdentityOnlyWithForceLink) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    SocialWorld world(backend);
    const auto token = socialSignIn(backend, world.ann);
    // Gives ann's identity an account of its own first; without it the guest's link below would
    // have nothing to collide with.
    const auto viaSocial = backend.call(
        "LoginWithFacebook", {{"TitleId", "T1"}, {"AccessToken", token}, {"CreateAccount", true}});
    const auto [guest, guestTicket] = backend.guest("guest-device");
    EXPECT_EQ(backend.call("LinkFacebookAccount", {{"AccessToken", token}}, guestTicket).error(),
              "LinkedAccountTaken");
    EXPECT_EQ(backend.call("LinkFacebookAccount", {{"AccessToken", "forged"}}, guestTicket).error(),
              "InvalidAccessToken");
    // The token is good but no ticket is sent: a link needs to know which account asks, and the
    // social token does not stand in for that.
    EXPECT_EQ(backend.call("LinkFacebookAccount", {{"AccessToken", token}}).error(),
              "NotAuthenticated");
    EXPECT_EQ(
        backend
            .call("LinkFacebookAccount", {{"AccessToken", token}, {"ForceLink", true}}, guestTicket)
            .status,
        200);
    // No CreateAccount here, so the login can only reach an account already linked. It answers
    // with the guest's id, which shows that the identity was moved and not copied.
    const auto login =
        backend.call("LoginWithFacebook", {{"TitleId", "T1"}, {"AccessToken", token}});
    EXPECT_EQ(login.body["PlayFabId"], guest);
    EXPECT_NE(login.body["PlayFabId"], viaSocial.body["PlayFabId"]);
}

TEST(BackendFriends, SocialFriendsWithAccountsAreListedAfterTheAddedOnes) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    SocialWorld world(backend);
    // Signs an identity in and makes its account in one go. Only identities passed through here
    // can appear as social friends, which is why cy does not.
    const auto login = [&](const std::string& identity) {
        const auto answer =
            backend.call("LoginWithFacebook", {{"TitleId", "T1"},
                                               {"AccessToken", socialSignIn(backend, identity)},
                                               {"CreateAccount", true}});
        return std::make_pair(answer.body["PlayFabId"].get<std::string>(),
                              answer.body["SessionTicket"].get<std::string>());
    };
    const auto [ann, annTicket] = login(world.ann);
    const auto [bob, bobTicket] = login(world.bob);
    (void)bobTicket;
    const auto [guest, guestTicket] = backend.guest("guest"); // no social identity
    (void)guestTicket;
    // Cy has no account: not listed. Bob added by hand too: listed once.
    backend.call("AddFriend", {{"FriendPlayFabId", guest}}, annTicket);
    backend.call("AddFriend", {{"FriendPlayFabId", bob}}, annTicket);
    // Without the flag only the friends added by hand are listed: guest and bob.
    const auto plain = backend.call("GetFriendsList", json::object(), annTicket).body["Friends"];
    ASSERT_EQ(plain.size(), 2u);
    const auto social =
        backend.call("GetFriendsList", {{"IncludeFacebookFriends", true}}, annTicket)
            .body["Friends"];
    // Still two, although bob is now a friend in both ways; a plain joining of the two lists would
    // give three.
    ASSERT_EQ(social.size(), 2u) << social.dump();
    EXPECT_EQ(social[0]["FriendPlayFabId"], guest);
    EXPECT_EQ(social[1]["FriendPlayFabId"], bob);
    // Bob's single entry carries his social identity as well, so merging the two sources does not
    // lose it.
    EXPECT_EQ(social[1]["FacebookInfo"]["FacebookId"], world.bob);
    // This undoes only the friendship added by hand. The one in the sandbox stays, so bob remains
    // listed below, now as a social friend alone and still after the guest.
    backend.call("RemoveFriend", {{"FriendPlayFabId", bob}}, annTicket);
    const auto after = backend.call("GetFriendsList", {{"IncludeFacebookFriends", true}}, annTicket)
                           .body["Friends"];
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1]["FriendPlayFabId"], bob);
}

} // namespace
} // namespace backend_test
