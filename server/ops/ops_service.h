#pragma once
// What an operator asks over HTTP: GET /healthz and GET /metrics (Prometheus text).

#include "server/core/metrics.h"
#include "server/core/service.h"

namespace server {

/// Health and metrics; takes no connections.
class OpsService final : public Service {
public:
    explicit OpsService(const Metrics& metrics) : metrics_(metrics) {}
    void addRoutes(HttpRoutes& routes) override;

private:
    const Metrics& metrics_;
};

} // namespace server
