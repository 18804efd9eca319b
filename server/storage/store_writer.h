#pragma once
// The one writer of a store: jobs from any thread queue up, a thread of its own runs everything
// queued in one transaction (each job in a savepoint of its own) and commits once, and only
// then is each job answered, on the executor its caller named. Under load many jobs share one
// durable commit; alone, a job waits for one commit only.
//
// Reads go through the writer too: it is the only connection, so a read sees every write
// answered before it, and it is answered after the commit, so it never shows a value that a
// failed commit would take back. A pool of read connections can take them later should reads
// ever limit; the job interface would not change.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "server/storage/store.h"

namespace server::storage {

/// Counters of a StoreWriter, for /metrics; read from any thread.
struct WriterMetrics {
    /// Upper bounds of the commit latency buckets, in microseconds (the last is +Inf).
    static constexpr std::array<uint64_t, 9> kLatencyBoundsUs = {250,   500,   1000,  2000,  5000,
                                                                 10000, 20000, 50000, 100000};

    std::atomic<uint64_t> commits{0};       ///< batches committed
    std::atomic<uint64_t> failedCommits{0}; ///< batches lost: every job in them failed
    std::atomic<uint64_t> jobs{0};          ///< jobs in committed batches (sum of batch sizes)
    std::atomic<uint64_t> failedJobs{0};    ///< jobs that threw or asked to be undone
    std::atomic<uint64_t> largestBatch{0};
    std::atomic<uint64_t> commitMicros{0}; ///< sum of the time from BEGIN to COMMIT's return
    /// commits by latency: [i] counts those at or below kLatencyBoundsUs[i], the last the rest
    std::array<std::atomic<uint64_t>, kLatencyBoundsUs.size() + 1> latencyBuckets{};
};

/// Runs jobs on a store from its own thread, grouping them into shared commits.
class StoreWriter {
public:
    /// How an answer reaches its caller's thread: e.g. an Asio executor's post.
    using Poster = std::function<void(std::function<void()>)>;
    /// A job's work: true keeps its changes, false (or a throw) undoes them alone.
    using Job = std::function<bool(BatchStore&)>;
    /// A job's answer: true when the job's changes are durable (for a read: it ran and the
    /// batch it ran in committed).
    using Done = std::function<void(bool durable)>;

    /// Takes the store over: nothing else may use it while the writer lives.
    explicit StoreWriter(BatchStore& store, size_t maxBatch = 4096);
    /// Runs and answers everything already queued, then stops. Nothing may submit meanwhile.
    ~StoreWriter();
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    /// Queues a job; `done` is posted through `post` after the commit that holds it.
    void submit(Poster post, Job job, Done done);

    /// Queues `work`, whose result reaches `done` after the commit, nullopt when it failed.
    /// Its changes are kept unless it throws.
    template <typename Work, typename Result = std::invoke_result_t<Work&, BatchStore&>>
    void ask(const Poster& post, Work work,
             std::type_identity_t<std::function<void(std::optional<Result>)>> done) {
        auto result = std::make_shared<std::optional<Result>>();
        submit(
            post,
            [result, work = std::move(work)](BatchStore& store) mutable {
                result->emplace(work(store));
                return true;
            },
            [result, done = std::move(done)](bool durable) {
                done(durable ? std::move(*result) : std::nullopt);
            });
    }

    const WriterMetrics& metrics() const { return metrics_; }

private:
    struct Pending {
        Poster post;
        Job job;
        Done done;
    };

    void run();
    /// Runs one batch; true when it committed. `kept[i]` says whether job i kept its changes.
    bool runBatch(std::deque<Pending>& batch, std::vector<bool>& kept);

    BatchStore& store_;
    const size_t maxBatch_;
    WriterMetrics metrics_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Pending> queue_;
    bool stopping_ = false;
    std::thread thread_; // last: starts once everything above exists
};

} // namespace server::storage
