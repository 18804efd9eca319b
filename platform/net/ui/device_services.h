#pragma once
// A device's backend and social clients as its App services: registered under their interfaces
// and serviced at the start of every frame, so their callbacks run inside the frame.

#include <memory>

#include "platform/engine/app.h"
#include "platform/net/backend_client.h"
#include "platform/net/social_client.h"

namespace net {

/// Registers both (either may be null) and services them every frame; returns the frame
/// service's id (App::removeFrameService).
int registerAccountServices(engine::App& app, const std::shared_ptr<BackendClient>& backend,
                            const std::shared_ptr<SocialClient>& social);

} // namespace net
