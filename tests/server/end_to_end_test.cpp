// The real marbolt-server program on a loopback port: two devices meet in a room, exchange
// events and private messages, and hear the server's goodbye when it is stopped.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "tests/server/harness.h"

// Starts the server binary as a child process, learns its port from the log it prints, and drives
// it over loopback sockets with the harness clients or bare WebSocket connections. ServerProcess
// owns the child and the read end of its log pipe; ProcessHarness signs tokens itself, so it must
// hold the key the child stored in its data folder. The server tests therefore start the child
// first, load the key second and connect third. Each test works in a temporary folder named after
// its own process id, emptied at the start and removed at the end. The last test needs no running
// server: it runs the token command to its end and checks the output.
extern char** environ;

namespace testing_net {
namespace {

/// marbolt-server as a child process; reads its log to learn the port.
class ServerProcess {
public:
    // Returns only once the log has named the port, so a constructed object can be connected to at
    // once. Extra arguments follow the fixed ones.
    explicit ServerProcess(const std::filesystem::path& data,
                           const std::vector<std::string>& extraArgs = {}) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe. Its standard error is
        // left alone, so log() holds only what goes to standard output.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        const std::string binary = MARBOLT_SERVER_BINARY;
        const std::string dataDir = data.string();
        // Port 0 lets the system pick a free port, so tests running side by side don't collide;
        // the real number has to be read back from the log.
        std::vector<std::string> args = {binary,      "--port", "0",    "--bind",
                                         "127.0.0.1", "--data", dataDir};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        // argv points into the strings of args, so args must be complete before this loop and stay
        // unchanged until the spawn. The array ends with a null pointer, as posix_spawn requires.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + binary);
        // The parent also gives up its copy of the write end. While it stayed open, fgets would
        // see no end of file when the child exits, and a failed start would hang here.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        out_ = ::fdopen(pipeFds[0], "r");
        char line[1024];
        // Reads up to the line that has both marks and leaves the rest in the pipe for wait(). For
        // "event=listening port=40123", " port=" is found at 15, the text from 21 on is "40123"
        // and the newline, and stoi stops at the newline.
        while (std::fgets(line, sizeof line, out_)) {
            log_ += line;
            const std::string text = line;
            const auto at = text.find("event=listening");
            const auto portAt = text.find(" port=");
            if (at != std::string::npos && portAt != std::string::npos) {
                port_ = std::stoi(text.substr(portAt + 6));
                break;
            }
        }
        // Still 0 means the output ended before a listening line came, so the message carries what
        // the child printed until then.
        if (port_ == 0)
            throw std::runtime_error("server did not start: " + log_);
    }
    ~ServerProcess() {
        // Only for a child that wait() has not collected, such as when an assertion left the test
        // early. The waitpid after the kill keeps it from staying behind as a zombie.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_)
            std::fclose(out_);
    }
    int port() const { return port_; }
    /// SIGTERM, then the exit status.
    int stop() {
        terminate();
        return wait();
    }
    void terminate() { ::kill(pid_, SIGTERM); }
    /// Waits for the end: the exit status, and the rest of the log.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Marks the child as collected. The destructor then signals nothing, and the old number
        // may by now belong to another process.
        pid_ = 0;
        char line[1024];
        // Lines printed after the listening line reach log() only here, so a test that looks for
        // shutdown events must call wait() or stop() first.
        while (std::fgets(line, sizeof line, out_))
            log_ += line;
        // This is the raw status from waitpid, not the exit code: 0 means a normal exit with code
        // 0, while exit code 1 reads as 256 on Linux.
        return status;
    }
    const std::string& log() const { return log_; }

private:
    pid_t pid_ = 0;
    FILE* out_ = nullptr;
    int port_ = 0;
    std::string log_;
};

/// Runs marbolt-server with args to its end: exit status and everything it printed.
std::pair<int, std::string> runServerProgram(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // Both output streams share one pipe, so error messages land in the returned text too.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string binary = MARBOLT_SERVER_BINARY;
    std::vector<std::string> all = {binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The result is checked only after the descriptors are released. If the spawn failed, no
    // writer is left and the read loop ends at once.
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    char chunk[1024];
    // Reads to the end of the output before waiting for the child. The other way round, a child
    // that fills the pipe would block on its write while the parent blocks in waitpid.
    for (ssize_t got; (got = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + binary);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Unlike ServerProcess::wait(), this gives the decoded exit code, or -1 when a signal ended
    // the program.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

/// Devices over WebSocket to an outside server.
class ProcessHarness : public Harness {
public:
    // The key must be the one the server at that address uses, or it will refuse the tokens signed
    // here.
    ProcessHarness(std::string address, server::TokenKey key)
        : address_(std::move(address)), key_(key) {}
    ~ProcessHarness() override { devices_.clear(); }
    std::string address() const override { return address_; }
    // There is no server object in this process to hand out, so a test body that looks inside the
    // server can't run on this harness.
    server::Server& core() override { throw std::logic_error("the server is another process"); }
    std::unique_ptr<RawConnection> raw() override {
        return std::make_unique<WebSocketRawConnection>(
            static_cast<uint16_t>(std::stoi(address_.substr(address_.rfind(':') + 1))));
    }
    // Does not wait at all; tests on this harness wait for a condition with runUntil instead.
    void settle() override {}

protected:
    std::string sign(const std::string& user, std::string_view purpose,
                     int64_t ttl) const override {
        // Expiry is counted from the system clock, as the server is a separate program with no
        // shared virtual time.
        return server::signToken(key_, user, purpose, server::SystemClock{}.unixSeconds() + ttl);
    }
    std::unique_ptr<net::RoomsClient> makeRooms() override {
        return net::makeWebSocketRoomsClient();
    }
    std::unique_ptr<net::ChatClient> makeChat() override { return net::makeWebSocketChatClient(); }
    void step() override { std::this_thread::sleep_for(std::chrono::microseconds(500)); }
    // With 500 microseconds of sleep per step, runUntil gives up after about 5 seconds.
    int maxSteps() const override { return 10000; }

private:
    std::string address_;
    server::TokenKey key_;
};

TEST(EndToEnd, TwoDevicesMeetThroughTheRealServer) {
    const auto data =
        std::filesystem::temp_directory_path() / ("marbolt-e2e-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    ServerProcess process(data);
    struct stat info {};
    // Checked before the harness loads the key, because loadOrCreateKey would create a missing
    // file itself and hide that the server had not. The mode must be read and write for the owner
    // alone.
    ASSERT_EQ(::stat((data / "server.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ProcessHarness h("ws://127.0.0.1:" + std::to_string(process.port()),
                     server::loadOrCreateKey(data));
    auto& host = h.connected("host", true);
    auto& guest = h.connected("guest", true);
    net::RoomOptions options;
    options.maxPlayers = 4;
    options.customRoomProperties = {{"pc", int32_t{500}}};
    options.customRoomPropertiesForLobby = {"pc"};
    ASSERT_TRUE(host.rooms->createRoom(std::string("01234567"), options));
    ASSERT_TRUE(h.runUntil([&] { return host.rooms->inRoom(); }));
    ASSERT_TRUE(host.chat->sendPrivateMessage("guest", "INVITE_TO_PLAY_PRIVATE;Host;500;01234567"));
    ASSERT_TRUE(h.runUntil([&] {
        // rfind with position 0 matches only at the start of the line, so this asks whether the
        // newest chat line begins with "pm host".
        return !guest.chatLog.lines.empty() && guest.chatLog.lines.back().rfind("pm host", 0) == 0;
    }));
    ASSERT_TRUE(guest.rooms->joinRoom("01234567"));
    // Waits for both sides: the guest must be in the room, and the host must have heard of it as
    // actor 2, before events are exchanged.
    ASSERT_TRUE(
        h.runUntil([&] { return guest.rooms->inRoom() && host.roomsLog.has("entered 2 guest"); }));
    ASSERT_TRUE(guest.rooms->raiseEvent(179, int32_t{0}));
    ASSERT_TRUE(host.rooms->raiseEvent(171, std::monostate{}));
    ASSERT_TRUE(host.rooms->raiseEvent(180, std::string("hello;host"), net::EventReceivers::All));
    // Event 180 is sent to All, so the host must get its own copy back too. The four arrivals may
    // come in any order.
    ASSERT_TRUE(h.runUntil([&] {
        return host.roomsLog.has("event 179 int:0 from 2") &&
               guest.roomsLog.has("event 171 none from 1") &&
               guest.roomsLog.has("event 180 text:hello;host from 1") &&
               host.roomsLog.has("event 180 text:hello;host from 1");
    }));

    // stop() blocks until the process is gone and services no device meanwhile; the goodbye is
    // picked up by the runUntil that follows.
    EXPECT_EQ(process.stop(), 0);
    ASSERT_TRUE(
        h.runUntil([&] { return !host.rooms->isConnected() && !guest.chat->isConnected(); }));
    EXPECT_EQ(host.roomsLog.cause, net::DisconnectCause::ServerShutdown);
    EXPECT_NE(process.log().find("event=stopped"), std::string::npos);
    std::filesystem::remove_all(data);
}

std::string helloFrame(const Harness& h, const std::string& user) {
    return protocol::encode(protocol::ClientMessage{
        protocol::Hello{protocol::Service::Rooms, user, h.token(user), "1.4"}});
}

TEST(EndToEnd, AStopTellsEveryClientAndCompletesEveryCloseHandshake) {
    const auto data =
        std::filesystem::temp_directory_path() / ("marbolt-stop-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    ServerProcess process(data);
    ProcessHarness h("ws://127.0.0.1:" + std::to_string(process.port()),
                     server::loadOrCreateKey(data));
    constexpr int kClients = 40;
    std::vector<std::unique_ptr<WebSocketRawConnection>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(
            std::make_unique<WebSocketRawConnection>(static_cast<uint16_t>(process.port())));
        clients.back()->sendText(helloFrame(h, "player-" + std::to_string(i)));
        // Reading each welcome proves that every session is established before the stop, so all 40
        // are owed a goodbye.
        const auto welcome = clients.back()->next();
        ASSERT_TRUE(welcome && welcome->bytes.find("welcome") != std::string::npos) << i;
    }
    // Not stop(), which would block in wait() while these clients, which answer a close frame only
    // when they read, sit idle.
    process.terminate();
    for (int i = 0; i < kClients; ++i) {
        std::vector<std::string> heard;
        // Reads until the connection ends; that read also answers the server's close frame.
        // Exactly one message, the shutdown error, may come before it.
        while (const auto frame = clients[i]->next())
            heard.push_back(frame->bytes);
        ASSERT_EQ(heard.size(), 1u) << i;
        const auto decoded = protocol::decodeServerMessage(heard[0]);
        const auto* message = std::get_if<protocol::ServerMessage>(&decoded);
        const auto* error = message ? std::get_if<protocol::Error>(message) : nullptr;
        ASSERT_NE(error, nullptr) << i << ": " << heard[0];
        EXPECT_EQ(error->code, protocol::ErrorCode::ServerShutdown) << i;
        EXPECT_TRUE(error->fatal) << i;
        EXPECT_EQ(clients[i]->closeCode(), 1001) << i; // going away, after a full handshake
    }
    // Only now, with each client's side of the close done, can the process be waited for without
    // holding up its shutdown.
    EXPECT_EQ(process.wait(), 0);
    // It ended because every socket was done, not because the deadline passed.
    EXPECT_NE(process.log().find("event=all_sockets_closed"), std::string::npos) << process.log();
    EXPECT_EQ(process.log().find("event=stop_deadline_passed"), std::string::npos);
    std::filesystem::remove_all(data);
}

/// Connects and says hello, giving up after a while instead of waiting on a server that never
/// accepts: whether the server let this player in.
bool playerGetsIn(
    uint16_t port, const Harness& h, const std::string& user,
    std::vector<std::unique_ptr<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>>>&
        keep,
    boost::asio::io_context& io) {
    namespace websocket = boost::beast::websocket;
    auto ws = std::make_unique<websocket::stream<boost::asio::ip::tcp::socket>>(io);
    boost::beast::error_code ec;
    ws->next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec)
        return false;
    const timeval patience{5, 0};
    ::setsockopt(ws->next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience,
                 sizeof patience);
    ws->handshake("127.0.0.1", "/", ec);
    if (ec)
        return false;
    ws->write(boost::asio::buffer(helloFrame(h, user)), ec);
    boost::beast::flat_buffer buffer;
    ws->read(buffer, ec);
    if (ec || boost::beast::buffers_to_string(buffer.data()).find("welcome") == std::string::npos)
        return false;
    // The caller keeps the connection open. If it were dropped here, the server would get its
    // descriptor back and the number held at once would not grow.
    keep.push_back(std::move(ws));
    return true;
}

TEST(EndToEnd, TheServerRaisesItsDescriptorLimitAtStart) {
    const auto data =
        std::filesystem::temp_directory_path() / ("marbolt-fds-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    // Started with a soft limit far below what it will hold, as a shell's default would.
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    // Only the soft limit drops. The child inherits it, and the untouched hard limit lets the
    // server raise its own and this process restore the old one.
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::optional<ServerProcess> process;
    try {
        // The limit must be put back even when the start fails, or later tests would run with 64
        // descriptors. The optional lets the process outlive the try block.
        process.emplace(data);
    } catch (...) {
        ::setrlimit(RLIMIT_NOFILE, &saved);
        throw;
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // The server should go from 64 up to the hard limit. The line has to be logged before the
    // listening line, since log() holds nothing later yet.
    EXPECT_NE(process->log().find("event=descriptor_limit soft_before=64 soft=" +
                                  std::to_string(saved.rlim_max)),
              std::string::npos)
        << process->log();

    ProcessHarness h("ws://127.0.0.1:" + std::to_string(process->port()),
                     server::loadOrCreateKey(data));
    // Declared before players so that it is destroyed after them; the sockets depend on it.
    boost::asio::io_context io;
    std::vector<std::unique_ptr<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>>>
        players;
    // More than the 64 descriptors the server was started with, so holding all of them at once
    // shows the raised limit is in effect.
    constexpr int kPlayers = 100;
    for (int i = 0; i < kPlayers; ++i)
        ASSERT_TRUE(playerGetsIn(static_cast<uint16_t>(process->port()), h,
                                 "player-" + std::to_string(i), players, io))
            << i;
    // Closes the sockets before the stop, as nobody would read them to answer a close frame.
    players.clear();
    EXPECT_EQ(process->stop(), 0);
    std::filesystem::remove_all(data);
}

TEST(EndToEnd, TheTokenCommandSignsOnlyWithTheServersKey) {
    const auto root =
        std::filesystem::temp_directory_path() / ("marbolt-token-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "empty");
    // Makes the key for the "served" case in this process; the same key later checks the token
    // that the command printed.
    const auto key = server::loadOrCreateKey(root / "served");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"missing folder",
         {"token", "--user", "ann", "--data", (root / "missing").string()},
         1,
         "no key file"},
        {"folder without a key",
         {"token", "--user", "ann", "--data", (root / "empty").string()},
         1,
         "no key file"},
        {"server's folder",
         {"token", "--user", "ann", "--data", (root / "served").string()},
         0,
         ""},
    };
    for (const auto& c : cases) {
        const auto [status, output] = runServerProgram(c.args);
        EXPECT_EQ(status, c.exitCode) << c.what << ": " << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.what << ": " << output;
        // Each case must keep the data folder as its last argument, because it is taken from
        // there.
        const std::filesystem::path data = c.args.back();
        if (status != 0) {
            // Nothing was made: no key, and no folder that was not there.
            EXPECT_FALSE(std::filesystem::exists(data / "server.key")) << c.what;
            // The "empty" folder was there before and must remain; the "missing" one must still
            // not exist.
            EXPECT_EQ(std::filesystem::exists(data), data.filename() != "missing") << c.what;
            continue;
        }
        // What it prints is a token the server accepts.
        auto token = output;
        // The token is compared as a whole, so the line end printed after it has to go first.
        while (!token.empty() && token.back() == '\n')
            token.pop_back();
        // Takes the token only for user "ann" and the multiplayer purpose. As the output includes
        // standard error, a stray message there would fail this check as well.
        const auto verdict = server::verifyToken(key, token, "ann", server::kMultiplayerPurpose,
                                                 server::SystemClock{}.unixSeconds());
        EXPECT_TRUE(std::holds_alternative<server::TokenClaims>(verdict))
            << c.what << ": " << output;
    }
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace testing_net
