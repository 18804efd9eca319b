/*
 * Registers both clients with the app and runs them from one frame callback, backend first, whose
 * captured shared pointers keep them alive.
 */
#include "platform/net/ui/device_services.h"

namespace net {

int registerAccountServices(engine::App& app, const std::shared_ptr<BackendClient>& backend,
                            const std::shared_ptr<SocialClient>& social) {
    app.setService<BackendClient>(backend);
    app.setService<SocialClient>(social);
    return app.addFrameService([backend, social] {
        if (backend)
            backend->service();
        if (social)
            social->service();
    });
}

} // namespace net
