#pragma once
#include <filesystem>

namespace halvex::storage {

// The user's base folders on Linux, after the XDG base-directory and user-dirs conventions.
// Each raises MissingDirectoryStorageException when neither its variable nor HOME is set.
namespace xdg {
std::filesystem::path dataHome();    // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path configHome();  // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path cacheHome();   // $XDG_CACHE_HOME, else ~/.cache
// $XDG_DOCUMENTS_DIR, else the entry of user-dirs.dirs in the config home, else ~/Documents.
std::filesystem::path documentsDir();
}  // namespace xdg

}  // namespace halvex::storage
