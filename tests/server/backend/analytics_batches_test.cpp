// Analytics batches against the real core and a real SQLite file: each batch kept once whoever
// resends it, the sender taken from the ticket, and every bad batch refused with nothing kept.
#include <gtest/gtest.h>

#include "server/storage/sqlite.h"
#include "server/storage/sqlite_store.h"
#include "tests/server/backend/backend_fixture.h"

namespace backend_test {
namespace {

// The default sender of batch(), and the device the tests read the store back by. Sends under it
// within one test share one rate budget, so a test that sends many batches must move the clock or
// use another device.
constexpr const char* kDevice = "device-0123456789abcdef";

// Leaves out PlayFabId: a test that claims an account adds that key itself. Nothing is checked
// here, so the refusal table can pass a short device id or an empty event list.
json batch(const std::string& batchId, json events, const std::string& deviceId = kDevice) {
    return {{"DeviceId", deviceId}, {"BatchId", batchId}, {"Events", std::move(events)}};
}

// Only the second event has Params, so one batch covers both shapes. Its keys are given with seats
// before mode, while json keeps object keys sorted; the stored text therefore begins with mode.
json twoEvents() {
    return json::array({{{"Name", "Started 2 Player Match"}, {"Time", 1'700'000'000'000}},
                        {{"Name", "Created Private Table"},
                         {"Time", 1'700'000'001'000},
                         {"Params", {{"seats", 4}, {"mode", "Classic"}}}}});
}

// An empty ticket leaves the Authorization header out altogether. That is the sender known by its
// device alone, which the server treats differently from a header with an unknown ticket.
server::HttpRequest post(const json& body, const std::string& ticket = {}) {
    server::HttpRequest request{"POST", "/analytics/WriteEvents", body.dump()};
    request.peerAddress = "192.0.2.7";
    if (!ticket.empty())
        request.headers.emplace_back("Authorization", "Bearer " + ticket);
    return request;
}

Answer send(Backend& backend, const server::HttpRequest& request) {
    auto raw = backend.http(request);
    Answer answer{raw.status, json::parse(raw.body, nullptr, false), raw};
    // With exceptions off, a body that is not JSON parses to a discarded value, and a lookup by
    // key on that throws. Null can still be indexed, and error() gives an empty string for it.
    if (answer.body.is_discarded())
        answer.body = nullptr;
    return answer;
}

/// Rows of the store file, read through a connection of its own as an operator would.
class StoreFile {
public:
    // Opens the same path the server's store uses. As a separate connection it sees only what has
    // been committed, so a row counted here is really in the file and not just pending in the
    // server.
    explicit StoreFile(const std::filesystem::path& dataDir)
        : db_(server::storage::SqliteStore::fileIn(dataDir), false, true) {}

    // Reads the first column of the first row. A count(*) query yields a row even for an empty
    // table, so 0 means no rows and -1 means the query gave none.
    int64_t count(const std::string& sql) {
        server::storage::sqlite::Statement query(db_, sql);
        return query.step() ? query.integer(0) : -1;
    }
    int64_t events() { return count("SELECT count(*) FROM analytics_events"); }
    int64_t batches() { return count("SELECT count(*) FROM analytics_batches"); }
    /// The account a batch was kept under, "NULL" for none.
    std::string accountOf(const std::string& batchId) {
        // coalesce turns an SQL NULL into the text "NULL", which keeps a batch stored without an
        // account apart from a batch that is not there at all ("absent").
        server::storage::sqlite::Statement query(
            db_, "SELECT coalesce(account_id, 'NULL') FROM analytics_batches WHERE batch_id = ?1");
        query.bind(1, batchId);
        return query.step() ? query.text(0) : "absent";
    }

private:
    server::storage::sqlite::Database db_;
};

/// The value of one metrics line ("name{labels}"), or -1.
double metric(Backend& backend, const std::string& line) {
    const auto text = backend.http({"GET", "/metrics", ""}).body;
    // The newline before and the space after make the match a whole name at the start of a line; a
    // mention in the middle of a comment line or a longer name does not count.
    const auto at = text.find("\n" + line + " ");
    if (at == std::string::npos)
        return -1;
    // The 2 skips that newline and that space: a 7-letter name found at 10 has its value at 19.
    // stod stops at the end of the number.
    return std::stod(text.substr(at + line.size() + 2));
}

TEST(AnalyticsBatches, ABatchSentTwiceIsKeptOnceAndSurvivesARestart) {
    server::storage::TempFolder data;
    std::string player;
    {
        // The inner scope destroys this server before the next one opens the same folder. The
        // folder and the player's id are declared outside it because the checks after the restart
        // need them.
        Backend backend(data.path());
        const auto [id, ticket] = backend.guest("ann-device");
        player = id;
        const auto first =
            send(backend, post(batch("batch-0000000000000001", twoEvents()), ticket));
        ASSERT_EQ(first.status, 200) << first.raw.body;
        EXPECT_EQ(first.body, (json{{"Stored", 2}, {"Repeated", false}}));
        const auto again =
            send(backend, post(batch("batch-0000000000000001", twoEvents()), ticket));
        ASSERT_EQ(again.status, 200) << again.raw.body;
        // Stored is the size of the batch as kept, not the number of rows this request added, so a
        // repeat also answers 2.
        EXPECT_EQ(again.body, (json{{"Stored", 2}, {"Repeated", true}}));
        // A resend without the ticket (the session ended meanwhile) is the same batch too.
        EXPECT_EQ(
            send(backend, post(batch("batch-0000000000000001", twoEvents()))).body["Repeated"],
            true);

        StoreFile file(data.path());
        EXPECT_EQ(file.batches(), 1);
        EXPECT_EQ(file.events(), 2);
        // The last resend had no ticket, yet the account of the first send stays: a repeat does
        // not rewrite the row.
        EXPECT_EQ(file.accountOf("batch-0000000000000001"), player);
        EXPECT_EQ(metric(backend, "marbolt_analytics_batches_total{result=\"stored\"}"), 1);
        // Two repeats, one with the ticket and one without. The event counter below stays at 2
        // because repeats add nothing to it.
        EXPECT_EQ(metric(backend, "marbolt_analytics_batches_total{result=\"repeated\"}"), 2);
        EXPECT_EQ(metric(backend, "marbolt_analytics_events_total"), 2);
    }
    // The new core shares only the data folder with the old one, so it can know the batch only
    // from the file.
    Backend restarted(data.path());
    EXPECT_EQ(send(restarted, post(batch("batch-0000000000000001", twoEvents()))).body["Repeated"],
              true);
    server::storage::SqliteStore store(server::storage::SqliteStore::fileIn(data.path()));
    const auto kept = store.eventBatches(kDevice);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].accountId, player);
    ASSERT_EQ(kept[0].events.size(), 2u);
    EXPECT_EQ(kept[0].events[1].name, "Created Private Table");
    EXPECT_EQ(kept[0].events[1].params, R"({"mode":"Classic","seats":4})");
    // The time is the sender's own, in milliseconds. The server's virtual clock starts at
    // 1,800,000,000 seconds, so a time taken from the server would be clearly later.
    EXPECT_EQ(kept[0].events[1].deviceTimeMs, 1'700'000'001'000);
}

TEST(AnalyticsBatches, TheSenderIsTheTicketsAccountOrTheDeviceAlone) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    const auto [ann, annTicket] = backend.guest("ann-device");
    const auto [bob, bobTicket] = backend.guest("bob-device");
    struct Case {
        const char* name;
        std::string ticket;
        std::optional<std::string> claim;
        int status;
        std::string kept; ///< the account kept, "NULL" for the device alone, "absent"
    };
    const std::vector<Case> cases = {
        {"ticket alone", annTicket, std::nullopt, 200, ann},
        {"ticket and its own account", bobTicket, bob, 200, bob},
        {"no ticket: the device's only", "", std::nullopt, 200, "NULL"},
        {"another's account with a ticket", annTicket, bob, 403, "absent"},
        {"an account without a ticket", "", ann, 403, "absent"},
        {"a ticket the server never issued", "forged-ticket", std::nullopt, 401, "absent"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own batch id; with a shared one, a row kept by an earlier case would
        // hide that a refused batch left nothing.
        const auto batchId = "sender-case-000000" + std::to_string(n++);
        auto body = batch(batchId, twoEvents());
        // The key is added only for a claim, so "no claim" is a missing key and not an empty or
        // null one.
        if (c.claim)
            body["PlayFabId"] = *c.claim;
        const auto answer = send(backend, post(body, c.ticket));
        EXPECT_EQ(answer.status, c.status) << answer.raw.body;
        EXPECT_EQ(StoreFile(data.path()).accountOf(batchId), c.kept);
    }
}

TEST(AnalyticsBatches, BadBatchesAreRefusedWithTheirReasonAndNothingIsKept) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    ASSERT_EQ(send(backend, post(batch("taken-batch-00000001", twoEvents()))).status, 200);

    // The inner braces wrap the event in a one-element array, so even a plain string arrives as a
    // list holding one bad event.
    const auto withEvent = [](const json& event) { return batch("bad-batch-0000000001", {event}); };
    json manyParams = json::object();
    for (int i = 0; i < 26; ++i)
        manyParams["p" + std::to_string(i)] = i;
    json tooMany = json::array();
    // 101 tiny events come to less than 3 kB, so this batch is refused for its count and not for
    // its size.
    for (int i = 0; i < 101; ++i)
        tooMany.push_back({{"Name", "e"}, {"Time", i}});

    struct Case {
        const char* name;
        // Text rather than json, so that a cut-off body can be sent as it is; the loop below
        // builds its request by hand for the same reason.
        std::string body;
        int status;
        const char* error;
    };
    // A row should break one rule, or the expected error depends on the order of the checks. The
    // oversized body does depend on it: its 70,000-character param is also too long a value, yet
    // 413 is expected, so size is judged before content.
    const std::vector<Case> cases = {
        {"not JSON", "{\"DeviceId\":", 400, "InvalidRequest"},
        {"a list, not an object", "[]", 400, "InvalidRequest"},
        {"no DeviceId", json{{"BatchId", "bad-batch-0000000001"}, {"Events", twoEvents()}}.dump(),
         400, "InvalidRequest"},
        {"DeviceId too short", batch("bad-batch-0000000001", twoEvents(), "short").dump(), 400,
         "InvalidRequest"},
        {"DeviceId with a slash",
         batch("bad-batch-0000000001", twoEvents(), "../../etc/passwd-x").dump(), 400,
         "InvalidRequest"},
        {"BatchId a number",
         json{{"DeviceId", kDevice}, {"BatchId", 12}, {"Events", twoEvents()}}.dump(), 400,
         "InvalidRequest"},
        {"no events", batch("bad-batch-0000000001", json::array()).dump(), 400, "InvalidRequest"},
        {"101 events", batch("bad-batch-0000000001", tooMany).dump(), 413, "BatchTooLarge"},
        {"body over the limit",
         withEvent({{"Name", "e"}, {"Time", 1}, {"Params", {{"pad", std::string(70'000, 'x')}}}})
             .dump(),
         413, "BatchTooLarge"},
        {"event not an object", withEvent("Started").dump(), 400, "InvalidRequest"},
        {"name too long", withEvent({{"Name", std::string(41, 'n')}, {"Time", 1}}).dump(), 400,
         "InvalidRequest"},
        {"name with a newline", withEvent({{"Name", "a\nb"}, {"Time", 1}}).dump(), 400,
         "InvalidRequest"},
        {"empty name", withEvent({{"Name", ""}, {"Time", 1}}).dump(), 400, "InvalidRequest"},
        {"no time", withEvent({{"Name", "e"}}).dump(), 400, "InvalidRequest"},
        {"time before 1970", withEvent({{"Name", "e"}, {"Time", -5}}).dump(), 400,
         "InvalidRequest"},
        {"time as text", withEvent({{"Name", "e"}, {"Time", "noon"}}).dump(), 400,
         "InvalidRequest"},
        {"params a list", withEvent({{"Name", "e"}, {"Time", 1}, {"Params", {1, 2}}}).dump(), 400,
         "InvalidRequest"},
        {"26 params", withEvent({{"Name", "e"}, {"Time", 1}, {"Params", manyParams}}).dump(), 400,
         "InvalidRequest"},
        {"a param key with a space",
         withEvent({{"Name", "e"}, {"Time", 1}, {"Params", {{"a b", 1}}}}).dump(), 400,
         "InvalidRequest"},
        {"a param value too long",
         withEvent({{"Name", "e"}, {"Time", 1}, {"Params", {{"k", std::string(101, 'v')}}}}).dump(),
         400, "InvalidRequest"},
        {"a param value an object",
         withEvent({{"Name", "e"}, {"Time", 1}, {"Params", {{"k", {{"x", 1}}}}}}).dump(), 400,
         "InvalidRequest"},
        {"a taken batch id with other events",
         batch("taken-batch-00000001", json::array({{{"Name", "other"}, {"Time", 3}}})).dump(), 409,
         "BatchIdReused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server::HttpRequest request{"POST", "/analytics/WriteEvents", c.body};
        request.peerAddress = "192.0.2.8";
        const auto answer = send(backend, request);
        EXPECT_EQ(answer.status, c.status) << answer.raw.body;
        EXPECT_EQ(answer.error(), c.error);
        EXPECT_FALSE(answer.body.value("errorMessage", "").empty());
    }
    const auto get = send(backend, {"GET", "/analytics/WriteEvents", ""});
    EXPECT_EQ(get.status, 400);

    StoreFile file(data.path());
    // Only the batch accepted at the start is left, with its two events: the 409 row neither
    // replaced it nor added its own event.
    EXPECT_EQ(file.batches(), 1);
    EXPECT_EQ(file.events(), 2);
    // 19 rows of the table plus the GET above, which is counted as an InvalidRequest too. A new
    // row with this error raises the number.
    EXPECT_EQ(metric(backend, "marbolt_analytics_refusals_total{error=\"InvalidRequest\"}"), 20);
    EXPECT_EQ(metric(backend, "marbolt_analytics_refusals_total{error=\"BatchTooLarge\"}"), 2);
    EXPECT_EQ(metric(backend, "marbolt_analytics_refusals_total{error=\"BatchIdReused\"}"), 1);
}

TEST(AnalyticsBatches, ADeviceOverItsRateWaitsForItsBudgetAndOthersDoNot) {
    server::storage::TempFolder data;
    Backend backend(data.path());
    // Each call needs a new n: a batch id used before would be a repeat or a reuse, not a fresh
    // batch against the rate.
    const auto sendAs = [&](const std::string& device, int n) {
        return send(backend,
                    post(batch("rate-batch-" + std::to_string(1'000'000 + n), twoEvents(), device)))
            .status;
    };
    int n = 0;
    for (; n < 30; ++n)
        ASSERT_EQ(sendAs(kDevice, n), 200) << n;
    // The clock has not moved since the first send, so nothing has been given back and the 31st
    // batch is over the budget.
    EXPECT_EQ(sendAs(kDevice, n++), 429);
    // post() gives both devices the same peer address, so this passes only if the budget belongs
    // to the device id.
    EXPECT_EQ(sendAs("another-device-0000001", n++), 200);
    backend.clock().advance(std::chrono::seconds(2));
    EXPECT_EQ(sendAs(kDevice, n++), 200);
    // 30 at first, one from the other device and one after the wait; the batch answered with 429
    // left no row.
    EXPECT_EQ(StoreFile(data.path()).batches(), 32);
}

/// Retention settings with small loads, so a sweep of a few batches shows the loads.
server::analytics::AnalyticsOptions keepFor(int days, std::size_t load = 500) {
    server::analytics::AnalyticsOptions options;
    options.retentionDays = days;
    options.sweepBatches = load;
    return options;
}

// The longest age used, 3650 days, is 315,360,000 seconds, which still fits the test clock's
// 64-bit count of nanoseconds.
constexpr auto kDay = std::chrono::seconds(24 * 3600);

/// Lets the server tick and waits until the store has run what the tick asked of it: a login
/// goes through the same single writer, after the sweep.
void tickAndSettle(Backend& backend, int& probes) {
    backend.core().tick();
    // The counter makes each probe a new account, which has to be written. guest() returns only
    // once that is answered, so the sweep queued before it is done.
    backend.guest("retention-probe-" + std::to_string(probes++));
}

TEST(AnalyticsRetention, BatchesOlderThanTheSettingGoAndYoungerOnesStay) {
    struct Case {
        int retentionDays;
        int ageDays;
        bool kept;
    };
    const Case cases[] = {
        {30, 29, true}, {30, 31, false}, {1, 2, false}, {0, 3650, true}, // 0: kept forever
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.retentionDays << " days, a batch " << c.ageDays << " days old");
        server::storage::TempFolder data;
        Backend backend(data.path(), testOptions(), {}, server::randomKey(),
                        keepFor(c.retentionDays));
        ASSERT_EQ(send(backend, post(batch("aged-batch-000000000001", twoEvents()))).status, 200);
        // Age runs from when the server took the batch. The events' own times lie some 1157 days
        // before the virtual clock's start, so judging by them would drop the 29-day batch as
        // well.
        backend.clock().advance(c.ageDays * kDay);
        int probes = 0;
        tickAndSettle(backend, probes);
        StoreFile file(data.path());
        EXPECT_EQ(file.batches(), c.kept ? 1 : 0);
        EXPECT_EQ(file.events(), c.kept ? 2 : 0); // events go with their batch
        // A count of 0 also shows that the metric is listed before anything expires, since
        // metric() gives -1 for a missing line.
        EXPECT_EQ(metric(backend, "marbolt_analytics_batches_expired_total"), c.kept ? 0 : 1);
    }
}

TEST(AnalyticsRetention, OldRowsGoOldestFirstOneLoadATick) {
    server::storage::TempFolder data;
    Backend backend(data.path(), testOptions(), {}, server::randomKey(), keepFor(30, 2));
    int n = 0;
    const auto sendOne = [&] {
        const auto id = "swept-batch-" + std::to_string(1'000'000 + n++);
        // A failed ASSERT here leaves only the lambda, not the test; it also requires the lambda
        // to return void.
        ASSERT_EQ(send(backend, post(batch(id, twoEvents()))).status, 200);
    };
    for (int i = 0; i < 3; ++i)
        sendOne(); // day 0: batches 0, 1, 2
    backend.clock().advance(20 * kDay);
    sendOne(); // day 20: batch 3
    // Now day 35: batches 0 to 2 are 35 days old and past the 30, batch 3 is 15 days old.
    backend.clock().advance(15 * kDay);

    StoreFile file(data.path());
    const auto kept = [&] {
        std::vector<std::string> ids;
        for (const auto& b :
             server::storage::SqliteStore(server::storage::SqliteStore::fileIn(data.path()))
                 .eventBatches(kDevice))
            ids.push_back(b.batchId);
        return ids;
    };
    int probes = 0;
    tickAndSettle(backend, probes); // a full load of two: the oldest
    EXPECT_EQ(kept(), (std::vector<std::string>{"swept-batch-1000002", "swept-batch-1000003"}));
    // The clock stands still between these ticks, so it is the full load that makes the server go
    // on, not the sweep interval. This load finds one batch where two would fit, which ends the
    // run.
    tickAndSettle(backend, probes); // the last load was full: the next tick goes on
    EXPECT_EQ(kept(), std::vector<std::string>{"swept-batch-1000003"});
    tickAndSettle(backend, probes); // nothing old is left and the interval has not passed
    EXPECT_EQ(file.batches(), 1);
    EXPECT_EQ(file.events(), 2);

    // 15 + 16 days. The long step also lets the sweep interval pass, without which the tick would
    // not look again.
    backend.clock().advance(16 * kDay); // batch 3 is 31 days old
    tickAndSettle(backend, probes);
    EXPECT_EQ(file.batches(), 0);
    EXPECT_EQ(file.events(), 0);
    // Two, one and one batches from the three sweeps that found something; the idle tick added
    // nothing.
    EXPECT_EQ(metric(backend, "marbolt_analytics_batches_expired_total"), 4);
}

} // namespace
} // namespace backend_test
