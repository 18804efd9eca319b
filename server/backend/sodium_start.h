#pragma once
// libsodium must be started once before its first use; every backend piece calls this first.

namespace server::backend {

/// Starts libsodium once per process; throws std::runtime_error when it cannot.
void startSodium();

} // namespace server::backend
