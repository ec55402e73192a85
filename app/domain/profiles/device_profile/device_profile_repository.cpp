/*
 * Finds device profiles by name and hands them out as shared, immutable objects. A name first
 * becomes a plain file name, then a resolved path that must stay inside its folder; the file's
 * text is parsed into a partial model, and the profile is built from that. Loading by name prefers
 * a profile from the map of external ones when the setting allows it, and otherwise reads the
 * delivered assets folder. A refused name, an unreadable file or an invalid model ends in a log
 * line and an empty result, so callers have to test for null.
 */
#include "domain/profiles/device_profile/device_profile_repository.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "domain/profiles/device_profile/device_profile_loader.h"
#include "infrastructure/storage/storage_path_provider.h"
#include "shared/assets/assets_directory.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

logging::LoggerPtr orDefault(logging::LoggerPtr logger, const char* name) {
  return logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName(name);
}

// Compares the paths as text without touching the disk, so both must already be canonical. For
// folder /a/b and file /a/c/x.xml the relative path is ../c/x.xml, whose first part gives the
// escape away. An empty result means that the two paths have no common root.
bool isInside(const std::filesystem::path& folder, const std::filesystem::path& file) {
  const auto relative = file.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

}  // namespace

// Accepts a bare name with or without the ending: "abc" and "abc.xml" both give "abc.xml". The
// explicit length 4 keeps the NUL character in the forbidden set, since a plain C string would end
// there and lose the colon as well.
std::optional<std::string> deviceProfileFileName(const std::string& name) {
  if (name.empty() || name.find_first_of(std::string("/\\\0:", 4)) != std::string::npos ||
      name.find("..") != std::string::npos || name == ".")
    return std::nullopt;
  // The size test comes first because size() - 4 would wrap around for shorter names.
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0) return name;
  return name + ".xml";
}

std::filesystem::path deliveredDeviceProfilesFolder() { return assetsDirectory() / "profiles" / "device_profiles"; }

PartialModelRepositoryImpl::PartialModelRepositoryImpl(std::filesystem::path assetsFolder, FolderSource externalFolder,
                                                       logging::LoggerPtr logger)
    : assetsFolder_(std::move(assetsFolder)), externalFolder_(std::move(externalFolder)),
      logger_(orDefault(std::move(logger), "PartialModelRepositoryImpl")) {}

std::optional<PartialModel> PartialModelRepositoryImpl::loadFrom(const std::filesystem::path& folder,
                                                                 const std::string& name) const {
  const auto fileName = deviceProfileFileName(name);
  if (!fileName) {
    logger_->error("Refused device profile name \"{Name}\": not a plain file name", {name});
    return std::nullopt;
  }
  std::error_code error;
  // weakly_canonical resolves links in the part of the path that exists and tolerates a missing
  // rest. A file that does not exist therefore passes this step and is reported below as
  // unreadable.
  const auto canonicalFolder = std::filesystem::weakly_canonical(folder, error);
  const auto path = std::filesystem::weakly_canonical(folder / *fileName, error);
  // A link inside the folder must not lead out of it either.
  if (error || !isInside(canonicalFolder, path)) {
    logger_->error("Refused device profile \"{Name}\": outside of {Folder}", {name, folder.string()});
    return std::nullopt;
  }
  // Opens the resolved path that was just checked, not the folder and name it was made from.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    logger_->error("Cannot read device profile file {Path}", {path.string()});
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto model = PartialModelFactory::fromText(text.str());
  if (!model) logger_->error("Aborted loading device profile ({Name}) due to invalid partial model.", {name});
  return model;
}

// The name is taken by value so that it lives in the coroutine frame and not in a caller's string
// that may be gone by then.
QCoro::Task<std::optional<PartialModel>> PartialModelRepositoryImpl::loadInternalProfile(std::string name) {
  co_return loadFrom(assetsFolder_, name);
}

QCoro::Task<std::optional<PartialModel>> PartialModelRepositoryImpl::loadExternalProfile(std::string name) {
  std::filesystem::path folder;
  // Asking for the folder may throw. The exception is logged and becomes an empty result, so
  // callers handle it like a missing file.
  try {
    folder = co_await externalFolder_();
  } catch (const std::exception& e) {
    logger_->error("{Error}", {e.what()}, logging::CatchContext{std::current_exception(), ""});
    co_return std::nullopt;
  }
  co_return loadFrom(folder, name);
}

DeviceProfileRepositoryImpl::DeviceProfileRepositoryImpl(LoadExternalProfilesSetting loadExternalProfiles,
                                                         std::shared_ptr<PartialModelRepositoryImpl> partialModels,
                                                         logging::LoggerPtr logger)
    : loadExternalProfiles_(std::move(loadExternalProfiles)), partialModels_(std::move(partialModels)),
      logger_(orDefault(std::move(logger), "DeviceProfileRepositoryImpl")) {}

// Passes an empty model or a failed build on as null. The name goes in as the caller wrote it,
// even though "X" and "X.xml" read the same file.
DeviceProfilePtr DeviceProfileRepositoryImpl::build(const std::string& name, const std::optional<PartialModel>& model,
                                                    DeviceProfileOrigin origin) const {
  if (!model) return nullptr;
  auto profile = buildDeviceProfile(name, *model, origin);
  if (!profile) return nullptr;
  return std::make_shared<const DeviceProfile>(std::move(*profile));
}

// Asks for the setting on each call, so a change takes effect with the next load.
QCoro::Task<DeviceProfilePtr> DeviceProfileRepositoryImpl::load(std::string name) {
  const bool useExternal = co_await loadExternalProfiles_();
  DeviceProfilePtr external;
  if (useExternal) {
    // Looks only in the map, not in the external folder. An unknown name and a null entry both
    // fall through to the delivered profile.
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

// Reads the external folder whatever the setting says, and leaves the map as it is.
QCoro::Task<DeviceProfilePtr> DeviceProfileRepositoryImpl::loadExternalProfile(std::string name) {
  auto model = co_await partialModels_->loadExternalProfile(name);
  co_return build(name, model, DeviceProfileOrigin::externalStorage);
}

QCoro::Task<std::vector<std::string>> DeviceProfileRepositoryImpl::getInternalProfileNames() {
  std::vector<std::string> files;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(partialModels_->assetsFolder(), error))
    if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
  // Sorts whole file names before the ending is cut, which decides the order: "a-b.xml" comes
  // before "a.xml" because '-' sorts before '.', although "a" alone would come first.
  std::sort(files.begin(), files.end());
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.substr(0, file.find('.')));
  co_return names;
}

// Replaces the whole map instead of merging, so a name left out of the new one falls back to the
// delivered profile.
void DeviceProfileRepositoryImpl::setValidExternalDeviceProfiles(std::map<std::string, DeviceProfilePtr> profiles) {
  validExternalProfiles_ = std::move(profiles);
}

void addDeviceProfileRepository(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<DeviceProfileRepository>([](ioc::ServiceProvider& locator) {
    auto paths = locator.get<storage::StoragePathProvider>();
    auto partialModels = std::make_shared<PartialModelRepositoryImpl>(
        deliveredDeviceProfilesFolder(),
        [paths]() -> QCoro::Task<std::filesystem::path> { return paths->getExternalProfilesDirectory(); });
    // The "load external profiles" debug setting is wired in once the debug settings service exists.
    auto loadExternal = []() -> QCoro::Task<bool> { co_return false; };
    return std::make_shared<DeviceProfileRepositoryImpl>(loadExternal, partialModels);
  });
}

}  // namespace halvex
