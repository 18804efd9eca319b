// The writer against a real SQLite file: answers come only after the commit that holds them
// (a second connection, which sees committed data only, must already see each answered write),
// jobs queued together share one commit, and a failing job is undone alone.

#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "server/storage/sqlite_store.h"
#include "server/storage/store_writer.h"
#include "tests/server/storage/temp_folder.h"

namespace server::storage {
namespace {

/// Holds the writer inside a job until opened, so that everything submitted meanwhile queues up.
class Gate {
public:
    StoreWriter::Job job() {
        return [this](BatchStore&) {
            entered_.set_value();
            opened_.wait();
            return true;
        };
    }
    void waitEntered() { entered_.get_future().wait(); }
    void open() { open_.set_value(); }

private:
    std::promise<void> entered_, open_;
    std::shared_future<void> opened_ = open_.get_future().share();
};

class StoreWriterTest : public ::testing::Test {
protected:
    StoreWriterTest() {
        Account a;
        a.id = "A";
        EXPECT_EQ(store.createAccount(a), StoreError::None);
    }

    /// A job writing `key`; `ending` decides how it ends after the write.
    static StoreWriter::Job write(
        std::string key, std::function<bool()> ending = [] { return true; }) {
        return [key = std::move(key), ending = std::move(ending)](BatchStore& s) {
            EXPECT_EQ(s.writeData("A", {{key, DataEntry{"v-" + key, 1, Permission::Public}}}),
                      StoreError::None);
            return ending();
        };
    }

    /// Answers run on the writer's thread as soon as they are posted; each records whether a
    /// connection of its own could already read the job's key.
    StoreWriter::Done answer(std::string key) {
        return [this, key = std::move(key)](bool durable) {
            std::lock_guard lock(mutex);
            answers[key] = durable;
            visibleAtAnswer[key] = !observer.data("A", {key}).empty();
            changed.notify_all();
        };
    }

    /// Blocks until `count` answers came in.
    void waitAnswers(size_t count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return answers.size() >= count; });
    }

    static void inline_(const std::function<void()>& f) { f(); }

    TempFolder folder;
    SqliteStore store{SqliteStore::fileIn(folder.path())};
    SqliteStore observer{SqliteStore::fileIn(folder.path())};
    std::mutex mutex;
    std::map<std::string, bool> answers;
    std::map<std::string, bool> visibleAtAnswer;
    std::condition_variable changed;
};

TEST_F(StoreWriterTest, JobsQueuedTogetherShareOneCommitAndAreAnsweredAfterIt) {
    struct Case {
        size_t jobs;
        size_t maxBatch;
        uint64_t commits; // after the gate's own
    };
    for (const auto& c : std::vector<Case>{{1, 4096, 1}, {200, 4096, 1}, {10, 4, 3}}) {
        SCOPED_TRACE(std::to_string(c.jobs) + " jobs, batches of " + std::to_string(c.maxBatch));
        answers.clear();
        visibleAtAnswer.clear();
        const auto keyOf = [&](size_t i) {
            return std::to_string(c.maxBatch) + "-" + std::to_string(i);
        };
        {
            StoreWriter writer(store, c.maxBatch);
            Gate gate;
            writer.submit(inline_, gate.job(), [](bool) {});
            gate.waitEntered();
            for (size_t i = 0; i < c.jobs; ++i)
                writer.submit(inline_, write(keyOf(i)), answer(keyOf(i)));
            gate.open();
            waitAnswers(c.jobs);
            EXPECT_EQ(writer.metrics().commits, 1 + c.commits);
            EXPECT_EQ(writer.metrics().largestBatch, std::min(c.jobs, c.maxBatch));
            EXPECT_EQ(writer.metrics().jobs, 1 + c.jobs);
        }
        for (size_t i = 0; i < c.jobs; ++i) {
            EXPECT_TRUE(answers[keyOf(i)]) << keyOf(i);
            EXPECT_TRUE(visibleAtAnswer[keyOf(i)]) << keyOf(i) << " answered before its commit";
        }
    }
}

TEST_F(StoreWriterTest, AFailingJobIsUndoneAloneAndTheRestOfItsBatchCommits) {
    struct Case {
        const char* key;
        std::function<bool()> ending;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"before", [] { return true; }, true},
        {"refused", [] { return false; }, false},
        {"throws", []() -> bool { throw std::runtime_error("broken job"); }, false},
        {"after", [] { return true; }, true},
    };
    StoreWriter writer(store);
    Gate gate;
    writer.submit(inline_, gate.job(), [](bool) {});
    gate.waitEntered();
    for (const auto& c : cases)
        writer.submit(inline_, write(c.key, c.ending), answer(c.key));
    gate.open();
    waitAnswers(cases.size());
    EXPECT_EQ(writer.metrics().commits, 2u);
    EXPECT_EQ(writer.metrics().failedJobs, 2u);
    for (const auto& c : cases) {
        EXPECT_EQ(answers[c.key], c.kept) << c.key;
        EXPECT_EQ(visibleAtAnswer[c.key], c.kept) << c.key;
    }
}

TEST_F(StoreWriterTest, AnswersReachTheCallersPosterWithTheJobsResult) {
    ASSERT_EQ(store.writeData("A", {{"Coins", DataEntry{"5", 1, Permission::Public}}}),
              StoreError::None);
    // A poster of the caller's own: answers wait in its queue until the caller runs them.
    std::mutex queueMutex;
    std::vector<std::function<void()>> queue;
    const StoreWriter::Poster post = [&](std::function<void()> f) {
        std::lock_guard lock(queueMutex);
        queue.push_back(std::move(f));
    };
    std::optional<std::map<std::string, DataEntry>> read;
    std::optional<StoreError> wrote;
    {
        StoreWriter writer(store);
        writer.ask(
            post, [](BatchStore& s) { return s.data("A", {"Coins"}); },
            [&](auto result) { read = std::move(result); });
        writer.ask(
            post, [](BatchStore& s) { return s.writeData("nobody", {}); },
            [&](auto result) { wrote = result; });
    }                            // stopping answers both
    EXPECT_FALSE(read || wrote); // nothing ran on the writer's thread
    for (auto& f : queue)
        f();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at("Coins").value, "5");
    EXPECT_EQ(wrote, StoreError::Missing);
}

TEST_F(StoreWriterTest, StoppingAnswersEverythingStillQueued) {
    {
        StoreWriter writer(store);
        for (int i = 0; i < 100; ++i)
            writer.submit(inline_, write("k" + std::to_string(i)), answer("k" + std::to_string(i)));
    }
    EXPECT_EQ(answers.size(), 100u);
    for (const auto& [key, durable] : answers)
        EXPECT_TRUE(durable && visibleAtAnswer[key]) << key;
    EXPECT_EQ(store.data("A", {}).size(), 100u);
}

} // namespace
} // namespace server::storage
