// Account recovery: the mail, the page, the single-use token and the sessions it ends.
#include <gtest/gtest.h>

#include "server/social/url_form.h"
#include "tests/server/backend/backend_fixture.h"

namespace backend_test {
namespace {

constexpr const char* kEmail = "ann@example.com";

// Every test on this fixture starts with one registered account whose password is old-pass, and
// with the live session ticket from its registration.
struct Recovery : ::testing::Test {
    Recovery() : backend(data.path()) {
        const auto made =
            backend.call("RegisterPlayFabUser",
                         {{"TitleId", "T1"}, {"Email", kEmail}, {"Password", "old-pass"}});
        account = made.body["PlayFabId"];
        ticket = made.body["SessionTicket"];
    }

    Answer askMail(const std::string& email = kEmail) {
        return backend.call("SendAccountRecoveryEmail", {{"TitleId", "T1"}, {"Email", email}});
    }

    // Posts what the recovery page's form would send. The values are url-encoded so that an & or =
    // inside one cannot split it into another field. The raw HTTP response is returned because the
    // answer is a page, not a backend reply.
    server::HttpResponse setPassword(const std::string& token, const std::string& password,
                                     const std::string& again) {
        server::HttpRequest post{"POST", "/recover",
                                 "token=" + server::social::urlEncode(token) +
                                     "&password=" + server::social::urlEncode(password) +
                                     "&again=" + server::social::urlEncode(again)};
        // The request is built by hand and did not arrive over a connection, so the caller's
        // address has to be filled in.
        post.peerAddress = "192.0.2.1";
        return backend.http(post);
    }

    Answer login(const std::string& password) {
        return backend.call("LoginWithEmailAddress",
                            {{"TitleId", "T1"}, {"Email", kEmail}, {"Password", password}});
    }

    // The folder is declared before the backend because members are built in this order and
    // destroyed in reverse: the backend gets the folder's path on construction and must be gone
    // before the folder is.
    server::storage::TempFolder data;
    Backend backend;
    std::string account, ticket;
};

TEST_F(Recovery, AnUnknownAddressGetsTheMessageTheGameShows) {
    // Malformed text gets the same answer as a well-formed address nobody registered, so the
    // player sees one message for both.
    for (const auto* email : {"zed@example.com", "not an address"}) {
        SCOPED_TRACE(email);
        const auto answer = askMail(email);
        EXPECT_NE(answer.status, 200);
        EXPECT_EQ(answer.body["errorMessage"], "Account with specified email doesn't exist");
    }
    EXPECT_EQ(askMail("zed@example.com").error(), "AccountNotFound");
    // Either no outbox or an empty one will do. The existence test has to come first, because
    // is_empty throws on a missing path.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "outbox") &&
                 !std::filesystem::is_empty(data.path() / "outbox"));
}

TEST_F(Recovery, TheLinkSetsANewPasswordOnceAndEndsTheOldSessions) {
    // Minted from the old session before the recovery, to check later that the token dies together
    // with the session it came from.
    const auto multiplayer =
        backend.call("GetPhotonAuthenticationToken", {{"PhotonApplicationId", "app"}}, ticket);
    const auto oldToken = multiplayer.body["PhotonCustomAuthenticationToken"].get<std::string>();
    // Puts the old session five seconds before the recovery. The login that follows falls in the
    // very second of the recovery, and the two must be told apart.
    backend.clock().advance(std::chrono::seconds(5));
    ASSERT_EQ(askMail().status, 200);
    const auto mail = lastMail(data.path());
    // The line breaks on both sides make this match the whole header line, so an additional
    // recipient or other text on it would fail.
    EXPECT_NE(mail.find("\r\nTo: ann@example.com\r\n"), std::string::npos) << mail;
    const auto token = recoveryTokenIn(mail);
    ASSERT_EQ(token.size(), 43u) << mail;

    // Opening the page must not use up the token: the same one is posted in the cases below.
    server::HttpRequest page{"GET", "/recover?token=" + token, ""};
    const auto form = backend.http(page);
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("name=\"password\""), std::string::npos);
    // The address of this page carries a live token, so no cache may keep the page, and its policy
    // has to deny whatever it does not list.
    EXPECT_EQ(headerOf(form, "Cache-Control"), "no-store");
    EXPECT_NE(headerOf(form, "Content-Security-Policy").find("default-src 'none'"),
              std::string::npos);

    struct Case {
        const char* name;
        std::string password, again;
        int status;
        const char* shows;
    };
    // The order matters. The first two cases are rejected with status 200 and must leave the token
    // usable, the third spends it, and the fourth finds it spent. The fourth sends a valid
    // matching password, so the 400 can only be about the link. "short" has 5 characters, one
    // below the minimum of 6.
    const std::vector<Case> cases = {
        {"the two differ", "new-pass", "new-pazz", 200, "differ"},
        {"too short", "short", "short", 200, "at least 6"},
        {"accepted", "new-pass", "new-pass", 200, "Password changed"},
        {"the same link again", "other-pass", "other-pass", 400, "used already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = setPassword(token, c.password, c.again);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_NE(answer.body.find(c.shows), std::string::npos) << answer.body;
    }
    EXPECT_EQ(login("old-pass").error(), "InvalidEmailOrPassword");
    // The second use of the link must have left the password alone, not merely shown an error
    // page.
    EXPECT_EQ(login("other-pass").error(), "InvalidEmailOrPassword");
    const auto fresh = login("new-pass");
    EXPECT_EQ(fresh.status, 200);
    // The old session and what it minted are dead; the new one works.
    EXPECT_EQ(backend.call("GetUserData", json::object(), ticket).error(), "NotAuthenticated");
    const auto refused = backend.hello(account, oldToken);
    // The rooms have to answer with an error; silence would not do, and front() needs a frame to
    // look at.
    ASSERT_FALSE(refused.empty());
    EXPECT_NE(refused.front().find("\"error\""), std::string::npos) << refused.front();
    // Within the second of the recovery still.
    const auto newToken = backend.call("GetPhotonAuthenticationToken", json::object(),
                                       fresh.body["SessionTicket"].get<std::string>());
    // The clock still stands at the second of the recovery, so ending all sessions issued up to
    // and including that second would refuse this token too.
    const auto welcomed =
        backend.hello(account, newToken.body["PhotonCustomAuthenticationToken"].get<std::string>());
    ASSERT_FALSE(welcomed.empty());
    EXPECT_NE(welcomed.front().find("welcome"), std::string::npos) << welcomed.front();
}

TEST(RecoveryRestart, ARestartDoesNotBringTheEndedSessionsBack) {
    server::storage::TempFolder data;
    // The key is kept outside the block so that both backends share it. With a new key the old
    // token would be refused for its signature, and the test would say nothing about remembered
    // sessions.
    const auto key = server::randomKey();
    std::string account, oldToken;
    {
        // This block ends the first backend before the second one opens the same folder.
        Backend backend(data.path(), testOptions(), {}, key);
        const auto made =
            backend.call("RegisterPlayFabUser",
                         {{"TitleId", "T1"}, {"Email", kEmail}, {"Password", "old-pass"}});
        account = made.body["PlayFabId"];
        oldToken = backend
                       .call("GetPhotonAuthenticationToken", json::object(),
                             made.body["SessionTicket"].get<std::string>())
                       .body["PhotonCustomAuthenticationToken"];
        backend.clock().advance(std::chrono::seconds(5));
        backend.call("SendAccountRecoveryEmail", {{"TitleId", "T1"}, {"Email", kEmail}});
        server::HttpRequest post{"POST", "/recover",
                                 "token=" + recoveryTokenIn(lastMail(data.path())) +
                                     "&password=new-pass&again=new-pass"};
        // Fatal, since without a completed recovery no session has ended and the check after the
        // restart would be pointless.
        ASSERT_EQ(backend.http(post).status, 200);
    }
    // The same folder and key, a fresh process: the clock starts over, the file remembers.
    Backend restarted(data.path(), testOptions(), {}, key);
    const auto refused = restarted.hello(account, oldToken);
    ASSERT_FALSE(refused.empty());
    // The wording matters: a token can also be refused as expired or wrongly signed, and this text
    // shows that the stored revocation was the reason.
    EXPECT_NE(refused.front().find("session ended"), std::string::npos) << refused.front();
}

TEST_F(Recovery, ALinkExpiresAfterAnHour) {
    ASSERT_EQ(askMail().status, 200);
    const auto token = recoveryTokenIn(lastMail(data.path()));
    // 3601 seconds, one past the hour.
    backend.clock().advance(std::chrono::hours(1) + std::chrono::seconds(1));
    const auto answer = setPassword(token, "new-pass", "new-pass");
    EXPECT_EQ(answer.status, 400);
    // An expired link must have no effect at all: the old password still logs in, and the session
    // from before the request is still accepted.
    EXPECT_EQ(login("old-pass").status, 200);
    EXPECT_EQ(backend.call("GetUserData", json::object(), ticket).status, 200);
}

TEST_F(Recovery, AForgedLinkChangesNothing) {
    // As long as a real token, so it has to be refused for being unknown and not for its length.
    EXPECT_EQ(setPassword(std::string(43, 'A'), "new-pass", "new-pass").status, 400);
    // The token decodes to a script tag. The error page may not repeat it unescaped, or the
    // browser would run what the link contains.
    server::HttpRequest page{"GET", "/recover?token=%3Cscript%3E", ""};
    const auto shown = backend.http(page);
    EXPECT_EQ(shown.status, 400);
    EXPECT_EQ(shown.body.find("<script>"), std::string::npos);
    EXPECT_EQ(login("old-pass").status, 200);
}

TEST_F(Recovery, TheLinkNeverPointsAtAHostTheRequestNamed) {
    auto request =
        Backend::request("SendAccountRecoveryEmail", {{"TitleId", "T1"}, {"Email", kEmail}});
    // The account exists and askMail gets 200 for it, so the difference here is the request's
    // headers. This assignment replaces whatever headers the request had.
    request.headers = {{"Host", "attacker.example"}};
    const auto raw = backend.http(request);
    // The request is refused outright, with no mail built on the named host; the outbox check
    // below confirms that nothing was written.
    EXPECT_EQ(raw.status, 503);
    EXPECT_FALSE(std::filesystem::exists(data.path() / "outbox") &&
                 !std::filesystem::is_empty(data.path() / "outbox"));
}

} // namespace
} // namespace backend_test
