/*
 * Gathers what a rule may read into a JavascriptContext: globals from the run's flags and user,
 * and device variables looked up by name in the configuration. The create functions for named
 * inputs share contextFor, which gives up as a whole if one name cannot be resolved. The variant
 * that takes every configured value needs no lookup and so always returns a context.
 */
#include "application/javascript/javascript_context_factory.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

// The two flags are adjacent bools, debug mode first, so swapped arguments would compile
// unnoticed.
GlobalJsVariables globalsFor(bool debugMode, bool isPowered, const std::optional<JsUserIdentity>& user,
                             std::optional<ScriptValue> displayValue) {
  GlobalJsVariables globals;
  globals.isDevicePowered = isPowered;
  globals.isDebugModeActive = debugMode;
  if (user) {
    globals.halvexIdEmail = user->email;
    globals.halvexUserId = user->id;
    // The separator depends on the text so far, not on the position: "a", "b" gives "a,b", while
    // an empty first name leaves no leading comma.
    for (const auto& role : user->roleCloudNames) globals.halvexIdRoles += (globals.halvexIdRoles.empty() ? "" : ",") + role;
  }
  globals.displayValue = std::move(displayValue);
  return globals;
}

// Results follow the order of the names, and a repeated name adds its variable once. An empty list
// gives an empty set, which is a success and not the same as none.
std::optional<JavascriptVariableSet> devicePropertyVariables(const DeviceConfiguration& configuration,
                                                             const std::vector<std::string>& names) {
  JavascriptVariableSet variables;
  for (const auto& name : names) {
    const PropertyToValueMap::Entry* found = nullptr;
    // Only the name is compared, so if two properties share it, the first entry in the container's
    // order wins.
    for (const auto& entry : configuration.propertyToValue())
      if (entry.first.name == name) {
        found = &entry;
        break;
      }
    if (!found) {
      logging::LoggerFactoryInstance::getLoggerByName("JavascriptContextFactory")
          ->warning("No device property value for given property name: '{Name}'.", {name});
      // Stops at the first missing name; later ones are neither looked up nor logged.
      return std::nullopt;
    }
    variables.add(javascriptVariableFromDeviceProperty(found->first, found->second));
  }
  return variables;
}

std::optional<JavascriptContext> contextFor(const DeviceConfiguration& configuration, const std::vector<std::string>& names,
                                            GlobalJsVariables globals) {
  auto variables = devicePropertyVariables(configuration, names);
  if (!variables) return std::nullopt;
  return JavascriptContext(globals.asSet(), std::move(*variables));
}

}  // namespace

JavascriptVariable javascriptVariableFromDeviceProperty(const DeviceProperty& property, const DevicePropertyValue& value) {
  if (auto* n = std::get_if<NumberPropertyValue>(&value)) return {property.name, n->value};
  if (auto* s = std::get_if<StringPropertyValue>(&value)) return {property.name, s->value};
  // The last case is assumed, not tested: a value of another alternative would make std::get throw
  // std::bad_variant_access.
  return {property.name, std::get<SerialNumberPropertyValue>(value).value.toString()};
}

namespace JavascriptContextFactory {

std::optional<JavascriptContext> createForGetDisplayValue(const DeviceConfiguration& configuration,
                                                          const std::vector<std::string>& inputNames, bool debugMode,
                                                          bool isPowered, const std::optional<JsUserIdentity>& user) {
  // Without a display value, asSet leaves DISPLAY_VALUE out, so the rule sees no such variable
  // rather than a null one.
  return contextFor(configuration, inputNames, globalsFor(debugMode, isPowered, user, std::nullopt));
}

std::optional<JavascriptContext> createForSetDeviceValues(const DeviceConfiguration& configuration,
                                                          std::optional<ScriptValue> displayValue,
                                                          const std::vector<std::string>& inputNames, bool debugMode,
                                                          bool isPowered, const std::optional<JsUserIdentity>& user) {
  return contextFor(configuration, inputNames, globalsFor(debugMode, isPowered, user, std::move(displayValue)));
}

std::optional<JavascriptContext> createForGetHealthStatus(const DeviceConfiguration& configuration, bool debugMode,
                                                          bool isPowered, const std::vector<std::string>& parameterInputNames,
                                                          ScriptValue value, const std::optional<JsUserIdentity>& user) {
  // The judged value is always passed on, so DISPLAY_VALUE is defined here even if the value is
  // null. Note that the input names change position between the two parameter lists.
  return createForSetDeviceValues(configuration, std::move(value), parameterInputNames, debugMode, isPowered, user);
}

JavascriptContext createWithAllExecutionVariables(const DeviceConfiguration& configuration, bool debugMode, bool isPowered,
                                                  const std::optional<JsUserIdentity>& user) {
  JavascriptVariableSet variables;
  // Walks the entries themselves, so no name can be missing.
  for (const auto& [property, value] : configuration.propertyToValue())
    variables.add(javascriptVariableFromDeviceProperty(property, value));
  return JavascriptContext(globalsFor(debugMode, isPowered, user, std::nullopt).asSet(), std::move(variables));
}

}  // namespace JavascriptContextFactory
}  // namespace halvex
