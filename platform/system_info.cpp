/*
 * Asks the system for the host name, the user's login name and the program's path; a failed lookup
 * gives an empty result.
 */
#include "platform/system_info.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace halvex::platform {

std::string dnsHostName() {
  char buffer[HOST_NAME_MAX + 1] = {};
  // One byte is held back, so that a cut name still ends in a zero of the cleared buffer.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
  return buffer;
}

std::string computerName() {
  std::string name = dnsHostName();
  return name.substr(0, name.find('.'));
}

std::string accountName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  // A user without an entry is no error: the call returns 0 with a null result.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr) return {};
  return result->pw_name != nullptr ? result->pw_name : "";
}

std::filesystem::path runningExecutable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

}  // namespace halvex::platform
