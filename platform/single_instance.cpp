/*
 * Turns a program path into a lock name and takes an exclusive flock on a file of that name. The
 * lock is tried without waiting, so the caller learns at once whether it is held elsewhere.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/xdg_dirs.h"

namespace halvex::platform {

std::string instanceName(const std::string& executablePath, const std::string& fallback) {
  if (executablePath.empty()) return fallback;
  std::string name = executablePath;
  for (char& c : name) {
    // For example, /opt/app/run becomes _opt_app_run.
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  return name;
}

InstanceLock acquireInstanceLock(const std::string& name) {
  std::string why;
  const auto runtime = runtimeDirectory(&why);
  if (!runtime) return {InstanceLock::Result::failed, why};
  const std::filesystem::path folder = *runtime / "halvex";
  if (!ensurePrivateDirectory(folder)) {
    return {InstanceLock::Result::failed, folder.string() + ": " + std::strerror(errno)};
  }
  const std::filesystem::path file = folder / (escapeFileName(name) + ".lock");
  // O_CLOEXEC keeps programs started from here from inheriting the descriptor, which would hold
  // the lock after this process ends.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {InstanceLock::Result::failed, file.string() + ": " + std::strerror(errno)};
  // An flock belongs to the open file, so a second call for the same name in this process also
  // gets anotherInstance.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, as close() may change errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return {InstanceLock::Result::anotherInstance, ""};
    return {InstanceLock::Result::failed, file.string() + ": " + std::strerror(error)};
  }
  // The descriptor stays open on purpose: closing it would release the lock.
  return {InstanceLock::Result::acquired, ""};
}

}  // namespace halvex::platform
