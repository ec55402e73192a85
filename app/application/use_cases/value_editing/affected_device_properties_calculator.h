#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "application/javascript/javascript_context_factory.h"
#include "application/javascript/javascript_executor.h"
#include "domain/profiles/ui_profile/display_parameter.h"
#include "domain/workflows/device_configuration.h"
#include "halvex_logging/logger.h"
#include "shared/results/result.h"

namespace halvex {

// The data points one edit changes, each with its new typed value, in the order of the rule's
// outputs (or the one data point).
using ChangeSet = PropertyToValueMap;

// Output data-point name -> the value the rule gave it, in output order.
using RuleOutputs = std::vector<std::pair<std::string, ScriptValue>>;

// Runs a parameter's setDeviceValues rule and collects what it assigned to its outputs.
class SetDeviceValuesExecutor {
public:
  explicit SetDeviceValuesExecutor(std::shared_ptr<IJavaScriptExecutor> executor, logging::LoggerPtr logger = nullptr);

  // Fails when an input has no value, the rule fails, or an output is not among the rule's
  // variables (a rule can only set data points that are also its inputs).
  PotentialResult<RuleOutputs> executeFor(const DeviceConfiguration& configuration,
                                          const std::vector<std::string>& inputNames, bool debugModeActive,
                                          bool isDevicePowered, const ScriptValue& newValue,
                                          const std::vector<std::string>& outputNames, const std::string& rule,
                                          const std::optional<JsUserIdentity>& user) const;

private:
  std::shared_ptr<IJavaScriptExecutor> executor_;
  logging::LoggerPtr logger_;
};

// Decides which data points an edit affects and gives their new typed values.
class AffectedDevicePropertiesCalculator {
public:
  explicit AffectedDevicePropertiesCalculator(std::shared_ptr<IJavaScriptExecutor> executor,
                                              logging::LoggerPtr logger = nullptr,
                                              logging::LoggerPtr executorLogger = nullptr);

  ChangeSet computeAffectedPropertiesOfParameter(const DeviceConfiguration& configuration, bool debugModeActive,
                                                 bool isDevicePowered, const ScriptValue& newValue,
                                                 const DisplayParameter& parameter, bool returnIfSameValue,
                                                 const std::optional<JsUserIdentity>& user) const;

  struct Request {
    std::vector<std::string> inputNames;
    bool debugModeActive = false;
    bool isDevicePowered = false;
    std::vector<std::string> outputNames;
    std::optional<std::string> rule;
    std::optional<JsUserIdentity> user;
    ScriptValue newValue;
    std::optional<std::string> propertyName;
    bool returnIfSameValue = false;
  };
  ChangeSet computeAffectedProperties(const DeviceConfiguration& configuration, const Request& request) const;

private:
  std::optional<DevicePropertyValue> typedValue(const DeviceProperty& property, const ScriptValue& value) const;

  SetDeviceValuesExecutor executor_;
  logging::LoggerPtr logger_;
};

// The names of data points, each once, in their first order.
std::vector<std::string> uniqueNamesOf(const std::vector<DeviceProperty>& properties);

}  // namespace halvex
