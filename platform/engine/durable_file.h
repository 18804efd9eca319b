#pragma once
// Whole-file writes that survive a crash: the old file or the new one, never a mix.

#include <filesystem>
#include <string>

namespace engine {

/// Writes `content` to `path` through a temporary file, synced and renamed over it (the folder is
/// made if missing, the rename synced too). On failure says why in `error` and leaves the old
/// file as it was.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& content,
                         std::string& error);

} // namespace engine
