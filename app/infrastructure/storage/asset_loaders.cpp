#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/assets/delivered_assets.h"

namespace halvex::files {
namespace {

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::filesystem::filesystem_error("Cannot open file", path, std::make_error_code(std::errc::no_such_file_or_directory));
  return {std::istreambuf_iterator<char>(in), {}};
}

[[noreturn]] void failOn(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Opens the file by its name inside its folder, never through a link in its place, and reads it
// only when it is a regular file: whatever checked the path beforehand, the file read is the file
// that lies in that folder now (a link swapped in after the check is refused, not followed).
std::string readRegularFile(const std::filesystem::path& path) {
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) failOn("Cannot open folder", folder, errno);
  const int fd = ::openat(dir, path.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int openError = errno;
  ::close(dir);
  if (fd < 0) failOn(openError == ELOOP ? "Refusing a link in place of the file" : "Cannot open file", path, openError);
  std::string text;
  struct stat info {};
  int failure = 0;
  if (::fstat(fd, &info) != 0) {
    failure = errno;
  } else if (!S_ISREG(info.st_mode)) {
    failure = EINVAL;
  } else {
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (failure == EINVAL) failOn("Not a regular file", path, failure);
  if (failure != 0) failOn("Cannot read file", path, failure);
  return text;
}

}  // namespace

QCoro::Task<std::string> FileAssetLoader::loadAsset(std::string path) const { co_return readRegularFile(path); }

QCoro::Task<std::string> RootBundleAssetLoader::loadAsset(std::string path) const {
  try {
    co_return readWhole(deliveredAssetFile(path));
  } catch (...) {
    throw FileMissingException(std::nullopt, std::current_exception());
  }
}

}  // namespace halvex::files
