// The service table: a service added by one entry is reached by its hello, over both transports;
// binary frames reach a service that reads them and are bad messages to one that does not.

#include <gtest/gtest.h>

#include "protocol/messages.h"
#include "tests/server/echo_service.h"
#include "tests/server/harness.h"

namespace testing_net {
namespace {

using protocol::ErrorCode;
using protocol::FrameKind;

// Drives a server through raw frames and compares its replies with exact expectations. The typed
// fixture builds a new harness for every test and transport; a test opens a raw connection, sends
// a hello as its first frame, reads the welcome and then takes replies in the order of its
// requests. A shared helper decodes replies; when there is nothing readable it records a failure
// and hands back a default Error, so the caller can go on. The two plain tests at the end leave
// connections aside and check how an HTTP path picks its handler, first on the route table alone,
// then through the core.
template <typename H> class Services : public ::testing::Test {
protected:
    // The token is made for the same user the hello names, so a refusal comes from the service
    // name and not from the credentials.
    std::string hello(std::string_view service, const std::string& user) {
        return protocol::encode(protocol::ClientMessage{
            protocol::Hello{protocol::Service(service), user, harness.token(user), "1.4"}});
    }

    /// The one message of a text frame.
    static protocol::ServerMessage messageOf(const std::optional<RawFrame>& frame) {
        EXPECT_TRUE(frame.has_value());
        // EXPECT_TRUE records a failure but does not return, so this guard has to stand before the
        // optional is dereferenced.
        if (!frame)
            return protocol::Error{};
        EXPECT_EQ(frame->kind, FrameKind::Text);
        auto decoded = protocol::decodeServerMessage(frame->bytes);
        EXPECT_TRUE(std::holds_alternative<protocol::ServerMessage>(decoded)) << frame->bytes;
        if (!std::holds_alternative<protocol::ServerMessage>(decoded))
            return protocol::Error{};
        return std::get<protocol::ServerMessage>(decoded);
    }

    /// A raw connection past its hello to `service`.
    std::unique_ptr<RawConnection> welcomed(std::string_view service, const std::string& user) {
        auto raw = harness.raw();
        raw->sendText(hello(service, user));
        // The welcome is taken off the connection here; left unread, it would be mistaken for the
        // reply to the caller's first frame.
        const auto welcome = messageOf(raw->next());
        EXPECT_TRUE(std::holds_alternative<protocol::Welcome>(welcome)) << service;
        return raw;
    }

    H harness{servicesWithEcho()};
};

using Transports = ::testing::Types<MemoryHarness, WebSocketHarness>;
TYPED_TEST_SUITE(Services, Transports);

std::string textOf(const protocol::ServerMessage& message) {
    return protocol::encode(message);
}

TYPED_TEST(Services, AServiceAddedToTheTableIsReachedByItsHello) {
    auto& h = this->harness;
    auto echo = this->welcomed("echo", "echoer");
    struct Case {
        const char* what = nullptr;
        RawFrame sent;
        RawFrame answer;
    };
    // The count is needed: a literal of zero bytes would end at its first zero when turned into a
    // string.
    const std::string zeros(3, '\0');
    // The frame kind decides, not the bytes: {"op":"ping"} comes back unchanged when sent as
    // binary, but is answered with a Pong when sent as text.
    const std::vector<Case> cases = {
        {"binary", {FrameKind::Binary, "\x01\xff voice"}, {FrameKind::Binary, "\x01\xff voice"}},
        {"binary starting with a zero byte",
         {FrameKind::Binary, zeros + "x"},
         {FrameKind::Binary, zeros + "x"}},
        {"binary that reads like a message",
         {FrameKind::Binary, R"({"op":"ping"})"},
         {FrameKind::Binary, R"({"op":"ping"})"}},
        {"message of the service",
         {FrameKind::Text, R"({"op":"raise_event","code":7,"content":"hi","to":"all"})"},
         {FrameKind::Text, textOf(protocol::Event{7, 0, std::string("hi")})}},
        {"ping, which the core answers for every service",
         {FrameKind::Text, R"({"op":"ping"})"},
         {FrameKind::Text, textOf(protocol::Pong{})}},
    };
    for (const auto& c : cases) {
        // All cases share one connection, so a missing or surplus answer would also shift the
        // comparisons after it.
        echo->send(c.sent.kind, c.sent.bytes);
        EXPECT_EQ(echo->next(), std::optional<RawFrame>(c.answer)) << c.what;
    }
    // The standard services are still there beside it.
    auto& a = h.connected("a");
    ASSERT_TRUE(a.rooms->createRoom(std::string("r"), {}));
    EXPECT_TRUE(h.runUntil([&] { return a.rooms->inRoom(); }));
}

TYPED_TEST(Services, BinaryFramesAreBadMessagesToRoomsAndChat) {
    // Taken from the default Limits, so the test relies on the harness running with that default.
    const auto limit = server::Limits{}.maxProtocolErrors;
    for (const auto service : {protocol::Service::Rooms.name(), protocol::Service::Chat.name()}) {
        auto raw = this->welcomed(service, "raw-" + std::string(service));
        raw->send(FrameKind::Binary, "\x01\x02");
        const auto first = this->messageOf(raw->next());
        ASSERT_TRUE(std::holds_alternative<protocol::Error>(first)) << service;
        EXPECT_EQ(std::get<protocol::Error>(first).code, ErrorCode::MalformedFrame);
        EXPECT_FALSE(std::get<protocol::Error>(first).fatal);
        // A ping that is still answered proves that one bad frame leaves the connection usable.
        raw->sendText(R"({"op":"ping"})");
        EXPECT_TRUE(std::holds_alternative<protocol::Pong>(this->messageOf(raw->next())));
        // Counted like every bad message: too many close the connection.
        for (int i = 0; i < limit; ++i)
            raw->send(FrameKind::Binary, "\x03");
        // Stays empty if the limit were zero, which the assertion after the loop then reports.
        std::optional<protocol::Error> last;
        // With the frame sent earlier this makes limit + 1 bad ones. Each must still get its
        // Error, so a connection closed too early fails here, and the last Error must be the fatal
        // one.
        for (int i = 0; i < limit; ++i) {
            const auto message = this->messageOf(raw->next());
            ASSERT_TRUE(std::holds_alternative<protocol::Error>(message));
            last = std::get<protocol::Error>(message);
        }
        ASSERT_TRUE(last);
        EXPECT_TRUE(last->fatal) << service;
        EXPECT_EQ(raw->next(), std::nullopt) << service;
    }
}

TYPED_TEST(Services, AHelloToAServiceThatIsNotServedIsRefused) {
    struct Case {
        const char* what = nullptr;
        RawFrame first;
        ErrorCode code = ErrorCode::None;
    };
    // An unknown or unconnectable service gives BadField. A malformed service name gives
    // NotAuthenticated, the same code as a first frame that is no hello at all.
    const std::vector<Case> cases = {
        {"no such service", {FrameKind::Text, this->hello("nonesuch", "u1")}, ErrorCode::BadField},
        {"a service without connections",
         {FrameKind::Text, this->hello("ops", "u2")},
         ErrorCode::BadField},
        {"not a service name",
         {FrameKind::Text,
          R"({"op":"hello","service":"Rooms!","user":"u3","token":"t","version":"1.4"})"},
         ErrorCode::NotAuthenticated},
        {"binary before hello", {FrameKind::Binary, "\x01"}, ErrorCode::NotAuthenticated},
    };
    for (const auto& c : cases) {
        // Every refusal closes its connection, so each case needs a new one.
        auto raw = this->harness.raw();
        raw->send(c.first.kind, c.first.bytes);
        const auto message = this->messageOf(raw->next());
        ASSERT_TRUE(std::holds_alternative<protocol::Error>(message)) << c.what;
        EXPECT_EQ(std::get<protocol::Error>(message).code, c.code) << c.what;
        EXPECT_TRUE(std::get<protocol::Error>(message).fatal) << c.what;
        EXPECT_EQ(raw->next(), std::nullopt) << c.what;
    }
}

TEST(HttpRoutes, TheLongestWholePrefixWins) {
    server::HttpRoutes routes;
    std::string hit;
    // The name is copied because the parameter is gone when the handler runs; hit is shared by
    // reference so that all handlers report to one place.
    const auto route = [&](const std::string& name) {
        return
            [&hit, name](const server::HttpRequest&, const server::HttpResponder&) { hit = name; };
    };
    routes.add("/healthz", route("health"));
    routes.add("/backend/", route("backend"));
    routes.add("/backend/admin/", route("admin"));
    struct Case {
        const char* path;
        const char* expected; ///< nullptr: no route
    };
    // "/healthz" also covers "/healthz/deep" but not "/healthzz", where the match would end inside
    // a segment. "/backend/" does not cover "/backend", and for "/backend/admin/x" the longer of
    // two matching entries is chosen.
    const std::vector<Case> cases = {
        {"/healthz", "health"},
        {"/healthz/deep", "health"},
        {"/healthzz", nullptr},
        {"/health", nullptr},
        {"/backend/LoginWithCustomID", "backend"},
        {"/backend/", "backend"},
        {"/backend", nullptr},
        {"/backend/admin/x", "admin"},
        {"/", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // Cleared so that a handler that does nothing cannot pass on the previous case's name.
        hit.clear();
        const auto* handler = routes.find(c.path);
        if (!c.expected) {
            EXPECT_EQ(handler, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(handler, nullptr) << c.path;
        (*handler)({}, {});
        EXPECT_EQ(hit, c.expected) << c.path;
    }
    // A path can be added once; a second handler for it is an error and not a replacement.
    EXPECT_THROW(routes.add("/healthz", route("again")), std::logic_error);
}

TEST(HttpRoutes, TheCoreRoutesByPathWithoutTheQuery) {
    MemoryHarness h(servicesWithEcho());
    struct Case {
        server::HttpRequest request;
        int status;
        std::string body;
    };
    // The query plays no part in choosing the route, yet the handler still receives the whole
    // target, as the first body shows. A known path with the wrong method gives 405, not 404.
    const std::vector<Case> cases = {
        {{"POST", "/echo/Op?x=1", "{}"}, 200, "POST /echo/Op?x=1 {}"},
        {{"GET", "/healthz?probe", ""}, 200, "ok\n"},
        {{"POST", "/healthz", ""}, 405, "only GET\n"},
        {{"GET", "/echo", ""}, 404, "not found\n"},
        {{"GET", "/nowhere", ""}, 404, "not found\n"},
    };
    for (const auto& c : cases) {
        std::optional<server::HttpResponse> answer;
        // No loop is run here, so the responder must have been called by the time http() returns.
        h.core().http(c.request, [&](server::HttpResponse r) { answer = std::move(r); });
        ASSERT_TRUE(answer) << c.request.target;
        EXPECT_EQ(answer->status, c.status) << c.request.target;
        EXPECT_EQ(answer->body, c.body) << c.request.target;
    }
}

} // namespace
} // namespace testing_net
