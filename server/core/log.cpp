/*
 * Builds one text line from an event and its fields and hands it to spdlog. write first checks the
 * level, then passes the event and the values through quoted, so that a value cannot break the
 * line or pose as another field. Keys are written as they are and must be plain words.
 */
#include "server/core/log.h"

#include <spdlog/spdlog.h>

namespace server::log {
namespace {

// An empty value becomes "" so that it stays visible. Bytes from 0x80 up force quotes but pass
// unchanged, which keeps UTF-8 text readable.
std::string quoted(std::string_view value) {
    bool plain = !value.empty();
    for (const char c : value)
        if (c <= ' ' || c == '"' || c == '=' || c == '\\' || static_cast<unsigned char>(c) >= 0x7f)
            plain = false;
    if (plain)
        return std::string(value);
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) {
            // Two hex digits, high half first: a newline (10) becomes \x0a.
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out.push_back(hex[(c >> 4) & 0xf]);
            out.push_back(hex[c & 0xf]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

spdlog::level::level_enum toSpd(Level level) {
    switch (level) {
    case Level::Debug:
        return spdlog::level::debug;
    case Level::Info:
        return spdlog::level::info;
    case Level::Warn:
        return spdlog::level::warn;
    case Level::Error:
        return spdlog::level::err;
    case Level::Off:
        return spdlog::level::off;
    }
    return spdlog::level::info;
}

} // namespace

void setLevel(Level level) {
    spdlog::set_level(toSpd(level));
}

void write(Level level, std::string_view event, std::initializer_list<Field> fields) {
    const auto spd = toSpd(level);
    // Checked first so that a disabled level costs no string building.
    if (!spdlog::should_log(spd))
        return;
    std::string line = "event=";
    line += quoted(event);
    for (const auto& [key, value] : fields) {
        line.push_back(' ');
        line += key;
        line.push_back('=');
        line += quoted(value);
    }
    // The line is passed as an argument, not as the format, so braces in a value are not read as
    // placeholders.
    spdlog::log(spd, "{}", line);
}

} // namespace server::log
