/*
 * Keeps a list of events and a leave flag for each seat, plus running totals so that empty and
 * heldCount need not walk the seats. An event enters through hold, is looked at with front and
 * removed with take; a leave enters through holdLeave and comes out of takeLeave. Seat numbers
 * outside the range set by reset are ignored or answered as holding nothing, so reset has to come
 * first.
 */
#include "match/seat_event_queue.h"

namespace {

// A seat never has more than a turn's worth in flight; a device that sends more is faulty and
// its surplus is dropped rather than held for ever.
constexpr std::size_t kMostHeldPerSeat = 256;

} // namespace

void SeatEventQueue::reset(int seats) {
    seats_.assign(static_cast<std::size_t>(seats > 0 ? seats : 0), Seat{});
    events_ = 0;
    leaves_ = 0;
}

void SeatEventQueue::hold(int seat, Event event) {
    if (seat < 0 || seat >= static_cast<int>(seats_.size())) {
        return;
    }
    auto& events = seats_[static_cast<std::size_t>(seat)].events;
    // The total grows only for an event really stored; counting a dropped one would keep empty()
    // false after the list is drained.
    if (events.size() < kMostHeldPerSeat) {
        events.push_back(std::move(event));
        ++events_;
    }
}

const SeatEventQueue::Event* SeatEventQueue::front(int seat) const {
    if (seat < 0 || seat >= static_cast<int>(seats_.size())) {
        return nullptr;
    }
    const auto& events = seats_[static_cast<std::size_t>(seat)].events;
    // The pointer survives later holds, because push_back on a deque keeps references valid, but
    // not the take of that event or a reset.
    return events.empty() ? nullptr : &events.front();
}

bool SeatEventQueue::take(int seat, Event& out) {
    if (seat < 0 || seat >= static_cast<int>(seats_.size())) {
        return false;
    }
    auto& events = seats_[static_cast<std::size_t>(seat)].events;
    if (events.empty()) {
        return false;
    }
    out = std::move(events.front());
    events.pop_front();
    --events_;
    return true;
}

void SeatEventQueue::holdLeave(int seat) {
    // A repeated leave is ignored, so leaves_ stays equal to the number of flags set.
    if (seat >= 0 && seat < static_cast<int>(seats_.size()) &&
        !seats_[static_cast<std::size_t>(seat)].leave) {
        seats_[static_cast<std::size_t>(seat)].leave = true;
        ++leaves_;
    }
}

bool SeatEventQueue::takeLeave(int seat) {
    if (seat < 0 || seat >= static_cast<int>(seats_.size())) {
        return false;
    }
    Seat& s = seats_[static_cast<std::size_t>(seat)];
    if (!s.leave || !s.events.empty()) {
        return false;
    }
    s.leave = false;
    --leaves_;
    return true;
}

bool SeatEventQueue::holds(int seat) const {
    if (seat < 0 || seat >= static_cast<int>(seats_.size())) {
        return false;
    }
    const Seat& s = seats_[static_cast<std::size_t>(seat)];
    return s.leave || !s.events.empty();
}
