/*
 * Keeps accounts, profile data, friend lists, tokens and event batches in maps, with a single
 * mutex that each public method takes for its whole run. The accounts live once, in accounts_,
 * while three index maps lead from a unique key to the account id; createAccount and updateAccount
 * must keep those in step, since the finders follow an index entry straight into accounts_. Writes
 * check first and change after, so a refused call leaves the contents as they were. Results are
 * handed out as copies, which stay valid after the lock is released.
 */
#include "server/storage/memory_store.h"

#include <algorithm>
#include <set>
#include <utility>

namespace server::storage {

// Runs with mutex_ already held and must not lock it again, as std::mutex is not recursive.
bool MemoryStore::clashes(const Account& account) const {
    // A key that already leads to this same account is no clash, which lets updateAccount save an
    // account whose email has not changed.
    const auto other = [&](const auto& index, const auto& key) {
        const auto it = index.find(key);
        return it != index.end() && it->second != account.id;
    };
    if (account.customIdHash && other(byCustomId_, *account.customIdHash))
        return true;
    if (account.email && other(byEmail_, *account.email))
        return true;
    for (const auto& social : account.socialIds)
        if (other(bySocialId_, social))
            return true;
    return false;
}

StoreError MemoryStore::createAccount(const Account& account) {
    std::lock_guard lock(mutex_);
    // All keys are checked before the first insert, so a Conflict on the last social id leaves no
    // half-made account.
    if (accounts_.count(account.id) || clashes(account))
        return StoreError::Conflict;
    accounts_.emplace(account.id, account);
    if (account.customIdHash)
        byCustomId_.emplace(*account.customIdHash, account.id);
    if (account.email)
        byEmail_.emplace(*account.email, account.id);
    for (const auto& social : account.socialIds)
        bySocialId_.emplace(social, account.id);
    return StoreError::None;
}

StoreError MemoryStore::updateAccount(const Account& account) {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(account.id);
    if (it == accounts_.end())
        return StoreError::Missing;
    if (clashes(account))
        return StoreError::Conflict;
    const Account old = it->second; // a copy: it is overwritten below
    // The old keys go before the new ones come in. If the email changes from "a" to "b", byEmail_
    // loses "a", which another account may then take, and gains "b"; in the reverse order an
    // unchanged key would be erased right after it was set.
    if (old.customIdHash)
        byCustomId_.erase(*old.customIdHash);
    if (old.email)
        byEmail_.erase(*old.email);
    for (const auto& social : old.socialIds)
        bySocialId_.erase(social);
    it->second = account;
    it->second.createdAt = old.createdAt; // set once, at creation
    if (account.customIdHash)
        byCustomId_[*account.customIdHash] = account.id;
    if (account.email)
        byEmail_[*account.email] = account.id;
    for (const auto& social : account.socialIds)
        bySocialId_[social] = account.id;
    return StoreError::None;
}

std::optional<Account> MemoryStore::accountById(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(id);
    if (it == accounts_.end())
        return std::nullopt;
    return it->second;
}

// Called with mutex_ held. at() finds the id because no method erases from accounts_ and index
// entries are written together with their account.
std::optional<Account> MemoryStore::lookup(const std::map<std::string, std::string>& index,
                                           const std::string& key) const {
    const auto it = index.find(key);
    if (it == index.end())
        return std::nullopt;
    return accounts_.at(it->second);
}

std::optional<Account> MemoryStore::accountByCustomId(const std::string& customIdHash) const {
    std::lock_guard lock(mutex_);
    return lookup(byCustomId_, customIdHash);
}

std::optional<Account> MemoryStore::accountByEmail(const std::string& email) const {
    std::lock_guard lock(mutex_);
    return lookup(byEmail_, email);
}

std::optional<Account> MemoryStore::accountBySocialId(const SocialId& social) const {
    std::lock_guard lock(mutex_);
    const auto it = bySocialId_.find(social);
    if (it == bySocialId_.end())
        return std::nullopt;
    return accounts_.at(it->second);
}

std::map<std::string, DataEntry> MemoryStore::data(const std::string& accountId,
                                                   const std::vector<std::string>& keys) const {
    std::lock_guard lock(mutex_);
    const auto it = data_.find(accountId);
    if (it == data_.end())
        return {};
    // No keys means all entries. Otherwise a key without an entry is left out, and a key asked for
    // twice appears once.
    if (keys.empty())
        return it->second;
    std::map<std::string, DataEntry> out;
    for (const auto& key : keys) {
        const auto entry = it->second.find(key);
        if (entry != it->second.end())
            out.emplace(key, entry->second);
    }
    return out;
}

StoreError MemoryStore::writeData(const std::string& accountId, const DataChanges& changes) {
    std::lock_guard lock(mutex_);
    if (!accounts_.count(accountId))
        return StoreError::Missing;
    auto& values = data_[accountId];
    for (const auto& [key, entry] : changes) {
        // A change without an entry is a deletion; deleting a key that is not there does nothing.
        if (entry)
            values[key] = *entry;
        else
            values.erase(key);
    }
    return StoreError::None;
}

StoreError MemoryStore::addFriend(const std::string& ownerId, const std::string& friendId) {
    std::lock_guard lock(mutex_);
    if (!accounts_.count(ownerId) || !accounts_.count(friendId))
        return StoreError::Missing;
    auto& list = friends_[ownerId];
    // Adding a friend again succeeds and keeps the first position. The link runs one way:
    // friendId's own list is not touched.
    if (std::find(list.begin(), list.end(), friendId) == list.end())
        list.push_back(friendId);
    return StoreError::None;
}

void MemoryStore::removeFriend(const std::string& ownerId, const std::string& friendId) {
    std::lock_guard lock(mutex_);
    const auto it = friends_.find(ownerId);
    if (it != friends_.end())
        std::erase(it->second, friendId);
}

std::vector<std::string> MemoryStore::friends(const std::string& ownerId) const {
    std::lock_guard lock(mutex_);
    const auto it = friends_.find(ownerId);
    return it == friends_.end() ? std::vector<std::string>{} : it->second;
}

void MemoryStore::putTicket(const Token& ticket) {
    std::lock_guard lock(mutex_);
    tickets_[ticket.hash] = ticket;
}

std::optional<std::string> MemoryStore::ticketAccount(const std::string& hash,
                                                      UnixSeconds now) const {
    std::lock_guard lock(mutex_);
    const auto it = tickets_.find(hash);
    // A ticket ends at its expiry second: with expiresAt 100 it still works at 99 and no longer at
    // 100.
    if (it == tickets_.end() || it->second.expiresAt <= now)
        return std::nullopt;
    return it->second.accountId;
}

void MemoryStore::revokeTickets(const std::string& accountId) {
    std::lock_guard lock(mutex_);
    std::erase_if(tickets_, [&](const auto& entry) { return entry.second.accountId == accountId; });
}

void MemoryStore::putRecoveryToken(const Token& token) {
    std::lock_guard lock(mutex_);
    recoveryTokens_[token.hash] = token;
}

std::optional<std::string> MemoryStore::takeRecoveryToken(const std::string& hash,
                                                          UnixSeconds now) {
    std::lock_guard lock(mutex_);
    const auto it = recoveryTokens_.find(hash);
    if (it == recoveryTokens_.end())
        return std::nullopt;
    // Copied because erase invalidates the iterator. Erasing comes before the expiry test, so an
    // expired token is used up as well.
    const auto token = it->second;
    recoveryTokens_.erase(it);
    if (token.expiresAt <= now)
        return std::nullopt;
    return token.accountId;
}

void MemoryStore::purgeExpired(UnixSeconds now) {
    std::lock_guard lock(mutex_);
    std::erase_if(tickets_, [&](const auto& entry) { return entry.second.expiresAt <= now; });
    std::erase_if(recoveryTokens_,
                  [&](const auto& entry) { return entry.second.expiresAt <= now; });
}

BatchPut MemoryStore::putEventBatch(const EventBatch& batch) {
    std::lock_guard lock(mutex_);
    auto& kept = eventBatches_[batch.deviceId];
    // Batch ids are compared within one device only. The same batch sent twice gives Stored, then
    // Repeated; the same id with another digest gives Conflict, and the kept batch stays.
    for (const auto& old : kept)
        if (old.batchId == batch.batchId)
            return old.digest == batch.digest ? BatchPut::Repeated : BatchPut::Conflict;
    kept.push_back(batch);
    return BatchPut::Stored;
}

std::vector<EventBatch> MemoryStore::eventBatches(const std::string& deviceId) const {
    std::lock_guard lock(mutex_);
    const auto it = eventBatches_.find(deviceId);
    return it == eventBatches_.end() ? std::vector<EventBatch>{} : it->second;
}

std::size_t MemoryStore::deleteEventBatchesBefore(UnixSeconds cutoff, std::size_t limit) {
    std::lock_guard lock(mutex_);
    // Oldest first across devices, as the file store does.
    using Key = std::pair<std::string, std::string>; // device, batch id
    std::vector<std::pair<UnixSeconds, Key>> old;
    for (const auto& [device, batches] : eventBatches_)
        for (const auto& batch : batches)
            if (batch.receivedAt < cutoff)
                old.push_back({batch.receivedAt, {device, batch.batchId}});
    // With batches received at 10, 20 and 30, a cutoff of 30 and a limit of 1, the first two
    // qualify and only the one from 10 is deleted.
    std::ranges::stable_sort(old, {}, &std::pair<UnixSeconds, Key>::first);
    old.resize(std::min(old.size(), limit));
    std::set<Key> doomed;
    for (const auto& entry : old)
        doomed.insert(entry.second);
    // A device whose last batch goes loses its map entry too; erase returns the next position, so
    // the loop continues from there.
    for (auto it = eventBatches_.begin(); it != eventBatches_.end();) {
        std::erase_if(it->second, [&](const EventBatch& b) {
            return doomed.contains({it->first, b.batchId});
        });
        it = it->second.empty() ? eventBatches_.erase(it) : std::next(it);
    }
    // Equals the number of batches removed, since putEventBatch never stores one batch id twice
    // for a device.
    return doomed.size();
}

} // namespace server::storage
