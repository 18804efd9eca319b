/*
 * Tracks sockets in two maps under one mutex: entries_ by id, and byAddress_ with the ids of each
 * address. Ids only grow, so the first in either is the oldest. admit() evicts until both caps
 * leave room, then adds the newcomer, and removals go through removeLocked() to keep the maps in
 * step. Evicted holders are handed to the caller, who tells them once the lock is released.
 */
#include "server/transport/pre_hello_sockets.h"

#include <algorithm>

namespace server {

// Caps are at least one: with a total of zero, admit() would look for the busiest address in an
// empty map.
PreHelloSockets::PreHelloSockets(std::size_t maxTotal, std::size_t maxPerAddress)
    : maxTotal_(std::max<std::size_t>(1, maxTotal)),
      maxPerAddress_(std::max<std::size_t>(1, maxPerAddress)) {}

PreHelloSockets::Id PreHelloSockets::admit(const std::string& address, std::weak_ptr<Holder> holder,
                                           std::vector<std::shared_ptr<Holder>>& evicted,
                                           Time now) {
    std::lock_guard lock(mutex_);
    // Looked up afresh each time, because evicting an address's last id erases its map entry and
    // would leave the iterator dangling.
    for (auto own = byAddress_.find(address);
         own != byAddress_.end() && own->second.size() >= maxPerAddress_;
         own = byAddress_.find(address))
        evictLocked(*own->second.begin(), evicted);
    while (entries_.size() >= maxTotal_) {
        // The address that holds most pays; ties go to the one whose oldest socket is oldest.
        const auto busiest = std::max_element(byAddress_.begin(), byAddress_.end(),
                                              [](const auto& a, const auto& b) {
                                                  if (a.second.size() != b.second.size())
                                                      return a.second.size() < b.second.size();
                                                  // Reversed so that the smaller id ranks higher. With
                                                  // A holding {3, 7}, B {1, 9} and C {2}, A and B tie
                                                  // on size and B's socket 1 goes.
                                                  return *a.second.begin() > *b.second.begin();
                                              });
        evictLocked(*busiest->second.begin(), evicted);
    }
    // Ids start at 1, so 0 can stand for no socket.
    const auto id = nextId_++;
    entries_.emplace(id, Entry{address, std::move(holder), now});
    byAddress_[address].insert(id);
    return id;
}

bool PreHelloSockets::hasRoom(Time now, std::chrono::steady_clock::duration grace) const {
    std::lock_guard lock(mutex_);
    // A full table has at least one entry, so begin() is valid here. With a grace of 100 ms and
    // the oldest admitted at 0, there is no room at 60 ms but there is at 100.
    return entries_.size() < maxTotal_ || now - entries_.begin()->second.admitted >= grace;
}

bool PreHelloSockets::handOver(Id id, std::weak_ptr<Holder> holder) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(id);
    if (it == entries_.end())
        return false;
    // Id and admission time stay, so a move does not make the socket younger.
    it->second.holder = std::move(holder);
    return true;
}

void PreHelloSockets::release(Id id) {
    std::lock_guard lock(mutex_);
    removeLocked(id);
}

std::vector<std::shared_ptr<PreHelloSockets::Holder>> PreHelloSockets::holders() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Holder>> out;
    // Holders already destroyed are skipped, so the result can be shorter than size().
    for (const auto& [id, entry] : entries_)
        if (auto holder = entry.holder.lock())
            out.push_back(std::move(holder));
    return out;
}

std::size_t PreHelloSockets::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t PreHelloSockets::countFrom(const std::string& address) const {
    std::lock_guard lock(mutex_);
    const auto it = byAddress_.find(address);
    return it == byAddress_.end() ? 0 : it->second.size();
}

uint64_t PreHelloSockets::evictions() const {
    std::lock_guard lock(mutex_);
    return evictions_;
}

void PreHelloSockets::evictLocked(Id id, std::vector<std::shared_ptr<Holder>>& out) {
    // at() relies on the id coming from byAddress_. A holder that has expired is not reported, but
    // its entry still counts as an eviction.
    if (auto holder = entries_.at(id).holder.lock())
        out.push_back(std::move(holder));
    ++evictions_;
    removeLocked(id);
}

void PreHelloSockets::removeLocked(Id id) {
    const auto it = entries_.find(id);
    if (it == entries_.end())
        return;
    const auto own = byAddress_.find(it->second.address);
    own->second.erase(id);
    // Empty sets must go, since admit() reads the first id of whichever set it picks. The entry is
    // erased last because its address is needed for the lookup above.
    if (own->second.empty())
        byAddress_.erase(own);
    entries_.erase(it);
}

} // namespace server
