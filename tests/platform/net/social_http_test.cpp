// The social client end to end against the server's real social sandbox on the in-memory
// network: the sign-in through the game's own dialog (a script plays the person), the token, the
// three Graph reads the game makes, invitations and shares, sent or cancelled.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/bindings.h"
#include "server/core/log.h"
#include "server/services.h"
#include "server/social/social_service.h"
#include "server/transport/memory_transport.h"

namespace net {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

/// Plays the person in front of the sign-in page and the confirmations.
struct ScriptedPerson final : SignInPresenter {
    std::optional<SignInAnswer> answer; ///< nullopt: the dialog stays open
    // The answer to both kinds of confirmation, invitations and shares.
    bool confirms = true;
    // One entry for each time the dialog was opened, so a test can check what the person was
    // offered.
    std::vector<SignInChoices> shown;
    std::function<void(SignInAnswer)> pendingAnswer;

    void showSignIn(const SignInChoices& choices,
                    std::function<void(SignInAnswer)> respond) override {
        // Recorded before answering, so the choices are on the list by the time the answer takes
        // effect.
        shown.push_back(choices);
        if (answer)
            respond(*answer);
        else
            pendingAnswer = std::move(respond);
    }
    void confirm(const std::string&, const std::string&,
                 std::function<void(bool)> respond) override {
        respond(confirms);
    }
};

/// The standard services with social tokens that expire after a minute, so that a test reaches
/// the expiry in few ticks of the server.
server::ServiceTable shortTokens() {
    // Only the social entry of the standard table is replaced; the other services stay as they
    // are.
    auto services = server::standardServices();
    services["social"] = [](const server::ServiceContext& c) {
        // The service takes its time from the clock in the context, so the expiry follows the
        // server's clock and a test can reach it by advancing the network.
        return std::make_unique<server::social::SocialService>(
            server::social::SocialOptions{.tokenSeconds = 60}, c.clock);
    };
    return services;
}

struct SocialFixture {
    // Sets the person and starts the initialisation but runs no frame, so a test can look at the
    // client before its first service() call.
    SocialFixture() {
        server::log::setLevel(server::log::Level::Off);
        client->setPresenter(&person);
        // The second callback tells whether the game is visible: false when a dialog covers it,
        // true when it is back. The list keeps the order of these calls.
        client->initialize([this] { initialized = true; },
                           [this](bool shown) { gameShown.push_back(shown); });
    }
    /// Runs the network and the client's frames until pred holds.
    bool runUntil(const std::function<bool()>& pred) {
        // At most 4000 rounds of 5 ms, which is 20 seconds of network time and no real waiting.
        // The condition is checked between the client's frame and the advance, so time stops as
        // soon as it holds.
        for (int i = 0; i < 4000; ++i) {
            client->service();
            if (pred())
                return true;
            network.advance(5ms);
        }
        return pred();
    }
    // Does a whole sign-in with a scripted answer and returns when the result is there. The answer
    // stays set in person, so a later login with a different one has to pass it again.
    SocialLoginResult login(const SignInAnswer& answer,
                            const std::vector<std::string>& permissions = {
                                "public_profile", "email", "user_friends"}) {
        person.answer = answer;
        std::optional<SocialLoginResult> result;
        client->logInWithReadPermissions(permissions,
                                         [&](SocialLoginResult r) { result = std::move(r); });
        EXPECT_TRUE(runUntil([&] { return result.has_value(); }));
        // EXPECT does not leave the function, so a login that never answers still returns a
        // result: not cancelled, without a token and with "no answer" as its error.
        return result.value_or(SocialLoginResult{false, "no answer", std::nullopt, {}});
    }
    // Makes one Graph read and waits for it. The error goes to the optional out parameter, the
    // body comes back as JSON.
    json graph(const std::string& query, std::string* error = nullptr) {
        std::optional<SocialGraphResult> result;
        client->graphGet(query, [&](SocialGraphResult r) { result = std::move(r); });
        EXPECT_TRUE(runUntil([&] { return result.has_value(); }));
        if (error)
            *error = result ? result->error : "no answer";
        // The parser is told not to throw: a body that is not JSON gives a discarded value, which
        // lets a test of a failed read go on to check the error.
        return result ? json::parse(result->rawResult, nullptr, false) : json();
    }

    // Declared first because the server and the client are built on it, and so destroyed after
    // them.
    MemoryNetwork network{5};
    server::MemoryServer memoryServer{network, "marbolt-server", server::Config{},
                                      server::randomKey(), shortTokens()};
    std::unique_ptr<HttpSocialClient> client =
        makeMemorySocialClient(network, "marbolt-server", "marbolt", {10ms}, {10ms});
    ScriptedPerson person;
    bool initialized = false;
    std::vector<bool> gameShown;
};

// An empty identity id together with a name asks for a new identity; an existing one is chosen the
// other way round.
SignInAnswer newIdentity(const std::string& name, std::vector<std::string> permissions) {
    return {true, {}, name, std::move(permissions)};
}

TEST(SocialHttp, InitialisationAnswersInALaterFrame) {
    SocialFixture f;
    // The fixture has already called initialize(), so this shows that the call alone does not
    // complete it; the first frame does.
    EXPECT_FALSE(f.client->isInitialized());
    f.client->service();
    EXPECT_TRUE(f.initialized);
    EXPECT_TRUE(f.client->isInitialized());
}

TEST(SocialHttp, SignInGivesATokenThatTheGraphReadsAccept) {
    SocialFixture f;
    const auto result = f.login(newIdentity("Ann", {"public_profile", "email", "user_friends"}));
    ASSERT_TRUE(result.token) << result.error;
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.name, "Ann");
    ASSERT_EQ(f.person.shown.size(), 1u);
    EXPECT_EQ(f.person.shown[0].app, "marbolt");
    // Exactly one hide followed by one show; a missing true would mean the game stays covered
    // after the sign-in.
    EXPECT_EQ(f.gameShown, (std::vector<bool>{false, true})) << "the dialog covered the game";
    const auto token = f.client->currentAccessToken();
    ASSERT_TRUE(token);
    // The token the client keeps and the one handed to the callback belong to the same user.
    EXPECT_EQ(token->userId, result.token->userId);
    EXPECT_FALSE(token->tokenString.empty());

    const auto me = f.graph("me?fields=name");
    EXPECT_EQ(me.value("name", ""), "Ann");
    EXPECT_EQ(me.value("id", ""), token->userId);
    // This path starts with a slash and the one before does not; both forms have to reach the same
    // profile.
    const auto picture = f.graph("/me?fields=picture.width(200).height(200)");
    EXPECT_FALSE(picture["picture"]["data"].value("url", "").empty());
    // The requested side comes back in the answer: width(200) gives 200.
    EXPECT_EQ(picture["picture"]["data"].value("width", 0), 200);
    const auto friends =
        f.graph("/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)");
    // Only the shape is checked, since the sandbox may have nobody to offer as a friend here.
    EXPECT_TRUE(friends["data"].is_array());

    // A second login offers the identity made by the first.
    const auto again = f.login({true, token->userId, {}, {"public_profile"}});
    ASSERT_TRUE(again.token);
    // Choosing by id has to return the same user; a different id would mean that the second login
    // made a new identity.
    EXPECT_EQ(again.token->userId, token->userId);
    ASSERT_EQ(f.person.shown.size(), 2u);
    ASSERT_FALSE(f.person.shown[1].identities.empty());
    EXPECT_EQ(f.person.shown[1].identities[0].name, "Ann");
}

TEST(SocialHttp, WhatGoesWrongComesBackAsAnError) {
    struct Case {
        const char* what;
        // Brings a new fixture into the state in which the read is then made.
        std::function<void(SocialFixture&)> before;
        std::string query;
        // Whether the read has to report an error. The last case expects none, which shows that
        // the others fail for their own reason and not because every read does.
        bool failsRead;
    };
    const std::vector<Case> cases = {
        {"no login yet", [](SocialFixture&) {}, "me?fields=name", true},
        {"friends without user_friends",
         [](SocialFixture& f) { f.login(newIdentity("Bob", {"public_profile"})); },
         "/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)", true},
        {"the token expired",
         [](SocialFixture& f) {
             f.login(newIdentity("Cy", {"public_profile"}));
             // One second more than the 60 for which a token lasts. No client frame runs in
             // between, so the client has to notice the expiry when it is asked for the token.
             f.network.advance(61s);
             EXPECT_FALSE(f.client->currentAccessToken()) << "expired on the client too";
         },
         "me?fields=name", true},
        {"a fresh token", [](SocialFixture& f) { f.login(newIdentity("Di", {"public_profile"})); },
         "me?fields=name", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new network, server and client for each case, so that "no login yet" is true and no
        // token is left over from the case before.
        SocialFixture f;
        c.before(f);
        std::string error;
        f.graph(c.query, &error);
        EXPECT_EQ(!error.empty(), c.failsRead) << error;
    }
}

TEST(SocialHttp, ACancelledSignInGivesNoToken) {
    SocialFixture f;
    const auto result = f.login({false, {}, {}, {}});
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.token);
    EXPECT_FALSE(f.client->currentAccessToken());
    // The game has to come back into view after a cancelled dialog just as after a granted one.
    EXPECT_EQ(f.gameShown, (std::vector<bool>{false, true}));
}

TEST(SocialHttp, InvitationsAndSharesAreSentOrCancelled) {
    SocialFixture f;
    ASSERT_TRUE(f.login(newIdentity("Ann", {"public_profile", "user_friends"})).token);
    struct Case {
        const char* what;
        // What the person answers to the confirmation. The two flags at the end are the expected
        // outcome; both false means it was sent.
        bool confirms;
        bool share;
        bool cancelled;
        bool failed;
    };
    const std::vector<Case> cases = {
        {"share confirmed", true, true, false, false},
        {"share cancelled", false, true, true, false},
        {"invite cancelled", false, false, true, false},
        {"invite to a stranger", true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the request is made, because the scripted person answers as soon as the
        // confirmation is shown.
        f.person.confirms = c.confirms;
        bool done = false;
        bool cancelled = false;
        std::string error;
        std::string id;
        if (c.share)
            f.client->shareLink("https://play.example/table/12345678",
                                [&](const SocialShareResult& r) {
                                    done = true;
                                    cancelled = r.cancelled;
                                    error = r.error;
                                    id = r.postId;
                                });
        else
            f.client->appRequest("Come and play", {"999999"}, [&](const SocialAppRequestResult& r) {
                // The locals are captured by reference, so the loop must not leave this round
                // before the callback has run; the wait below sees to that.
                done = true;
                cancelled = r.cancelled;
                error = r.error;
                id = r.requestId;
            });
        ASSERT_TRUE(f.runUntil([&] { return done; }));
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(!error.empty(), c.failed) << error;
        // An id is expected exactly when something was sent. The confirmed share has one; the
        // cancelled cases and the invitation to an id that is no friend have none.
        EXPECT_EQ(!id.empty(), !c.cancelled && !c.failed);
    }
}

TEST(SocialHttp, WithoutADialogTheLoginFails) {
    SocialFixture f;
    // Takes away the person that the fixture had set.
    f.client->setPresenter(nullptr);
    std::optional<SocialLoginResult> result;
    f.client->logInWithReadPermissions({"public_profile"},
                                       [&](SocialLoginResult r) { result = std::move(r); });
    EXPECT_FALSE(result) << "not before the frame";
    // One frame without any network time is enough, so the failure is decided in the client and
    // does not wait for a server.
    f.client->service();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->error.empty());
    EXPECT_FALSE(result->token);
}

} // namespace
} // namespace net
