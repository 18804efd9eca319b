// Profile data: who reads and writes what, the limits, and the order of concurrent writes.
#include <gtest/gtest.h>

#include "tests/server/backend/backend_fixture.h"

namespace backend_test {
namespace {

TEST(BackendProfile, PermissionMatrix) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    const auto [ann, annTicket] = backend.guest("ann-device");
    const auto [bob, bobTicket] = backend.guest("bob-device");
    // The two writes go in separate requests because the permission belongs to the request, not to
    // a key: Coins becomes Public here, and Secret is written next with no permission named.
    ASSERT_EQ(backend
                  .call("UpdateUserData", {{"Data", {{"Coins", "100"}}}, {"Permission", "Public"}},
                        annTicket)
                  .status,
              200);
    ASSERT_EQ(backend.call("UpdateUserData", {{"Data", {{"Secret", "s"}}}}, annTicket).status, 200);

    struct Case {
        const char* name;
        std::string ticket;
        json request;
        std::vector<std::string> keys; ///< what the answer holds
    };
    // Keys that are missing, or that the reader may not see, are left out of a 200 answer and
    // raise no error. Asking for Secret and Missing gives Secret, and Bob asking for Ann's Secret
    // by name gets an empty result.
    const std::vector<Case> reads = {
        {"own, every key", annTicket, json::object(), {"Coins", "Secret"}},
        {"own by id", annTicket, {{"PlayFabId", ann}}, {"Coins", "Secret"}},
        {"own, some keys", annTicket, {{"Keys", {"Secret", "Missing"}}}, {"Secret"}},
        {"another's: Public only", bobTicket, {{"PlayFabId", ann}}, {"Coins"}},
        {"another's Private key asked by name",
         bobTicket,
         {{"PlayFabId", ann}, {"Keys", {"Secret"}}},
         {}},
        {"own, empty", bobTicket, json::object(), {}},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.name);
        const auto answer = backend.call("GetUserData", c.request, c.ticket);
        ASSERT_EQ(answer.status, 200) << answer.raw.body;
        // The keys are collected in the order the json object yields them, which is sorted. The
        // expected lists have to be in alphabetical order too, or the comparison fails on order
        // alone.
        std::vector<std::string> keys;
        for (const auto& [key, record] : answer.body["Data"].items()) {
            keys.push_back(key);
            EXPECT_TRUE(record.contains("Value"));
            // An exact time can be expected because the backend runs on the test's clock, which
            // nobody advances in this test.
            EXPECT_EQ(record["LastUpdated"], "2027-01-15T08:00:00Z");
        }
        EXPECT_EQ(keys, c.keys);
    }
    // The write of Secret named no permission, so this pins the default: Private.
    EXPECT_EQ(backend.call("GetUserData", {{"PlayFabId", ann}}, annTicket)
                  .body["Data"]["Secret"]["Permission"],
              "Private");
    // An unknown account is an error, unlike a known account with nothing visible, which gives 200
    // and no keys.
    EXPECT_EQ(backend.call("GetUserData", {{"PlayFabId", "0000000000000000"}}, bobTicket).error(),
              "AccountNotFound");

    // An outsider's write names the other account, but only ever lands on its own.
    const auto write = backend.call(
        "UpdateUserData", {{"PlayFabId", ann}, {"Data", {{"Coins", "999999"}}}}, bobTicket);
    EXPECT_EQ(write.status, 200);
    // Read back with Ann's own ticket, so a change to her data would show whatever its permission.
    const auto annData = backend.call("GetUserData", json::object(), annTicket).body["Data"];
    EXPECT_EQ(annData["Coins"]["Value"], "100");
    EXPECT_EQ(backend.call("GetUserData", json::object(), bobTicket).body["Data"]["Coins"]["Value"],
              "999999");
    // A removal by the outsider changes nothing of the owner either.
    backend.call("UpdateUserData", {{"PlayFabId", ann}, {"Data", {{"Coins", nullptr}}}}, bobTicket);
    EXPECT_EQ(backend.call("GetUserData", json::object(), annTicket).body["Data"]["Coins"]["Value"],
              "100");
}

TEST(BackendProfile, WritesReplaceKeyByKeyAndNullRemoves) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    const auto ticket = backend.guest("device").second;
    backend.call("UpdateUserData", {{"Data", {{"A", "1"}, {"B", "2"}}}}, ticket);
    // 61 seconds take the time from 08:00:00 to 08:01:01, so the timestamp of B shows that the
    // second write set it and the first did not.
    backend.clock().advance(std::chrono::seconds(61));
    // One request mixes the three outcomes: B is replaced, A is removed by null, and C is stored
    // as an empty text. Null alone removes; an empty value remains a key that can be read.
    backend.call("UpdateUserData", {{"Data", {{"B", "3"}, {"A", nullptr}, {"C", ""}}}}, ticket);
    const auto read = backend.call("GetUserData", json::object(), ticket).body["Data"];
    EXPECT_FALSE(read.contains("A"));
    EXPECT_EQ(read["B"]["Value"], "3");
    EXPECT_EQ(read["B"]["LastUpdated"], "2027-01-15T08:01:01Z");
    EXPECT_EQ(read["C"]["Value"], "");
}

TEST(BackendProfile, LimitsTable) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    // One account serves the whole table, so each accepted case leaves its data behind for the
    // next and the order of the cases matters.
    const auto ticket = backend.guest("device").second;
    json many = json::object();
    for (int i = 0; i < 33; ++i)
        many["K" + std::to_string(i)] = "v";
    json half = json::object();
    json more = json::object();
    // Each entry is 4 bytes of key and 9,999 of value, 10,003 together, and five of them make the
    // total. Each value stays below the 10,000 limit for a single one.
    for (int i = 0; i < 5; ++i)
        half["Big" + std::to_string(i)] = std::string(9'999, 'x'); // 50 015 bytes with the keys
    // 5 bytes of key and 9,000 of value make 9,005, times four.
    for (int i = 0; i < 4; ++i)
        more["More" + std::to_string(i)] = std::string(9'000, 'x'); // 36 020
    struct Case {
        const char* name;
        json data;
        int status;
        const char* error;
    };
    // The accepted cases K, Big and More fill the account to a little over 96,000 bytes. Last
    // would add 5,004 and pass 100,000, so it is refused. Replacing Big0 with a value of the same
    // length leaves the total alone, but would be refused as well if the old value were still
    // counted.
    const std::vector<Case> cases = {
        {"33 keys in one request", many, 400, "DataLimitExceeded"},
        {"a key of 65 bytes", {{std::string(65, 'k'), "v"}}, 400, "InvalidKey"},
        {"an empty key", {{"", "v"}}, 400, "InvalidKey"},
        {"a key with a line break", {{"a\nb", "v"}}, 400, "InvalidKey"},
        {"a value of 10 001 bytes", {{"K", std::string(10'001, 'v')}}, 400, "DataLimitExceeded"},
        {"a value of 10 000 bytes", {{"K", std::string(10'000, 'v')}}, 200, ""},
        {"a value that is not text", {{"K", 5}}, 400, "InvalidRequest"},
        {"half the account's room", half, 200, ""},
        {"to 96 037 bytes", more, 200, ""},
        {"past the account's 100 000 bytes",
         {{"Last", std::string(5'000, 'x')}},
         400,
         "DataLimitExceeded"},
        {"a replaced value counts once", {{"Big0", std::string(9'999, 'y')}}, 200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = backend.call("UpdateUserData", {{"Data", c.data}}, ticket);
        EXPECT_EQ(answer.status, c.status) << answer.raw.body;
        EXPECT_EQ(answer.error(), c.error);
    }
    // A refused write changed nothing.
    const auto read = backend.call("GetUserData", json::object(), ticket).body["Data"];
    // K, five Big and four More make ten. Had part of the 33-key request been stored before its
    // refusal, the count would be higher.
    EXPECT_EQ(read.size(), 10u);
    EXPECT_FALSE(read.contains("Last"));
    // The later write of the number 5 to this same key was refused, and the text stored before it
    // has to survive.
    EXPECT_EQ(read["K"]["Value"], std::string(10'000, 'v'));
}

TEST(BackendProfile, TheLastAcknowledgedOfConcurrentWritesWins) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    const auto first = backend.guest("device").second;
    // Logging in again with the same device id gives a second ticket for the same account, so the
    // writes below compete for one key from two sessions.
    const auto second = backend.guest("device").second; // the same account, another session
    std::vector<std::string> acknowledged;
    int answered = 0;
    constexpr int kWrites = 200;
    for (int i = 0; i < kWrites; ++i) {
        const auto value = std::string(i % 2 ? "b" : "a") + std::to_string(i);
        // Each value is written whole or not at all; a long one shows any mix-up.
        backend.send(Backend::request("UpdateUserData",
                                      {{"Data", {{"Coins", value + std::string(500, 'x')}}}},
                                      i % 2 ? second : first),
                     [&, value](const server::HttpResponse& r) {
                         // The value is captured by copy because the answer may come after its
                         // loop turn has ended. The counters are captured by reference and live on
                         // until runUntil has seen all the answers.
                         ++answered;
                         if (r.status == 200)
                             acknowledged.push_back(value);
                     });
    }
    backend.runUntil([&] { return answered == kWrites; });
    // All the writes must succeed. This also makes back() below valid, since the list cannot be
    // empty.
    ASSERT_EQ(acknowledged.size(), static_cast<size_t>(kWrites));
    const auto read = backend.call("GetUserData", json::object(), first).body["Data"];
    // The expected winner is the last in order of acknowledgement, not of sending, so the test
    // makes no assumption about how the backend orders the two sessions.
    EXPECT_EQ(read["Coins"]["Value"], acknowledged.back() + std::string(500, 'x'));
}

} // namespace
} // namespace backend_test
