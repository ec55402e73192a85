/*
 * Finds the user's documents folder by trying the environment, then user-dirs.dirs, then a fixed
 * default; unusable entries are passed over.
 */
#include "infrastructure/storage/xdg_folders.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/xdg_dirs.h"

namespace halvex::storage::xdg {

std::filesystem::path documentsDir() {
  if (const char* direct = std::getenv("XDG_DOCUMENTS_DIR"); direct != nullptr && *direct == '/') return direct;
  // Lines of user-dirs.dirs read: XDG_DOCUMENTS_DIR="$HOME/Documents"
  std::ifstream file(platform::configHome() / "user-dirs.dirs");
  const std::string prefix = "XDG_DOCUMENTS_DIR=\"";
  for (std::string line; std::getline(file, line);) {
    // The prefix has 19 characters and itself ends in a quote, so a line of just the prefix needs
    // the length test.
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    // "$HOME/Docs" loses its first five characters and becomes the home directory plus "/Docs".
    if (value.rfind("$HOME", 0) == 0) return platform::homeDirectory().string() + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return platform::homeDirectory() / "Documents";
}

}  // namespace halvex::storage::xdg
