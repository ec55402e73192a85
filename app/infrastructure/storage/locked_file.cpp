#include "infrastructure/storage/locked_file.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace halvex::storage {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// An open, locked file; unlocks and closes on every way out.
class LockedFd {
public:
  LockedFd(const std::filesystem::path& path, int flags, int lock, unsigned permissions = 0644) : path_(path) {
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, permissions);
    if (fd_ < 0) fail("Cannot open", path);
    int rc;
    do rc = ::flock(fd_, lock);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      int saved = errno;
      ::close(fd_);
      errno = saved;
      fail("Cannot lock", path);
    }
  }
  LockedFd(const LockedFd&) = delete;
  LockedFd& operator=(const LockedFd&) = delete;
  ~LockedFd() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

  Bytes readAll() const {
    Bytes bytes;
    std::uint8_t buffer[8192];
    off_t offset = 0;
    for (;;) {
      ssize_t n = ::pread(fd_, buffer, sizeof buffer, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("Cannot read", path_);
      if (n == 0) return bytes;
      bytes.insert(bytes.end(), buffer, buffer + n);
      offset += n;
    }
  }

  void write(const Bytes& bytes, bool replace) const {
    if (replace && ::ftruncate(fd_, 0) != 0) fail("Cannot truncate", path_);
    off_t offset = replace ? 0 : ::lseek(fd_, 0, SEEK_END);
    if (offset < 0) fail("Cannot seek", path_);
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail("Cannot write", path_);
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd_) != 0) fail("Cannot flush", path_);
  }

private:
  std::filesystem::path path_;
  int fd_ = -1;
};

void createParents(const std::filesystem::path& path) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
}

}  // namespace

Bytes readLocked(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return {};
  return LockedFd(path, O_RDONLY, LOCK_SH).readAll();
}

void writeLocked(const std::filesystem::path& path, const Bytes& bytes, WriteMode mode, unsigned permissions) {
  createParents(path);
  // Not O_TRUNC: the old content may only go once the lock is ours.
  LockedFd(path, O_WRONLY | O_CREAT, LOCK_EX, permissions).write(bytes, mode == WriteMode::replace);
}

void updateLocked(const std::filesystem::path& path, const std::function<Bytes(const Bytes&)>& change,
                  unsigned permissions) {
  createParents(path);
  LockedFd file(path, O_RDWR | O_CREAT, LOCK_EX, permissions);
  file.write(change(file.readAll()), true);
}

}  // namespace halvex::storage
