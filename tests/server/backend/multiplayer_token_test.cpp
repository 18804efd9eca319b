// The multiplayer token: accepted by the rooms hello, names its session, capped, and dead with
// its session even across a restart. And logs that never show a secret.
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "tests/server/backend/backend_fixture.h"

namespace backend_test {
namespace {

// The token comes out of the reply by a conversion to std::string, so a reply without that field
// throws here and does not hand the caller an empty token.
std::string tokenOf(Backend& backend, const std::string& ticket) {
    return backend.call("GetPhotonAuthenticationToken", {{"PhotonApplicationId", "app"}}, ticket)
        .body["PhotonCustomAuthenticationToken"];
}

// Looks at the first frame alone. No frames at all counts as not welcomed, so a false result
// covers both a refusal and silence.
bool welcomed(const std::vector<std::string>& frames) {
    return !frames.empty() && frames.front().find("welcome") != std::string::npos;
}

TEST(MultiplayerToken, NamesItsSessionAndIsCapped) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    const auto [id, ticket] = backend.guest("device");
    const auto token = tokenOf(backend, ticket);
    // The token goes to the rooms, so it must not carry the session ticket inside it: whoever
    // holds the token would otherwise hold the backend session too.
    EXPECT_EQ(token.find(ticket), std::string::npos);
    const auto verdict = server::verifyToken(backend.key(), token, id, server::kMultiplayerPurpose,
                                             backend.clock().unixSeconds());
    // Fatal on purpose: std::get below throws if the verdict holds some other alternative than the
    // claims.
    ASSERT_TRUE(std::holds_alternative<server::TokenClaims>(verdict));
    const auto& claims = std::get<server::TokenClaims>(verdict);
    EXPECT_EQ(claims.keyId, server::keyIdOf(backend.key()));
    EXPECT_EQ(claims.session.size(), 16u);
    // The clock has not moved since the token was made, so this difference is its whole lifetime:
    // at most 2 * 3600 = 7200 seconds.
    EXPECT_LE(claims.expiresUnix - backend.clock().unixSeconds(), 2 * 3600);
    // Another session of the same account has another id.
    const auto other = tokenOf(backend, backend.guest("device").second);
    const auto otherClaims = std::get<server::TokenClaims>(server::verifyToken(
        backend.key(), other, id, server::kMultiplayerPurpose, backend.clock().unixSeconds()));
    EXPECT_NE(otherClaims.session, claims.session);
    EXPECT_TRUE(welcomed(backend.hello(id, token)));
    // The same token passes under its own account and fails under another name, so the user given
    // in the hello has to match the one signed into the token.
    EXPECT_FALSE(welcomed(backend.hello("SOMEONEELSE00000", token)));
    // 7201 seconds, one past the longest lifetime allowed above, so the token has run out whatever
    // lifetime within the cap it was given.
    backend.clock().advance(std::chrono::hours(2) + std::chrono::seconds(1));
    EXPECT_FALSE(welcomed(backend.hello(id, token)));
}

TEST(MultiplayerToken, AToolsTokenStillOpensTheRooms) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    // Signed from a user, a purpose and an expiry 60 seconds ahead, with no session given. The
    // rooms must not insist on a session, or tokens made this way would stop working.
    const auto tool = server::signToken(backend.key(), "tester", server::kMultiplayerPurpose,
                                        backend.clock().unixSeconds() + 60);
    EXPECT_TRUE(welcomed(backend.hello("tester", tool)));
}

TEST(MultiplayerToken, ATokenOfAnotherKeyIsRefused) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    // The same claims are signed twice below, first with a random key and then with the backend's
    // own. The key is the one difference, so the refusal cannot come from the user, the purpose or
    // the expiry.
    server::TokenClaims claims{"tester",
                               std::string(server::kMultiplayerPurpose),
                               backend.clock().unixSeconds() + 60,
                               "0123456789abcdef",
                               backend.clock().unixSeconds(),
                               ""};
    EXPECT_FALSE(
        welcomed(backend.hello("tester", server::signSessionToken(server::randomKey(), claims))));
    EXPECT_TRUE(welcomed(backend.hello("tester", server::signSessionToken(backend.key(), claims))));
}

TEST(MultiplayerToken, RevokedSessionsStayRevokedAfterARestart) {
    server::storage::TempFolder data;
    server::TokenClaims claims;
    claims.user = "ACCOUNT000000001";
    claims.purpose = std::string(server::kMultiplayerPurpose);
    claims.session = "s1";
    claims.issuedUnix = 100;
    {
        // This object lives in its own block so that it is gone before the second one opens the
        // same file. What the second one knows must then come from disk and not from memory.
        server::SessionRevocations revocations(server::SessionRevocations::fileIn(data.path()));
        EXPECT_FALSE(revocations.revoked(claims));
        // The limit is inclusive: a session issued at 100 is revoked by a limit of 100, while one
        // issued at 101 is not.
        revocations.revokeUpTo(claims.user, 100);
        EXPECT_TRUE(revocations.revoked(claims));
    }
    server::SessionRevocations reopened(server::SessionRevocations::fileIn(data.path()));
    EXPECT_TRUE(reopened.revoked(claims));
    auto later = claims;
    later.issuedUnix = 101; // a session after the revocation
    EXPECT_FALSE(reopened.revoked(later));
    auto tool = claims;
    // User and issue time still match the revocation, so the empty session alone is what exempts
    // these claims.
    tool.session.clear(); // a tool's token names no session
    EXPECT_FALSE(reopened.revoked(tool));
}

TEST(MultiplayerToken, LogsNameAccountsButNeverSecrets) {
    // The sink writes into this stream by reference, which is why the previous logger is put back
    // before the test returns and the stream goes away.
    std::ostringstream captured;
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>(
        "capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(captured)));
    server::log::setLevel(server::log::Level::Debug);
    std::vector<std::string> secrets;
    std::string account;
    {
        // The backend is built and destroyed inside this block while the capturing logger is in
        // place, so what it logs at startup and shutdown is searched as well.
        server::storage::TempFolder data;
        Backend backend(data.path());
        const auto made = backend.call(
            "RegisterPlayFabUser",
            {{"TitleId", "T1"}, {"Email", "log@example.com"}, {"Password", "pass-word-1"}});
        account = made.body["PlayFabId"];
        secrets.push_back(made.body["SessionTicket"]);
        const auto login = backend.call(
            "LoginWithEmailAddress",
            {{"TitleId", "T1"}, {"Email", "log@example.com"}, {"Password", "pass-word-1"}});
        secrets.push_back(login.body["SessionTicket"]);
        // At this point back() is the login ticket at index 1. The token made from it becomes
        // index 2.
        secrets.push_back(tokenOf(backend, secrets.back()));
        const auto [guest, guestTicket] = backend.guest("guest-device-id");
        secrets.push_back(guestTicket);
        // The device id is all that backend.guest is given to obtain a ticket, so it counts as a
        // secret just like a password.
        secrets.emplace_back("guest-device-id");
        secrets.emplace_back("pass-word-1");
        backend.call("SendAccountRecoveryEmail", {{"TitleId", "T1"}, {"Email", "log@example.com"}});
        secrets.push_back(recoveryTokenIn(lastMail(data.path())));
        // Index 2 is the multiplayer token, after the registration ticket at 0 and the login
        // ticket at 1. A secret pushed before it would shift the index and send something else in
        // the hello.
        backend.hello(account, secrets[2]);
    }
    spdlog::set_default_logger(previous);
    server::log::setLevel(server::log::Level::Info);
    const auto text = captured.str();
    // Shows that the capture worked. With an empty log the search for secrets below would pass
    // without proving anything.
    EXPECT_NE(text.find(account), std::string::npos) << text;
    for (const auto& secret : secrets) {
        // Searching for an empty string succeeds at position 0, so a secret that was never filled
        // in would look like a leak. This check tells the two apart.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

} // namespace
} // namespace backend_test
