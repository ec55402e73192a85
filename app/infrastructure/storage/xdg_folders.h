#pragma once
#include <filesystem>

namespace halvex::storage::xdg {

// The user's documents folder: $XDG_DOCUMENTS_DIR, else the entry of user-dirs.dirs in the
// config home, else ~/Documents.
std::filesystem::path documentsDir();

}  // namespace halvex::storage::xdg
