// A program for the durability test: several clients write profile values through the writer
// of the store in DIR, one at a time each, and print every write once it is acknowledged:
//
//   store_durability_writer DIR CLIENTS   ->   "ack ACCOUNT KEY VALUE" lines, until killed
//
// Acknowledged means durable, so whatever was printed must be in the store after a kill.

#include <unistd.h>

#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "server/core/log.h"
#include "server/storage/sqlite_store.h"
#include "server/storage/store_writer.h"

using namespace server::storage;

namespace {

/// One line in one write(2): lines of several clients never interleave.
void say(const std::string& line) {
    const std::string out = line + "\n";
    if (::write(1, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
        std::_Exit(3);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: store_durability_writer DIR CLIENTS\n";
        return 2;
    }
    server::log::setLevel(server::log::Level::Off);
    SqliteStore store(SqliteStore::fileIn(argv[1]));
    const int clients = std::stoi(argv[2]);
    for (int c = 0; c < clients; ++c) {
        Account account;
        account.id = "client-" + std::to_string(c);
        if (store.createAccount(account) != StoreError::None)
            return 4;
    }
    StoreWriter writer(store);
    const StoreWriter::Poster inline_ = [](const std::function<void()>& f) { f(); };
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            const auto id = "client-" + std::to_string(c);
            // Bounded only so that an orphan stops one day; the test kills it long before.
            for (int n = 0; n < 10'000'000; ++n) {
                const auto key = "key-" + std::to_string(n);
                const auto value = "value-" + std::to_string(c) + "-" + std::to_string(n);
                std::promise<bool> durable;
                writer.submit(
                    inline_,
                    [&](BatchStore& s) {
                        return s.writeData(id, {{key, DataEntry{value, n, Permission::Public}}}) ==
                               StoreError::None;
                    },
                    [&](bool ok) { durable.set_value(ok); });
                if (!durable.get_future().get())
                    std::_Exit(5);
                std::string line = "ack ";
                line.append(id).append(" ").append(key).append(" ").append(value);
                say(line);
            }
        });
    for (auto& thread : threads)
        thread.join();
    return 0;
}
