#pragma once
// The services marbolt-server runs. A new service is one more entry of this table.

#include "server/ads/ads_service.h"
#include "server/analytics/analytics_service.h"
#include "server/backend/backend_service.h"
#include "server/core/service.h"

namespace server {

/// rooms, chat, ops (health and metrics), the social sandbox, the house adverts, analytics and the
/// backend, which keeps its store (and the analytics') in the config's data folder (memory
/// without one).
ServiceTable standardServices();
/// The same with the backend's settings (its data folder is the config's when left empty) and
/// the house adverts' rates, and the analytics' limits and retention.
ServiceTable standardServices(const backend::BackendOptions& backendOptions,
                              const ads::AdsOptions& adsOptions = {},
                              const analytics::AnalyticsOptions& analyticsOptions = {});

} // namespace server
