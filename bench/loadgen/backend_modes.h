#pragma once
// The backend modes of the load generator: guest logins (LoginWithCustomID, new and returning
// ids) and profile writes (UpdateUserData, answered only once durable), over HTTP/1.1
// keep-alive connections, each request with a deadline.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <CLI/CLI.hpp>

namespace loadgen {

/// What a backend run does; the shared fields are filled from the relay's options.
struct BackendLoadSettings {
    std::string mode = "relay"; ///< "guest-login", "profile-write" or the relay
    // shared with the relay mode
    int connections = 100;
    double seconds = 10;
    double warmup = 1;
    int threads = 4;
    int serverPid = 0;
    double connectRate = 0;
    int clientsPerAddress = 1;
    int addressOffset = 0;
    double setupSeconds = 60;
    // backend only
    double targetRate = 0; ///< requests a second, all connections together; 0: closed loop
    double returningShare = 0.9;
    int accounts = 10'000; ///< guest-login: the returning ids made before the warm-up
    int keys = 3;
    int valueBytes = 32;
    double deadlineMs = 2000;
    double maxErrorShare = 0.001;
    std::string titleId;
};

/// True for the names of the backend modes.
bool isBackendMode(const std::string& mode);

/// Adds --mode and the backend modes' own options.
void addBackendOptions(CLI::App& app, BackendLoadSettings& settings);

/// Runs a backend mode against http://HOST:PORT (ws:// is taken too); `pin` pins the calling
/// load thread by its index. Returns the exit status: non-zero when the run could not be made
/// or more than the allowed share of requests failed.
int runBackendMode(const BackendLoadSettings& settings, const std::string& url,
                   const std::function<void(std::size_t)>& pin);

} // namespace loadgen
