/*
 * Sends a line to the current App's console, which prints by level and keeps a bounded history, or
 * straight to stderr when no App is current.
 */
#include "platform/engine/log.h"

#include "platform/engine/app.h"

#include <cstdio>

namespace engine {

namespace {

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

} // namespace

void Console::write(LogLevel level, std::string_view text) {
    if (level >= printLevel) {
        // The explicit length is needed because a string_view need not end in a null character.
        std::fprintf(stderr, "[%s%s%s] %.*s\n", deviceName_.c_str(), deviceName_.empty() ? "" : " ",
                     levelName(level), static_cast<int>(text.size()), text.data());
    }
    lines_.push_back({level, std::string(text)});
    // One line is added per call, so dropping one oldest line is enough to hold the limit. Lines
    // below the print level are kept too.
    if (lines_.size() > kKeptLines) {
        lines_.pop_front();
    }
}

bool Console::contains(std::string_view fragment, LogLevel level) const {
    for (const Line& line : lines_) {
        if (line.level >= level && line.text.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void log(LogLevel level, std::string_view text) {
    if (App* app = App::currentOrNull()) {
        app->console().write(level, text);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(text.size()),
                 text.data());
}

} // namespace engine
