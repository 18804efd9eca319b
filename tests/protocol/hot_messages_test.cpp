// raise_event and event, and the keep-alive's ping and pong, are coded without a JSON tree.
// Whatever a peer sends, the reading must be the one the full JSON reader gives, and what we write
// must be the bytes it would write.

#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "protocol/messages.h"

namespace protocol {
namespace {

/// The message as the JSON library writes it: keys sorted, bad UTF-8 replaced.
std::string treeText(const char* op, uint8_t code, const EventContent& content, const char* lastKey,
                     const nlohmann::json& lastValue) {
    nlohmann::json o = nlohmann::json::object();
    o["op"] = op;
    o["code"] = code;
    if (const auto* n = std::get_if<int32_t>(&content))
        o["content"] = *n;
    if (const auto* t = std::get_if<std::string>(&content))
        o["content"] = *t;
    o[lastKey] = lastValue;
    return o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const std::vector<EventContent>& contents() {
    static const std::vector<EventContent> all = {
        std::monostate{},
        int32_t{0},
        int32_t{-1},
        INT32_MIN,
        INT32_MAX,
        std::string(),
        std::string("1700000000123456789"),
        std::string("3;1 move {x}"),
        std::string("quote\" and back\\slash"),
        std::string("line\nfeed\ttab\x01"),
        std::string("\x7f"),
        std::string("caf\xc3\xa9"),
        std::string("bad \xff utf-8"),
    };
    return all;
}

TEST(HotMessages, WriteTheBytesOfTheFullCoder) {
    EXPECT_EQ(encode(ClientMessage{Ping{}}), nlohmann::json({{"op", "ping"}}).dump());
    EXPECT_EQ(encode(ServerMessage{Pong{}}), nlohmann::json({{"op", "pong"}}).dump());
    for (const auto& content : contents()) {
        for (const uint8_t code : {uint8_t{0}, uint8_t{7}, uint8_t{255}}) {
            for (const bool toAll : {false, true})
                EXPECT_EQ(encode(ClientMessage{RaiseEvent{code, content, toAll}}),
                          treeText("raise_event", code, content, "to", toAll ? "all" : "others"));
            for (const int sender : {0, 3, INT32_MAX})
                EXPECT_EQ(encode(ServerMessage{Event{code, sender, content}}),
                          treeText("event", code, content, "sender", sender));
        }
    }
}

/// The reading of a text: its message written again, or its error.
template <class Message> std::string readingOf(const Decoded<Message>& decoded) {
    if (const auto* error = std::get_if<DecodeError>(&decoded))
        return "error " + std::string(errorName(error->code)) + " " + error->message + " " +
               error->op;
    return encode(std::get<Message>(decoded));
}

/// Reads the text as sent and with a space after it: the space is still the same JSON, but it
/// takes the text past the plain reader to the full one.
void expectSameReading(const std::string& text) {
    EXPECT_EQ(readingOf(decodeClientMessage(text)), readingOf(decodeClientMessage(text + " ")))
        << text;
    EXPECT_EQ(readingOf(decodeServerMessage(text)), readingOf(decodeServerMessage(text + " ")))
        << text;
}

TEST(HotMessages, ReadAsTheFullCoderReads) {
    const std::vector<std::string> texts = {
        R"({"code":1,"content":"17","op":"raise_event","to":"others"})",
        R"({"op":"raise_event","code":1,"content":"17","to":"all"})",
        R"({"op":"raise_event","code":255,"content":-2147483648,"to":"all"})",
        R"({"op":"raise_event","code":0,"to":"others"})",
        R"({"op":"raise_event","code":0,"content":"","to":"others"})",
        R"({"op":"raise_event","code":256,"to":"others"})",
        R"({"op":"raise_event","code":-1,"to":"others"})",
        R"({"op":"raise_event","code":-0,"to":"others"})",
        R"({"op":"raise_event","code":01,"to":"others"})",
        R"({"op":"raise_event","code":1.0,"to":"others"})",
        R"({"op":"raise_event","code":"1","to":"others"})",
        R"({"op":"raise_event","code":1,"content":2147483648,"to":"others"})",
        R"({"op":"raise_event","code":1,"content":999999999999999999,"to":"others"})",
        R"({"op":"raise_event","code":1,"content":9999999999999999999,"to":"others"})",
        R"({"op":"raise_event","code":1,"content":null,"to":"others"})",
        R"({"op":"raise_event","code":1,"content":true,"to":"others"})",
        R"({"op":"raise_event","code":1,"content":"\u0041\n","to":"others"})",
        R"({"op":"raise_event","code":1,"to":"everyone"})",
        R"({"op":"raise_event","code":1})",
        R"({"op":"raise_event","to":"all"})",
        R"({"op":"raise_event","code":1,"code":2,"to":"all"})",
        R"({"op":"raise_event","code":1,"to":"all","extra":"x"})",
        R"({"op":"raise_event","code":1,"to":"all",})",
        R"({"op":"raise_event","code":1,"to":"all"}x)",
        R"({"op":"raise_event","code":1,"to":"all")",
        R"({"op":"raise_event","code":1,"to":"all"}})",
        R"({"op" : "raise_event","code":1,"to":"all"})",
        R"({"code":3,"content":"x","op":"event","sender":2})",
        R"({"op":"event","code":3,"sender":0})",
        R"({"op":"event","code":3,"sender":-1})",
        R"({"op":"event","code":3,"sender":2147483648})",
        R"({"op":"event","code":3})",
        R"({"op":"event","code":3,"sender":1,"to":"all"})",
        R"({"op":"ping"})",
        R"({"op":"pong"})",
        R"({"op":"ping","x":1})",
        R"({"op":"pong"}x)",
        "{\"op\":\"ping\"}\n",
        R"({ "op":"ping"})",
        R"({})",
        R"({"":1})",
        "{\"op\":\"raise_event\",\"code\":1,\"content\":\"caf\xc3\xa9\",\"to\":\"all\"}",
        "{\"op\":\"raise_event\",\"code\":1,\"content\":\"bad \xff\",\"to\":\"all\"}",
        "{\"op\":\"raise_event\",\"code\":1,\"content\":\"tab\t\",\"to\":\"all\"}",
    };
    for (const auto& text : texts)
        expectSameReading(text);
}

TEST(HotMessages, RandomFieldsReadAsTheFullCoderReads) {
    // Fields from the hot messages and their near misses, in random order and number.
    const std::vector<std::string> keys = {"op", "code", "content", "to", "sender", "x"};
    const std::vector<std::string> values = {
        R"("raise_event")",
        R"("event")",
        R"("all")",
        R"("others")",
        R"("")",
        R"("7")",
        "0",
        "1",
        "-1",
        "255",
        "256",
        "2147483647",
        "-2147483649",
        "00",
        "null",
        "1e2",
        R"("\"")",
    };
    std::mt19937 random(20261224);
    for (int round = 0; round < 4000; ++round) {
        std::string text = "{";
        const auto fields = random() % 6;
        for (std::size_t i = 0; i < fields; ++i) {
            if (i > 0)
                text += ',';
            // Mostly the op first, so that most texts are near the hot shapes.
            const auto& key = i == 0 && random() % 4 != 0 ? keys[0] : keys[random() % keys.size()];
            text += '"' + key + "\":" + values[random() % values.size()];
        }
        text += '}';
        expectSameReading(text);
    }
}

} // namespace
} // namespace protocol
