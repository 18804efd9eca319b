/*
 * Takes backend calls from HTTP request to answer. serve decodes a request and builds the one
 * reply that counts and sends failures; dispatch then checks the session, TitleId and budgets and
 * picks the handler. Handlers reach the store through inStore or asAccount, which queue a job on
 * the writer and turn its result back into a reply. Tickets are stored and looked up by a hash
 * made with the pepper, so the pepper has to stay the same for as long as the store does.
 * Construction and shutdown order matter, because queued jobs use the members of the service.
 */
#include "server/backend/backend_service.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "server/backend/mail_outbox.h"
#include "server/core/log.h"
#include "server/social/social_service.h"
#include "server/storage/memory_batch_store.h"
#include "server/storage/sqlite_store.h"

namespace server::backend {

using nlohmann::json;
using protocol::BackendError;

namespace {

// Without a data folder everything lives in memory and ends with the process.
std::unique_ptr<storage::BatchStore> openStore(const std::filesystem::path& dataDir) {
    if (dataDir.empty())
        return std::make_unique<storage::MemoryBatchStore>();
    return std::make_unique<storage::SqliteStore>(storage::SqliteStore::fileIn(dataDir));
}

// SMTP settings win over the outbox; the outbox goes to the system's temporary folder when there
// is no data folder.
std::unique_ptr<MailSender> openMail(const BackendOptions& options, const Clock& clock) {
    if (options.smtp)
        return std::make_unique<SmtpSender>(*options.smtp, clock);
    const auto folder = options.dataDir.empty()
                            ? std::filesystem::temp_directory_path() / "marbolt-outbox"
                            : options.dataDir / "outbox";
    return std::make_unique<MailOutbox>(folder, clock);
}

std::optional<Pepper> pepperFor(const std::filesystem::path& dataDir) {
    if (dataDir.empty())
        return newPepper(); // nothing outlives the process, so neither need the hashes
    return loadOrCreatePepper(dataDir);
}

} // namespace

// Reads the existing pepper and creates one only when the file is absent. Every other problem
// throws instead of falling back to a new pepper, since hashes already in the store would then no
// longer match their secrets.
Pepper loadOrCreatePepper(const std::filesystem::path& dataDir) {
    const auto path = dataDir / "secret-pepper";
    Pepper pepper;
    // O_NOFOLLOW makes the open fail if the file itself is a symbolic link, and O_CLOEXEC keeps
    // the descriptor out of programs started later.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat info {};
        // 077 covers the permission bits of group and others: 0600 gives 0 and passes, 0640 leaves
        // 040 and is refused. Asking the open descriptor rather than the path means that the file
        // checked is the file read.
        const bool privateFile = ::fstat(fd, &info) == 0 && (info.st_mode & 077) == 0;
        // The result is judged only after the close, so neither throw below leaks the descriptor.
        const auto got = ::read(fd, pepper.bytes.data(), pepper.bytes.size());
        ::close(fd);
        if (!privateFile)
            throw std::runtime_error(path.string() + " must be readable by its owner only");
        // Catches a short file as well as a failed read, which returns -1.
        if (got != static_cast<ssize_t>(pepper.bytes.size()))
            throw std::runtime_error(path.string() + " is damaged");
        return pepper;
    }
    // errno still belongs to the open above, as no other call ran on this path.
    if (errno != ENOENT)
        throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
    pepper = newPepper();
    // O_EXCL: two servers starting at once never overwrite each other's pepper.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Another process created the file between the two opens; starting over reads that pepper,
        // so both servers hash alike.
        if (errno == EEXIST)
            return loadOrCreatePepper(dataDir);
        throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    }
    const auto wrote = ::write(fd, pepper.bytes.data(), pepper.bytes.size());
    // Flushed before the pepper is returned, and so before any hash is made with it.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // A partly written file is removed; left in place, it would be reported as damaged at the next
    // start.
    if (wrote != static_cast<ssize_t>(pepper.bytes.size()) || !synced) {
        ::unlink(path.c_str());
        throw std::runtime_error("cannot write " + path.string());
    }
    return pepper;
}

// Members are built in the order of their declaration, not of this list. options_ comes first
// because the others read from it once the parameter has been moved away, and store_ comes before
// the writer that refers to it.
BackendService::BackendService(BackendOptions options, const ServiceContext& context)
    : options_(std::move(options)), context_(context), hasher_(pepperFor(options_.dataDir)),
      passwords_(options_.passwords), addressBudget_(options_.perAddress),
      accountBudget_(options_.perAccount), mail_(openMail(options_, context.clock)),
      store_(openStore(options_.dataDir)), writer_(std::make_unique<storage::StoreWriter>(*store_)),
      pool_(std::make_unique<SlowWorkPool>(options_.hashThreads, 4096)) {
    if (!context_.key || !context_.revocations || !context_.post)
        throw std::logic_error("the backend needs the core's key, revocations and poster");
    // The section keeps `this`, so the metrics must not be rendered once the service is destroyed.
    context_.metrics.addSection([this] { return renderMetrics(); });
}

BackendService::~BackendService() {
    // Answers still coming go to the core's queue, which outlives the services; the pool
    // finishes first since its answers may queue store work.
    pool_->stop(StopMode::Drain);
    // Done in the body while all the members still exist: jobs left in the queue may use hasher_,
    // options_ and the store through `this`.
    writer_.reset();
}

void BackendService::addRoutes(HttpRoutes& routes) {
    // The responder is moved along because a call is usually answered later, from a store or
    // hashing result, when this handler has already returned.
    routes.add(std::string(protocol::kBackendPathPrefix),
               [this](const HttpRequest& request, HttpResponder respond) {
                   serve(request, std::move(respond));
               });
    routes.add("/recover", [this](const HttpRequest& request, const HttpResponder& respond) {
        recoveryPage(request, respond);
    });
}

void BackendService::tick(Time now) {
    // Expired tickets and recovery tokens refuse themselves; purging only keeps the store small.
    if (now - lastPurge_ < std::chrono::minutes(10))
        return;
    // Set when the purge is queued, not when it is done, so the next ticks don't queue more. After
    // a purge at minute 12 the next comes at minute 22 or later.
    lastPurge_ = now;
    writer_->submit(
        context_.post,
        [unix = nowUnix()](storage::BatchStore& store) {
            store.purgeExpired(unix);
            return true;
        },
        [](bool) {});
}

void BackendService::serve(const HttpRequest& request, HttpResponder respond) {
    // Every answer of serve and dispatch passes through here, so handlers report a failure as a
    // value and leave counting to this function.
    auto reply = [this, respond = std::move(respond)](Outcome outcome) {
        if (const auto* failure = std::get_if<BackendFailure>(&outcome)) {
            // The distance between the error's entry and the start of kBackendErrors is its index:
            // the entry at data() + 3 adds to errors[3]. This needs backendErrorInfo to return a
            // reference into that same table; at() throws for an index outside it.
            metrics_.errors
                .at(static_cast<std::size_t>(&protocol::backendErrorInfo(failure->error) -
                                             protocol::kBackendErrors.data()))
                .fetch_add(1, std::memory_order_relaxed);
            // The core's own error total, kept besides the count by error name.
            context_.metrics.errors.fetch_add(1, std::memory_order_relaxed);
            return respond(backendError(*failure));
        }
        respond(backendResult(std::get<json>(outcome)));
    };
    auto decoded = decodeBackendRequest(request, context_.config.limits.maxHttpBodyBytes);
    if (auto* failure = std::get_if<BackendFailure>(&decoded))
        return reply(std::move(*failure));
    auto& call = std::get<BackendRequest>(decoded);
    // Recovery mail is handled before dispatch because recoveryMail needs the whole HTTP request,
    // while dispatch passes on only the peer address.
    if (std::holds_alternative<RecoveryMailRequest>(call.call)) {
        const auto& mail = std::get<RecoveryMailRequest>(call.call);
        if (auto failure = checkTitle(mail.titleId))
            return reply(std::move(*failure));
        // The prefix gives recovery its own budget, apart from the "email:" one of logins, so
        // spending one leaves the other untouched.
        if (!withinBudget(request.peerAddress, "recover:" + normalisedEmail(mail.email)))
            return reply(BackendFailure{BackendError::TooManyRequests, "too many requests"});
        return recoveryMail(mail, request, reply);
    }
    dispatch(std::move(call), request.peerAddress, std::move(reply));
}

void BackendService::dispatch(BackendRequest request, const std::string& address, Reply reply) {
    // ticket and the visited call refer into `request`, which ends with this function. Handlers
    // whose work runs later must copy what they need before they return, as asAccount does by
    // hashing the ticket at once.
    const auto& ticket = request.ticket;
    // Refuses only a missing ticket. Whether a given one is live is found out in asAccount, inside
    // the store job.
    if (!isOpenCall(request.call) && ticket.empty())
        return reply(BackendFailure{BackendError::NotAuthenticated, "this call needs a session"});
    std::visit(
        [&](const auto& call) {
            using Call = std::decay_t<decltype(call)>;
            if constexpr (std::is_same_v<Call, CustomIdLogin>) {
                // The title is checked before the budgets, so a request with a wrong TitleId costs
                // nothing from either.
                if (auto failure = checkTitle(call.titleId))
                    return reply(std::move(*failure));
                // The custom id goes into the key as a hash, so the limiter never holds it in
                // plain form.
                if (!withinBudget(address, "custom:" + hasher_.hash(call.customId).hex()))
                    return reply(BackendFailure{BackendError::TooManyRequests, "too many logins"});
                customIdLogin(call, std::move(reply));
            } else if constexpr (std::is_same_v<Call, EmailLogin>) {
                if (auto failure = checkTitle(call.titleId))
                    return reply(std::move(*failure));
                if (!withinBudget(address, "email:" + normalisedEmail(call.email)))
                    return reply(BackendFailure{BackendError::TooManyRequests, "too many logins"});
                emailLogin(call, reply);
            } else if constexpr (std::is_same_v<Call, Registration>) {
                if (auto failure = checkTitle(call.titleId))
                    return reply(std::move(*failure));
                // The same key as for e-mail login: registrations and logins for one address share
                // a budget.
                if (!withinBudget(address, "email:" + normalisedEmail(call.email)))
                    return reply(
                        BackendFailure{BackendError::TooManyRequests, "too many registrations"});
                registration(call, reply);
            } else if constexpr (std::is_same_v<Call, SocialLogin>) {
                if (auto failure = checkTitle(call.titleId))
                    return reply(std::move(*failure));
                // Hashed like the custom id, as an access token is a secret too.
                if (!withinBudget(address, "social:" + hasher_.hash(call.accessToken).hex()))
                    return reply(BackendFailure{BackendError::TooManyRequests, "too many logins"});
                socialLogin(call, reply);
            } else if constexpr (std::is_same_v<Call, RecoveryMailRequest>) {
                // serve has already taken this call; the branch is here because visit must handle
                // each alternative.
                reply(BackendFailure{BackendError::InternalError, "recovery is served apart"});
            } else if constexpr (std::is_same_v<Call, SocialLink>) {
                socialLink(call, ticket, std::move(reply));
            } else if constexpr (std::is_same_v<Call, DisplayNameChange>) {
                displayName(call, ticket, std::move(reply));
            } else if constexpr (std::is_same_v<Call, DataRead>) {
                readData(call, ticket, std::move(reply));
            } else if constexpr (std::is_same_v<Call, DataWrite>) {
                writeData(call, ticket, std::move(reply));
            } else if constexpr (std::is_same_v<Call, FriendsRead>) {
                friendsList(call, ticket, std::move(reply));
            } else if constexpr (std::is_same_v<Call, FriendAdd>) {
                addFriend(call, ticket, std::move(reply));
            } else if constexpr (std::is_same_v<Call, FriendRemove>) {
                removeFriend(call, ticket, std::move(reply));
            } else {
                // A new call type without a branch of its own stops the build here instead of
                // being treated as a token request.
                static_assert(std::is_same_v<Call, MultiplayerTokenRequest>);
                multiplayerToken(ticket, std::move(reply));
            }
        },
        request.call);
}

// Turns an empty answer, which means that the store failed, into InternalError, so `work` only has
// to return its own result or refusal.
void BackendService::inStore(std::function<Outcome(storage::BatchStore&)> work, Reply reply) {
    writer_->ask(context_.post, std::move(work), [reply = std::move(reply)](auto outcome) {
        if (!outcome)
            return reply(BackendFailure{BackendError::InternalError,
                                        "the store failed; nothing was changed"});
        reply(std::move(*outcome));
    });
}

void BackendService::asAccount(const std::string& ticket, AccountWork work, Reply reply) {
    inStore(
        [hash = hasher_.hash(ticket).hex(), now = nowUnix(),
         work = std::move(work)](storage::BatchStore& store) -> Outcome {
            // Lookup and work share one job, so no other job of the writer can revoke the ticket
            // between them.
            const auto account = store.ticketAccount(hash, now);
            if (!account)
                return BackendFailure{BackendError::NotAuthenticated,
                                      "the session ticket is unknown, expired or revoked"};
            return work(store, *account);
        },
        std::move(reply));
}

// Has to run inside a store job, so that the ticket is saved together with the login it belongs
// to.
json BackendService::openSession(storage::BatchStore& store, const std::string& accountId,
                                 int64_t now) {
    auto ticket = newSecret();
    // Only the hash is stored; the plain ticket exists in the answer alone. The hash has to be
    // taken before the move below. With the default 86400 seconds, a session opened at 1000000
    // expires at 1086400.
    store.putTicket({hasher_.hash(ticket).hex(), accountId, now + options_.ticketSeconds});
    return {{"PlayFabId", accountId}, {"SessionTicket", std::move(ticket)}};
}

void BackendService::endSessions(storage::BatchStore& store, const std::string& accountId,
                                 int64_t now) {
    // Dropping the tickets stops further calls, but tokens already minted from them are not in the
    // store, so they are revoked separately, up to `now`.
    store.revokeTickets(accountId);
    context_.revocations->revokeUpTo(accountId, now);
}

std::variant<std::string, BackendFailure>
BackendService::socialIdentity(const std::string& accessToken) {
    // A lookup that isn't set, a service that isn't there and one of another type all end as a
    // null pointer, since dynamic_cast passes null through; the single check below covers all
    // three.
    auto* service = context_.service ? context_.service("social") : nullptr;
    auto* social = dynamic_cast<social::SocialService*>(service);
    if (!social)
        return BackendFailure{BackendError::InvalidAccessToken, "social sign-in is not served"};
    const auto identity = social->verifyAccessToken(accessToken);
    if (!identity)
        return BackendFailure{BackendError::InvalidAccessToken,
                              "the access token is unknown or expired"};
    return identity->id;
}

std::optional<BackendFailure> BackendService::checkTitle(const std::string& titleId) const {
    // An empty configured title switches the check off; otherwise the match is exact, including
    // case.
    if (options_.titleId.empty() || titleId == options_.titleId)
        return std::nullopt;
    return BackendFailure{BackendError::InvalidTitleId, "unknown TitleId"};
}

bool BackendService::withinBudget(const std::string& address, const std::string& accountKey) {
    const auto now = context_.clock.now();
    // Both budgets are charged, so one spent budget cannot shield the other.
    const bool byAddress = addressBudget_.take(address, now);
    const bool byAccount = accountBudget_.take(accountKey, now);
    return byAddress && byAccount;
}

std::string BackendService::sessionIdOf(const std::string& ticketHashHex) const {
    // Hashing the ticket hash again, with a prefix, gives an id that is no part of the stored hash
    // and can't be used to look a ticket up. It is the same each time for one ticket; 16 hex
    // digits keep 8 bytes.
    return hasher_.hash("session " + ticketHashHex).hex().substr(0, 16);
}

// Each counter is loaded on its own while other threads may be adding to it, so the figures are
// not one common snapshot.
std::string BackendService::renderMetrics() const {
    std::ostringstream out;
    const auto counter = [&](const char* name, const char* help, uint64_t value) {
        out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " counter\n"
            << name << ' ' << value << '\n';
    };
    counter("marbolt_backend_logins_total", "successful logins", metrics_.logins.load());
    counter("marbolt_backend_failed_logins_total", "refused logins", metrics_.failedLogins.load());
    counter("marbolt_backend_registrations_total", "accounts made", metrics_.registrations.load());
    counter("marbolt_backend_data_writes_total", "acknowledged profile writes",
            metrics_.dataWrites.load());
    out << "# HELP marbolt_backend_errors_total refusals by error name\n"
           "# TYPE marbolt_backend_errors_total counter\n";
    // Starts at 1, so entry 0 is not printed. The index is the one serve computed when it counted
    // the error.
    for (std::size_t i = 1; i < protocol::kBackendErrors.size(); ++i)
        out << "marbolt_backend_errors_total{error=\"" << protocol::kBackendErrors.at(i).name
            << "\"} " << metrics_.errors.at(i).load() << '\n';
    const auto& w = writer_->metrics();
    counter("marbolt_store_commits_total", "batches committed", w.commits.load());
    counter("marbolt_store_failed_commits_total", "batches lost", w.failedCommits.load());
    counter("marbolt_store_jobs_total", "jobs in committed batches (sum of batch sizes)",
            w.jobs.load());
    out << "# HELP marbolt_store_largest_batch jobs in the largest batch\n"
           "# TYPE marbolt_store_largest_batch gauge\nmarbolt_store_largest_batch "
        << w.largestBatch.load() << '\n';
    out << "# HELP marbolt_store_commit_seconds time from BEGIN to a durable COMMIT\n"
           "# TYPE marbolt_store_commit_seconds histogram\n";
    // A Prometheus histogram wants each bucket to include the smaller ones, while the writer
    // counts them apart: 5, 3 and 1 are printed as 5, 8 and 9.
    uint64_t cumulative = 0;
    for (std::size_t i = 0; i < w.latencyBuckets.size(); ++i) {
        cumulative += w.latencyBuckets.at(i).load();
        out << "marbolt_store_commit_seconds_bucket{le=\"";
        // Bounds are in microseconds and printed in seconds, 2500 as 0.0025. The bucket past the
        // last bound takes everything slower and is labelled +Inf.
        if (i < storage::WriterMetrics::kLatencyBoundsUs.size())
            out << static_cast<double>(storage::WriterMetrics::kLatencyBoundsUs.at(i)) / 1e6;
        else
            out << "+Inf";
        out << "\"} " << cumulative << '\n';
    }
    // The count reuses the running sum instead of loading the commit counter, so it equals the
    // +Inf bucket even when a commit ends during rendering.
    out << "marbolt_store_commit_seconds_sum " << static_cast<double>(w.commitMicros.load()) / 1e6
        << '\n'
        << "marbolt_store_commit_seconds_count " << cumulative << '\n';
    return out.str();
}

} // namespace server::backend
