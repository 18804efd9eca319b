// Fuzz target of the frame decoder: any bytes, split into lines as the server splits a frame,
// decoded both as client and as server messages. Whatever decodes must encode again and decode
// to the same operation: the coder never throws, crashes or changes a message's kind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view frame(reinterpret_cast<const char*>(data), size);
    protocol::forEachLine(frame, [](std::string_view line) {
        auto client = protocol::decodeClientMessage(line);
        if (auto* message = std::get_if<protocol::ClientMessage>(&client)) {
            const auto again = protocol::decodeClientMessage(protocol::encode(*message));
            const auto* same = std::get_if<protocol::ClientMessage>(&again);
            if (!same || same->index() != message->index())
                std::abort();
        }
        auto server = protocol::decodeServerMessage(line);
        if (auto* message = std::get_if<protocol::ServerMessage>(&server)) {
            const auto again = protocol::decodeServerMessage(protocol::encode(*message));
            const auto* same = std::get_if<protocol::ServerMessage>(&again);
            if (!same || same->index() != message->index())
                std::abort();
        }
    });
    return 0;
}
