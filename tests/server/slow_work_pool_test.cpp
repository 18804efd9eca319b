// Slow jobs run off the caller's thread and answer on the executor they were given.

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/backend/slow_work_pool.h"

namespace {

using namespace server::backend;
namespace asio = boost::asio;

// Checks where a pool's jobs and answers run, and in which order, with an io_context that the test
// runs by hand. A job runs on a pool thread; its answer, a value or a WorkFailure, goes to the
// given executor and appears when the test runs the loop. Recorders append answers as text such as
// A:1 or B:cancelled to one list, so a single comparison covers outcome and order. Promises hold a
// job at a known point, which fixes what is running and what is queued.
std::string describe(const std::string& name, const WorkAnswer<int>& answer) {
    if (const int* value = std::get_if<int>(&answer))
        return name + ":" + std::to_string(*value);
    switch (std::get<WorkFailure>(answer)) {
    case WorkFailure::Cancelled:
        return name + ":cancelled";
    case WorkFailure::Overloaded:
        return name + ":overloaded";
    case WorkFailure::Threw:
        return name + ":threw";
    }
    return name + ":?";
}

/// An io_context served by the test's own thread, and the answers it has run.
struct AnswerLoop {
    asio::io_context io;
    // Keeps the loop from running out of work; without it run_one would return 0 at once instead
    // of waiting for an answer still to come.
    asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(io);
    std::vector<std::string> answers;

    auto recorder(const std::string& name) {
        // Captures this and appends without a lock, so the loop must outlive its answers and be
        // run by one thread.
        return [this, name](WorkAnswer<int> answer) { answers.push_back(describe(name, answer)); };
    }
};

TEST(SlowWorkPool, JobRunsOffTheStrandAndItsAnswerRunsOnIt) {
    AnswerLoop loop;
    auto strand = asio::make_strand(loop.io);
    SlowWorkPool pool(2);
    std::thread::id jobThread;
    std::thread::id answerThread;
    bool answerInStrand = false;
    int result = 0;
    pool.submit(
        [&] {
            jobThread = std::this_thread::get_id();
            return 42;
        },
        strand,
        [&](WorkAnswer<int> answer) {
            answerThread = std::this_thread::get_id();
            answerInStrand = strand.running_in_this_thread();
            result = std::get<int>(answer);
        });
    EXPECT_EQ(result, 0); // nothing answers until the loop runs
    // Blocks until the answer has been posted, so the job has already stored its thread id when
    // that is read below.
    ASSERT_EQ(loop.io.run_one(), 1u);
    EXPECT_EQ(result, 42);
    EXPECT_NE(jobThread, std::this_thread::get_id());
    EXPECT_EQ(answerThread, std::this_thread::get_id());
    EXPECT_TRUE(answerInStrand);
}

// One thread; job A holds it until released while B and C wait, then the pool is stopped.
TEST(SlowWorkPool, StopDrainsOrCancelsTheWaitingJobsAndEveryJobAnswersOnce) {
    struct Case {
        StopMode mode;
        std::size_t answersBeforeRelease; // cancellations arrive while A still runs
        std::vector<std::string> expected;
    };
    // D is submitted after the stop and is cancelled in both modes. Under Cancel, B and C answer
    // before A because A still holds the thread.
    const Case cases[] = {
        {StopMode::Drain, 0, {"A:1", "B:2", "C:3", "D:cancelled"}},
        {StopMode::Cancel, 2, {"B:cancelled", "C:cancelled", "A:1", "D:cancelled"}},
    };
    for (const auto& c : cases) {
        AnswerLoop loop;
        SlowWorkPool pool(1);
        std::promise<void> started;
        std::promise<void> release;
        auto released = release.get_future().share();
        pool.submit(
            [&] {
                started.set_value();
                released.wait();
                return 1;
            },
            loop.io.get_executor(), loop.recorder("A"));
        // Once A has started it is out of the queue, so B and C are certain to be the waiting
        // jobs.
        started.get_future().wait();
        pool.submit([] { return 2; }, loop.io.get_executor(), loop.recorder("B"));
        pool.submit([] { return 3; }, loop.io.get_executor(), loop.recorder("C"));

        // stop() blocks while A runs, so calling it on this thread would never reach the release.
        std::thread stopper([&] { pool.stop(c.mode); });
        for (std::size_t i = 0; i < c.answersBeforeRelease; ++i)
            loop.io.run_one();
        release.set_value();
        stopper.join(); // returns only once the running job (and, draining, B and C) are done
        pool.submit([] { return 4; }, loop.io.get_executor(), loop.recorder("D"));
        loop.io.poll();
        EXPECT_EQ(loop.answers, c.expected);
        pool.stop(c.mode); // a second stop changes nothing
    }
}

TEST(SlowWorkPool, AThrowingJobAnswersThrewAndAFullQueueAnswersOverloaded) {
    AnswerLoop loop;
    // One thread and one waiting place: A runs, B waits, C is turned away.
    SlowWorkPool pool(1, 1);
    std::promise<void> started;
    std::promise<void> release;
    auto released = release.get_future().share();
    pool.submit(
        [&]() -> int {
            started.set_value();
            released.wait();
            throw std::runtime_error("disk gone");
        },
        loop.io.get_executor(), loop.recorder("A"));
    started.get_future().wait();
    pool.submit([] { return 2; }, loop.io.get_executor(), loop.recorder("B"));
    pool.submit([] { return 3; }, loop.io.get_executor(), loop.recorder("C")); // queue full
    // A is still held here, so the answer that arrives first has to be C's.
    loop.io.run_one();
    release.set_value();
    loop.io.run_one();
    loop.io.run_one();
    EXPECT_EQ(loop.answers, (std::vector<std::string>{"C:overloaded", "A:threw", "B:2"}));
}

} // namespace
