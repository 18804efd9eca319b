#pragma once
// The client's connection to a game server: one address for the backend, the social sandbox,
// the rooms and the chat, and the headless sign-in that checks it.

#include "online/online_services.h"
#include "platform/net/social_client.h"

#include <functional>
#include <utility>

#include <string>

namespace engine {
class App;
}

/// Where a server listens by default: the local one scripts/play starts.
inline constexpr const char* kDefaultServer = "http://127.0.0.1:7350";

/// "host:port" of a server address given as "http://host:port", "ws://host:port" or
/// "host:port"; empty when it has none of these forms.
std::string serverHostPort(const std::string& address);

/// The device's clients of the server at "host:port": HTTP for the backend, the social sandbox
/// and analytics (its queue in the profile's data folder), WebSocket for the rooms and the chat.
OnlineClients makeServerClients(const std::string& hostPort,
                                const std::string& profile = "default");

/// Answers the social sign-in page as the device's person: the identity of that name, made when
/// the sandbox has none, with every permission asked for. Scripted runs sign in with it.
class NamedIdentity final : public net::SignInPresenter {
public:
    explicit NamedIdentity(std::string name) : name_(std::move(name)) {}
    void showSignIn(const net::SignInChoices& choices,
                    std::function<void(net::SignInAnswer)> answer) override;

private:
    std::string name_;
};

/// How the headless device signs in.
struct HeadlessLogin {
    std::string way = "guest"; ///< "guest", "email" or "social"
    std::string email;
    std::string password;
    std::string socialName; ///< the sandbox identity to sign in as (made when new)
    double timeoutSeconds = 30;
};

/// Signs in through the real login scene without a window and prints the account id, coins and
/// name once the menu is reached; returns the process's exit code (0 signed in).
int runHeadlessLogin(engine::App& app, const HeadlessLogin& login);
