/*
 * Turns a profile name into a DeviceProfile by reading an XML file, either a delivered asset or a
 * file in the external folder. A name is first checked as a file name, then as a resolved path,
 * and only then is the text read, parsed to a PartialModel and built into a profile. Failures on
 * this path are logged or passed on as an empty result, so callers test for null instead of
 * catching. External profiles take part in load() only after setValidExternalDeviceProfiles() has
 * supplied them and while the setting is on.
 */
#include "infrastructure/data_provider/device_profile_repository_impl.h"

#include <algorithm>

#include "domain/profiles/device_profile/device_profile_loader.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/storage/storage_path_provider.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

// A null logger is replaced by one looked up by name, which lets callers leave the argument out.
logging::LoggerPtr orDefault(logging::LoggerPtr logger, const char* name) {
  return logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName(name);
}

}  // namespace

std::optional<std::string> deviceProfileFileName(const std::string& name) {
  // The explicit length 4 keeps the NUL in the set of refused characters; without it the string
  // would end there and the colon would be lost too. Two dots are refused anywhere, so "a..b"
  // fails as well.
  if (name.empty() || name.find_first_of(std::string("/\\\0:", 4)) != std::string::npos ||
      name.find("..") != std::string::npos || name == ".")
    return std::nullopt;
  // The size test keeps the subtraction from wrapping on short names. "X.xml" has 5 characters, is
  // compared from index 1 and returned unchanged; the match is case-sensitive, so "X.XML" becomes
  // "X.XML.xml".
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0) return name;
  return name + ".xml";
}

PartialModelRepositoryImpl::PartialModelRepositoryImpl(std::shared_ptr<const files::AssetLoader> assetLoader,
                                                       std::shared_ptr<const files::AssetLoader> fileLoader,
                                                       FolderSource externalFolder, logging::LoggerPtr logger)
    : assetLoader_(std::move(assetLoader)), fileLoader_(std::move(fileLoader)),
      externalFolder_(std::move(externalFolder)), logger_(orDefault(std::move(logger), "PartialModelRepositoryImpl")) {}

// The folder serves only the location check, while pathPrefix is what the loader reads from; both
// must mean the same place. The loader is a reference, so the repository that owns it must live
// until the task ends.
QCoro::Task<std::optional<PartialModel>> PartialModelRepositoryImpl::loadFrom(const files::AssetLoader& loader,
                                                                              std::filesystem::path folder,
                                                                              std::string pathPrefix, std::string name) {
  const auto fileName = deviceProfileFileName(name);
  if (!fileName) {
    logger_->error("Refused device profile name \"{Name}\": not a plain file name", {name});
    co_return std::nullopt;
  }
  std::error_code error;
  // Both paths are resolved before they are compared, so a folder that is itself reached through a
  // link still matches its own files.
  const auto canonicalFolder = std::filesystem::weakly_canonical(folder, error);
  const auto resolved = std::filesystem::weakly_canonical(folder / *fileName, error);
  // A link inside the folder must not lead out of it either.
  if (error || !files::isInsideFolder(canonicalFolder, resolved)) {
    logger_->error("Refused device profile \"{Name}\": outside of {Folder}", {name, folder.string()});
    co_return std::nullopt;
  }
  std::string text;
  try {
    text = co_await loader.loadAsset(pathPrefix + "/" + *fileName);
  } catch (const std::exception& e) {
    logger_->error("{Error}", {e.what()}, logging::CatchContext{std::current_exception(), ""});
    co_return std::nullopt;
  }
  // Text that does not parse is logged here, and the empty model is returned like the other
  // failures.
  auto model = PartialModelFactory::fromText(text);
  if (!model) logger_->error("Aborted loading device profile ({Name}) due to invalid partial model.", {name});
  co_return model;
}

QCoro::Task<std::optional<PartialModel>> PartialModelRepositoryImpl::loadInternalProfile(std::string name) {
  // The asset loader wants the asset path, but the link check needs the place on disk, hence two
  // forms of one folder.
  const auto folder = files::deliveredAssetFile(kDeviceProfilesAssetFolder);
  co_return co_await loadFrom(*assetLoader_, folder, kDeviceProfilesAssetFolder, std::move(name));
}

QCoro::Task<std::optional<PartialModel>> PartialModelRepositoryImpl::loadExternalProfile(std::string name) {
  std::filesystem::path folder;
  // The folder is asked for on each load, and a failure to get it counts as a failed load.
  try {
    folder = co_await externalFolder_();
  } catch (const std::exception& e) {
    logger_->error("{Error}", {e.what()}, logging::CatchContext{std::current_exception(), ""});
    co_return std::nullopt;
  }
  // The folder is copied, not moved, because folder.string() is evaluated in the same call and
  // argument order is not fixed.
  co_return co_await loadFrom(*fileLoader_, folder, folder.string(), std::move(name));
}

DeviceProfileRepositoryImpl::DeviceProfileRepositoryImpl(LoadExternalProfilesSetting loadExternalProfiles,
                                                         std::shared_ptr<PartialModelRepositoryImpl> partialModels,
                                                         logging::LoggerPtr logger)
    : loadExternalProfiles_(std::move(loadExternalProfiles)), partialModels_(std::move(partialModels)),
      logger_(orDefault(std::move(logger), "DeviceProfileRepositoryImpl")) {}

// Gives null both for a missing model and for one that cannot be built. The result is const
// because load() hands the same external profile to several callers.
DeviceProfilePtr DeviceProfileRepositoryImpl::build(const std::string& name, const std::optional<PartialModel>& model,
                                                    DeviceProfileOrigin origin) const {
  if (!model) return nullptr;
  auto profile = buildDeviceProfile(name, *model, origin);
  if (!profile) return nullptr;
  return std::make_shared<const DeviceProfile>(std::move(*profile));
}

// An external profile wins over a built-in one of the same name. A name that is absent from the
// map, or mapped to null, falls back to the built-in profile. The pointer is copied out of the map
// before the next await, so replacing the map meanwhile does no harm.
QCoro::Task<DeviceProfilePtr> DeviceProfileRepositoryImpl::load(std::string name) {
  const bool useExternal = co_await loadExternalProfiles_();
  DeviceProfilePtr external;
  if (useExternal) {
    const auto it = validExternalProfiles_.find(name);
    if (it != validExternalProfiles_.end()) external = it->second;
  }
  if (external) co_return external;
  auto internal = co_await loadInternalProfile(name);
  co_return internal;
}

QCoro::Task<DeviceProfilePtr> DeviceProfileRepositoryImpl::loadInternalProfile(std::string name) {
  auto model = co_await partialModels_->loadInternalProfile(name);
  co_return build(name, model, DeviceProfileOrigin::assets);
}

// Reads the file anew on each call, whatever the setting says, and does not add the result to the
// map that load() consults.
QCoro::Task<DeviceProfilePtr> DeviceProfileRepositoryImpl::loadExternalProfile(std::string name) {
  auto model = co_await partialModels_->loadExternalProfile(name);
  co_return build(name, model, DeviceProfileOrigin::externalStorage);
}

QCoro::Task<std::vector<std::string>> DeviceProfileRepositoryImpl::getInternalProfileNames() {
  std::vector<std::string> names;
  for (const auto& asset : files::deliveredAssetNames()) {
    if (asset.find(kDeviceProfilesAssetFolder) == std::string::npos) continue;
    // "assets/profiles/device_profiles/X.xml" is cut after the last separator to "X.xml", then at
    // the first dot to "X", which load() accepts as a name.
    const auto last = asset.substr(asset.find_last_of("\\,/") + 1);
    names.push_back(last.substr(0, last.find('.')));
  }
  co_return names;
}

// Replaces the whole map: a name missing from the new one is served from the assets again.
void DeviceProfileRepositoryImpl::setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr> profiles) {
  validExternalProfiles_ = std::move(profiles);
}

void addDeviceProfileRepository(ioc::ServiceCollection& services) {
  // The two lambdas hold shared pointers to their services and call them at each load, so a
  // changed folder or setting takes effect without building the repository again.
  services.addSingletonFactoryWithDependencies<DeviceProfileRepository>([](ioc::ServiceProvider& locator) {
    auto paths = locator.get<storage::StoragePathProvider>();
    auto partialModels = std::make_shared<PartialModelRepositoryImpl>(
        std::make_shared<files::RootBundleAssetLoader>(), std::make_shared<files::FileAssetLoader>(),
        [paths]() -> QCoro::Task<std::filesystem::path> { return paths->getExternalProfilesDirectory(); });
    auto debugSettings = locator.get<settings::DebugSettingsService>();
    return std::make_shared<DeviceProfileRepositoryImpl>(
        [debugSettings]() -> QCoro::Task<bool> { return debugSettings->getLoadExternalProfiles(); }, partialModels);
  });
}

}  // namespace halvex
