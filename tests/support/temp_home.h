/*
 * Redirects four XDG variables to paths below a new temporary folder and puts the earlier values
 * back at the end. The environment belongs to the whole process, so create the object before the
 * code that reads the variables. The subfolders are just paths until something creates them.
 */
#pragma once
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QTemporaryDir>

namespace halvex::test {

// A fresh temporary folder that stands in for the user's XDG folders for the life of the object.
class TempHome {
public:
  TempHome() {
    for (auto* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"}) {
      const char* old = std::getenv(name);
      // An unset variable is saved as nullopt, not as an empty text, so the destructor removes it
      // again instead of leaving it set but empty.
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    }
    setenv("XDG_DATA_HOME", (root() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root() / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root() / "cache").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root() / "Documents").c_str(), 1);
  }
  ~TempHome() {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  std::filesystem::path root() const { return dir_.path().toStdString(); }
  std::filesystem::path dataHome() const { return root() / "data"; }
  std::filesystem::path documents() const { return root() / "Documents"; }

private:
  // Deleted with its content after the destructor body, when the variables no longer point into
  // it.
  QTemporaryDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace halvex::test
