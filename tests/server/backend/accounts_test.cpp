// Registration and logins of every kind, and what a session ticket must be.
#include <gtest/gtest.h>

#include "server/storage/sqlite_store.h"
#include "tests/server/backend/backend_fixture.h"

namespace backend_test {
namespace {

// Sends requests to a backend that keeps its data in a temporary folder, and checks the status,
// error name and body of the answers. `call` takes an operation, a body and where needed a ticket;
// `http` takes a whole request, for tests that set the method, the raw body or the peer address.
// Closing one backend and opening another on the same folder plays a restart or a change of
// settings. Tests about expiry and rate limits move the backend's clock by hand.
struct LoginCase {
    const char* name;
    const char* operation;
    json body;
    int status;
    const char* error; ///< "" for success
};

TEST(BackendAccounts, RegistrationAndLoginTable) {
    // Declared before the backend, so it is destroyed after it and the folder outlives its user.
    server::storage::TempFolder data;
    Backend backend(data.path());
    // One account exists before the table runs.
    ASSERT_EQ(backend
                  .call("RegisterPlayFabUser",
                        {{"TitleId", "T1"}, {"Email", "ann@example.com"}, {"Password", "secret1"}})
                  .status,
              200);
    // The rows run in order on one backend, and accounts made by a row stay for the later ones.
    // The duplicate and the email logins rely on ann's account from above, and no row may create
    // device-9, or the 404 row would find it. A wrong password and an unknown address get the same
    // answer, so a caller cannot tell which addresses are registered. The row with CreateAccount
    // "yes" expects 400 and not 404, so the type of the field counts before the missing account
    // does.
    const std::vector<LoginCase> cases = {
        {"six characters are enough",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "bob@example.com"}, {"Password", "123456"}},
         200,
         ""},
        {"five are not",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "cy@example.com"}, {"Password", "12345"}},
         400,
         "InvalidPassword"},
        {"six characters of two bytes each count as six",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"},
          {"Email", "di@example.com"},
          {"Password", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"}},
         200,
         ""},
        {"no at sign",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "example.com"}, {"Password", "secret1"}},
         400,
         "InvalidEmailAddress"},
        {"no domain label",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "ed@localhost"}, {"Password", "secret1"}},
         400,
         "InvalidEmailAddress"},
        {"two dots in a row",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "e..d@example.com"}, {"Password", "secret1"}},
         400,
         "InvalidEmailAddress"},
        {"a quoted local part, as the game's form allows",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "\"j@ne doe\"@example.com"}, {"Password", "secret1"}},
         200,
         ""},
        {"a quoted local part whose closing quote is escaped",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "\"jane\\\"@example.com"}, {"Password", "secret1"}},
         400,
         "InvalidEmailAddress"},
        {"an address literal",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "ip@[192.0.2.7]"}, {"Password", "secret1"}},
         200,
         ""},
        {"an address literal of three groups",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "ip@[192.0.2]"}, {"Password", "secret1"}},
         400,
         "InvalidEmailAddress"},
        {"two at signs",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "a@b@example.com"}, {"Password", "secret1"}},
         400,
         "InvalidEmailAddress"},
        {"a duplicate address, whatever its case",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "Ann@Example.com"}, {"Password", "secret2"}},
         409,
         "EmailAddressNotAvailable"},
        {"another title",
         "RegisterPlayFabUser",
         {{"TitleId", "T2"}, {"Email", "fay@example.com"}, {"Password", "secret1"}},
         400,
         "InvalidTitleId"},
        {"a missing field",
         "RegisterPlayFabUser",
         {{"TitleId", "T1"}, {"Email", "g@example.com"}},
         400,
         "InvalidRequest"},
        {"the right password",
         "LoginWithEmailAddress",
         {{"TitleId", "T1"}, {"Email", "ann@example.com"}, {"Password", "secret1"}},
         200,
         ""},
        {"the address in another case",
         "LoginWithEmailAddress",
         {{"TitleId", "T1"}, {"Email", "ANN@example.com"}, {"Password", "secret1"}},
         200,
         ""},
        {"a wrong password",
         "LoginWithEmailAddress",
         {{"TitleId", "T1"}, {"Email", "ann@example.com"}, {"Password", "secret2"}},
         401,
         "InvalidEmailOrPassword"},
        {"an unknown address",
         "LoginWithEmailAddress",
         {{"TitleId", "T1"}, {"Email", "zed@example.com"}, {"Password", "secret1"}},
         401,
         "InvalidEmailOrPassword"},
        {"a guest who is not there yet, without CreateAccount",
         "LoginWithCustomID",
         {{"TitleId", "T1"}, {"CustomId", "device-9"}},
         404,
         "AccountNotFound"},
        {"CreateAccount of the wrong type",
         "LoginWithCustomID",
         {{"TitleId", "T1"}, {"CustomId", "device-9"}, {"CreateAccount", "yes"}},
         400,
         "InvalidRequest"},
    };
    for (const auto& c : cases) {
        // Names the row in every failure below, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        const auto answer = backend.call(c.operation, c.body);
        EXPECT_EQ(answer.status, c.status) << answer.raw.body;
        // A success must report an empty error name, which is what its row holds.
        EXPECT_EQ(answer.error(), c.error);
        if (c.status == 200) {
            EXPECT_EQ(answer.body["PlayFabId"].get<std::string>().size(), 16u);
            EXPECT_EQ(answer.body["SessionTicket"].get<std::string>().size(), 43u);
        } else {
            // The body repeats the HTTP status, next to a number of its own for the error. The
            // lookup's result is dereferenced unchecked, so a failing row must use an error name
            // that the protocol knows.
            EXPECT_EQ(answer.body["code"], c.status);
            EXPECT_EQ(answer.body["errorCode"],
                      static_cast<int>(*protocol::backendErrorFromName(c.error)));
            EXPECT_FALSE(answer.body["errorMessage"].get<std::string>().empty());
        }
    }
}

TEST(BackendAccounts, AGuestIsCreatedOnceAndFoundAgainAcrossARestart) {
    server::storage::TempFolder data;
    std::string first;
    {
        // Lives in its own block so that it is closed before the second backend opens the same
        // folder; what that one finds can then only come from the stored data.
        Backend backend(data.path());
        const json login = {{"TitleId", "T1"}, {"CustomId", "device-1"}, {"CreateAccount", true}};
        const auto made = backend.call("LoginWithCustomID", login);
        ASSERT_EQ(made.status, 200);
        EXPECT_TRUE(made.body["NewlyCreated"].get<bool>());
        first = made.body["PlayFabId"];
        // The id is written in digits and upper-case A to F; lower case fails.
        for (char c : first)
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << first;
        // The same request again must find the account instead of making a second one: same id,
        // not newly created, but a ticket of its own for the new login.
        const auto again = backend.call("LoginWithCustomID", login);
        EXPECT_FALSE(again.body["NewlyCreated"].get<bool>());
        EXPECT_EQ(again.body["PlayFabId"], first);
        EXPECT_NE(again.body["SessionTicket"], made.body["SessionTicket"]);
        const auto other =
            backend.call("LoginWithCustomID",
                         {{"TitleId", "T1"}, {"CustomId", "device-2"}, {"CreateAccount", true}});
        EXPECT_NE(other.body["PlayFabId"], first);
    }
    Backend restarted(data.path());
    // Leaves out CreateAccount on purpose: a lost account would then answer AccountNotFound, where
    // with the flag it would quietly be made anew.
    const auto found =
        restarted.call("LoginWithCustomID", {{"TitleId", "T1"}, {"CustomId", "device-1"}});
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.body["PlayFabId"], first);
    EXPECT_FALSE(found.body["NewlyCreated"].get<bool>());
}

TEST(BackendAccounts, TheStoreKeepsNoSecretInPlainText) {
    server::storage::TempFolder data;
    std::string ticket;
    {
        // The block closes the backend before the files are read, so the search covers what it
        // leaves behind on disk.
        Backend backend(data.path());
        ticket = backend.guest("device-plain-7f3a").second;
        ASSERT_EQ(backend
                      .call("RegisterPlayFabUser", {{"TitleId", "T1"},
                                                    {"Email", "pw@example.com"},
                                                    {"Password", "hunter2-plain"}})
                      .status,
                  200);
    }
    std::string bytes;
    // Reads every file in the folder as raw bytes, whatever its name, so side files of the
    // database are searched as well as the database itself.
    for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
        std::ifstream in(entry.path(), std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(bytes.find("device-plain-7f3a"), std::string::npos);
    EXPECT_EQ(bytes.find("hunter2-plain"), std::string::npos);
    EXPECT_EQ(bytes.find(ticket), std::string::npos);
    // Proves that the search looked at real data: the registered password's hash is there. Without
    // this check the three above would also pass on an empty folder.
    EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);
}

TEST(BackendAccounts, TicketTable) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    const auto [id, ticket] = backend.guest("device-1");
    // A read with an empty body serves as the probe, so that the ticket alone decides between 200
    // and 401.
    const auto readWith = [&](const std::string& t) {
        return backend.call("GetUserData", json::object(), t);
    };
    EXPECT_EQ(readWith(ticket).status, 200);
    struct Case {
        const char* name;
        std::string ticket;
    };
    // The last row swaps the first character for A, or for B if it is A already, so the result
    // differs from the real ticket whatever that begins with: "Qxy" becomes "Axy" and "Axy"
    // becomes "Bxy".
    const std::vector<Case> cases = {
        {"none", ""},
        {"forged, of the right shape", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"forged, of another shape", "not-a-ticket"},
        {"the ticket with one character changed",
         (ticket.front() == 'A' ? "B" : "A") + ticket.substr(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = readWith(c.ticket);
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(answer.error(), "NotAuthenticated");
    }
    // Expired: a day and a bit later.
    backend.clock().advance(std::chrono::hours(24) + std::chrono::seconds(1));
    EXPECT_EQ(readWith(ticket).error(), "NotAuthenticated");
    // Logging in again as the same guest after the jump gives a working ticket, so it was the old
    // ticket that ran out and not the account.
    EXPECT_EQ(readWith(backend.guest("device-1").second).status, 200);
}

TEST(BackendAccounts, LoginsAreRateLimitedPerAccountAndPerAddress) {
    server::storage::TempFolder data;
    auto options = testOptions();
    // Three logins in a row per account and five per address, with one more earned every 100
    // seconds. The account's limit is the smaller, so it is the first to be reached.
    options.perAccount = {.rate = 0.01, .burst = 3};
    options.perAddress = {.rate = 0.01, .burst = 5};
    Backend backend(data.path(), options);
    const json login = {{"TitleId", "T1"}, {"CustomId", "device-1"}, {"CreateAccount", true}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(backend.call("LoginWithCustomID", login).status, 200);
    // The account has used its three. This refused attempt still counts against the address, which
    // leaves it 5 - 4 = 1 request.
    const auto refused = backend.call("LoginWithCustomID", login);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.error(), "TooManyRequests");
    // Another account from the same address gets the address's last request, then nothing.
    auto other = login;
    other["CustomId"] = "device-2";
    EXPECT_EQ(backend.call("LoginWithCustomID", other).status, 200);
    // device-2 has logins of its own left, so this refusal comes from the address.
    EXPECT_EQ(backend.call("LoginWithCustomID", other).error(), "TooManyRequests");
    auto request = Backend::request("LoginWithCustomID", other);
    // The same account from a fresh address gets through, which shows that the two budgets are
    // kept apart.
    request.peerAddress = "192.0.2.99";
    EXPECT_EQ(backend.http(request).status, 200);
    // The budget refills with time.
    backend.clock().advance(std::chrono::seconds(1000));
    // 1000 seconds at 0.01 a second earn 10 requests, more than either burst.
    EXPECT_EQ(backend.call("LoginWithCustomID", login).status, 200);
}

TEST(BackendAccounts, BadRequestsAreRefusedWithTheirCodes) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    struct Case {
        const char* name;
        server::HttpRequest request;
        int status;
        const char* error;
    };
    auto get = Backend::request("GetUserData", json::object());
    get.method = "GET";
    auto big = Backend::request("GetUserData", json::object());
    // One byte over 64 KiB. Spaces are not JSON either, so the expected 413 instead of 400 means
    // that the size is judged before the body is parsed.
    big.body = std::string(64 * 1024 + 1, ' ');
    auto notJson = Backend::request("GetUserData", json::object());
    // Cut off in the middle of the array, so parsing fails; the next request parses but is no
    // object.
    notJson.body = "{\"Keys\": [";
    auto array = Backend::request("GetUserData", json::object());
    array.body = "[]";
    // No request here is given a ticket, yet none expects NotAuthenticated: these faults are
    // answered ahead of the session check.
    const std::vector<Case> cases = {
        {"unknown operation", Backend::request("DeleteEverything", json::object()), 404,
         "UnknownOperation"},
        {"the prefix alone", Backend::request("", json::object()), 404, "UnknownOperation"},
        {"not a POST", get, 400, "InvalidRequest"},
        {"over the body limit", big, 413, "RequestTooLarge"},
        {"not JSON", notJson, 400, "InvalidRequest"},
        {"JSON but not an object", array, 400, "InvalidRequest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto raw = backend.http(c.request);
        EXPECT_EQ(raw.status, c.status);
        // `http` returns the body as text, so it is parsed here. A missing "error" member reads as
        // "" and fails the comparison instead of throwing.
        EXPECT_EQ(json::parse(raw.body).value("error", ""), c.error);
        EXPECT_EQ(raw.contentType, "application/json");
    }
}

} // namespace
} // namespace backend_test

namespace backend_test {
namespace {

TEST(BackendAccounts, ALoginRehashesAPasswordOfOlderSettings) {
    server::storage::TempFolder data;
    // Serves as the body of both the registration and the logins, which take the same fields.
    const json login = {{"TitleId", "T1"}, {"Email", "old@example.com"}, {"Password", "secret1"}};
    {
        Backend backend(data.path());
        ASSERT_EQ(backend.call("RegisterPlayFabUser", login).status, 200);
    }
    // Opens the database directly, past the backend, and is called only while no backend has it
    // open. The account must exist, since the result is dereferenced at once.
    const auto storedHash = [&] {
        server::storage::SqliteStore store(server::storage::SqliteStore::fileIn(data.path()));
        return store.accountByEmail("old@example.com")->passwordHash;
    };
    const auto before = storedHash();
    auto raised = testOptions();
    // Raises the cost of new hashes, so the one stored under the first settings now counts as
    // outdated.
    raised.passwords.memoryBytes *= 2;
    {
        Backend backend(data.path(), raised);
        // The old hash must still verify under the new settings. A login is the moment to replace
        // it, because only then is the plain password at hand.
        EXPECT_EQ(backend.call("LoginWithEmailAddress", login).status, 200);
    }
    const auto after = storedHash();
    EXPECT_NE(after, before);
    // A new salt alone would make the hashes differ, so this checks that the new one really
    // carries the raised settings.
    EXPECT_FALSE(server::backend::PasswordHasher(raised.passwords).needsRehash(after));
    Backend backend(data.path(), raised);
    // The replaced hash must still accept the same password.
    EXPECT_EQ(backend.call("LoginWithEmailAddress", login).status, 200);
}

TEST(BackendAccounts, MetricsCountLoginsWritesAndErrorsByName) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    // A first guest login counts twice, once as a login and once as a registration, which is why
    // both totals below are 1.
    const auto ticket = backend.guest("device").second;
    backend.call("UpdateUserData", {{"Data", {{"A", "1"}}}}, ticket);
    backend.call("GetUserData", json::object(), "forged");
    backend.call("GetUserData", json::object(), "forged");
    const auto metrics = backend.http({"GET", "/metrics", ""}).body;
    // The line break at the end pins the whole number: without it, "total 1" would also match
    // "total 12". The last entry has neither count nor line break, as only the presence of the
    // commit timings is checked.
    for (const auto* line :
         {"marbolt_backend_logins_total 1\n", "marbolt_backend_registrations_total 1\n",
          "marbolt_backend_data_writes_total 1\n",
          "marbolt_backend_errors_total{error=\"NotAuthenticated\"} 2\n",
          "marbolt_store_commit_seconds_bucket{le=\"+Inf\"}"})
        EXPECT_NE(metrics.find(line), std::string::npos) << line << "\n" << metrics;
}

} // namespace
} // namespace backend_test
