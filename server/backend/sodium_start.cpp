#include "server/backend/sodium_start.h"

#include <sodium.h>

#include <stdexcept>

namespace server::backend {

void startSodium() {
    // sodium_init is safe to call from several threads and more than once.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium failed to start");
}

} // namespace server::backend
