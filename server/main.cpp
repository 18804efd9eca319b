// marbolt-server: rooms, lobby, chat and presence over WebSocket, the backend and the social
// sandbox over HTTP, /healthz and /metrics.
//
//   marbolt-server [--port N] [--bind ADDR] [--data DIR] [--threads N] [--title-id ID]
//                  [--public-url URL] [--smtp-url URL --smtp-user U] (password:
//                  MARBOLT_SMTP_PASSWORD) [--ads-fill-rate R --ads-failure-rate R --ads-seed N]
//   marbolt-server token --user ID [--ttl SECONDS] [--data DIR]   prints a token for ID
//   marbolt-server backup FILE [--force] [--data DIR]             online copy of the store
//   marbolt-server social befriend A B | social create NAME [--data DIR]   sandbox identities

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "server/core/log.h"
#include "server/core/server.h"
#include "server/services.h"
#include "server/social/social_command.h"
#include "server/storage/store_backup.h"
#include "server/transport/websocket_server.h"

namespace {

// A variable that is set but empty counts as unset. With only HOME=/srv/m the result is
// /srv/m/.local/share/marbolt-server; with neither variable the folder is relative to the working
// directory.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/marbolt-server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/marbolt-server";
    return "marbolt-server-data";
}

// A name that is not listed gives Info, and "info" itself takes that path too.
server::log::Level levelNamed(const std::string& name) {
    if (name == "debug")
        return server::log::Level::Debug;
    if (name == "warn")
        return server::log::Level::Warn;
    if (name == "error")
        return server::log::Level::Error;
    if (name == "off")
        return server::log::Level::Off;
    return server::log::Level::Info;
}

/// Every socket costs a descriptor, and the usual soft limit (1 024) is far below what a server
/// holds: raise it to the hard limit. Returns the limit in force.
rlim_t raiseDescriptorLimit() {
    rlimit limit{};
    // 0 stands for an unknown limit; main then leaves the pre-hello limit as it is.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const auto before = limit.rlim_cur;
    // A process may raise its soft limit as far as the hard one without privileges, but no
    // further.
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        // When the system refuses, the old value goes back into the struct, so the log line and
        // the returned number tell the limit really in force.
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            limit.rlim_cur = before;
    }
    server::log::info("descriptor_limit", {{"soft_before", std::to_string(before)},
                                           {"soft", std::to_string(limit.rlim_cur)},
                                           {"hard", std::to_string(limit.rlim_max)}});
    return limit.rlim_cur;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"marbolt-server: rooms, lobby, chat and presence"};
    // The options below are bound by reference to these objects: their present values become the
    // defaults shown in the help, and parsing writes into them. They must therefore be set up
    // before their add_option call and outlive the parse.
    server::WebSocketOptions options;
    server::Config config;
    std::string dataDir = defaultDataDir();
    std::string logLevel = "info";
    app.add_option("--port", options.port, "TCP port (0 picks a free one)")->capture_default_str();
    app.add_option("--bind", options.bind, "address to listen on")->capture_default_str();
    app.add_option("--data", dataDir, "data folder (holds the token key)")->capture_default_str();
    app.add_option("--threads", options.threads, "I/O threads")->capture_default_str();
    // Read into a local because 0 depends on the thread count, which is known only after parsing.
    int roomLanes = 0;
    app.add_option("--room-lanes", roomLanes,
                   "lanes the rooms are spread over (0: one per I/O thread)")
        ->capture_default_str();
    app.add_option("--log-level", logLevel, "debug, info, warn, error or off")
        ->capture_default_str();
    // A plain number on the command line; it becomes a chrono duration in options after the parse.
    // The stop timeout below is handled the same way.
    int64_t spinMicros = 0;
    app.add_option("--spin-us", spinMicros,
                   "poll this long before sleeping (lower latency, more CPU)")
        ->capture_default_str();
    app.add_option("--max-rate", config.limits.messagesPerSecond,
                   "messages per second per connection")
        ->capture_default_str();
    app.add_option("--max-burst", config.limits.messageBurst, "burst of messages per connection")
        ->capture_default_str();
    app.add_option("--connections-per-user", config.limits.connectionsPerUser, "per service")
        ->capture_default_str();
    // The handle is kept to tell, after parsing, whether the option was given. A given value
    // stands as it is; the default is capped at a quarter of the descriptors, with a floor of 16,
    // so a limit of 1024 allows at most 256.
    auto* preHelloOption =
        app.add_option("--max-pre-hello", config.limits.maxPreHelloSockets,
                       "sockets without a hello, in total (at most a quarter of the descriptors)")
            ->capture_default_str();
    app.add_option("--max-pre-hello-per-address", config.limits.maxPreHelloSocketsPerAddress,
                   "sockets without a hello from one address")
        ->capture_default_str();
    int64_t stopMillis = options.stopTimeout.count();
    app.add_option("--stop-timeout-ms", stopMillis,
                   "how long a stop waits for the clients' close handshakes")
        ->capture_default_str();

    server::backend::BackendOptions backendOptions;
    app.add_option("--title-id", backendOptions.titleId, "the only TitleId the backend accepts")
        ->capture_default_str();
    app.add_option("--public-url", backendOptions.publicUrl,
                   "address of this server as players reach it (recovery links)");
    app.add_option("--mail-from", backendOptions.mailFrom, "sender of the recovery mails")
        ->capture_default_str();
    // Held apart from backendOptions and copied in only when a relay URL was given, so --smtp-user
    // alone does not turn the relay on.
    server::backend::SmtpSettings smtp;
    app.add_option("--smtp-url", smtp.url,
                   "send mail through this relay (smtp://host:port or smtps://host:port) "
                   "instead of DATA/outbox");
    app.add_option("--smtp-user", smtp.user,
                   "relay login; the password comes from "
                   "MARBOLT_SMTP_PASSWORD");
    app.add_option("--login-rate", backendOptions.perAddress.rate,
                   "logins, registrations and recovery mails a second per address")
        ->capture_default_str();
    app.add_option("--login-burst", backendOptions.perAddress.burst, "the same at once")
        ->capture_default_str();
    app.add_option("--account-login-rate", backendOptions.perAccount.rate,
                   "logins, registrations and recovery mails a second per account")
        ->capture_default_str();
    app.add_option("--account-login-burst", backendOptions.perAccount.burst, "the same at once")
        ->capture_default_str();
    server::ads::AdsOptions adsOptions;
    app.add_option("--ads-fill-rate", adsOptions.fillRate,
                   "share of advert requests the house ads fill (0 to 1)")
        ->capture_default_str();
    app.add_option("--ads-failure-rate", adsOptions.failureRate,
                   "share of advert requests answered with a server error (0 to 1)")
        ->capture_default_str();
    app.add_option("--ads-seed", adsOptions.seed, "repeat the same fills and failures (0: random)")
        ->capture_default_str();
    app.add_option("--ads-click-url", adsOptions.clickUrl,
                   "http(s) address every advert click opens (default: the advert's page on "
                   "this server)");
    app.add_option("--ads-video-seconds", adsOptions.rewardedSeconds,
                   "how long a rewarded video runs before it pays")
        ->capture_default_str();
    server::analytics::AnalyticsOptions analyticsOptions;
    // A negative number is rejected during parsing, so it never reaches the analytics service.
    app.add_option("--analytics-retention-days", analyticsOptions.retentionDays,
                   "days analytics events are kept before they are deleted (0: forever)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    auto* token = app.add_subcommand("token", "print a token signed with the data folder's key");
    // Lets options of the main command follow the subcommand: in "token --user ann --data DIR" the
    // subcommand does not know --data and passes it up. The backup command does the same.
    token->fallthrough();
    std::string tokenUser;
    // One day, 86400 seconds, unless --ttl says otherwise.
    int64_t ttl = 24 * 3600;
    token->add_option("--user", tokenUser, "user id")->required();
    token->add_option("--ttl", ttl, "seconds until it expires")->capture_default_str();
    auto* backup = app.add_subcommand("backup", "copy the store, while it runs, into FILE (0600)");
    backup->fallthrough();
    std::string backupFile;
    bool backupForce = false;
    backup->add_option("FILE", backupFile, "the copy to make")->required();
    backup->add_flag("--force", backupForce, "overwrite FILE when it exists");
    // Takes the app to add its own subcommands, so it has to be built before the parse; chosen()
    // means something only afterwards.
    const server::social::SocialCommand social(app); // social befriend A B, social create NAME
    // The macro returns from main on a bad command line and also after printing the help.
    // Everything above only declares options; values given by the user are first available below
    // this line.
    CLI11_PARSE(app, argc, argv);
    // A subcommand tests true when the command line named it. The backup and social commands
    // return here, before the descriptor limit is raised or a key could be created.
    if (*backup)
        return server::storage::backupCommand(dataDir, backupFile, backupForce);
    if (social.chosen())
        return social.run(dataDir);
    options.spin = std::chrono::microseconds(spinMicros);
    // Gives at least one room lane in every case: 0 with 4 threads becomes 4, and 0 with 0 threads
    // becomes 1.
    config.roomLanes = roomLanes > 0 ? roomLanes : std::max(1, options.threads);
    options.stopTimeout = std::chrono::milliseconds(stopMillis);

    spdlog::set_pattern("%Y-%m-%dT%H:%M:%S.%e %l %v");
    // Set before raiseDescriptorLimit, whose log line should already follow the chosen level.
    server::log::setLevel(levelNamed(logLevel));
    if (*token) {
        // Never a new key here: a token signed with it would be refused by the running server.
        try {
            const auto key = server::loadKey(dataDir);
            const server::SystemClock clock;
            // The expiry is absolute, so a ttl of 0 or less prints a token that has already
            // expired. Only the token goes to standard output and errors go to the other stream,
            // so a script can capture it directly.
            std::cout << server::signToken(key, tokenUser, server::kMultiplayerPurpose,
                                           clock.unixSeconds() + ttl)
                      << '\n';
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "marbolt-server token: " << e.what() << '\n';
            return 1;
        }
    }
    // Sockets without a hello must leave descriptors for the players (and the store).
    if (const auto descriptors = raiseDescriptorLimit(); descriptors > 0 && !*preHelloOption)
        config.limits.maxPreHelloSockets = std::clamp<std::size_t>(
            static_cast<std::size_t>(descriptors / 4), 16, config.limits.maxPreHelloSockets);
    // Start-up and the whole run sit in one try, so an unfit data folder or a damaged key ends in
    // a logged "fatal" line and exit status 1 instead of an abort.
    try {
        // Also makes the data folder when it is new, so it comes before the server and its
        // services are built.
        const auto key = server::loadOrCreateKey(dataDir);
        // The server takes the clock by reference, so the clock is declared first and destroyed
        // after it.
        const server::SystemClock clock;
        config.dataDir = dataDir; // the social sandbox keeps its file there
        // The user name and password matter only together with a URL; without one,
        // backendOptions.smtp keeps its initial state.
        if (!smtp.url.empty()) {
            // In the environment, not on the command line, which every user can read.
            if (const char* password = std::getenv("MARBOLT_SMTP_PASSWORD"))
                smtp.password = password;
            backendOptions.smtp = smtp;
        }
        // The config goes in by value, so the data folder, the room lanes and the limits must be
        // final by now; later changes to this variable would not reach the server.
        server::Server core(config, clock, key,
                            server::standardServices(backendOptions, adsOptions, analyticsOptions));
        // Declared after the core it drives, so it is destroyed first and never outlives it.
        server::WebSocketServer transport(core, options);
        // Reports the transport's port rather than options.port, because with --port 0 the system
        // chooses it and this line is where the real number can be read.
        server::log::info("listening",
                          {{"bind", options.bind},
                           {"port", std::to_string(transport.port())},
                           {"data", dataDir},
                           {"threads", std::to_string(options.threads)},
                           {"room_lanes", std::to_string(config.roomLanes)},
                           {"max_pre_hello", std::to_string(config.limits.maxPreHelloSockets)}});
        // Blocks for the server's whole life; "stopped" is logged only after a normal return, not
        // after an exception.
        transport.runUntilSignal();
        server::log::info("stopped");
    } catch (const std::exception& e) {
        server::log::write(server::log::Level::Error, "fatal", {{"error", e.what()}});
        return 1;
    }
    return 0;
}
