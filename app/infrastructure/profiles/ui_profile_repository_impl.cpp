/*
 * Turns a profile name into a UI profile: one already held, else the delivered YAML document, else
 * one generated from the device profile. External profiles take a separate path: they are read
 * from a folder on request, and load() sees only those handed back through
 * setValidExternalUiProfiles. A name is checked before a path is built from it. The change stream
 * repeats the current set shortly after its first listener, which needs a running Qt event loop.
 */
#include "infrastructure/profiles/ui_profile_repository_impl.h"

#include <QTimer>

#include "application/profiles/ui_profile/yaml_parser.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "domain/profiles/profile_exception.h"
#include "domain/profiles/ui_profile/ui_profile_adapter.h"
#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/storage/storage_path_provider.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {

// Adds the extension only when it is absent, so "abc" and "abc.yaml" name the same file. The match
// is case-sensitive.
std::string uiProfileFileName(const std::string& name) {
  const std::string extension = ".yaml";
  // The length is compared first because the subtraction is unsigned and would wrap for a name
  // shorter than ".yaml".
  if (name.size() >= extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
    return name;
  return name + extension;
}

namespace {

// Profile names come from devices and tables: they must name a file in the folder, nothing else.
void requirePlainFileName(const std::string& fileName) {
  // The explicit length 4 keeps the NUL in the set; without it the string would end there and the
  // colon would be lost as well. ".." is refused anywhere, so the name "a." fails too, as it
  // becomes "a..yaml".
  if (fileName.find_first_of(std::string("/\\\0:", 4)) != std::string::npos || fileName.find("..") != std::string::npos)
    throw InvalidProfileException("UI profile name " + fileName + " is not a plain file name");
}

}  // namespace

UiProfileRepositoryImpl::UiProfileRepositoryImpl(LoadExternalProfilesSetting loadExternalProfiles,
                                                 FolderSource externalFolder,
                                                 std::shared_ptr<const files::AssetLoader> assetLoader,
                                                 std::shared_ptr<const files::AssetLoader> fileLoader,
                                                 logging::LoggerPtr logger)
    : loadExternalProfiles_(std::move(loadExternalProfiles)), externalFolder_(std::move(externalFolder)),
      assetLoader_(std::move(assetLoader)), fileLoader_(std::move(fileLoader)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("UiProfileRepositoryImpl")) {}

// The folder source is a placeholder: with the setting false, load() never asks for it.
std::shared_ptr<UiProfileRepositoryImpl> UiProfileRepositoryImpl::deliveredOnly() {
  return std::make_shared<UiProfileRepositoryImpl>(
      []() -> QCoro::Task<bool> { co_return false; },
      []() -> QCoro::Task<std::filesystem::path> { co_return std::filesystem::path(); },
      std::make_shared<files::RootBundleAssetLoader>(), std::make_shared<files::FileAssetLoader>());
}

// Has no fallback: a delivered document has no second place to come from. Throws
// InvalidProfileException for a name that is not a plain file name.
UiProfileRepositoryImpl::Location UiProfileRepositoryImpl::deliveredLocation(const std::string& name) const {
  const std::string fileName = uiProfileFileName(name);
  requirePlainFileName(fileName);
  return {assetLoader_, nullptr, std::string(kUiProfilesAssetFolder) + "/" + fileName, ""};
}

// Pairs the file in the external folder with the delivered document of the same name as its
// fallback. The name is taken by value because the coroutine may be suspended while the folder is
// awaited.
QCoro::Task<UiProfileRepositoryImpl::Location> UiProfileRepositoryImpl::externalLocation(std::string name) {
  const std::string fileName = uiProfileFileName(name);
  requirePlainFileName(fileName);
  const std::filesystem::path folder = co_await externalFolder_();
  co_return Location{fileLoader_, assetLoader_, folder.generic_string() + "/" + fileName,
                     std::string(kUiProfilesAssetFolder) + "/" + fileName};
}

// The setting is asked on each call, so a change takes effect at the next load. A name that is not
// among the valid external profiles falls through to the delivered document. The device profile
// must not be null unless the name is already held.
QCoro::Task<UiProfile> UiProfileRepositoryImpl::load(DeviceProfilePtr deviceProfile, std::string name) {
  const bool external = co_await loadExternalProfiles_();
  const auto& held = external ? validExternal_ : cache_;
  if (auto it = held.find(name); it != held.end()) co_return UiProfile(*it->second);
  auto internal = co_await loadInternalProfile(deviceProfile, name);
  if (internal) co_return std::move(*internal);
  logger_->info("Default UI Profile generated for {Name}.", {name});
  // A generated profile is not put into the cache, so it is made anew on each call.
  co_return DefaultUiProfileGenerator::getDefaultUiProfile(*deviceProfile);
}

QCoro::Task<std::optional<UiProfile>> UiProfileRepositoryImpl::loadInternalProfile(DeviceProfilePtr deviceProfile,
                                                                                    std::string name) {
  if (auto it = cache_.find(deviceProfile->name()); it != cache_.end()) co_return UiProfile(*it->second);
  const Location location = deliveredLocation(name);
  std::optional<UiProfileDto> dto;
  // Only a missing file means "no profile"; other exceptions, such as those for a malformed
  // document, go to the caller. The delivered asset loader reports each failed read as a missing
  // file.
  try {
    YamlParser parser(location.loader);
    dto = co_await parser.read(location.path, location.fallbackPath);
  } catch (const files::FileMissingException&) {
    logger_->info("Exception: {Exception}. Profile {Name} not found.", {describeThrown(std::current_exception()), name});
  }
  if (!dto) co_return std::nullopt;
  auto profile = std::make_shared<const UiProfile>(UiProfileAdapter::toUiProfile(*dto, *deviceProfile));
  // Stored under the requested name, the key load() looks for when external profiles are off.
  cache_[name] = profile;
  co_return profile->copyWith(std::nullopt, std::nullopt, false);
}

// Reads the document again on each call and keeps nothing, so an edited file is seen at once and
// the result does not reach load() by itself.
QCoro::Task<std::optional<UiProfile>> UiProfileRepositoryImpl::loadExternalProfile(DeviceProfilePtr deviceProfile,
                                                                                    std::string name) {
  auto dto = co_await loadExternalProfileDto(name);
  if (!dto) co_return std::nullopt;
  co_return UiProfileAdapter::toUiProfile(*dto, *deviceProfile).copyWith(std::nullopt, std::nullopt, true);
}

QCoro::Task<std::optional<UiProfileDto>> UiProfileRepositoryImpl::loadExternalProfileDto(std::string name) {
  const Location location = co_await externalLocation(name);
  std::optional<UiProfileDto> dto;
  try {
    YamlParser parser(location.loader, location.fallback);
    dto = co_await parser.read(location.path, location.fallbackPath);
  } catch (const files::FileMissingException&) {
    logger_->info("Exception: {Exception}. Profile {Name} not found.", {describeThrown(std::current_exception()), name});
  }
  co_return dto;
}

// Replaces the whole set, so profiles absent from the new one are gone. It is stored before it is
// announced, so that a listener calling load() already finds the new profiles.
void UiProfileRepositoryImpl::setValidExternalUiProfiles(UiProfileMap profiles) {
  validExternal_ = std::move(profiles);
  changes_.add(validExternal_);
}

Stream<UiProfileMap> UiProfileRepositoryImpl::validExternalUiProfilesChangedStream() {
  std::weak_ptr<UiProfileRepositoryImpl> weak = weak_from_this();
  auto source = changes_.stream();
  // Shared by the copies of the returned stream, so the repeat below happens once per call of this
  // method, not once per listener.
  auto listened = std::make_shared<bool>(false);
  return Stream<UiProfileMap>([weak, source, listened](StreamObserver<UiProfileMap> observer) {
    const bool first = !*listened;
    *listened = true;
    auto subscription = source.listen(observer.onData, observer.onError, observer.onDone);
    if (first) {
      // Sends the set as it is when the timer fires, even if empty. It goes through changes_, so
      // listeners of other streams from this repository receive it again too. The weak pointer
      // lets the repository be destroyed before then.
      QTimer::singleShot(std::chrono::milliseconds(100), [weak] {
        if (auto self = weak.lock()) self->changes_.add(self->validExternal_);
      });
    }
    return subscription;
  });
}

void addUiProfileRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<UiProfileRepository>([](ioc::ServiceProvider& locator) {
    auto paths = locator.get<storage::StoragePathProvider>();
    auto debugSettings = locator.get<settings::DebugSettingsService>();
    // The callbacks hold the two services by shared pointer, which keeps them alive as long as the
    // repository.
    return std::make_shared<UiProfileRepositoryImpl>(
        [debugSettings]() -> QCoro::Task<bool> { return debugSettings->getLoadExternalProfiles(); },
        [paths]() -> QCoro::Task<std::filesystem::path> { return paths->getExternalProfilesDirectory(); },
        std::make_shared<files::RootBundleAssetLoader>(), std::make_shared<files::FileAssetLoader>());
  });
}

}  // namespace halvex
