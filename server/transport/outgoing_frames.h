#pragma once
// The frames waiting to go out on one connection. Everything it holds, queued or being written,
// counts against one cap, so a reader that stops reading costs the server at most that much.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/frame.h"
#include "server/core/connection.h"

namespace server {

/// A connection's queue of frames, taken out one WebSocket message at a time: a binary frame
/// alone, or queued text frames joined by '\n'. Not thread-safe (one socket's strand uses it).
class OutgoingFrames {
public:
    /// A joined message may grow to this size; a single larger frame still goes whole.
    static constexpr std::size_t kMaxJoinedBytes = 64 * 1024;
    /// Above this capacity the join buffer is freed once written: a burst must not leave each
    /// connection holding its peak.
    static constexpr std::size_t kKeptBufferBytes = 4 * 1024;
    /// Queue slots an emptied queue may keep (a fresh one holds none).
    static constexpr std::size_t kKeptQueueSlots = 64;

    explicit OutgoingFrames(std::size_t capBytes) : cap_(capBytes) {}

    /// Queues a frame; false (and nothing queued) when that would hold more than the cap.
    bool push(protocol::FrameKind kind, SharedFrame frame);
    /// Something is queued that is not being written yet.
    bool hasQueued() const { return next_ < queue_.size(); }
    /// Moves the next message into flight; its bytes stay valid and counted until written().
    /// Call only when hasQueued() and nothing is in flight.
    std::string_view take(protocol::FrameKind& kind);
    /// The message in flight was written.
    void written();
    /// Forgets everything queued (what is in flight stays until written()).
    void clear();

    /// Bytes queued and in flight.
    std::size_t heldBytes() const { return queuedBytes_ + inFlightBytes_; }
    std::size_t bufferCapacity() const { return joined_.capacity(); }
    std::size_t queueCapacity() const { return queue_.capacity(); }

private:
    struct Queued {
        protocol::FrameKind kind;
        SharedFrame frame;
    };

    std::size_t cap_;
    void popFront();
    void forgetSlots();

    std::vector<Queued> queue_; ///< taken from next_ on; a deque would hold memory even empty
    std::size_t next_ = 0;
    std::size_t queuedBytes_ = 0;
    std::size_t inFlightBytes_ = 0;
    SharedFrame inFlightFrame_; ///< a message of one frame is written from the frame itself
    std::string joined_;        ///< a message of several text frames
};

} // namespace server
