#pragma once
#include <optional>
#include <string>
#include <vector>

#include "application/javascript/javascript_context.h"
#include "domain/workflows/device_configuration.h"

namespace halvex {

// What the rules see of the signed-in cloud user: id, e-mail and the roles by their cloud names.
struct JsUserIdentity {
  std::string id;
  std::string email;
  std::vector<std::string> roleCloudNames;
};

// The variable for a device value: serial numbers by their text, numbers and texts as they are.
JavascriptVariable javascriptVariableFromDeviceProperty(const DeviceProperty& property, const DevicePropertyValue& value);

// Builds rule contexts from a device configuration. None (with a warning naming the data point)
// when a named input data point has no value.
namespace JavascriptContextFactory {
std::optional<JavascriptContext> createForGetDisplayValue(const DeviceConfiguration& configuration,
                                                          const std::vector<std::string>& inputNames, bool debugMode,
                                                          bool isPowered, const std::optional<JsUserIdentity>& user);
std::optional<JavascriptContext> createForSetDeviceValues(const DeviceConfiguration& configuration,
                                                          std::optional<ScriptValue> displayValue,
                                                          const std::vector<std::string>& inputNames, bool debugMode,
                                                          bool isPowered, const std::optional<JsUserIdentity>& user);
// The display parameter's input data points, with the judged value as display value.
std::optional<JavascriptContext> createForGetHealthStatus(const DeviceConfiguration& configuration, bool debugMode,
                                                          bool isPowered, const std::vector<std::string>& parameterInputNames,
                                                          ScriptValue value, const std::optional<JsUserIdentity>& user);
// Every value of the configuration as a variable.
JavascriptContext createWithAllExecutionVariables(const DeviceConfiguration& configuration, bool debugMode, bool isPowered,
                                                  const std::optional<JsUserIdentity>& user);
}  // namespace JavascriptContextFactory

}  // namespace halvex
