/*
 * Turns the XDG data home, the documents folder and the application name into the folders the
 * program writes to, and creates them on request. Most getters follow one path: a base folder,
 * appFolderBelow, then createDirectoryIfNotExists, which checks the length before it touches the
 * disk. The agent's folder is the exception, as it is checked but not created.
 */
#include "infrastructure/storage/storage_path_provider_linux.h"

#include <cerrno>
#include <system_error>

#include "infrastructure/storage/storage_exception.h"
#include "infrastructure/storage/xdg_folders.h"
#include "platform/xdg_dirs.h"

namespace halvex::storage {
namespace {

// Counts code points in UTF-8 text. "é" is the bytes C3 A9: A9 masked with C0 gives 80 and is
// skipped, so the result is 1.
std::size_t characterCount(const std::string& utf8) {
  std::size_t count = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++count;  // continuation bytes do not start a character
  return count;
}

}  // namespace

std::filesystem::path createDirectoryIfNotExists(const std::filesystem::path& directory,
                                                 const std::string& tooLongMessage) {
  // Exactly 260 characters pass and 261 are refused.
  if (characterCount(directory.string()) > StoragePathProviderLinux::kMaxPathLength)
    throw MissingDirectoryStorageException(tooLongMessage);
  // A failure to look up or create the folder leaves here as std::filesystem::filesystem_error,
  // not as a StorageException.
  if (!std::filesystem::is_directory(directory)) std::filesystem::create_directories(directory);
  return directory;
}

StoragePathProviderLinux::StoragePathProviderLinux(std::filesystem::path agentBinariesPath, std::string appName)
    : agentBinariesPath_(std::move(agentBinariesPath)), appName_(std::move(appName)) {}

// For the base /home/u/.local/share this gives /home/u/.local/share/Halvex/ followed by the
// application name.
std::filesystem::path StoragePathProviderLinux::appFolderBelow(const std::filesystem::path& base) const {
  return base / "Halvex" / appName_;
}

QCoro::Task<std::filesystem::path> StoragePathProviderLinux::getLogFileDirectory() {
  auto directory = createDirectoryIfNotExists(appFolderBelow(platform::dataHome()) / "Logs", "LogFileDirectory too long");
  // Readable by the user only, also when an earlier version made it for everyone.
  if (!platform::ensurePrivateDirectory(directory))
    throw std::filesystem::filesystem_error("Cannot make the folder private", directory,
                                            std::error_code(errno, std::generic_category()));
  co_return directory;
}

QCoro::Task<std::filesystem::path> StoragePathProviderLinux::getDatabaseDirectory() {
  // The settings and secrets getters return this same folder, so files kept through the three must
  // have different names.
  co_return createDirectoryIfNotExists(appFolderBelow(platform::dataHome()), "DatabaseDirectory too long");
}

QCoro::Task<std::filesystem::path> StoragePathProviderLinux::getExternalProfilesDirectory() {
  co_return createDirectoryIfNotExists(appFolderBelow(platform::dataHome()) / "Profiles",
                                       "ExternalProfilesDirectory too long");
}

QCoro::Task<std::filesystem::path> StoragePathProviderLinux::getSettingsDirectory() {
  co_return createDirectoryIfNotExists(appFolderBelow(platform::dataHome()), "SettingsDirectory too long");
}

QCoro::Task<std::filesystem::path> StoragePathProviderLinux::getSecretsDirectory() {
  co_return createDirectoryIfNotExists(appFolderBelow(platform::dataHome()), "SecretsDirectory too long");
}

QCoro::Task<std::filesystem::path> StoragePathProviderLinux::getReportsDirectory() {
  co_return createDirectoryIfNotExists(appFolderBelow(xdg::documentsDir()) / "Reports", "ReportsDirectory too long");
}

QCoro::Task<std::filesystem::path> StoragePathProviderLinux::getDocumentsDirectory() {
  co_return createDirectoryIfNotExists(xdg::documentsDir(), "DocumentsDirectory too long");
}

QCoro::Task<std::filesystem::path> StoragePathProviderLinux::getAgentBinariesDirectory() {
  std::error_code ignored;
  // Tested at each call, so an agent folder that appears after construction is found. An error
  // during the test counts as a missing folder.
  if (agentBinariesPath_.empty() || !std::filesystem::is_directory(agentBinariesPath_, ignored))
    throw MissingDirectoryStorageException("Agent alias directory does not exist");
  co_return std::filesystem::path(agentBinariesPath_);  // a copy: co_return of a member moves it
}

}  // namespace halvex::storage
