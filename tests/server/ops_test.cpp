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

/// One GET on the harness's port: status and body.
std::pair<int, std::string> get(const std::string& port, const std::string& target) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::resolver resolver(io);
    boost::beast::tcp_stream stream(io);
    stream.connect(resolver.resolve("127.0.0.1", port));
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, "127.0.0.1");
    http::write(stream, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    return {response.result_int(), response.body()};
}

TEST(Ops, HealthAndMetricsShareTheGamePort) {
    WebSocketHarness h;
    auto& a = h.connected("a");
    ASSERT_TRUE(a.rooms->createRoom(std::string("r"), {}));
    ASSERT_TRUE(h.runUntil([&] { return a.rooms->inRoom(); }));
    const auto port = h.address().substr(h.address().rfind(':') + 1);

    EXPECT_EQ(get(port, "/healthz"), std::make_pair(200, std::string("ok\n")));
    EXPECT_EQ(get(port, "/elsewhere").first, 404);
    const auto [status, metrics] = get(port, "/metrics");
    ASSERT_EQ(status, 200);
    for (const auto* line : {"marbolt_connections 1\n", "marbolt_rooms 1\n",
                             "# TYPE marbolt_bytes_out_total counter\n", "marbolt_errors_total 0\n",
                             "# TYPE process_resident_memory_bytes gauge\n",
                             "# TYPE marbolt_messages_in_total counter\n"})
        EXPECT_NE(metrics.find(line), std::string::npos) << line;
}

TEST(Ops, TheKeyIsMadeOnceAndMustStayPrivate) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("marbolt-key-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto first = server::loadOrCreateKey(dir);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "server.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(server::loadOrCreateKey(dir).bytes, first.bytes); // a restart keeps its tokens valid
    ::chmod((dir / "server.key").c_str(), 0644);
    EXPECT_THROW(server::loadOrCreateKey(dir), std::runtime_error);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace testing_net
