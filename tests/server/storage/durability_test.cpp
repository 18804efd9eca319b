// kill -9 during acknowledged writes: every write that was acknowledged is in the store after a
// restart, and the file passes the full integrity check.

#include <csignal>
#include <sstream>

#include <gtest/gtest.h>

#include "server/storage/sqlite_store.h"
#include "tests/server/storage/child_process.h"
#include "tests/server/storage/temp_folder.h"

namespace server::storage {
namespace {

struct Ack {
    std::string account, key, value;
};

TEST(Durability, EveryAcknowledgedWriteSurvivesAKill) {
    TempFolder folder;
    constexpr size_t kAcks = 1000;
    std::vector<Ack> acks;
    {
        ChildProcess writer({MARBOLT_DURABILITY_WRITER, folder.path().string(), "6"});
        while (auto line = writer.readLine()) {
            std::istringstream in(*line);
            std::string word;
            Ack ack;
            ASSERT_TRUE(in >> word >> ack.account >> ack.key >> ack.value && word == "ack")
                << *line;
            acks.push_back(ack);
            if (acks.size() == kAcks)
                writer.kill(SIGKILL);
        }
        // It never stops by itself: the kill ended it, in the middle of writing.
        const int status = writer.wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    ASSERT_GE(acks.size(), kAcks);

    SqliteStore store(SqliteStore::fileIn(folder.path()), {.check = SqliteOptions::Check::Full});
    EXPECT_TRUE(store.problems(SqliteOptions::Check::Full).empty());
    size_t missing = 0;
    for (const auto& ack : acks) {
        const auto found = store.data(ack.account, {ack.key});
        if (found.empty() || found.begin()->second.value != ack.value)
            ++missing;
    }
    EXPECT_EQ(missing, 0u) << "of " << acks.size() << " acknowledged writes";
}

} // namespace
} // namespace server::storage
