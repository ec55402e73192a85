#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "domain/profiles/device_profile/device_profile.h"
#include "domain/profiles/ui_profile/dto/ui_profile_dto.h"
#include "domain/profiles/ui_profile/ui_profile.h"
#include "domain/profiles/validation/compatible_profiles.h"
#include "domain/profiles/validation/javascript_validator.h"

namespace halvex {

// "[a, b]": how violation texts write a list of findings.
std::string listText(const std::vector<std::string>& items);

// The checks of one display parameter of an external profile.
class DisplayParameterValidator {
public:
  DisplayParameterValidator(const DisplayParameter& parameter, std::vector<DeviceProperty> deviceProperties,
                            JavaScriptValidator& javaScriptValidator, std::vector<std::string> configuredWorkflowNames);
  std::vector<std::string> validate();

private:
  void add(const std::string& text);
  void checkScript(const std::optional<std::string>& rule, const std::string& key, const std::vector<std::string>& names);
  void checkType(const DeviceProperty& property);

  const DisplayParameter& parameter_;
  std::vector<DeviceProperty> deviceProperties_;
  JavaScriptValidator& javaScriptValidator_;
  std::vector<std::string> configuredWorkflowNames_;
  std::vector<std::string> violations_;
};

// The visibility rule of one section.
class SectionValidator {
public:
  SectionValidator(const Section& section, JavaScriptValidator& javaScriptValidator, const DeviceProfile& deviceProfile)
      : section_(section), javaScriptValidator_(javaScriptValidator), deviceProfile_(deviceProfile) {}
  std::vector<std::string> validate();

private:
  const Section& section_;
  JavaScriptValidator& javaScriptValidator_;
  const DeviceProfile& deviceProfile_;
};

// The checks of a UI profile on its domain record, in their fixed order.
class UiProfileValidator {
public:
  // Without compatible profiles, the Trivex check takes them from the service locator.
  UiProfileValidator(const UiProfile& uiProfile, JavaScriptValidator& javaScriptValidator,
                     const DeviceProfile& deviceProfile, std::shared_ptr<CompatibleProfiles> compatibleProfiles = nullptr)
      : uiProfile_(uiProfile), javaScriptValidator_(javaScriptValidator), deviceProfile_(deviceProfile),
        compatibleProfiles_(std::move(compatibleProfiles)) {}
  QCoro::Task<std::vector<std::string>> validate();

  // Shared by the configuration checks.
  void addViolation(const std::string& text);
  void validateSections(const std::string& place, const std::vector<Section>& sections);
  bool isPropertyOnDevice(const std::optional<std::string>& name) const;
  static bool enumValueNotDefinedIfTypeIsEnum(const DisplayParameter& parameter, const std::string& value);
  const UiProfile& uiProfile() const { return uiProfile_; }
  // The lines added so far.
  const std::vector<std::string>& violations() const { return violations_; }
  const DeviceProfile& deviceProfile() const { return deviceProfile_; }
  JavaScriptValidator& javaScriptValidator() { return javaScriptValidator_; }

private:
  void validateWritabilityOverPhysicalChannels();
  void validateOutputPropertiesDistinct();
  void validateInputHints();
  void validateDataWidget();
  void validateHealthWidget();
  void validateEnergyWidget();
  void validateFeaturesWidget();
  void validateDigitalOwnership();

  const UiProfile& uiProfile_;
  JavaScriptValidator& javaScriptValidator_;
  const DeviceProfile& deviceProfile_;
  std::shared_ptr<CompatibleProfiles> compatibleProfiles_;
  std::vector<std::string> violations_;
};

// The checks of a UI profile on its transfer record, before names are resolved.
class UiProfileDtoValidator {
public:
  UiProfileDtoValidator(const UiProfileDto& dto, const DeviceProfile& deviceProfile,
                        JavaScriptValidator& javaScriptValidator)
      : dto_(dto), deviceProfile_(deviceProfile), javaScriptValidator_(javaScriptValidator) {}
  QCoro::Task<std::vector<std::string>> validate();

private:
  void validatePropertiesOfDisplayParameters();

  const UiProfileDto& dto_;
  const DeviceProfile& deviceProfile_;
  JavaScriptValidator& javaScriptValidator_;
  std::vector<std::string> violations_;
};

namespace ProfileValidator {
// The domain checks of an external UI profile and of each of its display parameters.
QCoro::Task<std::vector<std::string>> validateUiProfile(const UiProfile& uiProfile, const DeviceProfile& deviceProfile,
                                                        JavaScriptValidator& javaScriptValidator,
                                                        std::shared_ptr<CompatibleProfiles> compatibleProfiles = nullptr);
}  // namespace ProfileValidator

}  // namespace halvex
