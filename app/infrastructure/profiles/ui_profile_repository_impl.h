/*
 * Declares the repository that serves UI profiles from delivered assets and an external folder.
 * Where the files lie and whether external profiles count are supplied as callbacks and asked when
 * needed, so the class itself depends on no settings service.
 */
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "application/profiles/ui_profile/ui_profile_repository.h"
#include "application/services/storage/asset_loader.h"
#include "halvex_logging/logger.h"

namespace halvex {

namespace ioc {
class ServiceCollection;
}

// Must be owned by a shared_ptr: the change stream takes a weak pointer to this object, and
// without such an owner its delayed first event is never sent.
class UiProfileRepositoryImpl final : public UiProfileRepository, public std::enable_shared_from_this<UiProfileRepositoryImpl> {
public:
  using LoadExternalProfilesSetting = std::function<QCoro::Task<bool>()>;
  using FolderSource = std::function<QCoro::Task<std::filesystem::path>()>;

  // A null logger is replaced by one named after the class.
  UiProfileRepositoryImpl(LoadExternalProfilesSetting loadExternalProfiles, FolderSource externalFolder,
                          std::shared_ptr<const files::AssetLoader> assetLoader,
                          std::shared_ptr<const files::AssetLoader> fileLoader, logging::LoggerPtr logger = nullptr);
  // Delivered documents only (external profiles off): for tools and tests.
  static std::shared_ptr<UiProfileRepositoryImpl> deliveredOnly();

  QCoro::Task<UiProfile> load(DeviceProfilePtr deviceProfile, std::string name) override;
  QCoro::Task<std::optional<UiProfile>> loadInternalProfile(DeviceProfilePtr deviceProfile, std::string name) override;
  QCoro::Task<std::optional<UiProfile>> loadExternalProfile(DeviceProfilePtr deviceProfile, std::string name) override;
  QCoro::Task<std::optional<UiProfileDto>> loadExternalProfileDto(std::string name) override;
  void setValidExternalUiProfiles(UiProfileMap profiles) override;
  Stream<UiProfileMap> validExternalUiProfilesChangedStream() override;

private:
  // Where a document is read first and, when fallback is set, where it may be read instead; each
  // path belongs to the loader of the same role.
  struct Location {
    std::shared_ptr<const files::AssetLoader> loader;
    std::shared_ptr<const files::AssetLoader> fallback;
    std::string path;
    std::string fallbackPath;
  };
  QCoro::Task<Location> externalLocation(std::string name);
  Location deliveredLocation(const std::string& name) const;

  LoadExternalProfilesSetting loadExternalProfiles_;
  FolderSource externalFolder_;
  std::shared_ptr<const files::AssetLoader> assetLoader_;
  std::shared_ptr<const files::AssetLoader> fileLoader_;
  logging::LoggerPtr logger_;
  // Profiles built from delivered documents, kept for the life of the repository.
  std::map<std::string, std::shared_ptr<const UiProfile>> cache_;
  // Filled only by setValidExternalUiProfiles; reading an external file does not add to it.
  UiProfileMap validExternal_;
  BroadcastSubject<UiProfileMap> changes_;
};

// Registers UiProfileRepository as a singleton made with its dependencies.
void addUiProfileRepository(ioc::ServiceCollection& services);

}  // namespace halvex
