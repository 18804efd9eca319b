// What an operator sees: health and metrics on the game's port, and a key file kept private.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>

#include "tests/server/harness.h"

namespace testing_net {
namespace {

namespace http = boost::beast::http;

/// One GET on the harness's port, with a header of `padding` bytes: status and body, or
/// status 0 and the error when no answer came.
std::pair<int, std::string> get(const std::string& port, const std::string& target,
                                std::size_t padding = 0) {
    // Every call below blocks, so the io_context is only there to construct the resolver and the
    // stream; run() is not needed.
    boost::asio::io_context io;
    boost::asio::ip::tcp::resolver resolver(io);
    boost::beast::tcp_stream stream(io);
    // Connecting stands outside the try: a refused connection throws out of get, and only a failed
    // write or read turns into status 0.
    stream.connect(resolver.resolve("127.0.0.1", port));
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, "127.0.0.1");
    // Splits the padding over numbered fields of at most 4096 bytes, so 9 * 1024 becomes values of
    // 4096, 4096 and 1024. The number in the name matters because set replaces a field of the same
    // name. The names and separators come on top of the padding.
    for (std::size_t i = 0; padding > 0; ++i) {
        const auto part = std::min<std::size_t>(padding, 4096);
        request.set("X-Padding-" + std::to_string(i), std::string(part, 'p'));
        padding -= part;
    }
    try {
        http::write(stream, request);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        return {response.result_int(), response.body()};
    } catch (const boost::system::system_error& e) {
        return {0, e.what()};
    }
}

TEST(Ops, HealthAndMetricsShareTheGamePort) {
    WebSocketHarness h;
    auto& a = h.connected("a");
    ASSERT_TRUE(a.rooms->createRoom(std::string("r"), {}));
    ASSERT_TRUE(h.runUntil([&] { return a.rooms->inRoom(); }));
    // The port is whatever follows the last colon of the address.
    const auto port = h.address().substr(h.address().rfind(':') + 1);

    EXPECT_EQ(get(port, "/healthz"), std::make_pair(200, std::string("ok\n")));
    EXPECT_EQ(get(port, "/elsewhere").first, 404);
    const auto [status, metrics] = get(port, "/metrics");
    ASSERT_EQ(status, 200);
    // The newline at the end pins the whole value: without it, a count of 1 would also match 10 or
    // 17. The one connection expected is a's; the connection that carries this GET is not counted.
    for (const auto* line : {"marbolt_connections 1\n", "marbolt_rooms 1\n",
                             "# TYPE marbolt_bytes_out_total counter\n", "marbolt_errors_total 0\n",
                             "# TYPE process_resident_memory_bytes gauge\n",
                             "# TYPE marbolt_messages_in_total counter\n"})
        EXPECT_NE(metrics.find(line), std::string::npos) << line;
}

TEST(Ops, OversizedHeadersAreAnsweredBeforeTheConnectionCloses) {
    WebSocketHarness h;
    const auto port = h.address().substr(h.address().rfind(':') + 1);
    struct Case {
        std::size_t padding;
        int status;
    };
    // The limit lies somewhere above 7 KiB and no higher than about 9 KiB. The larger cases keep
    // the client writing long after that limit, and they pass only if the write still completes
    // and the 431 can be read; a connection cut too early would give status 0.
    const std::vector<Case> cases = {
        {1024, 200}, {7 * 1024, 200}, {9 * 1024, 431}, {64 * 1024, 431}, {1024 * 1024, 431},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get(port, "/healthz", c.padding).first, c.status) << c.padding;
    // The server still serves.
    EXPECT_EQ(get(port, "/healthz").first, 200);
    auto& a = h.connected("a");
    EXPECT_TRUE(a.rooms->isConnected());
}

TEST(Ops, ADataFolderKeepsItsModeAndOneOthersMayWriteIsRefused) {
    // The process id keeps test processes running at the same time out of each other's folders.
    const auto root =
        std::filesystem::temp_directory_path() / ("marbolt-modes-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    ::chmod(root.c_str(), 0700);
    struct Case {
        ::mode_t mode;
        bool accepted;
    };
    // Accepted modes have no write bit for group or others, that is, mode & 022 is 0. For 0750 it
    // is 0, for 0720 it is 020 and for 0702 it is 002. Read and search bits do not matter, as 0755
    // and 0711 show.
    const std::vector<Case> cases = {
        {0700, true},  {0750, true},  {0755, true},  {0711, true},
        {0770, false}, {0720, false}, {0702, false}, {0777, false},
    };
    for (const auto& c : cases) {
        // The name is the mode in decimal, so 0700 gives the folder 448; it only has to differ
        // from case to case.
        const auto dir = root / std::to_string(c.mode);
        std::filesystem::create_directory(dir);
        // The umask can take bits away from a newly created folder, so the exact mode is set
        // afterwards.
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        if (c.accepted)
            EXPECT_NO_THROW(server::loadOrCreateKey(dir)) << std::oct << c.mode;
        else
            EXPECT_THROW(server::loadOrCreateKey(dir), std::runtime_error) << std::oct << c.mode;
        struct stat info {};
        ASSERT_EQ(::stat(dir.c_str(), &info), 0);
        // Holds for refused folders too: the loader must neither tighten nor loosen a folder it
        // was given.
        EXPECT_EQ(info.st_mode & 0777, c.mode) << std::oct << c.mode;
        // A refusal has to come before anything is written, so no key file is left in a folder
        // that was turned down.
        EXPECT_EQ(std::filesystem::exists(dir / "server.key"), c.accepted) << std::oct << c.mode;
    }
    // Folders it makes itself are private, however they are written.
    for (const auto& made : {root / "new", root / "deeper" / "new", root / "slash" / ""}) {
        // The three paths cover a missing folder, a missing folder under a missing parent, and a
        // path that ends in a separator, which has an empty last component.
        EXPECT_NO_THROW(server::loadOrCreateKey(made)) << made;
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    std::filesystem::remove_all(root);
}

TEST(Ops, TheKeyIsMadeOnceAndMustStayPrivate) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("marbolt-key-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // The folder does not exist yet, so this call has to make both it and the key.
    const auto first = server::loadOrCreateKey(dir);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "server.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(server::loadOrCreateKey(dir).bytes, first.bytes); // a restart keeps its tokens valid
    ::chmod((dir / "server.key").c_str(), 0644);
    // The file is still there with the same bytes, but 0644 lets group and others read it, and
    // that alone must make loading throw.
    EXPECT_THROW(server::loadOrCreateKey(dir), std::runtime_error);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace testing_net
