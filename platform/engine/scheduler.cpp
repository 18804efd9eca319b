#include "platform/engine/scheduler.h"

#include <algorithm>
#include <functional>

namespace engine {

namespace {

Scheduler::Id makeId(std::uint32_t slot, std::uint32_t generation) {
    return (static_cast<Scheduler::Id>(generation) << 32) | slot;
}

} // namespace

Scheduler::Id Scheduler::schedule(double due, Callback<void()> call, const Component* owner,
                                  std::string_view name, double repeat) {
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.call = std::move(call);
    s.owner = owner;
    s.name.assign(name);
    s.repeat = repeat;
    s.live = true;
    ++live_;
    if (owner != nullptr) {
        auto& list = byOwner_[owner];
        s.ownerIndex = static_cast<std::uint32_t>(list.size());
        list.push_back(slot);
    }
    push(due, slot);
    return makeId(slot, s.generation);
}

void Scheduler::push(double due, std::uint32_t slot) {
    heap_.push_back({due, nextSeq_++, slot, slots_[slot].generation});
    std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
}

void Scheduler::release(std::uint32_t slot) {
    Slot& s = slots_[slot];
    if (!s.live) {
        return;
    }
    if (s.owner != nullptr) {
        auto it = byOwner_.find(s.owner);
        if (it != byOwner_.end()) {
            // Swap with the last entry and pop: the owner's list is unordered.
            auto& list = it->second;
            const std::uint32_t moved = list.back();
            list[s.ownerIndex] = moved;
            slots_[moved].ownerIndex = s.ownerIndex;
            list.pop_back();
            // An owner with no call left keeps its (empty) list until it cancels everything:
            // components schedule again and again, and a new list each time would allocate.
        }
    }
    s.live = false;
    s.call = nullptr;
    s.owner = nullptr;
    s.name.clear();
    ++s.generation;
    freeSlots_.push_back(slot);
    --live_;
}

void Scheduler::cancel(Id id) {
    const auto slot = static_cast<std::uint32_t>(id & 0xffffffffu);
    const auto generation = static_cast<std::uint32_t>(id >> 32);
    if (slot < slots_.size() && slots_[slot].generation == generation) {
        release(slot);
    }
}

void Scheduler::cancel(const Component* owner, std::string_view name) {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) {
        return;
    }
    std::vector<std::uint32_t>& matching = cancelScratch_;
    matching.clear();
    for (std::uint32_t slot : it->second) {
        if (name.empty() || slots_[slot].name == name) {
            matching.push_back(slot);
        }
    }
    for (std::uint32_t slot : matching) {
        release(slot);
    }
    if (name.empty()) {
        byOwner_.erase(owner); // a destroyed component cancels everything: forget it
    }
}

bool Scheduler::isScheduled(const Component* owner, std::string_view name) const {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) {
        return false;
    }
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](std::uint32_t slot) { return slots_[slot].name == name; });
}

void Scheduler::runDue(double now) {
    const std::uint64_t passLimit = nextSeq_;
    // Entries queued during this pass (new calls, next laps of repeating ones) are set aside, so
    // that they neither run now nor hold back calls that were already due.
    std::vector<QueueEntry> nextPass;
    while (!heap_.empty()) {
        const QueueEntry top = heap_.front();
        if (!entryLive(top)) {
            std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
            heap_.pop_back();
            continue;
        }
        if (top.due > now) {
            break;
        }
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
        heap_.pop_back();
        if (top.seq >= passLimit) {
            nextPass.push_back(top);
            continue;
        }
        Slot& slot = slots_[top.slot];
        if (slot.repeat > 0) {
            push(top.due + slot.repeat, top.slot);
            // Held outside the slot while it runs: the call may cancel itself (the slot is then
            // released, and may even be reused) or schedule more (the slots may move).
            auto call = std::move(slot.call);
            const std::uint32_t generation = slot.generation;
            call();
            Slot& after = slots_[top.slot];
            if (after.live && after.generation == generation) {
                after.call = std::move(call);
            }
        } else {
            auto call = std::move(slot.call);
            release(top.slot);
            call();
        }
    }
    for (const QueueEntry& entry : nextPass) {
        heap_.push_back(entry);
        std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
    }
}

std::optional<double> Scheduler::nextDue() {
    while (!heap_.empty() && !entryLive(heap_.front())) {
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
        heap_.pop_back();
    }
    if (heap_.empty()) {
        return std::nullopt;
    }
    return heap_.front().due;
}

} // namespace engine
