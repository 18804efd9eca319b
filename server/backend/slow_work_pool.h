#pragma once
// Threads for slow work (password hashing, storage, mail) so that it never runs on the strand
// that serves the rooms. A job runs on one of the pool's threads; its answer is posted to the
// executor the caller names (the rooms' strand or an io_context) and runs there, exactly once:
// the job's result, or why there is none.

#include <boost/asio/post.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

namespace server::backend {

/// Why a job gave no result.
enum class WorkFailure {
    Cancelled,  ///< the pool stopped before the job started
    Overloaded, ///< the queue was full; the caller may answer TooManyRequests
    Threw,      ///< the job threw
};

/// The answer of a job returning R.
template <class R> using WorkAnswer = std::variant<R, WorkFailure>;

/// How stop() treats jobs still waiting in the queue.
enum class StopMode {
    Drain,  ///< run them and post their answers
    Cancel, ///< post WorkFailure::Cancelled for each
};

/// A fixed number of threads running queued jobs in the order they came.
class SlowWorkPool {
public:
    /// `threads` threads; at most `maxQueued` jobs waiting (0: no limit).
    explicit SlowWorkPool(std::size_t threads, std::size_t maxQueued = 0);
    /// Stops with StopMode::Drain, so no accepted write is lost.
    ~SlowWorkPool();
    SlowWorkPool(const SlowWorkPool&) = delete;
    SlowWorkPool& operator=(const SlowWorkPool&) = delete;

    /// Runs `job()` (which returns a value of type R) on a pool thread and posts
    /// `answer(WorkAnswer<R>)` to `executor`.
    template <class Job, class Executor, class Answer>
    void submit(Job job, const Executor& executor, Answer answer);
    /// The same, with the answer handed to `post` (which runs it on the caller's thread).
    template <class Job, class Answer>
    void submitPosted(Job job, std::function<void(std::function<void()>)> post, Answer answer);

    /// Refuses new jobs, drains or cancels the waiting ones, waits for the running ones and
    /// joins the threads. Call it from the owner's thread (not from a job); a second call
    /// does nothing more.
    void stop(StopMode mode);

private:
    struct Task {
        std::function<void()> run;    // runs the job and posts its answer
        std::function<void()> cancel; // posts a failure instead
    };

    /// Queues the task, or calls its cancel with the reason it was refused.
    void enqueue(Task task, const std::function<void(WorkFailure)>& refuse);
    void workLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::size_t maxQueued_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

template <class Job, class Executor, class Answer>
void SlowWorkPool::submit(Job job, const Executor& executor, Answer answer) {
    submitPosted(
        std::move(job),
        [executor](std::function<void()> work) { boost::asio::post(executor, std::move(work)); },
        std::move(answer));
}

template <class Job, class Answer>
void SlowWorkPool::submitPosted(Job job, std::function<void(std::function<void()>)> poster,
                                Answer answer) {
    using R = std::invoke_result_t<Job&>;
    // Shared so that either path (run or cancel) can deliver it, each at most once.
    auto deliver = std::make_shared<Answer>(std::move(answer));
    auto post = [poster = std::move(poster), deliver](WorkAnswer<R> result) {
        // Shared: the poster takes a copyable function.
        auto held = std::make_shared<WorkAnswer<R>>(std::move(result));
        poster([deliver, held] { (*deliver)(std::move(*held)); });
    };
    auto refuse = [post](WorkFailure why) { post(WorkAnswer<R>(why)); };
    Task task{
        [post, job = std::make_shared<Job>(std::move(job))] {
            std::optional<R> value;
            try {
                value.emplace((*job)());
            } catch (...) {
            }
            post(value ? WorkAnswer<R>(std::move(*value)) : WorkAnswer<R>(WorkFailure::Threw));
        },
        [refuse] { refuse(WorkFailure::Cancelled); },
    };
    enqueue(std::move(task), refuse);
}

} // namespace server::backend
