// The HTTP bindings over real loopback sockets: a tiny answerer in the test decides, request by
// request, to answer (keeping the connection or not), to drop the connection or to say nothing;
// and the real server's WebSocket/HTTP transport with its social sandbox end to end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/net/bindings.h"
#include "server/core/log.h"
#include "server/services.h"
#include "server/transport/websocket_server.h"

namespace net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

/// What the answerer does with one request.
enum class Reply { KeepAlive, Close, Drop, Silence };

/// A loopback HTTP server on its own thread; `decide(connection, request)` picks each reply.
class Answerer {
public:
    using Decide = std::function<Reply(int connection, int request)>;

    // Port 0 makes the system pick a free port, so tests can run side by side. The first accept is
    // queued before the thread starts, because run() returns at once when the io_context has no
    // work, and then nobody would ever answer.
    explicit Answerer(Decide decide) : decide_(std::move(decide)) {
        acceptor_.open(tcp::v4());
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    // stop() makes run() return even though an accept and perhaps some reads are still pending.
    // The join has to come before the members go, since the handlers on that thread use decide_,
    // mutex_ and held_.
    ~Answerer() {
        io_.stop();
        thread_.join();
    }
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;

    std::string address() const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
    }
    // Read by the test's thread while the answerer's thread counts, hence the atomic.
    int connections() const { return connections_.load(); }
    // Returns a copy made under the lock, so the test can compare it while the answerer's thread
    // may still append.
    std::vector<std::string> authorizations() {
        std::lock_guard lock(mutex_);
        return authorizations_;
    }

private:
    // One accepted connection. Each pending handler holds a shared_ptr to it, which keeps the
    // socket, the buffer and both messages alive for as long as an asynchronous operation refers
    // to them; when the last handler ends without starting another, the session goes and its
    // socket closes.
    struct Session {
        explicit Session(tcp::socket s) : socket(std::move(s)) {}
        tcp::socket socket;
        // Kept for the whole connection, not for one request: a read may take in bytes beyond the
        // current message, and the next read has to find them here.
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::response<http::string_body> response;
        int index = 0;
        int requests = 0;
    };

    // Takes one connection and then queues itself again, so there is one accept outstanding at a
    // time. An error ends the chain. The index is the count before the increment: the first
    // connection is 0, the second 1.
    void accept() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec)
                return;
            auto session = std::make_shared<Session>(std::move(socket));
            session->index = connections_++;
            read(session);
            accept();
        });
    }

    // Waits for one request, notes its Authorization header and lets decide_ choose the reply.
    // Together with answer() it forms a loop per connection that goes on only after a KeepAlive
    // reply. A read error, including the client closing its end, returns without a new operation
    // and so releases the session.
    void read(const std::shared_ptr<Session>& s) {
        // The message is emptied first so that headers and body of the previous request on this
        // connection do not mix with the new one.
        s->request = {};
        http::async_read(
            s->socket, s->buffer, s->request, [this, s](beast::error_code ec, std::size_t) {
                if (ec)
                    return;
                {
                    // Recorded before the reply is chosen, so requests that are dropped or left in
                    // silence are listed too. A request without the header adds an empty string,
                    // which keeps one entry per request.
                    std::lock_guard lock(mutex_);
                    authorizations_.emplace_back(s->request[http::field::authorization]);
                }
                // Requests are numbered from 0 within their connection, so the second one on the
                // first connection reaches decide_ as (0, 1).
                answer(s, decide_(s->index, s->requests++));
            });
    }

    // Carries out the chosen reply. Silence and Drop send nothing; KeepAlive and Close send the
    // same answer and differ in its connection header and in what happens after the write.
    void answer(const std::shared_ptr<Session>& s, Reply reply) {
        if (reply == Reply::Silence) {
            // Without this reference the session would be destroyed when the handler returns, its
            // socket would close, and the client would see a drop where the test wants silence.
            held_.push_back(s); // open and quiet until the test ends
            return;
        }
        if (reply == Reply::Drop) {
            beast::error_code ignored;
            s->socket.close(ignored);
            return;
        }
        // The 11 is Beast's notation for HTTP/1.1, where a connection persists unless a header
        // says otherwise.
        s->response = {http::status::ok, 11};
        s->response.set(http::field::content_type, "application/json");
        // One body serves every kind of request in these tests. The ticket in it, tk-7, is what
        // the bearer test expects to see in the request after the login.
        s->response.body() = R"({"PlayFabId":"0123456789ABCDEF","SessionTicket":"tk-7",)"
                             R"("Data":{},"Created":true})";
        s->response.keep_alive(reply == Reply::KeepAlive);
        // Has to follow the assignment of the body, because it derives the Content-Length from it.
        // A client on a kept connection needs that length to know where the answer ends.
        s->response.prepare_payload();
        // The write refers to s->response until its handler runs, which is why the response lives
        // in the session and not on the stack.
        http::async_write(s->socket, s->response,
                          [this, s, reply](beast::error_code ec, std::size_t) {
                              if (ec)
                                  return;
                              if (reply == Reply::KeepAlive)
                                  return read(s);
                              beast::error_code ignored;
                              // Only the sending side is shut down here, so the client reads the
                              // whole answer and then the end of the stream. The socket itself
                              // closes when this handler lets go of the session.
                              s->socket.shutdown(tcp::socket::shutdown_send, ignored);
                          });
    }

    Decide decide_;
    // Declared before the acceptor and the held sessions, whose sockets belong to it. Members are
    // destroyed in reverse order, so those sockets go first and the io_context after them.
    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<std::string> authorizations_;
    std::vector<std::shared_ptr<Session>> held_;
    std::thread thread_;
};

/// Services the client until pred holds or a few seconds of real I/O have passed.
bool serviceUntil(BackendClient& client, const std::function<bool()>& pred) {
    // The steady clock is used so that a change of the system time cannot shorten or stretch the
    // wait. Five seconds exceeds every client timeout used here, so a timeout reaches its callback
    // before the wait gives up.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        client.service();
        if (pred())
            return true;
        std::this_thread::yield();
    }
    return pred();
}

/// Counts the callbacks of requests.
struct Tally {
    int successes = 0;
    std::vector<BackendFailure> failures;
    // Successes and failures are summed so that a test can wait for the end of a request whichever
    // way it ends, and then check which way it was.
    int calls() const { return successes + static_cast<int>(failures.size()); }
};

// The callbacks keep a reference to the tally, so it has to stay in place until the request has
// ended. The caller keeps the returned handle for that time.
BackendRequest addFriend(BackendClient& client, Tally& tally) {
    return client.AddFriend(
        {"AAAAAAAAAAAAAAAA"}, [&tally](const AddFriendResult&) { ++tally.successes; },
        [&tally](const BackendFailure& f) { tally.failures.push_back(f); });
}

TEST(HttpSocket, KeptConnectionsAreReusedAndClosedOnesReplaced) {
    struct Case {
        const char* what;
        Reply reply;
        // Connections expected for four requests: 1 when they share one, 4 when each answer closes
        // its own.
        int connections;
    };
    const std::vector<Case> cases = {
        {"the server keeps the connection", Reply::KeepAlive, 1},
        {"the server closes after each answer", Reply::Close, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Answerer answerer([&](int, int) { return c.reply; });
        auto client = makeHttpBackendClient(answerer.address(), 2000ms);
        Tally tally;
        std::vector<BackendRequest> requests;
        for (int i = 0; i < 4; ++i)
            requests.push_back(addFriend(*client, tally));
        ASSERT_TRUE(serviceUntil(*client, [&] { return tally.calls() == 4; }));
        EXPECT_EQ(tally.successes, 4);
        // Counted on both sides: the first number is what the answerer accepted, the second what
        // the client says it opened.
        EXPECT_EQ(answerer.connections(), c.connections);
        EXPECT_EQ(client->connectionsOpened(), c.connections);
    }
}

TEST(HttpSocket, ALoginsTicketIsSentAsBearerOnTheSameConnection) {
    Answerer answerer([](int, int) { return Reply::KeepAlive; });
    auto client = makeHttpBackendClient(answerer.address(), 2000ms);
    bool loggedIn = false;
    // No failure callback is passed, so a login that fails shows up as the wait below running out.
    auto login = client->LoginWithCustomID(
        {"T", "guid", true}, [&](const LoginResult&) { loggedIn = true; }, nullptr);
    ASSERT_TRUE(serviceUntil(*client, [&] { return loggedIn; }));
    Tally tally;
    auto later = addFriend(*client, tally);
    ASSERT_TRUE(serviceUntil(*client, [&] { return tally.calls() == 1; }));
    // The login goes out before there is a ticket, hence the empty entry. The friend request
    // carries the ticket from the login's answer. The size of the list also proves that neither
    // request was sent twice.
    EXPECT_EQ(answerer.authorizations(), (std::vector<std::string>{"", "Bearer tk-7"}));
}

TEST(HttpSocket, DropsSilenceAndNoServerEndEachRequestOnce) {
    struct Case {
        const char* what;
        // How the second request is treated; the first and third are answered normally in both
        // cases.
        Reply second;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"the connection drops", Reply::Drop, "ConnectionLost"},
        {"the server stays silent", Reply::Silence, "RequestTimedOut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first request is answered, the second meets the fault, the third gets through on a
        // new connection.
        Answerer answerer([&](int connection, int request) {
            // The fault needs both numbers. The third request arrives on a new connection as (1,
            // 0), so it is answered; a test on the request number alone could hit later
            // connections as well.
            return connection == 0 && request == 1 ? c.second : Reply::KeepAlive;
        });
        // Short, because the silent case has to wait for this limit to run out.
        auto client = makeHttpBackendClient(answerer.address(), 300ms);
        // Sized before any request is made: the callbacks refer to the elements, and a growing
        // vector would move them.
        std::vector<Tally> tallies(3);
        std::vector<BackendRequest> requests;
        for (auto& tally : tallies)
            requests.push_back(addFriend(*client, tally));
        ASSERT_TRUE(serviceUntil(*client, [&] {
            return tallies[0].calls() + tallies[1].calls() + tallies[2].calls() == 3;
        }));
        EXPECT_EQ(tallies[0].successes, 1);
        // The second request must report its failure and not be repeated quietly. A repeat would
        // reach connection 1, be answered there and count as a success.
        ASSERT_EQ(tallies[1].failures.size(), 1u);
        EXPECT_EQ(tallies[1].failures[0].name, c.name);
        EXPECT_EQ(tallies[1].successes, 0);
        EXPECT_EQ(tallies[2].successes, 1);
    }
}

TEST(HttpSocket, NoServerIsAConnectFailure) {
    asio::io_context io;
    // Binding to port 0 and closing again yields a port that was free a moment ago, so connecting
    // to it is refused without relying on a fixed number.
    tcp::acceptor closed(io, {asio::ip::make_address("127.0.0.1"), 0});
    const auto port = closed.local_endpoint().port();
    closed.close(); // nothing listens on the port now
    auto client = makeHttpBackendClient("http://127.0.0.1:" + std::to_string(port), 2000ms);
    Tally tally;
    auto request = addFriend(*client, tally);
    ASSERT_TRUE(serviceUntil(*client, [&] { return tally.calls() == 1; }));
    ASSERT_EQ(tally.failures.size(), 1u);
    EXPECT_EQ(tally.failures[0].name, "ConnectFailed");
}

TEST(HttpSocket, BackendRoundTripOverTheRealTransportKeepsOneConnection) {
    server::log::setLevel(server::log::Level::Off);
    server::SystemClock clock;
    server::Server core({}, clock, server::randomKey(), server::standardServices());
    server::WebSocketOptions options;
    // The system chooses the port, so transport.port() is asked only after start().
    options.port = 0;
    options.threads = 1;
    server::WebSocketServer transport(core, options);
    transport.start();
    auto client =
        makeHttpBackendClient("http://127.0.0.1:" + std::to_string(transport.port()), 3000ms);
    std::optional<LoginResult> login;
    auto r1 = client->LoginWithCustomID(
        {"T", "6f1c1f7e-0000-4000-8000-00000000000a", true},
        [&](LoginResult r) { login = std::move(r); }, nullptr);
    // The later calls need the login's outcome: the write needs its session, and the read names
    // the player by login->PlayFabId.
    ASSERT_TRUE(serviceUntil(*client, [&] { return login.has_value(); }));
    bool wrote = false;
    auto r2 = client->updateUserData(
        {{"Coins", "42"}}, [&] { wrote = true; }, nullptr);
    ASSERT_TRUE(serviceUntil(*client, [&] { return wrote; }));
    UserData data;
    auto r3 = client->getUserData(
        login->PlayFabId, [&](UserData d) { data = std::move(d); }, nullptr);
    // Non-empty data stands for "the read has answered". This works because Coins was written
    // before; an empty answer would look like none and run into the time limit.
    ASSERT_TRUE(serviceUntil(*client, [&] { return !data.empty(); }));
    transport.stop();
    EXPECT_EQ(data.at("Coins"), "42");
    // Login, write and read are three requests, yet the client opened one connection.
    EXPECT_EQ(client->connectionsOpened(), 1) << "the server keeps the connection alive";
}

TEST(HttpSocket, SocialSignInAgainstTheRealServerTransport) {
    server::log::setLevel(server::log::Level::Off);
    server::SystemClock clock;
    server::Server core({}, clock, server::randomKey(), server::standardServices());
    server::WebSocketOptions options;
    options.port = 0;
    options.threads = 1;
    server::WebSocketServer transport(core, options);
    transport.start();
    auto client = makeHttpSocialClient("http://127.0.0.1:" + std::to_string(transport.port()),
                                       "marbolt", 3000ms);
    // Grants at once from inside showSignIn, as a new identity called Eve: the identity id is
    // empty and the name is given.
    struct Person final : SignInPresenter {
        void showSignIn(const SignInChoices&, std::function<void(SignInAnswer)> answer) override {
            answer({true, {}, "Eve", {"public_profile"}});
        }
    } person;
    client->setPresenter(&person);
    std::optional<SocialLoginResult> login;
    client->logInWithReadPermissions({"public_profile"},
                                     [&](SocialLoginResult r) { login = std::move(r); });
    std::optional<SocialGraphResult> me;
    bool asked = false;
    const auto end = std::chrono::steady_clock::now() + 5s;
    // A loop of its own, since serviceUntil() takes a backend client. The graph read can be made
    // only when the login has brought a token, so both steps are driven from here, and asked keeps
    // the read from being sent again in each round.
    while (std::chrono::steady_clock::now() < end && !me) {
        client->service();
        if (login && login->token && !asked) {
            asked = true;
            client->graphGet("me?fields=name", [&](SocialGraphResult r) { me = std::move(r); });
        }
        std::this_thread::yield();
    }
    transport.stop();
    ASSERT_TRUE(login);
    // Checked after the loop, with the login's error as the message: a refused login never sets
    // me, so the loop runs its full time before the reason is printed.
    ASSERT_TRUE(login->token) << login->error;
    ASSERT_TRUE(me);
    EXPECT_EQ(me->error, "");
    EXPECT_NE(me->rawResult.find("\"Eve\""), std::string::npos);
}

} // namespace
} // namespace net
