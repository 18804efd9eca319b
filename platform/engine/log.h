#pragma once
// The engine console: leveled log lines per device, printed to stderr and kept for tests.

#include <deque>
#include <string>
#include <string_view>

namespace engine {

/// Severity of a console line.
enum class LogLevel { Debug, Info, Warning, Error };

/// One device's console. Lines are printed from `printLevel` upwards and the newest are kept.
class Console {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    explicit Console(std::string deviceName = {}) : deviceName_(std::move(deviceName)) {}

    void write(LogLevel level, std::string_view text);
    const std::deque<Line>& lines() const { return lines_; }
    /// True when a kept line at `level` or above contains `fragment`.
    bool contains(std::string_view fragment, LogLevel level = LogLevel::Debug) const;
    void clear() { lines_.clear(); }

    LogLevel printLevel = LogLevel::Info;
    static constexpr std::size_t kKeptLines = 2000;

private:
    std::string deviceName_;
    std::deque<Line> lines_;
};

/// Logs to the console of the current device, or to stderr when no device is current.
void log(LogLevel level, std::string_view text);
inline void logDebug(std::string_view text) {
    log(LogLevel::Debug, text);
}
inline void logInfo(std::string_view text) {
    log(LogLevel::Info, text);
}
inline void logWarning(std::string_view text) {
    log(LogLevel::Warning, text);
}
inline void logError(std::string_view text) {
    log(LogLevel::Error, text);
}

} // namespace engine
