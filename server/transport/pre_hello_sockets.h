#pragma once
// Sockets that have not said hello yet, by peer address. They cost a descriptor each and prove
// nothing, so they are capped in total and per address; past a cap the oldest of the same address
// (or, for the total, of the address holding most) is let go. Idle sockets then only ever push
// out their own kind, while a real player's socket says hello within a round trip and leaves.
// A burst of players fills the total with young sockets that are all about to say hello: while
// the oldest is younger than a grace time, the transport waits to accept more instead.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace server {

/// Counts and caps pre-hello sockets; safe to call from any thread.
class PreHelloSockets {
public:
    /// What holds a socket, told to let go of it. evict() is called on any thread, with no lock
    /// held, and must hop to the socket's own strand.
    class Holder {
    public:
        virtual ~Holder() = default;
        virtual void evict() = 0;
    };
    using Id = uint64_t;
    using Time = std::chrono::steady_clock::time_point;

    PreHelloSockets(std::size_t maxTotal, std::size_t maxPerAddress);

    /// Counts a new socket in. Returns its id and adds to `evicted` the holders that must let go
    /// to keep both caps (never the new socket itself).
    Id admit(const std::string& address, std::weak_ptr<Holder> holder,
             std::vector<std::shared_ptr<Holder>>& evicted, Time now = {});
    /// A new socket may come in now without pushing out one younger than `grace`.
    bool hasRoom(Time now, std::chrono::steady_clock::duration grace) const;
    /// The socket moved to another holder; false when it was evicted meanwhile.
    bool handOver(Id id, std::weak_ptr<Holder> holder);
    /// The socket said hello or closed; ids already gone are ignored.
    void release(Id id);
    /// Every holder counted (at stop); the counts stay.
    std::vector<std::shared_ptr<Holder>> holders() const;

    std::size_t size() const;
    std::size_t countFrom(const std::string& address) const;
    /// Sockets let go to keep the caps.
    uint64_t evictions() const;

private:
    struct Entry {
        std::string address;
        std::weak_ptr<Holder> holder;
        Time admitted;
    };

    /// Removes the entry (lock held) and adds its holder, if alive, to out.
    void evictLocked(Id id, std::vector<std::shared_ptr<Holder>>& out);
    void removeLocked(Id id);

    const std::size_t maxTotal_;
    const std::size_t maxPerAddress_;
    mutable std::mutex mutex_;
    Id nextId_ = 1;
    std::map<Id, Entry> entries_;                   ///< ids grow with time: oldest first
    std::map<std::string, std::set<Id>> byAddress_; ///< each address's ids, oldest first
    uint64_t evictions_ = 0;
};

} // namespace server
