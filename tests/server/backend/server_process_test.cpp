// The real marbolt-server program on a loopback port: a player's whole way through the
// backend, and acknowledged profile writes surviving a kill -9.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/storage/sqlite_store.h"
#include "tests/server/storage/child_process.h"
#include "tests/server/storage/temp_folder.h"

namespace backend_test {
namespace {

using nlohmann::json;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

/// marbolt-server over a data folder; its log tells the port.
class Server {
public:
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The constructor
    // reads the log until the server reports that it listens, so a finished object can take
    // connections at once. If the output ends before that line, it throws.
    explicit Server(const std::filesystem::path& data)
        : process_({MARBOLT_SERVER_BINARY, "--port", "0", "--bind", "127.0.0.1", "--data",
                    data.string(), "--title-id", "T1"}) {
        while (auto line = process_.readLine()) {
            if (line->find("event=listening") == std::string::npos)
                continue;
            // The search text " port=" is 6 characters long, so adding 6 lands on the first digit,
            // and stoi stops at the first character that is not one. In "event=listening
            // port=40001" this gives 40001.
            port_ = static_cast<uint16_t>(std::stoi(line->substr(line->find(" port=") + 6)));
            // Drain the log from now on, so a full pipe never stalls the server.
            drain_ = std::thread([this] {
                // Runs only after the constructor has finished its own reading, so the log has one
                // reader at a time. The loop ends when the child's output does.
                while (process_.readLine()) {
                }
            });
            return;
        }
        throw std::runtime_error("the server did not start");
    }
    // Covers tests that leave early on a failed assertion. Without it the drain thread would be
    // destroyed while still joinable, which terminates the whole test program.
    ~Server() {
        if (running_)
            kill();
    }
    /// kill -9: nothing gets to run, not even the store's shutdown.
    void kill() { end(SIGKILL); }
    /// SIGTERM, then the exit status.
    int stop() { return end(SIGTERM); }
    uint16_t port() const { return port_; }

private:
    /// Signals the child once, and only while it runs: after the wait its id means nothing.
    int end(int signal) {
        if (!running_)
            return -1;
        // Cleared before the signal, so a later stop() or the destructor returns at the check
        // above and does not signal or wait a second time.
        running_ = false;
        process_.kill(signal);
        // The wait and the join follow the signal because the drain thread reads until the child's
        // output ends. Joining it while the server still ran would block for good.
        const int status = process_.wait();
        if (drain_.joinable())
            drain_.join();
        return status;
    }

    server::storage::ChildProcess process_;
    std::thread drain_;
    uint16_t port_ = 0;
    bool running_ = true;
};

struct Reply {
    int status = 0; ///< 0: no answer (the connection failed)
    json body;
};

/// One request on its own connection.
Reply request(uint16_t port, http::verb method, const std::string& target, const std::string& body,
              const std::string& bearer = {}) {
    // The calls below are all blocking, so the context never needs to be run.
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    beast::error_code ec;
    // Errors go into ec and come back as status 0, not as an exception. The kill test depends on
    // this: its client threads see the connection fail, and an exception leaving a thread would
    // end the test program.
    stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec)
        return {};
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    req.set(http::field::content_type, "application/json");
    if (!bearer.empty())
        req.set(http::field::authorization, "Bearer " + bearer);
    req.body() = body;
    // Sets the content length from the body, so it has to come after the body is assigned.
    req.prepare_payload();
    http::write(stream, req, ec);
    if (ec)
        return {};
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res, ec);
    if (ec)
        return {};
    // With exceptions turned off, a body that is not JSON becomes a discarded value and the caller
    // still gets the status.
    return {static_cast<int>(res.result_int()), json::parse(res.body(), nullptr, false)};
}

// An empty ticket sends no Authorization header at all, which is what the login and registration
// calls use.
Reply call(uint16_t port, const std::string& operation, const json& body,
           const std::string& ticket = {}) {
    return request(port, http::verb::post, "/backend/" + operation, body.dump(), ticket);
}

/// Says hello to the rooms with the token: the server's first answer.
std::string roomsHello(uint16_t port, const std::string& user, const std::string& token) {
    // The rooms are reached by WebSocket on the same port as the HTTP backend. Unlike request(),
    // this uses the throwing overloads, so a failed connection or handshake fails the test at
    // once.
    boost::asio::io_context io;
    beast::websocket::stream<tcp::socket> ws(io);
    ws.next_layer().connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    ws.handshake("127.0.0.1", "/");
    ws.write(boost::asio::buffer(json{
        {"op", "hello"}, {"service", "rooms"}, {"user", user}, {"token", token}, {"version", "1.4"}}
                                     .dump()));
    beast::flat_buffer buffer;
    ws.read(buffer);
    return beast::buffers_to_string(buffer.data());
}

TEST(ServerProcess, APlayerRegistersLogsInEveryWayBefriendsAndEntersTheRooms) {
    server::storage::TempFolder data;
    Server running(data.path());
    const auto port = running.port();
    const auto registered =
        call(port, "RegisterPlayFabUser",
             {{"TitleId", "T1"}, {"Email", "e2e@example.com"}, {"Password", "secret1"}});
    ASSERT_EQ(registered.status, 200) << registered.body;
    const auto me = registered.body["PlayFabId"].get<std::string>();
    const auto login =
        call(port, "LoginWithEmailAddress",
             {{"TitleId", "T1"}, {"Email", "e2e@example.com"}, {"Password", "secret1"}});
    ASSERT_EQ(login.body["PlayFabId"], me);
    const auto ticket = login.body["SessionTicket"].get<std::string>();
    // This guest is the second account of the test: it later reads the first player's public data
    // and becomes the friend.
    const auto guest =
        call(port, "LoginWithCustomID",
             {{"TitleId", "T1"}, {"CustomId", "e2e-device"}, {"CreateAccount", true}});
    ASSERT_TRUE(guest.body["NewlyCreated"].get<bool>());

    // The social sandbox: an identity, a sign-in through the game's dialog, a social login.
    std::ifstream keyFile(data.path() / "social-admin.key");
    std::string operatorKey;
    // The folder was new when the server started, so the key file is the server's own and can be
    // read only after startup. getline drops the line end, which must not get into the
    // Authorization header.
    std::getline(keyFile, operatorKey);
    const auto identity = request(port, http::verb::post, "/social/admin/identities",
                                  json{{"name", "Erin"}}.dump(), operatorKey);
    ASSERT_EQ(identity.status, 200);
    // The answer carries a nonce that the grant below hands back together with the identity's id.
    // The grant returns the access token, which the social login then turns into a session.
    const auto choices =
        request(port, http::verb::get,
                "/social/dialog/choices?client_id=app&scope=public_profile&state=s", "");
    const auto granted = request(port, http::verb::post, "/social/dialog/grant",
                                 json{{"nonce", choices.body["nonce"]},
                                      {"choice", "grant"},
                                      {"user_id", identity.body["id"]},
                                      {"permissions", {"public_profile"}}}
                                     .dump());
    const auto social = call(port, "LoginWithFacebook",
                             {{"TitleId", "T1"},
                              {"AccessToken", granted.body["access_token"]},
                              {"CreateAccount", true}});
    ASSERT_EQ(social.status, 200) << social.body;
    // A first social login creates an account of its own and must not land in the one registered
    // by email.
    EXPECT_NE(social.body["PlayFabId"], me);

    // Written as Public because the read that follows uses the guest's ticket; a private value
    // would be missing from that answer.
    ASSERT_EQ(call(port, "UpdateUserData",
                   {{"Data", {{"PlayerName", "Erin"}}}, {"Permission", "Public"}}, ticket)
                  .status,
              200);
    const auto read = call(port, "GetUserData", {{"PlayFabId", me}},
                           guest.body["SessionTicket"].get<std::string>());
    EXPECT_EQ(read.body["Data"]["PlayerName"]["Value"], "Erin");
    EXPECT_EQ(call(port, "AddFriend", {{"FriendPlayFabId", guest.body["PlayFabId"]}}, ticket)
                  .body["Created"],
              true);
    EXPECT_EQ(call(port, "GetFriendsList", json::object(), ticket).body["Friends"].size(), 1u);

    const auto token =
        call(port, "GetPhotonAuthenticationToken", {{"PhotonApplicationId", "app"}}, ticket);
    const auto welcome = roomsHello(port, me, token.body["PhotonCustomAuthenticationToken"]);
    EXPECT_NE(welcome.find("\"welcome\""), std::string::npos) << welcome;
    // SIGTERM has to lead to an orderly exit with status 0, unlike the SIGKILL sent by kill().
    EXPECT_EQ(running.stop(), 0);
}

TEST(ServerProcess, OneConnectionCarriesManyRequests) {
    server::storage::TempFolder data;
    Server running(data.path());
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), running.port()));
    // One buffer serves all the reads on this connection. A read may take in bytes beyond the
    // current response, and they wait here for the next one; a new buffer each time would lose
    // them.
    beast::flat_buffer buffer;
    std::string ticket;
    // The first turn logs in and keeps the ticket, and the next two use it on the same connection.
    // If the server closed after an answer, the next write or read would throw.
    for (int i = 0; i < 3; ++i) {
        http::request<http::string_body> req{
            http::verb::post, i == 0 ? "/backend/LoginWithCustomID" : "/backend/GetUserData", 11};
        req.set(http::field::host, "127.0.0.1");
        if (i == 0) {
            req.body() =
                json{{"TitleId", "T1"}, {"CustomId", "keep"}, {"CreateAccount", true}}.dump();
        } else {
            req.body() = "{}";
            req.set(http::field::authorization, "Bearer " + ticket);
        }
        req.prepare_payload();
        http::write(stream, req);
        http::response<http::string_body> res;
        http::read(stream, buffer, res);
        ASSERT_EQ(res.result_int(), 200u) << res.body();
        EXPECT_TRUE(res.keep_alive());
        if (i == 0)
            ticket = json::parse(res.body())["SessionTicket"];
    }
    // A client that says close gets its answer and the end of the connection.
    http::request<http::string_body> last{http::verb::get, "/healthz", 11};
    last.set(http::field::host, "127.0.0.1");
    // HTTP/1.1 keeps a connection open unless told otherwise, so this adds the header that asks
    // for it to be closed after the answer.
    last.keep_alive(false);
    http::write(stream, last);
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    EXPECT_FALSE(res.keep_alive());
    beast::error_code ec;
    // A second read without a request finds end_of_stream only if the server closed its side and
    // sent nothing more after the answer.
    http::read(stream, buffer, res, ec);
    EXPECT_EQ(ec, http::error::end_of_stream);
}

TEST(ServerProcess, AcknowledgedProfileWritesSurviveAKill) {
    server::storage::TempFolder data;
    constexpr int kClients = 4;
    // The kill comes at the 1000th acknowledgement, counted over all four clients. Each client may
    // try up to 2000 writes, so even one that did all the work would still have half of them left
    // when the kill comes.
    constexpr int kKillAfter = 1000;
    // Declared outside the block, like the ids, because both are compared with what the restarted
    // server returns.
    std::vector<std::vector<int>> acknowledged(kClients);
    std::vector<std::string> ids(kClients);
    {
        Server running(data.path());
        std::vector<std::string> tickets(kClients);
        for (int c = 0; c < kClients; ++c) {
            const auto login = call(running.port(), "LoginWithCustomID",
                                    {{"TitleId", "T1"},
                                     {"CustomId", "kill-" + std::to_string(c)},
                                     {"CreateAccount", true}});
            ASSERT_EQ(login.status, 200);
            ids[c] = login.body["PlayFabId"];
            tickets[c] = login.body["SessionTicket"];
        }
        // Guards both the total and the lists of acknowledged writes, which the client threads
        // change at the same time.
        std::mutex mutex;
        std::condition_variable enough;
        int total = 0;
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                // Bounded: the kill comes long before the last write.
                for (int n = 0; n < 2 * kKillAfter; ++n) {
                    // Each write uses a key of its own, w0 with v0, w1 with v1 and so on, so a
                    // lost write leaves a gap that a later one cannot cover.
                    const auto answer =
                        call(running.port(), "UpdateUserData",
                             {{"Data", {{"w" + std::to_string(n), "v" + std::to_string(n)}}}},
                             tickets[c]);
                    // After the kill the request comes back with status 0. The write under way at
                    // that moment may or may not have been stored; it was never acknowledged, so
                    // it is not recorded and not checked.
                    if (answer.status != 200)
                        return; // killed
                    std::lock_guard lock(mutex);
                    acknowledged[c].push_back(n);
                    // The total grows under the lock one at a time, so it equals the mark exactly
                    // once and the signal is sent once.
                    if (++total == kKillAfter)
                        enough.notify_all();
                }
            });
        {
            std::unique_lock lock(mutex);
            // The condition is checked before sleeping, so a signal sent before this thread got
            // here is not missed. It uses >= because clients may pass the mark before this thread
            // wakes.
            enough.wait(lock, [&] { return total >= kKillAfter; });
        }
        // The kill has to come before the joins: a client normally stops when its request fails,
        // and joining first would let them finish their writes with the server still up.
        running.kill();
        for (auto& client : clients)
            client.join();
    }
    Server restarted(data.path());
    int checked = 0;
    for (int c = 0; c < kClients; ++c) {
        // No CreateAccount this time, so the login relies on the account having survived, and the
        // id must be the one from before the kill.
        const auto login = call(restarted.port(), "LoginWithCustomID",
                                {{"TitleId", "T1"}, {"CustomId", "kill-" + std::to_string(c)}});
        ASSERT_EQ(login.body["PlayFabId"], ids[c]);
        const auto read = call(restarted.port(), "GetUserData", json::object(),
                               login.body["SessionTicket"].get<std::string>());
        for (const int n : acknowledged[c]) {
            const auto key = "w" + std::to_string(n);
            // Fatal at the first missing key, with the client and key named. More keys than these
            // may be present, which is allowed.
            ASSERT_TRUE(read.body["Data"].contains(key)) << "client " << c << " lost " << key;
            EXPECT_EQ(read.body["Data"][key]["Value"], "v" + std::to_string(n));
            ++checked;
        }
    }
    // Makes sure the loops really compared something: at least the 1000 acknowledged writes that
    // triggered the kill.
    EXPECT_GE(checked, kKillAfter);
    // The server is stopped before the test opens its database directly, so the full check below
    // looks at a file that no running server is still changing.
    EXPECT_EQ(restarted.stop(), 0);
    server::storage::SqliteStore store(server::storage::SqliteStore::fileIn(data.path()));
    EXPECT_TRUE(store.problems(server::storage::SqliteOptions::Check::Full).empty());
}

} // namespace
} // namespace backend_test
