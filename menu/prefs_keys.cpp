/*
 * Typed access to the stored settings, with the switch functions layered on the integer ones. An
 * integer read always yields a number, while a text read leaves it to the caller to handle a
 * missing key.
 */
#include "menu/prefs_keys.h"

#include "platform/engine/settings.h"

namespace prefs {

std::string indexedKey(std::string_view prefix, int index) {
    return std::string(prefix) + std::to_string(index);
}

// Instance 0 keeps the bare key, so "LastReward" stays as it is while instance 2 gives
// "LastReward_2".
std::string calendarKey(std::string_view key, int instance) {
    if (instance == 0) {
        return std::string(key);
    }
    return std::string(key) + "_" + std::to_string(instance);
}

int read(const engine::Settings& settings, const IntKey& key) {
    return settings.getInt(key.key, key.absent);
}

void write(engine::Settings& settings, const IntKey& key, int value) {
    settings.setInt(key.key, value);
}

std::optional<std::string> read(const engine::Settings& settings, const TextKey& key) {
    if (!settings.hasKey(key.key)) {
        return std::nullopt;
    }
    return settings.getString(key.key);
}

void write(engine::Settings& settings, const TextKey& key, std::string_view value) {
    settings.setString(key.key, value);
}

bool isSwitchOn(const engine::Settings& settings, const IntKey& key) {
    // Any stored value other than 0 counts as off, not just 1.
    return read(settings, key) == 0;
}

void setSwitch(engine::Settings& settings, const IntKey& key, bool on) {
    write(settings, key, on ? 0 : 1);
}

} // namespace prefs
