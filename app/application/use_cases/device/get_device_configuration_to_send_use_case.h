#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "l10n/app_localizations.h"

namespace halvex {

// How one parameter is shown: its value text and, for numbers in a unit, the unit's symbol.
struct DisplayedValue {
  std::string value;
  std::optional<std::string> unit;
};
using DisplayedValueOf = std::function<DisplayedValue(const DisplayParameterUiModel&)>;
// The value as the model carries it, with the unit the profile gives.
DisplayedValueOf modelValueAsShown(std::string languageCode);

// What the device view shows, as one readable text: program and device identification, then
// every shown value with its title and unit, by panel and section.
class GetDeviceConfigurationToSendUseCase {
public:
  struct Input {
    std::string appDisplayName;
    std::string versionText;  // version "+" build number "." commit
    const l10n::AppLocalizations& texts;
    const ProfileUiModel& model;
    DisplayedValueOf displayedValue;  // the user's units; none: as the model carries it
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
  };
  explicit GetDeviceConfigurationToSendUseCase(Input input) : input_(std::move(input)) {}
  std::string execute() const;

private:
  Input input_;
};

// "<device type>_<serial>_<yyyyMMdd_HHmmss>_Configuration.txt" with only letters, digits, "-", "_"
// and "." from the device texts, each device text at most 64 characters.
std::string configurationFileName(const std::string& deviceTypeForFileName, const std::string& serialNumber,
                                  std::chrono::system_clock::time_point localTime);
// Keeps letters, digits, "-", "_" and "." (other characters become "_"), at most `maxLength`.
std::string safeFileNamePart(const std::string& text, size_t maxLength = 64);

}  // namespace halvex
