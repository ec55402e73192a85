#include "infrastructure/storage/xdg_folders.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "infrastructure/storage/storage_exception.h"

namespace halvex::storage::xdg {
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::filesystem::path home() {
  auto value = env("HOME");
  if (value.empty()) throw MissingDirectoryStorageException("Home folder unknown: HOME is not set");
  return value;
}

// The variable when it holds an absolute path (relative ones are invalid by the convention).
std::filesystem::path baseFolder(const char* variable, const char* fallbackBelowHome) {
  std::filesystem::path value = env(variable);
  if (!value.empty() && value.is_absolute()) return value;
  return home() / fallbackBelowHome;
}

}  // namespace

std::filesystem::path dataHome() { return baseFolder("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path configHome() { return baseFolder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path cacheHome() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path documentsDir() {
  std::filesystem::path direct = env("XDG_DOCUMENTS_DIR");
  if (!direct.empty() && direct.is_absolute()) return direct;
  // Lines of user-dirs.dirs read: XDG_DOCUMENTS_DIR="$HOME/Documents"
  std::ifstream file(configHome() / "user-dirs.dirs");
  const std::string prefix = "XDG_DOCUMENTS_DIR=\"";
  for (std::string line; std::getline(file, line);) {
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.rfind("$HOME", 0) == 0) return home().string() + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return home() / "Documents";
}

}  // namespace halvex::storage::xdg
