/*
 * Connects a device to its game server and can sign it in without a window. A server address is
 * reduced to host and port, and from that pair the backend, social, analytics, room and chat
 * clients are set up. The headless login then steps the app by itself, presses the login scene's
 * own buttons through the game's managers and watches which screen comes up. The social client has
 * to be given a presenter before a social login, and the headless run provides one that answers by
 * name.
 */
#include "server_clients.h"

#include "core/game_manager.h"
#include "online/facebook_manager.h"
#include "online/play_fab_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/settings.h"
#include "platform/engine/ui/input_field.h"
#include "platform/net/bindings.h"
#include "platform/net/http_analytics_client.h"
#include "platform/net/social_client.h"
#include "scenes/login_scene.h"
#include "scenes/scenes.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The object can exist while nothing is shown, so its Dialog child decides. If either is missing,
// that counts as not shown.
bool connectionLostShown(engine::App& app) {
    const engine::GameObject* lost = app.findIncludingInactive("ConnectionLost");
    const engine::GameObject* dialog = lost != nullptr ? lost->findChild("Dialog") : nullptr;
    return dialog != nullptr && dialog->activeInHierarchy();
}

bool shown(engine::App& app, const char* path) {
    const engine::GameObject* object = app.sceneRoot().findChild(path);
    return object != nullptr && object->activeInHierarchy();
}

} // namespace

void NamedIdentity::showSignIn(const net::SignInChoices& choices,
                               std::function<void(net::SignInAnswer)> answer) {
    // Starts as a new person with the wanted name and all requested permissions, then switches to
    // an existing identity if one has that name. For "Ben" listed under id 7 the answer carries id
    // 7 and an empty new name. If several share the name, the last one is taken. The answer is
    // given before this call returns.
    net::SignInAnswer granted{true, {}, name_, choices.requested};
    for (const net::SignInIdentity& identity : choices.identities) {
        if (identity.name == name_) {
            granted.identityId = identity.id;
            granted.newName.clear();
        }
    }
    answer(granted);
}

std::string serverHostPort(const std::string& address) {
    std::string rest = address;
    for (const char* scheme : {"http://", "ws://"}) {
        if (rest.starts_with(scheme)) {
            rest = rest.substr(std::string_view(scheme).size());
        }
    }
    while (!rest.empty() && rest.back() == '/') {
        rest.pop_back();
    }
    // The last colon separates the port. The tests for a missing colon, an empty host and an empty
    // port come first, so the digit check starts at a real character. "localhost", ":8080" and
    // "host:80/game" are all refused.
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size() ||
        rest.find_first_of("/?# ") != std::string::npos ||
        rest.find_first_not_of("0123456789", colon + 1) != std::string::npos) {
        return {};
    }
    return rest;
}

OnlineClients makeServerClients(const std::string& hostPort, const std::string& profile) {
    net::DeviceClients device = net::makeWebSocketClients();
    std::shared_ptr<net::HttpBackendClient> backend =
        net::makeHttpBackendClient("http://" + hostPort);
    // Batches are signed with the backend's session; the queue outlives the run in the profile.
    std::shared_ptr<net::AnalyticsClient> analytics = net::makeHttpAnalyticsClient(
        "http://" + hostPort,
        engine::Settings::defaultFile(profile).parent_path() / "analytics-queue.json",
        net::sessionOf(backend));
    // Filled by position, so the order must follow the fields of OnlineClients. Rooms and chat are
    // moved out of the WebSocket pair, and their address uses the ws scheme while the other
    // clients got http.
    OnlineClients clients{backend,
                          net::makeHttpSocialClient("http://" + hostPort, "marbolt"),
                          std::move(device.rooms),
                          std::move(device.chat),
                          "ws://" + hostPort,
                          std::move(analytics)};
    return clients;
}

int runHeadlessLogin(engine::App& app, const HeadlessLogin& login) {
    engine::App::Scope scope(app);
    // Without a social name the profile's name is used, so different profiles sign in as different
    // people. The social client gets a plain pointer to this local object, which is valid until
    // the function returns.
    NamedIdentity person(login.socialName.empty() ? app.config().profile : login.socialName);
    if (auto* social = app.service<net::SocialClient>()) {
        social->setPresenter(&person);
        // The start-up that would initialise it is skipped below.
        social->initialize([] {}, [](bool /*gameShown*/) {});
    }
    scenes::registerAll(app);
    // The login is the one asked for, not the one this profile remembers.
    GameManager::Instance().logged = true;
    app.scenes().LoadScene(scenes::kLoginScene);

    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    bool asked = false;
    while (std::chrono::steady_clock::now() - start <
           std::chrono::duration<double>(login.timeoutSeconds)) {
        const auto now = std::chrono::steady_clock::now();
        // Each step advances the game by the real time since the previous one, so timers inside it
        // run at normal speed. The short sleep at the end of the loop keeps it from occupying a
        // whole processor core.
        app.step(std::chrono::duration<float>(now - last).count());
        last = now;
        FacebookManager* fb = GameManager::Instance().facebookManager;
        // The manager may not exist in the first frames. Once it does, the flag makes sure the
        // login is requested a single time and not again with each step.
        if (!asked && fb != nullptr) {
            asked = true;
            if (login.way == "email") {
                fb->IDLoginButtonPressed();
                // LoginWithEmailAccount takes no arguments, so both fields must be filled before
                // it is called.
                fb->loginEmail->setText(login.email);
                fb->loginPassword->setText(login.password);
                fb->LoginWithEmailAccount();
            } else if (login.way == "social") {
                fb->FBLoginWithoutLink();
            } else {
                fb->GuestLogin();
            }
        }
        GameManager& gm = GameManager::Instance();
        if (app.scenes().activeSceneName() == scenes::kMenuScene && gm.playfabManager) {
            std::printf("account %s\ncoins %d\nname %s\n", gm.playfabManager->PlayFabId.c_str(),
                        gm.myPlayerData.GetCoins(), gm.nameMy.c_str());
            return 0;
        }
        // Error screens count once a login has been requested. The menu is tested first, so a step
        // that reaches it is a success whatever else is on screen.
        if (asked && (connectionLostShown(app) ||
                      shown(app, "Canvas/IdLoginDialog/InvalidEmailOrPassword"))) {
            std::fprintf(stderr, "marbolt: the %s login failed\n", login.way.c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::fprintf(stderr, "marbolt: no menu after %.0f s\n", login.timeoutSeconds);
    return 1;
}
