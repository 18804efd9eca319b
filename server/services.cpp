/*
 * Builds the table that pairs each service name with a factory, which makes the service when it is
 * called with a ServiceContext. Option structs are captured by value, so the table stays usable
 * after the caller's arguments are gone. What belongs to the running server, such as config,
 * metrics and clock, comes from the context at call time.
 */
#include "server/services.h"

#include "server/ads/ads_service.h"
#include "server/analytics/analytics_service.h"
#include "server/chat/chat_service.h"
#include "server/ops/ops_service.h"
#include "server/rooms/room_service.h"
#include "server/social/social_service.h"

namespace server {

ServiceTable standardServices() {
    return standardServices(backend::BackendOptions{});
}

ServiceTable standardServices(const backend::BackendOptions& backendOptions,
                              const ads::AdsOptions& adsOptions,
                              const analytics::AnalyticsOptions& analyticsOptions) {
    return {
        {"ads",
         [adsOptions](const ServiceContext& c) {
             return std::make_unique<ads::AdsService>(adsOptions, c.metrics, c.clock);
         }},
        {"analytics",
         [analyticsOptions](const ServiceContext& c) {
             return std::make_unique<analytics::AnalyticsService>(analyticsOptions, c);
         }},
        {"backend",
         [backendOptions](const ServiceContext& c) {
             // The captured options are const inside the lambda, so the folder is filled in on a
             // copy, and a second call of the factory starts again from the caller's settings.
             auto options = backendOptions;
             if (options.dataDir.empty())
                 options.dataDir = c.config.dataDir;
             return std::make_unique<backend::BackendService>(std::move(options), c);
         }},
        {std::string(protocol::Service::Rooms.name()),
         [](const ServiceContext& c) {
             // Rooms also take the lane poster, as their sessions and results pass between lane 0
             // and the room lanes.
             return std::make_unique<RoomService>(c.config, c.metrics, c.postToLane);
         }},
        {std::string(protocol::Service::Chat.name()),
         [](const ServiceContext& c) {
             return std::make_unique<ChatService>(c.config, c.metrics);
         }},
        {"ops", [](const ServiceContext& c) { return std::make_unique<OpsService>(c.metrics); }},
        {"social",
         [](const ServiceContext& c) {
             return std::make_unique<social::SocialService>(
                 social::SocialOptions{.dataDir = c.config.dataDir}, c.clock);
         }},
    };
}

} // namespace server
