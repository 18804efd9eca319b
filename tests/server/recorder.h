/*
 * Turns listener callbacks into short text lines that tests can search or compare whole. A client
 * calls the recorder, which appends a line and keeps the last error code in a plain field; a test
 * then runs its harness until the wanted line or field shows up. Events go into a second list as
 * well, so their order can be checked without the joins and leaves between them. Room list updates
 * add no line and are only counted and copied. Nothing here locks, so callbacks and checks must
 * not overlap on different threads.
 */
#pragma once
// Listeners that write every callback as a line, so tests compare what happened, in order.

#include <string>
#include <vector>

#include "platform/net/chat_client.h"
#include "platform/net/rooms_client.h"

namespace testing_net {

// The prefix keeps the type visible: the number 1 gives int:1 and the string 1 gives text:1.
// Content that is neither, such as std::monostate, gives none.
inline std::string describe(const net::EventContent& content) {
    if (const auto* number = std::get_if<int32_t>(&content))
        return "int:" + std::to_string(*number);
    if (const auto* text = std::get_if<std::string>(&content))
        return "text:" + *text;
    return "none";
}

/// Records the rooms callbacks.
class RoomsRecorder : public net::RoomsListener {
public:
    std::vector<std::string> lines;
    std::vector<std::string> events; ///< only onEvent lines
    // Holds the code of the latest failure or disconnect and is not reset by a later success, so a
    // test that waits for a new failure has to set it back to None first.
    net::ErrorCode lastError = net::ErrorCode::None;
    net::DisconnectCause cause = net::DisconnectCause::None;
    // Goes up on each onConnected, which also comes when a client returns from a room: connecting
    // once and leaving one room gives 2.
    int connectedCount = 0;
    int roomListUpdates = 0;
    std::vector<net::RoomInfo> rooms;

    // Matches a whole line anywhere in the history. A line recorded earlier satisfies it at once,
    // so waiting for a repeat needs a clear() or a different text.
    bool has(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line)
                return true;
        return false;
    }
    // Empties the two line lists only; the counters, the last error, the cause and the copied
    // rooms stay.
    void clear() {
        lines.clear();
        events.clear();
    }

    void onConnected() override {
        ++connectedCount;
        lines.push_back("connected");
    }
    void onDisconnected(net::DisconnectCause c, net::ErrorCode code) override {
        cause = c;
        lastError = code;
        lines.push_back("disconnected " + std::to_string(static_cast<int>(c)) + " " +
                        std::string(protocol::errorName(code)));
    }
    void onJoinedLobby() override { lines.push_back("joined_lobby"); }
    void onLeftLobby() override { lines.push_back("left_lobby"); }
    void onRoomListUpdate(const std::vector<net::RoomInfo>& list) override {
        // Writes no line because the number of updates depends on how the server groups its
        // changes, which would make comparisons of lines unstable.
        ++roomListUpdates;
        rooms = list;
    }
    void onCreatedRoom() override { lines.push_back("created_room"); }
    void onJoinedRoom() override { lines.push_back("joined_room"); }
    void onCreateRoomFailed(net::ErrorCode code, const std::string&) override {
        lastError = code;
        lines.push_back("create_failed " + std::string(protocol::errorName(code)));
    }
    void onJoinRoomFailed(net::ErrorCode code, const std::string&) override {
        lastError = code;
        lines.push_back("join_failed " + std::string(protocol::errorName(code)));
    }
    void onLeftRoom() override { lines.push_back("left_room"); }
    void onPlayerEntered(const net::Player& p) override {
        lines.push_back("entered " + std::to_string(p.actorNumber) + " " + p.userId);
    }
    void onPlayerLeft(const net::Player& p) override {
        lines.push_back("left " + std::to_string(p.actorNumber) + " " + p.userId);
    }
    void onMasterClientSwitched(const net::Player& p) override {
        lines.push_back("master " + std::to_string(p.actorNumber));
    }
    void onRoomPropertiesChanged(const net::Properties& changed) override {
        // Lists only the changed keys, in the order of the map, as in "props fp x"; tests read the
        // values from the client.
        std::string line = "props";
        for (const auto& [key, value] : changed)
            line += " " + key;
        lines.push_back(line);
    }
    void onEvent(uint8_t code, const net::EventContent& content, int sender) override {
        // std::to_string promotes the uint8_t code to int, so code 180 is written as digits and
        // not as a character. A full line reads "event 180 text:hi;a from 1".
        const auto line = "event " + std::to_string(code) + " " + describe(content) + " from " +
                          std::to_string(sender);
        lines.push_back(line);
        events.push_back(line);
    }
};

/// Records the chat callbacks.
class ChatRecorder : public net::ChatListener {
public:
    std::vector<std::string> lines;
    net::ErrorCode lastError = net::ErrorCode::None;
    // The present state, true between onConnected and onDisconnected, unlike the running count in
    // RoomsRecorder.
    bool connected = false;

    bool has(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line)
                return true;
        return false;
    }

    void onConnected() override {
        connected = true;
        lines.push_back("connected");
    }
    void onDisconnected(net::DisconnectCause, net::ErrorCode code) override {
        connected = false;
        lastError = code;
        lines.push_back("disconnected " + std::string(protocol::errorName(code)));
    }
    void onSubscribed(const std::vector<std::string>& channels) override {
        std::string line = "subscribed";
        for (const auto& c : channels)
            line += " " + c;
        lines.push_back(line);
    }
    void onStatusUpdate(const std::string& user, int status, const std::string& message) override {
        // An empty message adds no trailing space, so the line then ends with the status number.
        lines.push_back("status " + user + " " + std::to_string(status) +
                        (message.empty() ? "" : " " + message));
    }
    void onPrivateMessage(const std::string& sender, const std::string& channel,
                          const std::string& message) override {
        lines.push_back("pm " + sender + " " + channel + " " + message);
    }
};

} // namespace testing_net
