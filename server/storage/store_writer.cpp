/*
 * Takes jobs from the calling threads and runs them on one thread in shared batches. The mutex
 * covers only queue_ and stopping_: run() moves up to maxBatch_ jobs into a batch of its own and
 * lets go of the lock before runBatch() touches the store, so callers can go on submitting during
 * a commit. The commit's result and the kept flags then decide each answer, posted in queue order.
 */
#include "server/storage/store_writer.h"

#include <chrono>
#include <exception>

#include "server/core/log.h"

namespace server::storage {

// A limit of zero becomes one: with zero, run() would take nothing from a full queue and loop over
// empty batches for ever.
StoreWriter::StoreWriter(BatchStore& store, size_t maxBatch)
    : store_(store), maxBatch_(maxBatch ? maxBatch : 1), thread_([this] { run(); }) {}

StoreWriter::~StoreWriter() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, or run() could test its condition just before, then sleep through
        // the notification.
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void StoreWriter::submit(Poster post, Job job, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(post), std::move(job), std::move(done)});
    }
    wake_.notify_one();
}

void StoreWriter::run() {
    std::deque<Pending> batch;
    std::vector<bool> kept;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Stopping alone does not end the loop: with five jobs left and maxBatch_ 2, batches
            // of 2, 2 and 1 still run.
            if (queue_.empty())
                return; // stopping, and everything was answered
            // Everything that queued up while the last commit was on disk shares this one.
            while (!queue_.empty() && batch.size() < maxBatch_) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        const bool committed = runBatch(batch, kept);
        for (size_t i = 0; i < batch.size(); ++i) {
            auto& pending = batch[i];
            // kept[i] can still be true after a failed commit, so both are needed.
            const bool durable = committed && kept[i];
            // The closure owns done, since it may run after batch.clear().
            pending.post([done = std::move(pending.done), durable] { done(durable); });
        }
        batch.clear();
    }
}

bool StoreWriter::runBatch(std::deque<Pending>& batch, std::vector<bool>& kept) {
    kept.assign(batch.size(), false);
    size_t failed = 0;
    const auto start = std::chrono::steady_clock::now();
    try {
        store_.beginBatch();
        for (size_t i = 0; i < batch.size(); ++i) {
            store_.beginJob();
            // An exception from the job ends that job alone, and kept[i] stays false. One from the
            // store calls around it reaches the outer handler and fails the whole batch.
            try {
                kept[i] = batch[i].job(store_);
            } catch (const std::exception& e) {
                log::write(log::Level::Warn, "store_job_failed", {{"error", e.what()}});
            }
            failed += !kept[i];
            store_.endJob(kept[i]);
        }
        store_.commitBatch();
    } catch (const std::exception& e) {
        log::write(log::Level::Error, "store_commit_failed",
                   {{"error", e.what()}, {"jobs", std::to_string(batch.size())}});
        try {
            store_.abandonBatch();
        } catch (const std::exception&) {
            // the connection is beyond saving; the next batch will say so
        }
        metrics_.failedCommits.fetch_add(1, std::memory_order_relaxed);
        // Counts the whole batch, not just `failed`: jobs that returned true lost their changes
        // too.
        metrics_.failedJobs.fetch_add(batch.size(), std::memory_order_relaxed);
        return false;
    }
    const auto micros = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::steady_clock::now() - start)
                                                  .count());
    metrics_.commits.fetch_add(1, std::memory_order_relaxed);
    metrics_.jobs.fetch_add(batch.size(), std::memory_order_relaxed);
    metrics_.failedJobs.fetch_add(failed, std::memory_order_relaxed);
    metrics_.commitMicros.fetch_add(micros, std::memory_order_relaxed);
    // A plain load and store will do, as only the writer's thread changes this value.
    if (batch.size() > metrics_.largestBatch.load(std::memory_order_relaxed))
        metrics_.largestBatch.store(batch.size(), std::memory_order_relaxed);
    // Bounds are inclusive: 250 us lands in bucket 0, 251 in bucket 1, and 100001 passes all nine
    // bounds into bucket 9.
    size_t bucket = 0;
    while (bucket < WriterMetrics::kLatencyBoundsUs.size() &&
           micros > WriterMetrics::kLatencyBoundsUs[bucket])
        ++bucket;
    metrics_.latencyBuckets[bucket].fetch_add(1, std::memory_order_relaxed);
    return true;
}

} // namespace server::storage
