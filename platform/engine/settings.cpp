#include "platform/engine/settings.h"

#include "platform/engine/log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace engine {

namespace {

// Writes `content` to `path` so that a crash leaves either the old or the new file whole.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& content,
                         std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path temp = path.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace

Settings::Settings(std::filesystem::path file) : file_(std::move(file)) {
    if (!file_.empty()) {
        load();
    }
}

std::filesystem::path Settings::defaultFile(std::string_view profile) {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return base / "marbolt" / std::string(profile.empty() ? "default" : profile) / "settings.json";
}

void Settings::load() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) {
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (!in.good() && !in.eof()) {
        logError("settings: cannot read " + file_.string() + ", starting empty");
        return;
    }
    const nlohmann::json doc = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        logError("settings: " + file_.string() + " is corrupt, starting empty");
        return;
    }
    for (const auto& [key, value] : doc.items()) {
        if (value.is_number_integer()) {
            const auto number = value.get<std::int64_t>();
            if (number >= INT32_MIN && number <= INT32_MAX) {
                values_[key] = static_cast<std::int32_t>(number);
                continue;
            }
        } else if (value.is_string()) {
            values_[key] = value.get<std::string>();
            continue;
        }
        logWarning("settings: dropped unreadable value of key " + key);
    }
}

int Settings::getInt(std::string_view key, int absent) const {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return absent;
    }
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value != nullptr ? *value : absent;
}

std::string Settings::getString(std::string_view key, std::string_view absent) const {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return std::string(absent);
    }
    const auto* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : std::string(absent);
}

void Settings::setInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), static_cast<std::int32_t>(value));
    dirty_ = true;
}

void Settings::setString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
    dirty_ = true;
}

bool Settings::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Settings::deleteKey(std::string_view key) {
    if (const auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        dirty_ = true;
    }
}

void Settings::deleteAll() {
    values_.clear();
    dirty_ = true;
}

bool Settings::save() {
    if (!dirty_ || file_.empty()) {
        return true;
    }
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        std::visit([&doc, &name = key](const auto& v) { doc[name] = v; }, value);
    }
    std::string error;
    if (!writeFileAtomically(
            file_, doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), error)) {
        logError("settings: cannot save " + file_.string() + ": " + error);
        return false;
    }
    dirty_ = false;
    return true;
}

} // namespace engine
