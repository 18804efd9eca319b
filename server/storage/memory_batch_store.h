/*
 * Forwards each account, data, friend, token and event call unchanged to one MemoryStore that the
 * class owns, and answers the batch and job calls by doing nothing. A write is therefore visible
 * to readers as soon as its own call returns, not when the batch commits, and abandonBatch takes
 * nothing back. Locking happens per call inside the store, so two calls in one batch do not form
 * one atomic step.
 */
#pragma once
// The memory store behind the writer's batch interface, for a server without a data folder.
// Nothing is durable, so a commit has nothing to wait for. A job cannot be undone alone: the
// backend's jobs check everything before they write, so none asks to be.

#include "server/storage/memory_store.h"

namespace server::storage {

/// A MemoryStore whose batches are no-ops.
class MemoryBatchStore final : public BatchStore {
public:
    // The result codes pass through as they are, so a caller sees the same Conflict or Missing as
    // from MemoryStore itself.
    StoreError createAccount(const Account& a) override { return store_.createAccount(a); }
    std::optional<Account> accountById(const std::string& id) const override {
        return store_.accountById(id);
    }
    std::optional<Account> accountByCustomId(const std::string& hash) const override {
        return store_.accountByCustomId(hash);
    }
    std::optional<Account> accountByEmail(const std::string& email) const override {
        return store_.accountByEmail(email);
    }
    std::optional<Account> accountBySocialId(const SocialId& social) const override {
        return store_.accountBySocialId(social);
    }
    StoreError updateAccount(const Account& a) override { return store_.updateAccount(a); }
    std::map<std::string, DataEntry> data(const std::string& accountId,
                                          const std::vector<std::string>& keys) const override {
        return store_.data(accountId, keys);
    }
    StoreError writeData(const std::string& accountId, const DataChanges& changes) override {
        return store_.writeData(accountId, changes);
    }
    StoreError addFriend(const std::string& owner, const std::string& friendId) override {
        return store_.addFriend(owner, friendId);
    }
    void removeFriend(const std::string& owner, const std::string& friendId) override {
        store_.removeFriend(owner, friendId);
    }
    std::vector<std::string> friends(const std::string& owner) const override {
        return store_.friends(owner);
    }
    void putTicket(const Token& ticket) override { store_.putTicket(ticket); }
    std::optional<std::string> ticketAccount(const std::string& hash,
                                             UnixSeconds now) const override {
        return store_.ticketAccount(hash, now);
    }
    void revokeTickets(const std::string& accountId) override { store_.revokeTickets(accountId); }
    void putRecoveryToken(const Token& token) override { store_.putRecoveryToken(token); }
    // Although it returns a value this is a write: the store erases the token it finds, so a
    // second call with the same hash gives nullopt.
    std::optional<std::string> takeRecoveryToken(const std::string& hash,
                                                 UnixSeconds now) override {
        return store_.takeRecoveryToken(hash, now);
    }
    void purgeExpired(UnixSeconds now) override { store_.purgeExpired(now); }
    BatchPut putEventBatch(const EventBatch& batch) override { return store_.putEventBatch(batch); }
    std::vector<EventBatch> eventBatches(const std::string& deviceId) const override {
        return store_.eventBatches(deviceId);
    }
    std::size_t deleteEventBatchesBefore(UnixSeconds cutoff, std::size_t limit) override {
        return store_.deleteEventBatchesBefore(cutoff, limit);
    }

    void beginBatch() override {}
    void commitBatch() override {}
    void abandonBatch() override {}
    void beginJob() override {}
    // The keep flag is ignored: after endJob(false) the writes the job made are still in store_.
    void endJob(bool) override {}

private:
    // Held by value, so the data ends with this object.
    MemoryStore store_;
};

} // namespace server::storage
