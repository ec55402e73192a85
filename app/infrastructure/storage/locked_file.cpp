/*
 * Reads, writes, updates and removes whole files under flock locks, which hold off only programs
 * that take them too. The locked functions open a LockedFile, act through it and release the lock
 * when it goes out of scope. Replacing content renames a new file over the path, so the lock stays
 * with the old file and those waiting for it must open the path again. replaceAtomically uses a
 * similar rename but takes no lock. Failures of the system calls that matter surface as
 * std::system_error.
 */
#include "infrastructure/storage/locked_file.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvex::storage {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// Owns one descriptor, -1 meaning none. Moving leaves -1 or the swapped descriptor behind, so each
// descriptor has one owner that closes it.
class Fd {
public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    // The old descriptor goes to the other object, whose destructor closes it.
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

private:
  int fd_;
};

Bytes readAll(int fd, const std::filesystem::path& path) {
  Bytes bytes;
  std::uint8_t buffer[8192];
  off_t offset = 0;
  for (;;) {
    // Reads at an explicit offset, independent of the file position. A file of 10000 bytes comes
    // as 8192, then 1808, then 0, which ends the loop.
    ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("Cannot read", path);
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + n);
    offset += n;
  }
}

void writeAll(int fd, const Bytes& bytes, off_t offset, const std::filesystem::path& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes; the next round goes on after those already done.
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("Cannot write", path);
    done += static_cast<std::size_t>(n);
  }
}

// An open file locked with flock, and still the file its path names: a replacement renames a new
// file over the path, so whoever waited on the old file's lock opens the path again.
class LockedFile {
public:
  // None when the file does not exist and flags do not create it.
  static std::optional<LockedFile> open(const std::filesystem::path& path, int flags, int lock,
                                        unsigned permissions) {
    for (;;) {
      // The permissions matter only when this call creates the file.
      Fd fd(::open(path.c_str(), flags | O_CLOEXEC, permissions));
      if (fd.get() < 0) {
        // Without O_CREAT a missing file is an ordinary result, not a failure.
        if (errno == ENOENT && !(flags & O_CREAT)) return std::nullopt;
        fail("Cannot open", path);
      }
      int rc;
      do rc = ::flock(fd.get(), lock);
      while (rc != 0 && errno == EINTR);
      if (rc != 0) fail("Cannot lock", path);
      struct stat opened {}, named {};
      if (::fstat(fd.get(), &opened) != 0) fail("Cannot inspect", path);
      // Device and inode together identify a file. If they differ, the lock is on a file that no
      // longer has this name, and writing through it would be lost. The mode keeps only the
      // permission bits: 0100600 & 07777 is 0600.
      if (::stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        return LockedFile(path, std::move(fd), opened.st_mode & 07777);
      // Replaced or removed while we waited for the lock: the closing Fd releases it.
    }
  }

  int fd() const { return fd_.get(); }
  unsigned mode() const { return mode_; }
  Bytes readAll() const { return storage::readAll(fd_.get(), path_); }

  // Writes the content to a new file beside the old one, flushes it and renames it over the path:
  // at every moment the path names either the old or the new complete content.
  void replaceContent(const Bytes& bytes) const {
    // The new file must be in the same folder, because rename does not work across file systems. A
    // bare file name has no parent, so the current folder is named instead.
    const auto folder = path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
    const std::string prefix = "." + path_.filename().string() + ".tmp";
    removeLeftovers(folder, prefix);
    std::string name = (folder / (prefix + "XXXXXX")).string();
    // The call fills in the six X in place, so name holds the real file name from here on.
    Fd temp(::mkostemp(name.data(), O_CLOEXEC));
    if (temp.get() < 0) fail("Cannot create", name);
    try {
      // mkostemp creates the file with 0600; this gives it the mode of the file it replaces.
      if (::fchmod(temp.get(), mode_) != 0) fail("Cannot set permissions of", name);
      writeAll(temp.get(), bytes, 0, name);
      // Flushed before the rename, or a power loss could leave the path naming a file whose
      // content never reached the disk.
      if (::fsync(temp.get()) != 0) fail("Cannot flush", name);
      if (::rename(name.c_str(), path_.c_str()) != 0) fail("Cannot replace", path_);
    } catch (...) {
      ::unlink(name.c_str());
      throw;
    }
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());  // the rename itself survives a power loss
  }

  // Writes into the existing file, unlike replaceContent. The exclusive lock keeps the end found
  // here from moving through other lock holders.
  void append(const Bytes& bytes) const {
    off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    if (end < 0) fail("Cannot seek", path_);
    writeAll(fd_.get(), bytes, end, path_);
    if (::fsync(fd_.get()) != 0) fail("Cannot flush", path_);
  }

private:
  LockedFile(std::filesystem::path path, Fd fd, unsigned mode)
      : path_(std::move(path)), fd_(std::move(fd)), mode_(mode) {}

  // Temporary files of writers that died before their rename. Only the holder of the exclusive
  // lock writes one, so any found now is left over.
  static void removeLeftovers(const std::filesystem::path& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
      std::string_view name(entry->d_name);
      // For local_storage.dat the prefix is ".local_storage.dat.tmp", 22 characters, so only names
      // of 28 characters match.
      if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
  }

  std::filesystem::path path_;
  Fd fd_;
  unsigned mode_;
};

void createParents(const std::filesystem::path& path) {
  // A bare file name has no folder to create, and create_directories is not called with an empty
  // path.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
}

}  // namespace

Bytes readLocked(const std::filesystem::path& path) {
  // A shared lock lets readers in together but keeps them apart from writers. A missing file and
  // an empty one give the same empty result; a caller that cares must check for existence.
  auto file = LockedFile::open(path, O_RDONLY, LOCK_SH, 0);
  return file ? file->readAll() : Bytes{};
}

void writeLocked(const std::filesystem::path& path, const Bytes& bytes, WriteMode mode, unsigned permissions) {
  createParents(path);
  // With O_CREAT, open returns a file or throws, so the result is used without a check.
  auto file = LockedFile::open(path, O_RDWR | O_CREAT, LOCK_EX, permissions);
  if (mode == WriteMode::append)
    file->append(bytes);
  else
    file->replaceContent(bytes);
}

// Readers see the old or the new content, but with no lock two writers are not serialized: the
// last rename wins.
void replaceAtomically(const std::filesystem::path& path, const Bytes& bytes, unsigned permissions) {
  createParents(path);
  struct stat existing {};
  // The permissions of an existing file take precedence over the argument.
  if (::stat(path.c_str(), &existing) == 0) permissions = existing.st_mode & 07777;
  std::filesystem::path temporary = path;
  // The process id keeps two processes from writing to the same temporary file.
  temporary += ".tmp-" + std::to_string(::getpid());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, permissions);
  if (fd < 0) fail("Cannot create", temporary);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(temporary.c_str());
      fail("Cannot write", temporary);
    }
    done += static_cast<size_t>(n);
  }
  // open cuts the requested mode by the umask, so 0666 under 022 would end as 0644; fchmod sets it
  // exactly.
  if (::fchmod(fd, permissions) != 0 || ::fsync(fd) != 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
    fail("Cannot flush", temporary);
  }
  ::close(fd);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    fail("Cannot replace", path);
  }
  int folder = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

// The change runs while the exclusive lock is held, so no other lock holder can write between read
// and replacement. If it throws, nothing is written. It must not call a locked function on the
// same path: a second open of the file would wait for this lock forever.
void updateLocked(const std::filesystem::path& path, const std::function<Bytes(const Bytes&)>& change,
                  unsigned permissions) {
  createParents(path);
  auto file = LockedFile::open(path, O_RDWR | O_CREAT, LOCK_EX, permissions);
  file->replaceContent(change(file->readAll()));
}

bool removeLockedIfUnchanged(const std::filesystem::path& path, const Bytes& expected) {
  auto file = LockedFile::open(path, O_RDWR, LOCK_EX, 0);
  // Comparing and deleting happen under the same lock, so content that a cooperating writer saved
  // since the caller's read is kept. False means missing or changed.
  if (!file || file->readAll() != expected) return false;
  if (::unlink(path.c_str()) != 0) fail("Cannot delete", path);
  return true;
}

}  // namespace halvex::storage
