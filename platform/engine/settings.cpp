/*
 * Keeps integer and text values in a sorted map, filled from a JSON file at construction and
 * written back by save(). Setters and deletions touch just the map and raise dirty_; save() skips
 * the write while it is down and lowers it after a successful one. A file that cannot be read or
 * is not a JSON object leaves the map empty, so reads give the caller's fallback.
 */
#include "platform/engine/settings.h"

#include "platform/engine/durable_file.h"
#include "platform/engine/log.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

Settings::Settings(std::filesystem::path file) : file_(std::move(file)) {
    if (!file_.empty()) {
        load();
    }
}

std::filesystem::path Settings::defaultFile(std::string_view profile) {
    std::filesystem::path base;
    // A variable that is set but empty counts as unset. With only HOME=/home/u and an empty
    // profile the result is /home/u/.local/share/marbolt/default/settings.json.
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
    // The false argument turns exceptions off: malformed text gives a discarded value, tested
    // next.
    const nlohmann::json doc = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        logError("settings: " + file_.string() + " is corrupt, starting empty");
        return;
    }
    for (const auto& [key, value] : doc.items()) {
        if (value.is_number_integer()) {
            const auto number = value.get<std::int64_t>();
            // Reading 64 bits first lets the range check work before narrowing: 3000000000 exceeds
            // INT32_MAX, so it falls through to the warning instead of wrapping.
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
    // A key that holds text yields null here, so the caller gets `absent` even though hasKey() is
    // true.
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
        // Each alternative is stored with its own type, so load() can tell numbers from strings
        // again.
        std::visit([&doc, &name = key](const auto& v) { doc[name] = v; }, value);
    }
    std::string error;
    // The replace handler substitutes invalid UTF-8, where the default one would throw. On failure
    // dirty_ stays raised, so a later save() tries again.
    if (!writeFileAtomically(
            file_, doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), error)) {
        logError("settings: cannot save " + file_.string() + ": " + error);
        return false;
    }
    dirty_ = false;
    return true;
}

} // namespace engine
