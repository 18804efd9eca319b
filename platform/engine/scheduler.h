#pragma once
// Timed calls on one timeline. Due calls run in due-time order, ties in the order they were
// scheduled; a call scheduled while due calls run waits for the next pass.

#include "platform/engine/callback.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;

/// A priority queue of named, cancellable, optionally repeating calls.
class Scheduler {
public:
    using Id = std::uint64_t;

    /// Schedules `call` at time `due`; repeats every `repeat` seconds when repeat > 0.
    Id schedule(double due, Callback<void()> call, const Component* owner = nullptr,
                std::string_view name = {}, double repeat = 0);
    void cancel(Id id);
    /// Cancels the owner's calls with this name (every call of the owner when name is empty).
    void cancel(const Component* owner, std::string_view name);
    bool isScheduled(const Component* owner, std::string_view name) const;

    /// Runs the calls due at or before `now`.
    void runDue(double now);
    /// Due time of the earliest live call.
    std::optional<double> nextDue();
    std::size_t pending() const { return live_; }

private:
    struct Slot {
        Callback<void()> call;
        const Component* owner = nullptr;
        std::string name; // keeps its buffer when the slot is reused
        double repeat = 0;
        std::uint32_t ownerIndex = 0; // position in byOwner_[owner], for removal in O(1)
        std::uint32_t generation = 0;
        bool live = false;
    };
    struct QueueEntry {
        double due;
        std::uint64_t seq;
        std::uint32_t slot;
        std::uint32_t generation;
        bool operator>(const QueueEntry& o) const {
            return due != o.due ? due > o.due : seq > o.seq;
        }
    };

    void push(double due, std::uint32_t slot);
    void release(std::uint32_t slot);
    bool entryLive(const QueueEntry& e) const {
        return slots_[e.slot].live && slots_[e.slot].generation == e.generation;
    }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<QueueEntry> heap_; // min-heap by (due, seq)
    std::unordered_map<const Component*, std::vector<std::uint32_t>> byOwner_;
    std::vector<std::uint32_t> cancelScratch_; // kept between cancels, so they do not allocate
    std::uint64_t nextSeq_ = 0;
    std::size_t live_ = 0;
};

} // namespace engine
