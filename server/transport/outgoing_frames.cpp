#include "server/transport/outgoing_frames.h"

namespace server {

bool OutgoingFrames::push(protocol::FrameKind kind, SharedFrame frame) {
    if (heldBytes() + frame->size() > cap_)
        return false;
    queuedBytes_ += frame->size();
    queue_.push_back({kind, std::move(frame)});
    return true;
}

std::string_view OutgoingFrames::take(protocol::FrameKind& kind) {
    kind = queue_[next_].kind;
    const bool alone = kind == protocol::FrameKind::Binary || next_ + 1 == queue_.size() ||
                       queue_[next_ + 1].kind == protocol::FrameKind::Binary;
    if (alone) {
        inFlightFrame_ = std::move(queue_[next_].frame);
        popFront();
        inFlightBytes_ = inFlightFrame_->size();
        queuedBytes_ -= inFlightBytes_;
        return *inFlightFrame_;
    }
    // Several text frames: one message, so a burst of events costs one system call.
    joined_.clear();
    for (bool first = true; hasQueued() && queue_[next_].kind == protocol::FrameKind::Text;
         first = false) {
        const auto& next = *queue_[next_].frame;
        if (!first && joined_.size() + 1 + next.size() > kMaxJoinedBytes)
            break;
        if (!first)
            joined_.push_back('\n');
        joined_ += next;
        queuedBytes_ -= next.size();
        inFlightBytes_ += next.size();
        popFront();
    }
    return joined_;
}

void OutgoingFrames::written() {
    inFlightFrame_.reset();
    inFlightBytes_ = 0;
    if (joined_.capacity() > kKeptBufferBytes)
        std::string().swap(joined_);
}

void OutgoingFrames::clear() {
    queuedBytes_ = 0;
    forgetSlots();
}

void OutgoingFrames::forgetSlots() {
    queue_.clear();
    next_ = 0;
    // A burst's slots go back: an idle connection keeps few.
    if (queue_.capacity() > kKeptQueueSlots)
        std::vector<Queued>().swap(queue_);
}

void OutgoingFrames::popFront() {
    queue_[next_].frame.reset();
    if (++next_ == queue_.size()) {
        forgetSlots();
        return;
    }
    // A queue that never empties drops its taken slots now and then, so they stay few.
    if (next_ >= kKeptQueueSlots && next_ * 2 >= queue_.size()) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(next_));
        next_ = 0;
    }
}

} // namespace server
