#pragma once
// The device's stored settings: an integer or a text per key, kept in one file of the device's
// data folder and replaced atomically on save.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

/// Persistent key/value store of one device. Reads name the value returned for an absent key.
class Settings {
public:
    using Value = std::variant<std::int32_t, std::string>;

    /// A store backed by `file`; an empty path keeps everything in memory only.
    explicit Settings(std::filesystem::path file = {});

    int getInt(std::string_view key, int absent = 0) const;
    std::string getString(std::string_view key, std::string_view absent = {}) const;
    void setInt(std::string_view key, int value);
    void setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    /// Writes the file if anything changed since the last save. Returns false on an I/O error
    /// (logged); the values stay in memory either way.
    bool save();
    bool dirty() const { return dirty_; }
    const std::filesystem::path& file() const { return file_; }
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

    /// `$XDG_DATA_HOME/marbolt/<profile>/settings.json`, falling back to ~/.local/share.
    static std::filesystem::path defaultFile(std::string_view profile);

private:
    void load();

    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

} // namespace engine
