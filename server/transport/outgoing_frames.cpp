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
    kind = queue_.front().kind;
    const bool alone = kind == protocol::FrameKind::Binary || queue_.size() == 1 ||
                       queue_[1].kind == protocol::FrameKind::Binary;
    if (alone) {
        inFlightFrame_ = std::move(queue_.front().frame);
        queue_.pop_front();
        inFlightBytes_ = inFlightFrame_->size();
        queuedBytes_ -= inFlightBytes_;
        return *inFlightFrame_;
    }
    // Several text frames: one message, so a burst of events costs one system call.
    joined_.clear();
    for (bool first = true; !queue_.empty() && queue_.front().kind == protocol::FrameKind::Text;
         first = false) {
        const auto& next = *queue_.front().frame;
        if (!first && joined_.size() + 1 + next.size() > kMaxJoinedBytes)
            break;
        if (!first)
            joined_.push_back('\n');
        joined_ += next;
        queuedBytes_ -= next.size();
        inFlightBytes_ += next.size();
        queue_.pop_front();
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
    queue_.clear();
    queuedBytes_ = 0;
}

} // namespace server
