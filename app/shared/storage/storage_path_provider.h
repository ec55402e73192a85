#pragma once
#include <filesystem>

#include <QCoro/QCoroTask>

namespace halvex::storage {

// The one place that knows where the program keeps its files. Every folder but the agent's is
// created on first request; failures raise MissingDirectoryStorageException.
class StoragePathProvider {
public:
  virtual ~StoragePathProvider() = default;
  virtual QCoro::Task<std::filesystem::path> getLogFileDirectory() = 0;
  virtual QCoro::Task<std::filesystem::path> getDatabaseDirectory() = 0;
  virtual QCoro::Task<std::filesystem::path> getExternalProfilesDirectory() = 0;
  virtual QCoro::Task<std::filesystem::path> getSettingsDirectory() = 0;
  virtual QCoro::Task<std::filesystem::path> getSecretsDirectory() = 0;
  virtual QCoro::Task<std::filesystem::path> getReportsDirectory() = 0;
  virtual QCoro::Task<std::filesystem::path> getDocumentsDirectory() = 0;
  virtual QCoro::Task<std::filesystem::path> getAgentBinariesDirectory() = 0;
};

}  // namespace halvex::storage
