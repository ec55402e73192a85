#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/repositories/device_profile_repository.h"
#include "application/services/storage/asset_loader.h"
#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/device_profile/partial_model.h"
#include "halvex_logging/logger.h"

namespace halvex {

namespace ioc {
class ServiceCollection;
}

// The file name of a profile name ("X" -> "X.xml"), or none when the name is not a plain file
// name: names come from listings, tables and device bytes, and must not reach outside the folder.
std::optional<std::string> deviceProfileFileName(const std::string& name);

// Reads profile files into partial models: built-in ones through the asset loader, external ones
// through the file loader. Loading problems are logged and give none.
class PartialModelRepositoryImpl {
public:
  using FolderSource = std::function<QCoro::Task<std::filesystem::path>()>;

  PartialModelRepositoryImpl(std::shared_ptr<const files::AssetLoader> assetLoader,
                             std::shared_ptr<const files::AssetLoader> fileLoader, FolderSource externalFolder,
                             logging::LoggerPtr logger = nullptr);

  QCoro::Task<std::optional<PartialModel>> loadInternalProfile(std::string name);
  QCoro::Task<std::optional<PartialModel>> loadExternalProfile(std::string name);

private:
  QCoro::Task<std::optional<PartialModel>> loadFrom(const files::AssetLoader& loader, std::filesystem::path folder,
                                                    std::string pathPrefix, std::string name);

  std::shared_ptr<const files::AssetLoader> assetLoader_;
  std::shared_ptr<const files::AssetLoader> fileLoader_;
  FolderSource externalFolder_;
  logging::LoggerPtr logger_;
};

class DeviceProfileRepositoryImpl final : public DeviceProfileRepository {
public:
  using LoadExternalProfilesSetting = std::function<QCoro::Task<bool>()>;

  DeviceProfileRepositoryImpl(LoadExternalProfilesSetting loadExternalProfiles,
                              std::shared_ptr<PartialModelRepositoryImpl> partialModels,
                              logging::LoggerPtr logger = nullptr);

  QCoro::Task<DeviceProfilePtr> load(std::string name) override;
  QCoro::Task<DeviceProfilePtr> loadInternalProfile(std::string name) override;
  QCoro::Task<DeviceProfilePtr> loadExternalProfile(std::string name) override;
  QCoro::Task<std::vector<std::string>> getInternalProfileNames() override;
  void setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr> profiles) override;

private:
  DeviceProfilePtr build(const std::string& name, const std::optional<PartialModel>& model,
                         DeviceProfileOrigin origin) const;

  LoadExternalProfilesSetting loadExternalProfiles_;
  std::shared_ptr<PartialModelRepositoryImpl> partialModels_;
  logging::LoggerPtr logger_;
  std::map<std::string, DeviceProfilePtr> validExternalProfiles_;
};

// Asset folder of the built-in device profiles.
inline constexpr const char* kDeviceProfilesAssetFolder = "assets/profiles/device_profiles";

// Registers DeviceProfileRepository as a singleton with dependencies.
void addDeviceProfileRepository(ioc::ServiceCollection& services);

}  // namespace halvex
