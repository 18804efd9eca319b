// The SQLite store on the machine's own disk (the system's temporary folder: set TMPDIR to
// measure another one):
// - acknowledged durable profile writes per second through the writer, with 1, 16 and 256
//   submitters that each wait for their answer before writing again;
// - the check at open, quick and full, on a store of 100 000 profile values.

#include <condition_variable>
#include <memory>
#include <mutex>

#include <benchmark/benchmark.h>

#include "server/core/log.h"
#include "server/storage/sqlite_store.h"
#include "server/storage/store_writer.h"
#include "tests/server/storage/temp_folder.h"

namespace {

using namespace server::storage;

std::string accountOf(int64_t i) {
    return "account-" + std::to_string(i);
}

void createAccounts(BatchStore& store, int64_t count) {
    store.beginBatch();
    for (int64_t i = 0; i < count; ++i) {
        Account account;
        account.id = accountOf(i);
        store.createAccount(account);
    }
    store.commitBatch();
}

/// Submitters that each write one value, wait for its answer, and write the next.
class Submitters {
public:
    Submitters(StoreWriter& writer, int64_t count) : writer_(writer), count_(count) {}

    /// Runs until `writes` answers came in; every one must be durable.
    void run(int64_t writes) {
        left_ = writes;
        answered_ = 0;
        for (int64_t i = 0; i < count_ && i < writes; ++i) {
            --left_;
            submit(i);
        }
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return answered_ == writes; });
    }

private:
    void submit(int64_t submitter) {
        const auto n = serial_++;
        writer_.submit([](const std::function<void()>& f) { f(); },
                       [submitter, n](BatchStore& s) {
                           return s.writeData(accountOf(submitter),
                                              {{"key-" + std::to_string(n % 8),
                                                DataEntry{"value-" + std::to_string(n), n,
                                                          Permission::Public}}}) ==
                                  StoreError::None;
                       },
                       [this, submitter](bool durable) {
                           if (!durable)
                               std::abort();
                           bool more = false;
                           {
                               std::lock_guard lock(mutex_);
                               ++answered_;
                               if (left_ > 0) {
                                   --left_;
                                   more = true;
                               }
                               // under the lock: once the last answer is in, run() may return and
                               // the submitters be gone
                               done_.notify_one();
                           }
                           if (more)
                               submit(submitter);
                       });
    }

    StoreWriter& writer_;
    const int64_t count_;
    std::atomic<int64_t> serial_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    int64_t left_ = 0;
    int64_t answered_ = 0;
};

void BM_AcknowledgedDurableWrites(benchmark::State& state) {
    server::log::setLevel(server::log::Level::Off);
    const int64_t submitters = state.range(0);
    TempFolder folder;
    SqliteStore store(SqliteStore::fileIn(folder.path()));
    createAccounts(store, submitters);
    StoreWriter writer(store);
    Submitters clients(writer, submitters);
    const int64_t perIteration = std::max<int64_t>(200, submitters * 20);
    for (auto _ : state)
        clients.run(perIteration);
    const auto& m = writer.metrics();
    state.SetItemsProcessed(state.iterations() * perIteration);
    state.counters["writes_per_commit"] =
        static_cast<double>(m.jobs) / static_cast<double>(std::max<uint64_t>(1, m.commits));
    state.counters["commit_ms"] = static_cast<double>(m.commitMicros) / 1000.0 /
                                  static_cast<double>(std::max<uint64_t>(1, m.commits));
}
BENCHMARK(BM_AcknowledgedDurableWrites)
    ->Arg(1)
    ->Arg(16)
    ->Arg(256)
    ->ArgName("submitters")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// A store of 20 000 accounts with 5 values each, made once.
const std::filesystem::path& bigStore() {
    static TempFolder folder;
    static const auto file = [] {
        auto path = SqliteStore::fileIn(folder.path());
        SqliteStore store(path);
        createAccounts(store, 20'000);
        store.beginBatch();
        for (int64_t i = 0; i < 20'000; ++i) {
            DataChanges changes;
            for (int k = 0; k < 5; ++k)
                changes["key-" + std::to_string(k)] =
                    DataEntry{std::string(40, 'v'), i, Permission::Public};
            store.writeData(accountOf(i), changes);
            store.putTicket({"ticket-" + std::to_string(i), accountOf(i), i});
        }
        store.commitBatch();
        return path;
    }();
    return file;
}

void BM_OpenWithCheck(benchmark::State& state) {
    const auto check = state.range(0) ? SqliteOptions::Check::Full : SqliteOptions::Check::Quick;
    const auto& file = bigStore();
    state.SetLabel(check == SqliteOptions::Check::Full ? "integrity_check" : "quick_check");
    for (auto _ : state) {
        SqliteStore store(file, {.check = check});
        benchmark::DoNotOptimize(store.schemaVersion());
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_OpenWithCheck)->Arg(0)->Arg(1)->ArgName("full")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
