#pragma once
// The store in memory, for tests: the same behaviour as a database, nothing kept.

#include <map>
#include <mutex>
#include <set>

#include "server/storage/store.h"

namespace server::storage {

/// A Store held in maps; thread-safe, so it may stand in for a store on its own threads.
class MemoryStore final : public Store {
public:
    StoreError createAccount(const Account& account) override;
    std::optional<Account> accountById(const std::string& id) const override;
    std::optional<Account> accountByCustomId(const std::string& customIdHash) const override;
    std::optional<Account> accountByEmail(const std::string& email) const override;
    std::optional<Account> accountBySocialId(const SocialId& social) const override;
    StoreError updateAccount(const Account& account) override;

    std::map<std::string, DataEntry> data(const std::string& accountId,
                                          const std::vector<std::string>& keys) const override;
    StoreError writeData(const std::string& accountId, const DataChanges& changes) override;

    StoreError addFriend(const std::string& ownerId, const std::string& friendId) override;
    void removeFriend(const std::string& ownerId, const std::string& friendId) override;
    std::vector<std::string> friends(const std::string& ownerId) const override;

    void putTicket(const Token& ticket) override;
    std::optional<std::string> ticketAccount(const std::string& hash,
                                             UnixSeconds now) const override;
    void revokeTickets(const std::string& accountId) override;
    void putRecoveryToken(const Token& token) override;
    std::optional<std::string> takeRecoveryToken(const std::string& hash, UnixSeconds now) override;
    void purgeExpired(UnixSeconds now) override;

    BatchPut putEventBatch(const EventBatch& batch) override;
    std::vector<EventBatch> eventBatches(const std::string& deviceId) const override;
    std::size_t deleteEventBatchesBefore(UnixSeconds cutoff, std::size_t limit) override;

private:
    /// True when another account than `account.id` holds one of its unique keys.
    bool clashes(const Account& account) const;
    std::optional<Account> lookup(const std::map<std::string, std::string>& index,
                                  const std::string& key) const;

    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    std::map<std::string, std::string> byCustomId_; // hash -> account id
    std::map<std::string, std::string> byEmail_;
    std::map<SocialId, std::string> bySocialId_;
    std::map<std::string, std::map<std::string, DataEntry>> data_;
    std::map<std::string, std::vector<std::string>> friends_;
    std::map<std::string, Token> tickets_;
    std::map<std::string, Token> recoveryTokens_;
    std::map<std::string, std::vector<EventBatch>> eventBatches_; // by device, in arrival order
};

} // namespace server::storage
