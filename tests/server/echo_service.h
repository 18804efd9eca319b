#pragma once
// A small service that only a test offers, to show that a table entry is all a service needs:
// it sends binary frames back as they came, answers raise_event with the event from actor 0,
// and answers HTTP requests below /echo/ with what they asked.

#include <memory>

#include "server/core/service.h"
#include "server/services.h"

namespace testing_net {

/// One connection to the echo service.
class EchoSession final : public server::ServiceSession {
public:
    explicit EchoSession(server::Peer& peer) : peer_(peer) {}

    void receive(const protocol::ClientMessage& message, server::Time) override {
        if (const auto* raise = std::get_if<protocol::RaiseEvent>(&message))
            return peer_.send(protocol::Event{raise->code, 0, raise->content});
        peer_.send(protocol::Error{protocol::ErrorCode::UnknownOperation, "echo only",
                                   std::string(protocol::opName(message)), false});
    }
    bool receiveBinary(std::string_view bytes, server::Time) override {
        peer_.sendBinary(std::make_shared<const std::string>(bytes));
        return true;
    }

private:
    server::Peer& peer_;
};

/// The echo service.
class EchoService final : public server::Service {
public:
    std::unique_ptr<server::ServiceSession> attach(server::Peer& peer) override {
        return std::make_unique<EchoSession>(peer);
    }
    void addRoutes(server::HttpRoutes& routes) override {
        routes.add("/echo/",
                   [](const server::HttpRequest& request, const server::HttpResponder& respond) {
                       respond({200, "text/plain",
                                request.method + " " + request.target + " " + request.body});
                   });
    }
};

/// The standard services and the echo service.
inline server::ServiceTable servicesWithEcho() {
    auto table = server::standardServices();
    table.emplace("echo",
                  [](const server::ServiceContext&) { return std::make_unique<EchoService>(); });
    return table;
}

} // namespace testing_net
