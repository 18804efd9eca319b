#pragma once
// An online copy of the store: taken from one snapshot while the server keeps writing (WAL
// readers do not block the writer), checked, and readable by its owner only.

#include <cstdint>
#include <filesystem>

namespace server::storage {

/// Copies the store of `dataDir` into `target`, which must not exist unless `overwrite`.
/// Returns the number of pages copied; throws std::runtime_error with a readable reason, and
/// leaves no partial `target` behind.
int64_t backupStore(const std::filesystem::path& dataDir, const std::filesystem::path& target,
                    bool overwrite);

/// `marbolt-server backup FILE`: runs backupStore and reports on stdout or stderr. The exit
/// status of the program.
int backupCommand(const std::filesystem::path& dataDir, const std::filesystem::path& target,
                  bool overwrite);

} // namespace server::storage
