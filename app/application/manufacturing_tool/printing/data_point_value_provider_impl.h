#pragma once
#include <functional>
#include <string>
#include <vector>

#include "domain/manufacturing_tool/label_info.h"
#include "domain/profiles/ui_models/ui_models.h"
#include "domain/workflows/device_configuration.h"

namespace halvex::manufacturing {

// Label values of one device: its configuration, its screen models, its place in the production
// file and the run's names.
class DataPointValueProviderImpl final : public DataPointValueProvider {
public:
  // The text a model shows on screen, with its unit.
  using DisplayText = std::function<std::string(const DisplayParameterUiModel&)>;
  // The user's locale, asked when a date is printed.
  using LocaleName = std::function<std::string()>;
  struct Inputs {
    DeviceConfiguration configuration;
    std::vector<DisplayParameterUiModel> displayParameters;
    int currentDevice = 1;
    int lastDevice = 1;
    std::string companyName;
    std::string projectName;
    LocaleName localeName;    // none: en_US
    DisplayText displayText;  // none: the plain value and the unit's English name
  };
  explicit DataPointValueProviderImpl(Inputs inputs) : in_(std::move(inputs)) {}

  std::optional<std::string> getDeviceValue(const std::string& dataPointName) const override;
  std::optional<std::string> getDisplayValue(const std::string& parameterName) const override;
  std::optional<std::string> getCustomValue(const std::string& name) const override;
  int currentDevice() const override { return in_.currentDevice; }
  int lastDevice() const override { return in_.lastDevice; }
  std::string getDateValue(const std::optional<std::string>& pattern) const override;

private:
  Inputs in_;
};

}  // namespace halvex::manufacturing
