#pragma once
// The backend as a service of the server: accounts, sessions, profile data, friends, the
// multiplayer token and account recovery, over the HTTP API of protocol/backend_api.h, plus the
// recovery page (GET /recover?token=T shows a form, POST sets the new password).
//
// The core's strand only decodes, checks rate limits and answers. Every store access runs on
// the store's writer thread and every password hash on the slow-work pool; their answers come
// back to the strand through the core's poster, so nothing slow ever stalls the rooms.
// Secrets are kept as hashes and never logged: logs name accounts only.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "server/backend/backend_request.h"
#include "server/backend/backend_rules.h"
#include "server/backend/keyed_rate_limiter.h"
#include "server/backend/mail.h"
#include "server/backend/password_hasher.h"
#include "server/backend/secret.h"
#include "server/backend/slow_work_pool.h"
#include "server/backend/smtp_sender.h"
#include "server/core/service.h"
#include "server/storage/store.h"
#include "server/storage/store_writer.h"

namespace server::backend {

/// How the backend runs.
struct BackendOptions {
    std::filesystem::path dataDir{}; ///< store.db, outbox/ and the pepper; empty: memory only
    std::string titleId{};           ///< the only TitleId accepted; empty accepts any
    int64_t ticketSeconds = 24 * 3600;
    int64_t multiplayerTokenSeconds = 2 * 3600; ///< the cap of a multiplayer token's lifetime
    int64_t recoverySeconds = 3600;
    /// Start of the recovery link ("https://play.example"); empty: http:// and the Host header.
    std::string publicUrl{};
    std::string mailFrom = "no-reply@marbolt.invalid";
    std::optional<SmtpSettings> smtp{}; ///< mail through a relay instead of the outbox
    PasswordSettings passwords{};
    BackendLimits limits{};
    KeyedRateSettings perAddress{.rate = 20, .burst = 100};
    KeyedRateSettings perAccount{.rate = 1.0 / 6, .burst = 10};
    std::size_t hashThreads = 2;
};

/// Counters of the backend, rendered under /metrics.
struct BackendMetrics {
    std::atomic<uint64_t> logins{0};
    std::atomic<uint64_t> failedLogins{0};
    std::atomic<uint64_t> registrations{0};
    std::atomic<uint64_t> dataWrites{0}; ///< acknowledged UpdateUserData calls
    std::array<std::atomic<uint64_t>, protocol::kBackendErrors.size()> errors{};
};

/// The backend service (HTTP only).
class BackendService final : public Service {
public:
    /// Opens the store (SQLite in the data folder, or memory). Throws std::runtime_error when
    /// the store or the pepper cannot be used.
    BackendService(BackendOptions options, const ServiceContext& context);
    ~BackendService() override;

    void addRoutes(HttpRoutes& routes) override;
    void tick(Time now) override;

    /// Store work of another service of this server (analytics), on the backend's one writer:
    /// `work` runs with the account of `ticket` (nullopt for an empty, unknown or expired one)
    /// and `done` gets its result on the strand once the commit is durable, nullopt when the
    /// store failed.
    template <typename Result>
    void
    asCaller(const std::string& ticket,
             std::function<Result(storage::BatchStore&, const std::optional<std::string>&)> work,
             std::function<void(std::optional<Result>)> done) {
        writer_->ask(
            context_.post,
            [hash = ticket.empty() ? std::string() : hasher_.hash(ticket).hex(), now = nowUnix(),
             work = std::move(work)](storage::BatchStore& store) {
                const auto account = hash.empty() ? std::nullopt : store.ticketAccount(hash, now);
                return work(store, account);
            },
            std::move(done));
    }

    const BackendMetrics& metrics() const { return metrics_; }
    /// Prometheus lines of the backend and its store.
    std::string renderMetrics() const;

private:
    using Outcome = std::variant<nlohmann::json, BackendFailure>;
    /// Runs on the strand with the outcome of an operation.
    using Reply = std::function<void(Outcome)>;
    /// Store work of an authenticated call, given the caller's account id.
    using AccountWork = std::function<Outcome(storage::BatchStore&, const std::string&)>;

    void serve(const HttpRequest& request, HttpResponder respond);
    void dispatch(BackendRequest request, const std::string& address, Reply reply);

    // accounts (backend_accounts.cpp)
    void customIdLogin(const CustomIdLogin& call, Reply reply);
    void emailLogin(const EmailLogin& call, const Reply& reply);
    void registration(const Registration& call, const Reply& reply);
    void socialLogin(const SocialLogin& call, const Reply& reply);
    void socialLink(const SocialLink& call, const std::string& ticket, Reply reply);
    void displayName(const DisplayNameChange& call, const std::string& ticket, Reply reply);
    void multiplayerToken(const std::string& ticket, Reply reply);
    // profile data (backend_profile.cpp)
    void readData(const DataRead& call, const std::string& ticket, Reply reply);
    void writeData(const DataWrite& call, const std::string& ticket, Reply reply);
    // friends (backend_friends.cpp)
    void friendsList(const FriendsRead& call, const std::string& ticket, Reply reply);
    void addFriend(const FriendAdd& call, const std::string& ticket, Reply reply);
    void removeFriend(const FriendRemove& call, const std::string& ticket, Reply reply);
    // recovery (backend_recovery.cpp)
    void recoveryMail(const RecoveryMailRequest& call, const HttpRequest& request,
                      const Reply& reply);
    void recoveryPage(const HttpRequest& request, const HttpResponder& respond);

    /// Runs `work` on the writer thread and `reply` with its outcome on the strand.
    void inStore(std::function<Outcome(storage::BatchStore&)> work, Reply reply);
    /// The same after checking the ticket: NotAuthenticated without a live one.
    void asAccount(const std::string& ticket, AccountWork work, Reply reply);
    /// A fresh session for the account, put in the store by the caller's job: the result
    /// fields PlayFabId and SessionTicket.
    nlohmann::json openSession(storage::BatchStore& store, const std::string& accountId,
                               int64_t now);
    /// A session for `found`; without one, for `fresh` added under a new id when `create` says
    /// so, `missing` otherwise. The result says NewlyCreated.
    Outcome loginOrCreate(storage::BatchStore& store, std::optional<storage::Account> found,
                          bool create, storage::Account fresh, BackendFailure missing, int64_t now);
    /// Counts a successful login (and the account it made) and logs it as `way`.
    void countLogin(const Outcome& outcome, std::string_view way);
    /// Ends every session of the account: its tickets and the multiplayer tokens they minted.
    void endSessions(storage::BatchStore& store, const std::string& accountId, int64_t now);
    /// The social identity an access token stands for, or the failure to answer.
    std::variant<std::string, BackendFailure> socialIdentity(const std::string& accessToken);
    /// Checks the TitleId; a failure when it is not this server's.
    std::optional<BackendFailure> checkTitle(const std::string& titleId) const;
    /// Takes one request from the address's and the account key's budgets.
    bool withinBudget(const std::string& address, const std::string& accountKey);
    /// The session id of a ticket hash: names a session in tokens and logs, never reveals it.
    std::string sessionIdOf(const std::string& ticketHashHex) const;
    int64_t nowUnix() const { return context_.clock.unixSeconds(); }

    BackendOptions options_;
    ServiceContext context_;
    SecretHasher hasher_;
    PasswordHasher passwords_;
    KeyedRateLimiter addressBudget_;
    KeyedRateLimiter accountBudget_;
    BackendMetrics metrics_;
    std::unique_ptr<MailSender> mail_;
    std::unique_ptr<storage::BatchStore> store_;
    std::unique_ptr<storage::StoreWriter> writer_; // after the store, so it stops before it
    std::unique_ptr<SlowWorkPool> pool_;           // stops first
    Time lastPurge_{0};
};

/// Reads DIR/secret-pepper, or writes a new random one (mode 0600).
Pepper loadOrCreatePepper(const std::filesystem::path& dataDir);

} // namespace server::backend
