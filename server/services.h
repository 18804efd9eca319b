#pragma once
// The services marbolt-server runs. A new service is one more entry of this table.

#include "server/core/service.h"

namespace server {

/// rooms, chat and ops (health and metrics).
ServiceTable standardServices();

} // namespace server
