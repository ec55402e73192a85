#pragma once
#include <memory>
#include <optional>

#include "application/cloud_communication/halvex_cloud_user.h"
#include "application/use_cases/value_editing/affected_device_properties_calculator.h"
#include "domain/units/unit.h"

namespace halvex {

// What the rules see of the signed-in cloud user; none without one.
std::optional<JsUserIdentity> jsUserIdentityOf(const std::optional<cloud::HalvexCloudUserDto>& user);

// Turns what the user entered for one display parameter into the change set of data-point values:
// options to their keys, numbers from the preferred unit into raw device values within the
// parameter's limits, texts trimmed and cut to what the data point holds. One object per edit.
class DevicePropertyChangedUseCase {
public:
  struct Input {
    bool isDevicePowered = false;
    DeviceConfiguration configuration;  // the edited copy when there is one
    DisplayParameter parameter;
    bool debugModeActive = false;
    std::shared_ptr<IJavaScriptExecutor> javaScriptExecutor{};
    units::UnitSettings unitSettings{};
    std::optional<cloud::HalvexCloudUserDto> user{};
    // A text, a number, or for an option list the chosen position or the label name of the option.
    ScriptValue newValue{};
    bool returnEmptyString = false;  // an empty text clears a string data point
    bool returnIfSameValue = false;  // keep data points whose new value equals the current one
    bool valueIsInBaseUnit = false;  // the number is in the profile's unit, not the preferred one
  };
  explicit DevicePropertyChangedUseCase(Input input, logging::LoggerPtr logger = nullptr,
                                        logging::LoggerPtr calculatorLogger = nullptr,
                                        logging::LoggerPtr executorLogger = nullptr);

  // None when nothing changes: no usable input, nothing affected, or every value already held.
  std::optional<ChangeSet> execute() const;

private:
  std::optional<ScriptValue> optionValue() const;
  std::optional<ScriptValue> numberValue() const;
  std::optional<ScriptValue> textValue() const;

  Input input_;
  logging::LoggerPtr logger_;
  AffectedDevicePropertiesCalculator calculator_;
};

}  // namespace halvex
