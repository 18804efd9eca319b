// The backend binding over the in-memory network, through the real server core and its memory
// transport: what each operation sends and how its answer reaches the game, exactly once and only
// inside service(); the session ticket; time-outs, drops, cancels and kept-alive connections.
//
// The backend's own routes are a script here (ScriptService): the binding's encoding, transport
// and delivery are what is under test.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/bindings.h"
#include "server/core/log.h"
#include "server/services.h"
#include "server/transport/memory_transport.h"

namespace net {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

/// What the script heard of one request.
struct Heard {
    std::string operation;
    // Parsed without exceptions, so a body that isn't JSON is stored as a discarded value and
    // shows up as a failed comparison in the test instead of a throw inside the server.
    json body;
    std::string authorization;
};

/// Answers /backend/<Operation> from a table; an operation without an answer is held (the
/// responder kept, never called), as a stuck server would.
struct Script {
    // An operation missing from this table is the way a test asks for a stuck server. Entries stay
    // in place after use, so repeated requests for one operation get the same answer.
    std::map<std::string, server::HttpResponse, std::less<>> answers;
    std::vector<Heard> heard;
    // Responders kept here can still be called later by a test, which is how an answer that comes
    // after the time-out is produced.
    std::vector<server::HttpResponder> held;
};

class ScriptService final : public server::Service {
public:
    explicit ScriptService(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    void addRoutes(server::HttpRoutes& routes) override {
        // The handler captures its own shared pointer to the script, not the service, so it
        // doesn't depend on this object's lifetime and writes to the same script the test reads.
        routes.add("/backend/", [script = script_](const server::HttpRequest& request,
                                                   server::HttpResponder respond) {
            // The prefix "/backend/" is 9 characters long, so "/backend/AddFriend" leaves
            // "AddFriend". A change to the prefix must change this number too.
            const auto operation = std::string(request.path().substr(9));
            // Recorded before the answer is looked up, so requests that end up held are heard as
            // well, in order of arrival.
            script->heard.push_back({operation, json::parse(request.body, nullptr, false),
                                     std::string(request.header("Authorization"))});
            const auto it = script->answers.find(operation);
            if (it == script->answers.end())
                return script->held.push_back(std::move(respond));
            respond(it->second);
        });
    }

private:
    std::shared_ptr<Script> script_;
};

server::HttpResponse ok(const json& body) {
    return {200, "application/json", body.dump()};
}
// Builds an error answer whose HTTP status and "code" field come from the same lookup and so can't
// disagree. AccountNotFound, for example, goes out as a 404 with its name, its number and the
// given message.
server::HttpResponse refused(protocol::BackendError error, const std::string& message) {
    return {protocol::backendErrorStatus(error), "application/json",
            json{{"code", protocol::backendErrorStatus(error)},
                 {"error", protocol::backendErrorName(error)},
                 {"errorCode", static_cast<int>(error)},
                 {"errorMessage", message}}
                .dump()};
}

/// A server core with the script behind /backend/, on a network with some latency.
struct Fixture {
    Fixture() {
        // The level is set through a free function, not on this fixture's server, and nothing here
        // restores it afterwards.
        server::log::setLevel(server::log::Level::Off);
        services.erase("backend"); // the script answers its routes instead
        // The factory copies the shared pointer, so the service it makes and the fixture work on
        // one script. Answers added after the server has started still count, because the handler
        // looks them up for each request.
        services.emplace("backend-script", [s = script](const server::ServiceContext&) {
            return std::make_unique<ScriptService>(s);
        });
        // Built in the constructor body, not in an initializer, because the service table has to
        // be altered first.
        memoryServer.emplace(network, "marbolt-server", server::Config{}, server::randomKey(),
                             services);
    }
    /// Advances the network and services the client until pred holds (at most `limit`).
    bool runUntil(BackendClient& client, const std::function<bool()>& pred,
                  SimDuration limit = 30s) {
        // Time here is the network's simulated clock, moved in 5 ms steps, so a 30 s limit is at
        // most 6000 turns and no real waiting. The client is serviced before pred is asked, since
        // callbacks run inside service() and pred usually looks at what they changed. A pred that
        // is always false simply lets the whole limit pass.
        const auto end = network.now() + limit;
        while (network.now() < end) {
            client.service();
            if (pred())
                return true;
            network.advance(5ms);
        }
        // The loop ends right after an advance, so one more service() is needed for an answer that
        // arrived in the last step to be counted.
        client.service();
        return pred();
    }
    std::unique_ptr<HttpBackendClient> client(std::chrono::milliseconds timeout = 2000ms) {
        const LinkQuality quality{20ms, 5ms, 0.0, 200ms};
        return makeMemoryBackendClient(network, "marbolt-server", quality, quality, timeout);
    }

    // Members are destroyed in reverse order, so the server, declared last, goes before the
    // network it was built on. Tests declare the fixture before their client for the same reason.
    MemoryNetwork network{3};
    std::shared_ptr<Script> script = std::make_shared<Script>();
    server::ServiceTable services = server::standardServices();
    // Optional so that it can be built late, and so that a test can reset it to make the server
    // disappear while the network goes on.
    std::optional<server::MemoryServer> memoryServer;
};

/// Counts the callbacks of one request and keeps what the last one said.
struct Outcome {
    int successes = 0;
    int failures = 0;
    BackendFailure failure;
    int calls() const { return successes + failures; }
    // The returned callback holds a pointer to this Outcome, so the object must stay at its
    // address and outlive the request it is given to.
    auto onError() {
        return [this](const BackendFailure& f) {
            ++failures;
            failure = f;
        };
    }
};

// Runs one table row per operation: the script returns `answer`, and the row passes if the JSON
// sent equals `expectedBody` and the typed result, boiled down to a string by the callback, equals
// `expectedSeen`.
TEST(BackendHttp, EveryOperationSendsItsFieldsAndReadsItsResult) {
    struct Case {
        std::string operation;
        json answer;
        json expectedBody;
        /// Starts the request; `check` runs on its result.
        std::function<BackendRequest(BackendClient&, Outcome&, std::string& seen)> start;
        std::string expectedSeen;
    };
    // Sums up a login result in one string, such as "0123456789ABCDEF new", so that the id and the
    // NewlyCreated flag are checked by a single comparison.
    const auto login = [](const auto& result, std::string& seen) {
        seen = result.PlayFabId + (result.NewlyCreated ? " new" : " old");
    };
    const std::vector<Case> cases = {
        {"LoginWithCustomID",
         {{"PlayFabId", "0123456789ABCDEF"}, {"SessionTicket", "t1"}, {"NewlyCreated", true}},
         {{"TitleId", "T"}, {"CustomId", "guid"}, {"CreateAccount", true}},
         [&](BackendClient& c, Outcome& o, std::string& seen) {
             return c.LoginWithCustomID(
                 {"T", "guid", true},
                 [&o, &seen, login](const LoginResult& r) {
                     ++o.successes;
                     login(r, seen);
                 },
                 o.onError());
         },
         "0123456789ABCDEF new"},
        {"LoginWithEmailAddress",
         {{"PlayFabId", "AAAAAAAAAAAAAAAA"}, {"SessionTicket", "t2"}, {"NewlyCreated", false}},
         {{"TitleId", "T"}, {"Email", "a@b.cd"}, {"Password", "secret1"}},
         [&](BackendClient& c, Outcome& o, std::string& seen) {
             return c.LoginWithEmailAddress(
                 {"T", "a@b.cd", "secret1"},
                 [&o, &seen, login](const LoginResult& r) {
                     ++o.successes;
                     login(r, seen);
                 },
                 o.onError());
         },
         "AAAAAAAAAAAAAAAA old"},
        {"RegisterPlayFabUser",
         {{"PlayFabId", "BBBBBBBBBBBBBBBB"}, {"SessionTicket", "t3"}},
         {{"TitleId", "T"}, {"Email", "a@b.cd"}, {"Password", "secret1"}},
         [&](BackendClient& c, Outcome& o, std::string& seen) {
             // The optional last field is left unset and the expected body has no key for it: an
             // unset field is omitted, not sent as null. The scripted answer has no NewlyCreated
             // either, yet the result must read "new", because a registration always makes an
             // account.
             return c.RegisterPlayFabUser(
                 {"T", "a@b.cd", "secret1", std::nullopt},
                 [&o, &seen, login](const LoginResult& r) {
                     ++o.successes;
                     login(r, seen);
                 },
                 o.onError());
         },
         "BBBBBBBBBBBBBBBB new"},
        {"SendAccountRecoveryEmail",
         json::object(),
         {{"TitleId", "T"}, {"Email", "a@b.cd"}},
         [&](BackendClient& c, Outcome& o, std::string&) {
             return c.SendAccountRecoveryEmail(
                 {"T", "a@b.cd"}, [&o](const EmptyResult&) { ++o.successes; }, o.onError());
         },
         ""},
        {"LoginWithFacebook",
         {{"PlayFabId", "CCCCCCCCCCCCCCCC"}, {"SessionTicket", "t4"}, {"NewlyCreated", true}},
         {{"TitleId", "T"}, {"AccessToken", "social"}, {"CreateAccount", true}},
         [&](BackendClient& c, Outcome& o, std::string& seen) {
             return c.LoginWithFacebook(
                 {"T", "social", true},
                 [&o, &seen, login](const LoginResult& r) {
                     ++o.successes;
                     login(r, seen);
                 },
                 o.onError());
         },
         "CCCCCCCCCCCCCCCC new"},
        {"LinkFacebookAccount",
         json::object(),
         {{"AccessToken", "social"}, {"ForceLink", true}},
         [&](BackendClient& c, Outcome& o, std::string&) {
             // The expected body has no TitleId here, unlike the logins, registration and recovery
             // mail above.
             return c.LinkFacebookAccount(
                 {"social", true}, [&o](const EmptyResult&) { ++o.successes; }, o.onError());
         },
         ""},
        {"UpdateUserTitleDisplayName",
         {{"DisplayName", "0123456789ABCDEF"}},
         {{"DisplayName", "0123456789ABCDEF"}},
         [&](BackendClient& c, Outcome& o, std::string& seen) {
             return c.UpdateUserTitleDisplayName(
                 {"0123456789ABCDEF"},
                 [&o, &seen](const UpdateUserTitleDisplayNameResult& r) {
                     ++o.successes;
                     seen = r.DisplayName;
                 },
                 o.onError());
         },
         "0123456789ABCDEF"},
        {"GetUserData",
         {{"Data",
           {{"Coins",
             {{"Value", "500"},
              {"LastUpdated", "2027-01-15T08:00:00Z"},
              {"Permission", "Public"}}}}}},
         {{"PlayFabId", "AAAAAAAAAAAAAAAA"}, {"Keys", {"Coins"}}},
         [&](BackendClient& c, Outcome& o, std::string& seen) {
             // The key list must travel as a JSON array, even with one key in it: "Keys" is
             // ["Coins"], not the bare string.
             return c.GetUserData(
                 {"AAAAAAAAAAAAAAAA", std::vector<std::string>{"Coins"}},
                 [&o, &seen](const GetUserDataResult& r) {
                     ++o.successes;
                     const auto& coins = r.Data.at("Coins");
                     seen = coins.Value + " " + coins.LastUpdated + " " + coins.Permission;
                 },
                 o.onError());
         },
         "500 2027-01-15T08:00:00Z Public"},
        {"UpdateUserData",
         json::object(),
         {{"Data", {{"Coins", "600"}, {"Old", nullptr}}}, {"Permission", "Public"}},
         [&](BackendClient& c, Outcome& o, std::string&) {
             // An entry without a value is sent as an explicit null, so "Old" must be present in
             // the body. This differs from an unset request field, which is left out.
             return c.UpdateUserData(
                 {{{"Coins", "600"}, {"Old", std::nullopt}}, "Public"},
                 [&o](const EmptyResult&) { ++o.successes; }, o.onError());
         },
         ""},
        {"GetFriendsList",
         {{"Friends",
           {{{"FriendPlayFabId", "AAAAAAAAAAAAAAAA"}, {"TitleDisplayName", "AAAAAAAAAAAAAAAA"}},
            {{"FriendPlayFabId", "BBBBBBBBBBBBBBBB"},
             {"TitleDisplayName", "BBBBBBBBBBBBBBBB"},
             {"FacebookInfo", {{"FacebookId", "s7"}}}}}}},
         {{"IncludeFacebookFriends", true}},
         [&](BackendClient& c, Outcome& o, std::string& seen) {
             return c.GetFriendsList(
                 {true},
                 [&o, &seen](const GetFriendsListResult& r) {
                     ++o.successes;
                     // Writes the first letter of each id, then "/" and the Facebook id if there
                     // is one, then a space. The first friend has no FacebookInfo and gives "A ",
                     // the second gives "B/s7 ", so the optional part is covered both ways.
                     for (const auto& f : r.Friends)
                         seen += f.FriendPlayFabId.substr(0, 1) +
                                 (f.FacebookInfo ? "/" + f.FacebookInfo->FacebookId : "") + " ";
                 },
                 o.onError());
         },
         "A B/s7 "},
        {"AddFriend",
         {{"Created", true}},
         {{"FriendPlayFabId", "AAAAAAAAAAAAAAAA"}},
         [&](BackendClient& c, Outcome& o, std::string& seen) {
             return c.AddFriend(
                 {"AAAAAAAAAAAAAAAA"},
                 [&o, &seen](const AddFriendResult& r) {
                     ++o.successes;
                     seen = r.Created ? "created" : "kept";
                 },
                 o.onError());
         },
         "created"},
        {"RemoveFriend",
         json::object(),
         {{"FriendPlayFabId", "AAAAAAAAAAAAAAAA"}},
         [&](BackendClient& c, Outcome& o, std::string&) {
             return c.RemoveFriend(
                 {"AAAAAAAAAAAAAAAA"}, [&o](const EmptyResult&) { ++o.successes; }, o.onError());
         },
         ""},
        {"GetPhotonAuthenticationToken",
         {{"PhotonCustomAuthenticationToken", "mp-token"}},
         {{"PhotonApplicationId", "app"}},
         [&](BackendClient& c, Outcome& o, std::string& seen) {
             return c.GetPhotonAuthenticationToken(
                 {"app"},
                 [&o, &seen](const GetPhotonAuthenticationTokenResult& r) {
                     ++o.successes;
                     seen = r.PhotonCustomAuthenticationToken;
                 },
                 o.onError());
         },
         "mp-token"},
    };
    // An operation added to the protocol fails here until it gets a row. Only the counts are
    // compared, so a duplicated row could hide a missing one.
    ASSERT_EQ(cases.size(), protocol::kBackendOperations.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // A fresh fixture for each row keeps the script's list of heard requests to this one
        // operation, which the size check below relies on.
        Fixture f;
        f.script->answers[c.operation] = ok(c.answer);
        auto client = f.client();
        Outcome outcome;
        std::string seen;
        // The handle must stay alive until the end of the row, because dropping it cancels the
        // request and no callback would run.
        auto request = c.start(*client, outcome, seen);
        // Moves the network without servicing the client. One second leaves ample time for the
        // round trip but stays under the 2000 ms time-out, so the answer should be there and still
        // not have been delivered.
        f.network.advance(1s);
        EXPECT_EQ(outcome.calls(), 0) << "answers wait for service()";
        ASSERT_TRUE(f.runUntil(*client, [&] { return outcome.calls() > 0; }));
        // Three more seconds outlast the client's 2000 ms time-out, so a time-out left running
        // after the answer would be caught as a second callback.
        f.runUntil(
            *client, [] { return false; }, 3s); // nothing more arrives
        EXPECT_EQ(outcome.successes, 1) << outcome.failure.name << ": " << outcome.failure.message;
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_EQ(seen, c.expectedSeen);
        ASSERT_EQ(f.script->heard.size(), 1u);
        EXPECT_EQ(f.script->heard[0].operation, c.operation);
        // Compares the whole object, so an extra field fails the test just as a missing or wrong
        // one does.
        EXPECT_EQ(f.script->heard[0].body, c.expectedBody);
    }
}

// Sends four requests in turn: before login, the login itself, after login, and after the session
// is forgotten. Just the third may carry the ticket. Waiting for each callback before the next
// call fixes the order of the entries in `heard`.
TEST(BackendHttp, TheLoginsTicketGoesWithLaterRequestsAndNowhereElse) {
    Fixture f;
    f.script->answers["LoginWithCustomID"] =
        ok({{"PlayFabId", "0123456789ABCDEF"}, {"SessionTicket", "ticket-secret-42"}});
    // GetUserData is refused throughout, which doesn't matter to the header checks and also
    // provides a failure whose text can be searched for the ticket.
    f.script->answers["GetUserData"] =
        refused(protocol::BackendError::AccountNotFound, "no account with that id");
    auto client = f.client();
    Outcome before;
    auto early = client->GetUserData(
        {}, [](const GetUserDataResult&) {}, before.onError());
    ASSERT_TRUE(f.runUntil(*client, [&] { return before.calls() == 1; }));
    // A refused request must not leave the client believing it has a session.
    EXPECT_FALSE(client->hasSession());

    Outcome login;
    auto request = client->LoginWithCustomID(
        {"T", "guid", true}, [&](const LoginResult&) { ++login.successes; }, login.onError());
    ASSERT_TRUE(f.runUntil(*client, [&] { return login.calls() == 1; }));
    EXPECT_TRUE(client->hasSession());

    Outcome after;
    auto later = client->GetUserData(
        {}, [](const GetUserDataResult&) {}, after.onError());
    ASSERT_TRUE(f.runUntil(*client, [&] { return after.calls() == 1; }));

    ASSERT_EQ(f.script->heard.size(), 3u);
    EXPECT_EQ(f.script->heard[0].authorization, "");
    EXPECT_EQ(f.script->heard[1].authorization, "");
    EXPECT_EQ(f.script->heard[2].authorization, "Bearer ticket-secret-42");
    // What the game may log of a failure carries the server's name and message, not the ticket.
    EXPECT_EQ(after.failure.name, "AccountNotFound");
    EXPECT_EQ(after.failure.code, protocol::BackendError::AccountNotFound);
    EXPECT_EQ(after.failure.httpStatus, 404);
    EXPECT_EQ(after.failure.message, "no account with that id");
    // The ticket went out with this very request, so this is the case in which it could have
    // leaked into the failure text.
    EXPECT_EQ(after.failure.message.find("ticket-secret"), std::string::npos);

    // Needs no server call: the next request simply goes out without the header, as for a player
    // switching accounts.
    client->forgetSession();
    Outcome switched;
    auto third = client->GetUserData(
        {}, [](const GetUserDataResult&) {}, switched.onError());
    ASSERT_TRUE(f.runUntil(*client, [&] { return switched.calls() == 1; }));
    EXPECT_EQ(f.script->heard.back().authorization, "");
}

// Each row breaks the exchange at a different point and expects one failure with a fixed name and
// kind, and never a success.
TEST(BackendHttp, FailuresWithoutAnAnswerEndTheRequestOnceWithAClearName) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> setUp;
        // Where the client connects. No listener is set up for "nowhere", while "marbolt-server"
        // is the fixture's own server, which the last row removes before the client is made.
        const char* address;
        std::string name;
        BackendFailure::Kind kind;
    };
    const std::vector<Case> cases = {
        {"the server holds the answer past the time-out", [](Fixture&) {}, "marbolt-server",
         "RequestTimedOut", BackendFailure::Kind::TimedOut},
        {"nobody listens", [](Fixture&) {}, "nowhere", "ConnectFailed",
         BackendFailure::Kind::ConnectFailed},
        {"the server answers what is not the result",
         [](Fixture& f) {
             // The status is 200 and the body is valid JSON, but "Data" is a string where a map of
             // entries belongs. The client has to report this as a failure and not as empty data.
             f.script->answers["GetUserData"] = ok({{"Data", "oops"}});
         },
         "marbolt-server", "InvalidAnswer", BackendFailure::Kind::BadAnswer},
        {"the server is gone", [](Fixture& f) { f.memoryServer.reset(); }, "marbolt-server",
         "ConnectFailed", BackendFailure::Kind::ConnectFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        c.setUp(f);
        const LinkQuality quality{20ms, 0ms, 0.0, 200ms};
        auto client = makeMemoryBackendClient(f.network, c.address, quality, quality, 2000ms);
        Outcome outcome;
        auto request = client->GetUserData(
            {}, [&](const GetUserDataResult&) { ++outcome.successes; }, outcome.onError());
        ASSERT_TRUE(f.runUntil(*client, [&] { return outcome.calls() > 0; }));
        // A held answer released after the time-out must not make a second callback.
        for (auto& respond : f.script->held)
            respond(ok(json::object()));
        // Gives the answers just released time to travel, so that a late one would be counted if
        // the client still delivered it.
        f.runUntil(
            *client, [] { return false; }, 5s);
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_EQ(outcome.successes, 0);
        EXPECT_EQ(outcome.failure.name, c.name);
        EXPECT_EQ(outcome.failure.kind, c.kind);
        EXPECT_FALSE(outcome.failure.message.empty());
    }
}

// Three requests are queued on one client. The first is answered, the second dies with the
// connection and is reported as lost, not resent, and the third goes out on a new connection.
TEST(BackendHttp, ADroppedConnectionFailsTheRequestInFlightAndTheNextOneStillGoes) {
    Fixture f;
    // A listener that answers the first request of a pipe and breaks the pipe on the second.
    std::vector<std::shared_ptr<MemoryEndpoint>> pipes;
    f.network.listen(memoryHttpAddress("breaker"), [&](std::shared_ptr<MemoryEndpoint> e) {
        // The handler is stored in the endpoint itself, so a shared pointer captured there would
        // form a cycle and keep the endpoint alive for ever.
        std::weak_ptr<MemoryEndpoint> weak = e;
        // `seen` belongs to the handler of one pipe and starts at 0 for each new one. Pipe one
        // answers request 1 (seen 0) and cuts on request 2 (seen 1); pipe two starts again at 0
        // and answers request 3.
        e->setHandlers(
            [weak, seen = 0](const std::string&) mutable {
                auto pipe = weak.lock();
                if (!pipe)
                    return;
                if (seen++ == 0)
                    return pipe->send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                      "Content-Length: 2\r\n\r\n{}");
                pipe->cut();
            },
            [] {});
        // Keeps the endpoints alive, so that the weak pointer above can be locked, and counts the
        // connections for the last check.
        pipes.push_back(std::move(e));
    });
    auto client = makeMemoryBackendClient(f.network, "breaker", {}, {}, 2000ms);
    // Sized before any request starts, because the callbacks keep the addresses of these elements
    // and a vector that grew would move them.
    std::vector<Outcome> outcomes(3);
    std::vector<BackendRequest> requests;
    for (auto& outcome : outcomes)
        requests.push_back(client->GetUserData(
            {}, [&outcome](const GetUserDataResult&) { ++outcome.successes; }, outcome.onError()));
    ASSERT_TRUE(f.runUntil(*client, [&] {
        return outcomes[0].calls() + outcomes[1].calls() + outcomes[2].calls() == 3;
    }));
    f.runUntil(
        *client, [] { return false; }, 5s);
    EXPECT_EQ(outcomes[0].successes, 1);
    EXPECT_EQ(outcomes[1].failures, 1);
    EXPECT_EQ(outcomes[1].failure.kind, BackendFailure::Kind::ConnectionLost);
    EXPECT_EQ(outcomes[1].failure.name, "ConnectionLost");
    EXPECT_EQ(outcomes[2].successes, 1) << "the queued request went on a new connection";
    EXPECT_EQ(outcomes[0].calls() + outcomes[1].calls() + outcomes[2].calls(), 3);
    // Two connections for three requests show that they went one after another over a kept-alive
    // pipe; a connection per request would give 3.
    EXPECT_EQ(pipes.size(), 2u);
}

// Handles 0, 2 and 4 are kept and 1, 3 and 5 are dropped before the network has moved at all.
// Three answers must arrive, and the dropped ones must stay silent.
TEST(BackendHttp, CancelledRequestsRunNoCallbackAndTheRestAreAnsweredOnOneConnection) {
    Fixture f;
    f.script->answers["AddFriend"] = ok({{"Created", true}});
    auto client = f.client();
    int answered = 0;
    int cancelledCalls = 0;
    std::vector<BackendRequest> kept;
    for (int i = 0; i < 6; ++i) {
        auto request = client->AddFriend(
            {"AAAAAAAAAAAAAAAA"},
            [&, i](const AddFriendResult&) { (i % 2 == 0 ? answered : cancelledCalls) += 1; },
            [&](const BackendFailure&) { ++cancelledCalls; });
        if (i % 2 == 0)
            kept.push_back(std::move(request));
        // the odd ones die here: cancelled
    }
    ASSERT_TRUE(f.runUntil(*client, [&] { return answered == 3; }));
    f.runUntil(
        *client, [] { return false; }, 3s);
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(f.script->heard.size(), 6u) << "a cancelled write may still reach the backend";
    // Cancelling must not close the connection or force a new one, or the requests queued behind
    // it would suffer.
    EXPECT_EQ(client->connectionsOpened(), 1);
}

// Covers the two simpler calls, which take plain arguments and hand back a plain map of names to
// values, built on the same operations as the full requests above.
TEST(BackendHttp, TheGamesTwoCallsReadAndWritePublicData) {
    Fixture f;
    f.script->answers["GetUserData"] =
        ok({{"Data", {{"PlayerName", {{"Value", "Ann"}, {"Permission", "Public"}}}}}});
    f.script->answers["UpdateUserData"] = ok(json::object());
    auto client = f.client();
    UserData read;
    bool wrote = false;
    // No error callback is given, so a failure would show as the wait below running out.
    auto r = client->getUserData(
        "AAAAAAAAAAAAAAAA", [&](UserData d) { read = std::move(d); }, nullptr);
    auto w = client->updateUserData(
        {{"Coins", "7"}}, [&] { wrote = true; }, nullptr);
    ASSERT_TRUE(f.runUntil(*client, [&] { return wrote && !read.empty(); }));
    // The Permission that came with the entry is dropped; the caller gets just the name and its
    // value.
    EXPECT_EQ(read, (UserData{{"PlayerName", "Ann"}}));
    ASSERT_EQ(f.script->heard.size(), 2u);
    // The read names no keys, and the body then has no "Keys" field at all.
    EXPECT_EQ(f.script->heard[0].body, (json{{"PlayFabId", "AAAAAAAAAAAAAAAA"}}));
    // The caller never passed a permission: the call itself adds "Public", which lets other
    // players read the value.
    EXPECT_EQ(f.script->heard[1].body,
              (json{{"Data", {{"Coins", "7"}}}, {"Permission", "Public"}}));
}

} // namespace
} // namespace net
