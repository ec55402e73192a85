#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "shared/storage/storage_path_provider.h"

namespace halvex::storage {

// The program's folders on Linux: below the XDG data home ("Halvex", then the application name
// with build information, so each build kind keeps its own files) and the user's documents.
class StoragePathProviderLinux : public StoragePathProvider {
public:
  // Paths longer than this are refused, so that every build keeps the same folder rules.
  static constexpr std::size_t kMaxPathLength = 260;

  StoragePathProviderLinux(std::filesystem::path agentBinariesPath, std::string appName);

  QCoro::Task<std::filesystem::path> getLogFileDirectory() override;
  QCoro::Task<std::filesystem::path> getDatabaseDirectory() override;
  QCoro::Task<std::filesystem::path> getExternalProfilesDirectory() override;
  QCoro::Task<std::filesystem::path> getSettingsDirectory() override;
  QCoro::Task<std::filesystem::path> getSecretsDirectory() override;
  QCoro::Task<std::filesystem::path> getReportsDirectory() override;
  QCoro::Task<std::filesystem::path> getDocumentsDirectory() override;
  QCoro::Task<std::filesystem::path> getAgentBinariesDirectory() override;

  const std::string& appName() const { return appName_; }

private:
  std::filesystem::path appFolderBelow(const std::filesystem::path& base) const;

  std::filesystem::path agentBinariesPath_;
  std::string appName_;
};

// Creates the folder with its parents unless it exists; refuses paths over kMaxPathLength
// characters with MissingDirectoryStorageException(tooLongMessage), creating nothing.
std::filesystem::path createDirectoryIfNotExists(const std::filesystem::path& directory,
                                                 const std::string& tooLongMessage);

}  // namespace halvex::storage
