#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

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

// Closes the descriptor however the read ends.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the file by its name inside its folder, never through a link in its place, and keeps it
// only when it is a regular file: whatever checked the path beforehand, the file read is the file
// that lies in that folder now (a link swapped in after the check is refused, not followed).
Descriptor openRegularFile(const std::filesystem::path& path) {
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) failOn("Cannot open folder", folder, errno);
  Descriptor file{::openat(dir, path.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
  const int openError = errno;
  ::close(dir);
  if (file.fd < 0) failOn(openError == ELOOP ? "Refusing a link in place of the file" : "Cannot open file", path, openError);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) failOn("Cannot read file", path, errno);
  if (!S_ISREG(info.st_mode)) failOn("Not a regular file", path, EINVAL);
  if (static_cast<std::uintmax_t>(info.st_size) > FileAssetLoader::kMaxFileSize) failOn("File too large", path, EFBIG);
  return file;
}

// Reads at most one byte past the bound, for a file that grows while it is read.
std::string readAll(const Descriptor& file, const std::filesystem::path& path) {
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failOn("Cannot read file", path, errno);
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > FileAssetLoader::kMaxFileSize) failOn("File too large", path, EFBIG);
  }
  return text;
}

}  // namespace

bool isInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& file) {
  const auto relative = file.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

QCoro::Task<std::string> FileAssetLoader::loadAsset(std::string path) const {
  const Descriptor file = openRegularFile(path);
  co_return readAll(file, path);
}

QCoro::Task<std::string> FileAssetLoader::loadAssetInside(std::string folder, std::string path) const {
  std::error_code error;
  const auto realFolder = std::filesystem::canonical(folder.empty() ? "." : folder, error);
  if (error) failOn("Cannot open folder", folder, error.value());
  const Descriptor file = openRegularFile(path);
  // Where the opened file really lies, every link of its folders resolved: a link may not lead
  // out, and checking the file opened (not its name) leaves no moment for a swap.
  const auto opened = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(file.fd), error);
  if (error || !isInsideFolder(realFolder, opened)) failOn("Refusing a file outside its folder", path, EACCES);
  co_return readAll(file, path);
}

QCoro::Task<std::string> RootBundleAssetLoader::loadAsset(std::string path) const {
  try {
    co_return readWhole(deliveredAssetFile(path));
  } catch (...) {
    throw FileMissingException(std::nullopt, std::current_exception());
  }
}

}  // namespace halvex::files
