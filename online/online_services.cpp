/*
 * Publishes a device's network clients through its App and hands the chat client to GameManager as
 * well, then gives each client that exists one service() call per frame in a fixed order: backend,
 * social, rooms, chat, analytics.
 */
#include "online/online_services.h"

#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/net/analytics_client.h"
#include "platform/net/backend_client.h"
#include "platform/net/chat_client.h"
#include "platform/net/rooms_client.h"
#include "platform/net/social_client.h"

void registerOnlineServices(engine::App& app, const OnlineClients& clients) {
    engine::App::Scope scope(app);
    app.setService<net::BackendClient>(clients.backend);
    app.setService<net::SocialClient>(clients.social);
    app.setService<net::RoomsClient>(clients.rooms);
    app.setService<net::ChatClient>(clients.chat);
    app.setService<net::AnalyticsClient>(clients.analytics);
    GameManager::Instance().chatClient = clients.chat;
    app.singleton<ServerAddress>().rooms = clients.roomsAddress;
    // The capture copies the shared pointers, so the callback is a co-owner and the clients stay
    // alive for as long as the App keeps it.
    app.addFrameService([clients] {
        if (clients.backend) {
            clients.backend->service();
        }
        if (clients.social) {
            clients.social->service();
        }
        if (clients.rooms) {
            clients.rooms->service();
        }
        if (clients.chat) {
            clients.chat->service();
        }
        if (clients.analytics) {
            clients.analytics->service();
        }
    });
}
