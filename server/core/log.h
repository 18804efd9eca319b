#pragma once
// Structured log lines: "event=name key=value ...". Values are quoted and escaped when needed.
// Callers never pass a token or a key: identities are logged by user id only.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace server::log {

/// One key=value pair of a log line.
using Field = std::pair<std::string_view, std::string>;

enum class Level { Debug, Info, Warn, Error, Off };

void setLevel(Level level);
void write(Level level, std::string_view event, std::initializer_list<Field> fields = {});

inline void info(std::string_view event, std::initializer_list<Field> fields = {}) {
    write(Level::Info, event, fields);
}
inline void warn(std::string_view event, std::initializer_list<Field> fields = {}) {
    write(Level::Warn, event, fields);
}
inline void debug(std::string_view event, std::initializer_list<Field> fields = {}) {
    write(Level::Debug, event, fields);
}

} // namespace server::log
