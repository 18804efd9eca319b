#pragma once
// Turn events of the other human seats, held until this device has reached the turn they belong
// to. Devices run the computer seats on their own clocks and hear each other with different
// delays, so a remote roll or move may arrive while this device still plays an earlier turn;
// applying it then would change the board under that turn.

#include "platform/net/rooms_client.h"

#include <cstdint>
#include <deque>
#include <vector>

/// A first-in first-out list of turn events per seat, plus the leaves not yet applied.
class SeatEventQueue {
public:
    /// One received turn event.
    struct Event {
        std::uint8_t code = 0;
        net::EventContent content;
    };

    /// Sets the number of seats; drops everything held.
    void reset(int seats);
    /// Holds an event of `seat` behind the ones it sent before.
    void hold(int seat, Event event);
    /// The oldest held event of `seat`, or null.
    const Event* front(int seat) const;
    /// Takes the oldest held event of `seat` into `out`; false when there is none.
    bool take(int seat, Event& out);
    /// Marks that the player of `seat` has left; the leave is applied after his held events.
    void holdLeave(int seat);
    /// Takes a held leave of `seat`: true once, when there is one and no event is held before it.
    bool takeLeave(int seat);
    bool holds(int seat) const;
    /// Events held over all seats (the harness and tests read it).
    int heldCount() const { return events_; }
    /// Nothing is held: no event and no leave.
    bool empty() const { return events_ == 0 && leaves_ == 0; }

private:
    struct Seat {
        std::deque<Event> events;
        bool leave = false;
    };
    std::vector<Seat> seats_;
    int events_ = 0;
    int leaves_ = 0;
};
