#pragma once
// What the backend keeps: accounts and the ways to find them, profile data, friends, session
// tickets and recovery tokens; and the analytics events devices send in batches. Every operation
// takes and returns plain values and is one transaction on its own, so a store may run on threads
// of its own and answer later: the caller hands a request over and gets an answer back, nothing
// refers into the store in between. Secrets (custom ids of guests, tickets, recovery tokens) arrive
// already hashed.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace server::storage {

/// Seconds since 1970.
using UnixSeconds = int64_t;

/// A sign-in with a social network: which network, and the user's id there.
struct SocialId {
    std::string provider;
    std::string id;
    bool operator==(const SocialId&) const = default;
    /// By network first: a map keeps each network's ids together.
    bool operator<(const SocialId& other) const {
        return provider != other.provider ? provider < other.provider : id < other.id;
    }
};

/// A player's account.
struct Account {
    std::string id;                          ///< the player id, made by the backend
    std::optional<std::string> customIdHash; ///< a guest's device id, hashed
    std::optional<std::string> email;        ///< lower-cased by the backend
    std::string passwordHash;                ///< empty without a password
    std::vector<SocialId> socialIds;
    std::string displayName;
    UnixSeconds createdAt = 0;
    bool operator==(const Account&) const = default;
};

/// Who may read a profile value besides its owner.
enum class Permission { Private, Public };

/// One value of a player's profile data.
struct DataEntry {
    std::string value;
    UnixSeconds updatedAt = 0;
    Permission permission = Permission::Private;
    bool operator==(const DataEntry&) const = default;
};

/// Changes to profile data: a value to write, or nullopt to remove the key.
using DataChanges = std::map<std::string, std::optional<DataEntry>>;

/// Why a write was refused.
enum class StoreError {
    None,
    Missing,  ///< no account of that id
    Conflict, ///< the id, custom id, email or social id belongs to another account
};

/// A token that proves something until it expires: a session ticket or a recovery token.
struct Token {
    std::string hash;
    std::string accountId;
    UnixSeconds expiresAt = 0;
};

/// One analytics event as the device logged it.
struct AnalyticsEvent {
    std::string name;
    std::string params = "{}"; ///< a JSON object, as text
    int64_t deviceTimeMs = 0;  ///< the device's clock, as it said
    bool operator==(const AnalyticsEvent&) const = default;
};

/// A device's batch of events, kept once per (deviceId, batchId).
struct EventBatch {
    std::string deviceId;
    std::string batchId;
    std::optional<std::string> accountId; ///< the sender's account, from its session ticket
    std::string digest;                   ///< of the events: tells a resend from a reused id
    UnixSeconds receivedAt = 0;
    std::vector<AnalyticsEvent> events;
    bool operator==(const EventBatch&) const = default;
};

/// What putEventBatch did.
enum class BatchPut {
    Stored,   ///< the batch is new and now kept
    Repeated, ///< the same batch was already kept; nothing written
    Conflict, ///< other events hold the batch id; nothing written
};

/// The backend's store.
class Store {
public:
    virtual ~Store() = default;

    // accounts
    /// Adds an account; Conflict when its id, custom id, email or a social id is taken.
    virtual StoreError createAccount(const Account& account) = 0;
    virtual std::optional<Account> accountById(const std::string& id) const = 0;
    virtual std::optional<Account> accountByCustomId(const std::string& customIdHash) const = 0;
    virtual std::optional<Account> accountByEmail(const std::string& email) const = 0;
    virtual std::optional<Account> accountBySocialId(const SocialId& social) const = 0;
    /// Replaces the account of the same id (name, email, password, links); Missing or Conflict.
    virtual StoreError updateAccount(const Account& account) = 0;

    // profile data
    /// The values of the keys asked for (every key when `keys` is empty); absent keys are left
    /// out, as is everything of an unknown account.
    virtual std::map<std::string, DataEntry> data(const std::string& accountId,
                                                  const std::vector<std::string>& keys) const = 0;
    /// Writes and removes in one go; Missing for an unknown account.
    virtual StoreError writeData(const std::string& accountId, const DataChanges& changes) = 0;

    // friends (one direction: the owner's list)
    /// Adds `friendId` to the owner's list; Missing when either account is unknown.
    virtual StoreError addFriend(const std::string& ownerId, const std::string& friendId) = 0;
    virtual void removeFriend(const std::string& ownerId, const std::string& friendId) = 0;
    /// The owner's friends in the order they were added.
    virtual std::vector<std::string> friends(const std::string& ownerId) const = 0;

    // session tickets
    virtual void putTicket(const Token& ticket) = 0;
    /// The account of a ticket that has not expired at `now`.
    virtual std::optional<std::string> ticketAccount(const std::string& hash,
                                                     UnixSeconds now) const = 0;
    /// Ends every session of an account (its password changed or was recovered).
    virtual void revokeTickets(const std::string& accountId) = 0;

    // recovery tokens
    virtual void putRecoveryToken(const Token& token) = 0;
    /// Uses a recovery token up: its account when it was valid at `now`; gone either way.
    virtual std::optional<std::string> takeRecoveryToken(const std::string& hash,
                                                         UnixSeconds now) = 0;
    /// Forgets every expired ticket and recovery token.
    virtual void purgeExpired(UnixSeconds now) = 0;

    // analytics
    /// Keeps a batch unless its (deviceId, batchId) is taken: Repeated when the taken one has
    /// the same digest, Conflict when not.
    virtual BatchPut putEventBatch(const EventBatch& batch) = 0;
    /// The device's batches in the order they were kept.
    virtual std::vector<EventBatch> eventBatches(const std::string& deviceId) const = 0;
    /// Deletes at most `limit` of the batches received before `cutoff`, oldest first, with their
    /// events; returns how many batches went.
    virtual std::size_t deleteEventBatchesBefore(UnixSeconds cutoff, std::size_t limit) = 0;
};

/// A store whose operations can share one durable commit (see StoreWriter): a batch is one
/// transaction, and each job in it is undone alone when it fails. Calls nest as
/// beginBatch (beginJob endJob)* commitBatch, or abandonBatch at any point after beginBatch.
/// Every call throws std::runtime_error when the database fails; the batch is then lost.
class BatchStore : public Store {
public:
    virtual void beginBatch() = 0;
    /// Returns once the batch is durable.
    virtual void commitBatch() = 0;
    virtual void abandonBatch() = 0;
    virtual void beginJob() = 0;
    /// Keeps the job's changes in the batch, or undoes them alone.
    virtual void endJob(bool keep) = 0;
};

} // namespace server::storage
