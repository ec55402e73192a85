/*
 * Finds the user's folders from environment variables with fixed fallbacks, prepares folders that
 * other users may not enter, and turns arbitrary text into file names and back. Values of HOME,
 * TMPDIR and the config and data variables count only when absolute. runtimeDirectory refuses an
 * existing fallback folder that is not private, while ensurePrivateDirectory repairs the mode of
 * one the user owns.
 */
#include "platform/xdg_dirs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace halvex::platform {

namespace fs = std::filesystem;

fs::path homeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') return home;
  if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/tmp";
}

namespace {
fs::path fromEnvironment(const char* variable, const char* fallback) {
  // The convention ignores relative values.
  if (const char* value = std::getenv(variable); value != nullptr && *value == '/') return value;
  return homeDirectory() / fallback;
}
}  // namespace

fs::path configHome() { return fromEnvironment("XDG_CONFIG_HOME", ".config"); }
fs::path dataHome() { return fromEnvironment("XDG_DATA_HOME", ".local/share"); }

std::optional<fs::path> runtimeDirectory(std::string* error) {
  const auto fail = [error](const std::string& why) -> std::optional<fs::path> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') return fs::path(runtime);
  const char* temporary = std::getenv("TMPDIR");
  const fs::path base = temporary != nullptr && *temporary == '/' ? fs::path(temporary) : fs::path("/tmp");
  const passwd* pw = getpwuid(geteuid());
  const std::string user = pw != nullptr && pw->pw_name != nullptr ? pw->pw_name : std::to_string(geteuid());
  const fs::path folder = base / ("runtime-" + user);
  const std::string named = "XDG_RUNTIME_DIR is not set and " + folder.string();
  // EEXIST is no failure here: a folder left by an earlier run is accepted if it passes the checks
  // below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(named + ": " + std::strerror(errno));
  struct stat st {};
  // lstat does not follow a link, so even a link to a private folder is refused as not a folder.
  if (lstat(folder.c_str(), &st) != 0) return fail(named + ": " + std::strerror(errno));
  // Someone else's folder, or one others may enter, would hand them our locks and sockets.
  if (!S_ISDIR(st.st_mode)) return fail(named + " is not a folder");
  if (st.st_uid != geteuid()) return fail(named + " belongs to another user");
  // The mask includes the setuid, setgid and sticky bits, so 02700 is refused as well as 0750.
  if ((st.st_mode & 07777) != 0700) return fail(named + " is not private (its mode is not 0700)");
  return folder;
}

bool ensurePrivateDirectory(const fs::path& folder) {
  std::error_code ec;
  // The error code is ignored because a parent that is still missing makes the mkdir below fail
  // and set errno.
  fs::create_directories(folder.parent_path(), ec);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // Checking and changing the mode through one descriptor keeps both on the same folder even if
  // the path is replaced meanwhile.
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  if (ok && (st.st_mode & 0777) != 0700) ok = fchmod(fd, 0700) == 0;
  if (!ok) errno = EACCES;
  close(fd);
  return ok;
}

// Escaping '%' itself keeps the mapping reversible: "a/b%" becomes "a%2Fb%25". It works byte by
// byte, so a UTF-8 character of two bytes becomes two escapes.
std::string escapeFileName(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  // "." and ".." would name folders, not files.
  if (out == "." || out == "..") {
    std::string dots;
    for (std::size_t i = 0; i < out.size(); ++i) dots += "%2E";
    return dots;
  }
  return out;
}

std::string unescapeFileName(const std::string& name) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // A '%' without two hex digits after it is kept as it is: "%2F" becomes "/", but "%2" and
    // "%zz" stay.
    if (name[i] == '%' && i + 2 < name.size() && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
      out += static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2]));
      i += 2;
    } else {
      out += name[i];
    }
  }
  return out;
}

}  // namespace halvex::platform
