/*
 * Checks the external profile files in two passes. The folder is first sorted into device profiles
 * (.xml) and UI profiles (.yaml) by base name. The device profiles are then loaded, validated and
 * registered, and after them the UI profiles, each against the device profile of the same name. A
 * file that fails adds to the returned errors and leaves the others to be checked.
 */
#include "application/use_cases/external_profiles/validate_external_profile_use_case.h"

#include <filesystem>
#include <map>

#include "domain/profiles/validation/ui_profile_validator.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string ExternalProfileError::toString() const {
  std::string messages = "[";
  for (size_t i = 0; i < errorMessages.size(); ++i) messages += (i ? ", " : "") + errorMessages[i];
  return "ExternalProfileError(profileName: " + profileName + ", errorMessages: " + messages + "])";
}

ValidateExternalProfileUseCase::ValidateExternalProfileUseCase(Dependencies dependencies) : d_(std::move(dependencies)) {}

QCoro::Task<std::vector<ExternalProfileError>> ValidateExternalProfileUseCase::execute() {
  auto logger = logging::LoggerFactoryInstance::getLoggerByName("ValidateExternalProfileUseCase");
  auto locating = d_.paths->getExternalProfilesDirectory();
  const std::filesystem::path folder = co_await std::move(locating);
  // The error code overload answers false for a folder that is missing or cannot be examined,
  // instead of throwing. The method then ends without an error entry and without touching the
  // profiles registered earlier.
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) co_return std::vector<ExternalProfileError>{};

  std::vector<std::string> deviceNames;
  std::vector<std::string> uiNames;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    bool accepted = false;
    // Finding the prefix at position 0 is a "starts with" test; it is case-sensitive, and with an
    // empty prefix list no file is accepted.
    for (const auto& prefix : d_.acceptedPrefixes) accepted = accepted || name.rfind(prefix, 0) == 0;
    if (!accepted) continue;
    // The base name without its ending is the key for both kinds: "PROFILE_1.xml" and
    // "PROFILE_1.yaml" both give "PROFILE_1", which pairs them later.
    if (endsWith(name, ".xml"))
      deviceNames.push_back(name.substr(0, name.size() - 4));
    else if (endsWith(name, ".yaml"))
      uiNames.push_back(name.substr(0, name.size() - 5));
  }

  std::vector<ExternalProfileError> errors;
  std::map<std::string, DeviceProfilePtr> validDevice;
  for (const auto& name : deviceNames) {
    DeviceProfilePtr profile;
    try {
      auto loading = d_.deviceProfiles->loadExternalProfile(name);
      profile = co_await std::move(loading);
    } catch (const HalvexException& e) {
      logger->error(e.toString());
      errors.push_back({name + ".xml", {e.toString()}});
      continue;
    }
    if (!profile) {
      errors.push_back({name + ".xml", {"Device Profile is not a valid XML file."}});
      continue;
    }
    auto violations = ProfileValidator::validateDeviceProfile(*profile, d_.isKplDeviceProfile);
    if (violations.empty())
      validDevice[name] = profile;
    else
      errors.push_back({name + ".xml", violations});
  }
  // Must come before the UI pass, which asks this same repository for the matching device profile.
  // The map is handed over even when it is empty.
  d_.deviceProfiles->setValidExternalDeviceProfiles(validDevice);

  UiProfileMap validUi;
  for (const auto& name : uiNames) {
    const std::string file = name + ".yaml";
    try {
      auto loadingDevice = d_.deviceProfiles->load(name);
      DeviceProfilePtr deviceProfile = co_await std::move(loadingDevice);
      if (!deviceProfile) {
        errors.push_back({file, {"UI Profile does not have a corresponding Device Profile."}});
        continue;
      }
      // The file is read in two forms, because each has its own validator: the raw DTO and the
      // profile built from it with the device profile. Both must be there before either check
      // starts.
      auto readingDto = d_.uiProfiles->loadExternalProfileDto(name);
      auto dto = co_await std::move(readingDto);
      auto building = d_.uiProfiles->loadExternalProfile(deviceProfile, name);
      auto profile = co_await std::move(building);
      if (!dto || !profile) {
        errors.push_back({file, {"UI Profile is not a valid YAML file."}});
        continue;
      }
      UiProfileDtoValidator dtoValidator(*dto, *deviceProfile, *d_.javaScriptValidator);
      auto checkingDto = dtoValidator.validate();
      auto dtoViolations = co_await std::move(checkingDto);
      auto checking = ProfileValidator::validateUiProfile(*profile, *deviceProfile, *d_.javaScriptValidator);
      auto violations = co_await std::move(checking);
      // Both checks have run by now, so one file can add two error entries, one from each
      // validator.
      if (dtoViolations.empty() && violations.empty()) {
        validUi[name] = std::make_shared<const UiProfile>(*profile);
        continue;
      }
      if (!dtoViolations.empty()) errors.push_back({file, dtoViolations});
      if (!violations.empty()) errors.push_back({file, violations});
    } catch (const HalvexException& e) {
      // Prefers the exception's own message and falls back to a general one when that is missing
      // or empty, so that every entry carries a reason.
      const auto message = e.message();
      errors.push_back({file, {message && !message->empty() ? *message : std::string("UI Profile is not a valid YAML file.")}});
    } catch (const std::exception& e) {
      // Any other standard exception is also charged to this file alone, and the loop goes on with
      // the next one.
      errors.push_back({file, {e.what()}});
    }
  }
  d_.uiProfiles->setValidExternalUiProfiles(validUi);
  co_return errors;
}

}  // namespace halvex
