#pragma once
// A device's clients of one game server, registered as its App services.

#include <memory>
#include <string>

namespace engine {
class App;
}
namespace net {
class AnalyticsClient;
class BackendClient;
class ChatClient;
class RoomsClient;
class SocialClient;
} // namespace net

/// The clients a device signs in and plays with; any may be null.
struct OnlineClients {
    std::shared_ptr<net::BackendClient> backend;
    std::shared_ptr<net::SocialClient> social;
    std::shared_ptr<net::RoomsClient> rooms;
    std::shared_ptr<net::ChatClient> chat;
    /// Where the rooms and chat clients connect ("ws://host:port", or a memory listener).
    std::string roomsAddress;
    std::shared_ptr<net::AnalyticsClient> analytics{}; ///< null: events go to the console only
};

/// Where this device's rooms and chat clients connect; empty without a server.
struct ServerAddress {
    std::string rooms;
};

/// Registers the clients under their interfaces, services them at the start of every frame (so
/// their callbacks run inside it) and remembers the rooms address (App::singleton<ServerAddress>).
void registerOnlineServices(engine::App& app, const OnlineClients& clients);
