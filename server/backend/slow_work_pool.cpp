/*
 * Runs queued tasks in order of arrival on a fixed set of threads. One mutex guards the queue and
 * the stopping flag, while tasks and callbacks run outside it, so they can call enqueue without
 * deadlock.
 */
#include "server/backend/slow_work_pool.h"

#include <stdexcept>

namespace server::backend {

SlowWorkPool::SlowWorkPool(std::size_t threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
    if (threads == 0)
        throw std::invalid_argument("a slow-work pool needs at least one thread");
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { workLoop(); });
}

SlowWorkPool::~SlowWorkPool() {
    stop(StopMode::Drain);
}

// The limit counts waiting tasks, not running ones, and 0 means no limit. A refused task is
// reported through `refuse` on the caller's own thread.
void SlowWorkPool::enqueue(Task task, const std::function<void(WorkFailure)>& refuse) {
    std::optional<WorkFailure> refused;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            refused = WorkFailure::Cancelled;
        else if (maxQueued_ != 0 && queue_.size() >= maxQueued_)
            refused = WorkFailure::Overloaded;
        else
            queue_.push_back(std::move(task));
    }
    if (refused)
        refuse(*refused);
    else
        wake_.notify_one();
}

// Must not be called from one of the pool's tasks, since that thread would then join itself. After
// Drain, the workers finish what is queued before they end.
void SlowWorkPool::stop(StopMode mode) {
    std::deque<Task> cancelled;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (mode == StopMode::Cancel)
            cancelled.swap(queue_);
    }
    wake_.notify_all();
    for (auto& task : cancelled)
        task.cancel();
    for (auto& thread : threads_)
        if (thread.joinable())
            thread.join();
}

void SlowWorkPool::workLoop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Being woken with an empty queue can only mean stopping.
            if (queue_.empty())
                return; // stopping and drained
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task.run();
    }
}

} // namespace server::backend
