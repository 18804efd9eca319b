#pragma once
// The device's queue of analytics events, kept in a file of its data folder so that a restart
// loses nothing: events wait "open" until they are sealed into a batch, and a sealed batch keeps
// its id until the server confirms it, so every resend is the same batch. Every change is on disk
// (written whole to a temporary file, synced, renamed) before the call returns, and before a
// batch's first send.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace net {

/// One event as the game logged it.
struct QueuedEvent {
    std::string account; ///< the session's account when it was logged; empty before a login
    std::string name;
    std::string params = "{}"; ///< a JSON object, as text
    int64_t timeMs = 0;        ///< the device's clock, milliseconds since 1970
    bool operator==(const QueuedEvent&) const = default;
};

/// Events sealed under one batch id; all of one account (or of none).
struct QueuedBatch {
    std::string id;
    std::string account;
    bool deviceOnly = false; ///< send without the session: the server refused it as the account's
    std::vector<QueuedEvent> events;
    bool operator==(const QueuedBatch&) const = default;
};

/// The queue and its file.
class AnalyticsQueue {
public:
    /// Makes a fresh id: 32 random hexadecimal characters by default.
    using IdSource = std::function<std::string()>;

    /// Reads `file` (an empty path keeps the queue in memory only). A missing file starts an
    /// empty queue with a new device id; a damaged one is moved aside to FILE.damaged first.
    explicit AnalyticsQueue(std::filesystem::path file, IdSource newId = {});

    /// The installation's id, drawn once and kept in the file.
    const std::string& deviceId() const { return deviceId_; }
    /// Queues an event. Past `maxEvents` waiting, the oldest open event is dropped.
    void add(QueuedEvent event);
    /// The oldest sealed batch, or nullptr.
    const QueuedBatch* sealed() const { return batches_.empty() ? nullptr : &batches_.front(); }
    /// Seals the oldest open events of one account into a new batch (at most `maxEvents`
    /// events and `maxBytes` of their JSON), on disk before it returns; nullptr when no event
    /// is open.
    const QueuedBatch* seal(std::size_t maxEvents, std::size_t maxBytes);
    /// The server kept the batch: it goes.
    void confirm(const std::string& batchId);
    /// The server will never take the batch: it goes too.
    void drop(const std::string& batchId);
    /// Sends the batch as the device's only from now on.
    void sendAsDeviceOnly(const std::string& batchId);
    /// Gives the batch a new id (the server holds other events under its id).
    void renew(const std::string& batchId);

    /// The events not yet sealed, oldest first.
    const std::deque<QueuedEvent>& open() const { return open_; }
    std::size_t openEvents() const { return open_.size(); }
    std::size_t sealedBatches() const { return batches_.size(); }
    /// Events waiting, open and sealed.
    std::size_t pendingEvents() const;
    /// Why the last save failed; empty when it worked.
    const std::string& saveError() const { return saveError_; }
    const std::filesystem::path& file() const { return file_; }

    /// Events a device keeps at most while it cannot send (about 2 MB of file).
    static constexpr std::size_t kMaxEvents = 10'000;

private:
    void load();
    void save();
    QueuedBatch* find(const std::string& batchId);

    std::filesystem::path file_;
    IdSource newId_;
    std::string deviceId_;
    std::deque<QueuedBatch> batches_;
    std::deque<QueuedEvent> open_;
    std::string saveError_;
};

/// 32 random hexadecimal characters from the system's random source.
std::string randomAnalyticsId();

} // namespace net
