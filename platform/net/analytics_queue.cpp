/*
 * Keeps logged events in two queues, open events and sealed batches, and mirrors both, with the
 * device id, in one JSON file. The constructor loads that file and draws an id if none came out of
 * it. From then on an event enters at the back of the open queue, moves from its front into a
 * batch on seal(), and leaves when confirm() or drop() removes that batch. A change is made in
 * memory first, then the whole file is rewritten, so the cost of a call grows with the queue.
 */
#include "platform/net/analytics_queue.h"

#include "platform/engine/durable_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

namespace net {
namespace {

using nlohmann::json;

// load() accepts exactly this number, so raising it sends existing files down the damaged path,
// and their events and device id are not carried over.
constexpr int kFileVersion = 1;

json encode(const QueuedEvent& e) {
    return {{"Account", e.account}, {"Name", e.name}, {"Params", e.params}, {"Time", e.timeMs}};
}

// The keys must match those encode() writes; at() throws on a missing one, and load() then treats
// the whole file as damaged.
QueuedEvent decodeEvent(const json& j) {
    return {j.at("Account").get<std::string>(), j.at("Name").get<std::string>(),
            j.at("Params").get<std::string>(), j.at("Time").get<int64_t>()};
}

} // namespace

std::string randomAnalyticsId() {
    std::random_device source;
    std::array<char, 33> out{};
    constexpr const char* kHex = "0123456789abcdef";
    for (std::size_t i = 0; i < 32; i += 8) {
        // One 32-bit draw yields eight digits, lowest four bits first, so four draws fill the 32
        // places: 0x1234abcd becomes dcba4321.
        auto bits = static_cast<uint32_t>(source());
        for (std::size_t j = 0; j < 8; ++j, bits >>= 4)
            out.at(i + j) = kHex[bits & 0xf];
    }
    return {out.data(), 32};
}

AnalyticsQueue::AnalyticsQueue(std::filesystem::path file, IdSource newId)
    : file_(std::move(file)), newId_(newId ? std::move(newId) : IdSource(randomAnalyticsId)) {
    load();
    // The id is empty after load() when there was no path, no file or a damaged one.
    if (deviceId_.empty()) {
        deviceId_ = newId_();
        save();
    }
}

void AnalyticsQueue::load() {
    if (file_.empty())
        return;
    std::ifstream in(file_);
    if (!in)
        return;
    std::stringstream text;
    text << in.rdbuf();
    try {
        const json j = json::parse(text.str());
        if (j.at("Version").get<int>() != kFileVersion)
            throw std::runtime_error("unknown version");
        std::deque<QueuedBatch> batches;
        for (const auto& b : j.at("Batches")) {
            QueuedBatch batch{b.at("BatchId").get<std::string>(),
                              b.at("Account").get<std::string>(),
                              b.at("DeviceOnly").get<bool>(),
                              {}};
            for (const auto& e : b.at("Events"))
                batch.events.push_back(decodeEvent(e));
            batches.push_back(std::move(batch));
        }
        std::deque<QueuedEvent> open;
        for (const auto& e : j.at("Open"))
            open.push_back(decodeEvent(e));
        deviceId_ = j.at("DeviceId").get<std::string>();
        batches_ = std::move(batches);
        open_ = std::move(open);
    } catch (const std::exception&) {
        // Keep what cannot be read for a person to look at; the game goes on with a new queue.
        in.close();
        std::error_code ec;
        std::filesystem::rename(file_, file_.string() + ".damaged", ec);
        deviceId_.clear();
        batches_.clear();
        open_.clear();
    }
}

void AnalyticsQueue::save() {
    if (file_.empty())
        return;
    json batches = json::array();
    for (const auto& b : batches_) {
        json events = json::array();
        for (const auto& e : b.events)
            events.push_back(encode(e));
        batches.push_back({{"BatchId", b.id},
                           {"Account", b.account},
                           {"DeviceOnly", b.deviceOnly},
                           {"Events", std::move(events)}});
    }
    json open = json::array();
    for (const auto& e : open_)
        open.push_back(encode(e));
    const json j = {{"Version", kFileVersion},
                    {"DeviceId", deviceId_},
                    {"Batches", std::move(batches)},
                    {"Open", std::move(open)}};
    std::string error;
    // A failed write is reported through saveError_ and memory keeps the change, so the next
    // successful save writes it too.
    saveError_ =
        engine::writeFileAtomically(file_, j.dump(), error) ? std::string() : std::move(error);
}

std::size_t AnalyticsQueue::pendingEvents() const {
    std::size_t n = open_.size();
    for (const auto& b : batches_)
        n += b.events.size();
    return n;
}

// Sealed events count towards the limit but are not removed here. With 9,999 sealed and one open,
// adding another makes 10,001 and the older open one goes; with 10,000 sealed, the new event
// itself goes.
void AnalyticsQueue::add(QueuedEvent event) {
    open_.push_back(std::move(event));
    // A device offline for months must not fill its disk; the newest events matter most.
    while (!open_.empty() && pendingEvents() > kMaxEvents)
        open_.pop_front();
    save();
}

// Stops at the first event of another account, even if the same account appears again later, so
// batches keep the logging order. The returned pointer refers into batches_: later seals leave it
// valid, while confirm() and drop() can invalidate it.
const QueuedBatch* AnalyticsQueue::seal(std::size_t maxEvents, std::size_t maxBytes) {
    if (open_.empty())
        return nullptr;
    QueuedBatch batch{newId_(), open_.front().account, false, {}};
    std::size_t bytes = 0;
    while (!open_.empty() && batch.events.size() < maxEvents &&
           open_.front().account == batch.account) {
        const std::size_t size = encode(open_.front()).dump().size();
        // The first event is exempt, since one larger than maxBytes would otherwise stay at the
        // front and block the queue. With a limit of 1,000, sizes 600 and 500 give a batch of one
        // event, because 1,100 is too much.
        if (!batch.events.empty() && bytes + size > maxBytes)
            break;
        bytes += size;
        batch.events.push_back(std::move(open_.front()));
        open_.pop_front();
    }
    batches_.push_back(std::move(batch));
    save();
    return &batches_.back();
}

QueuedBatch* AnalyticsQueue::find(const std::string& batchId) {
    const auto it = std::ranges::find(batches_, batchId, &QueuedBatch::id);
    return it == batches_.end() ? nullptr : &*it;
}

void AnalyticsQueue::confirm(const std::string& batchId) {
    std::erase_if(batches_, [&](const QueuedBatch& b) { return b.id == batchId; });
    save();
}

void AnalyticsQueue::drop(const std::string& batchId) {
    confirm(batchId);
}

void AnalyticsQueue::sendAsDeviceOnly(const std::string& batchId) {
    if (auto* batch = find(batchId)) {
        batch->deviceOnly = true;
        save();
    }
}

// The batch keeps its place and its events; callers must use the new id from here on, as find() no
// longer matches the old one.
void AnalyticsQueue::renew(const std::string& batchId) {
    if (auto* batch = find(batchId)) {
        batch->id = newId_();
        save();
    }
}

} // namespace net
