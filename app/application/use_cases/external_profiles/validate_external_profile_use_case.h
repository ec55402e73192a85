#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/profiles/ui_profile/ui_profile_repository.h"
#include "application/repositories/device_profile_repository.h"
#include "domain/profiles/validation/device_profile_validator.h"
#include "domain/profiles/validation/javascript_validator.h"
#include "shared/storage/storage_path_provider.h"

namespace halvex {

// One profile file of the external folder that could not be used, with every reason found.
struct ExternalProfileError {
  std::string profileName;  // the file name, with ".xml" or ".yaml"
  std::vector<std::string> errorMessages;
  bool operator==(const ExternalProfileError&) const = default;
  // "ExternalProfileError(profileName: ..., errorMessages: [...])"
  std::string toString() const;
};

// Checks every profile file of the external profiles folder, registers the valid device and UI
// profiles with their repositories and reports the files that failed, device profiles first.
class ValidateExternalProfileUseCase {
public:
  struct Dependencies {
    std::shared_ptr<DeviceProfileRepository> deviceProfiles;
    std::shared_ptr<UiProfileRepository> uiProfiles;
    std::shared_ptr<JavaScriptValidator> javaScriptValidator;
    std::shared_ptr<storage::StoragePathProvider> paths;
    KplProfilePredicate isKplDeviceProfile;
    // File names that mark profile files; the build adds its model-family codes to "PROFILE".
    std::vector<std::string> acceptedPrefixes{"PROFILE"};
  };
  explicit ValidateExternalProfileUseCase(Dependencies dependencies);
  QCoro::Task<std::vector<ExternalProfileError>> execute();

private:
  Dependencies d_;
};

}  // namespace halvex
