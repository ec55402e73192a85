/*
 * Evaluates the rules and parameter definitions of a UI profile against one device configuration,
 * either by running a script through the executor or by reading device properties directly. Each
 * script gets a context built from the configuration, the powered and debug flags and the user,
 * and its result is then narrowed to the type the question needs. Answers have three outcomes that
 * must be kept apart: an error, a success without a value, and a success with one. The
 * MapperHelper functions at the end reduce these to plain values.
 */
#include "application/profiles/dynamic_ui_engine/device_configuration_presentation.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

// The contexts for getDisplayValue and getHealthStatus are built from these names, in the order of
// the parameter's inputs. A parameter without inputs gives an empty list.
std::vector<std::string> inputNames(const DisplayParameter& parameter) {
  std::vector<std::string> names;
  for (const auto& p : parameter.inputDeviceProperties) names.push_back(p.name);
  return names;
}

// The last std::get has no test before it: it relies on number, string and serial number being the
// only alternatives. Any further one would throw std::bad_variant_access here.
ParameterValue fromDeviceValue(const DevicePropertyValue& value) {
  if (const auto* n = std::get_if<NumberPropertyValue>(&value)) return n->value;
  if (const auto* s = std::get_if<StringPropertyValue>(&value)) return s->value;
  return std::get<SerialNumberPropertyValue>(value).value;
}

// Booleans become the text "true" or "false" and integers become doubles, so a script returning 3
// gives 3.0. Any other result type gives none, which getParameterValue passes on as a success
// without a value.
std::optional<ParameterValue> fromScriptValue(const ScriptValue& value) {
  const auto& v = value.value;
  if (const auto* b = std::get_if<bool>(&v)) return ParameterValue(std::string(*b ? "true" : "false"));
  if (const auto* i = std::get_if<int64_t>(&v)) return ParameterValue(static_cast<double>(*i));
  if (const auto* d = std::get_if<double>(&v)) return ParameterValue(*d);
  if (const auto* s = std::get_if<std::string>(&v)) return ParameterValue(*s);
  return std::nullopt;
}

}  // namespace

DeviceConfigurationPresentation::DeviceConfigurationPresentation(DeviceConfiguration configuration, bool isPowered,
                                                                 bool debugModeActive,
                                                                 std::shared_ptr<IJavaScriptExecutor> executor,
                                                                 std::optional<JsUserIdentity> user,
                                                                 logging::LoggerPtr logger)
    : configuration_(std::move(configuration)), isPowered_(isPowered), debugModeActive_(debugModeActive),
      executor_(std::move(executor)), user_(std::move(user)),
      logger_(logger ? std::move(logger)
                     : logging::LoggerFactoryInstance::getLoggerByName("DeviceConfigurationPresentation")) {}

std::optional<DevicePropertyValue> DeviceConfigurationPresentation::valueByName(const std::string& name) const {
  return configuration_.getValueByPropertyName(name);
}

// Without a rule the answer is visible and no script runs. With one, only a real boolean counts: a
// script that fails, returns nothing, or returns 1 or "true" gives an error.
PotentialResult<bool> DeviceConfigurationPresentation::isVisible(const std::optional<std::string>& rule) const {
  if (!rule) return PotentialResult<bool>::success(true);
  const auto context =
      JavascriptContextFactory::createWithAllExecutionVariables(configuration_, debugModeActive_, isPowered_, user_);
  const auto result = executor_->execute(JavascriptFunction{*rule}, context);
  if (!result.isSuccess() || !result.value()) return PotentialResult<bool>::error();
  if (const auto* b = std::get_if<bool>(&result.value()->value)) return PotentialResult<bool>::success(*b);
  return PotentialResult<bool>::error();
}

// Without a getDisplayValue script the value is read from a device property, otherwise it comes
// from the script. An error means the value could not be determined; a success without a value
// means there is nothing to show, such as a number that matches no enum key.
PotentialResult<ParameterValue> DeviceConfigurationPresentation::getParameterValue(const DisplayParameter& parameter) const {
  using R = PotentialResult<ParameterValue>;
  if (!parameter.getDisplayValue) {
    // Settled before any property lookup, so a warning needs no device value.
    if (parameter.displayType == DisplayType::warningType) {
      if (!parameter.displayTitle) return R::success(std::nullopt);
      return R::success(ParameterValue(*parameter.displayTitle));
    }
    // A single input names the property to read; with none or several, the parameter's own name is
    // used.
    const std::string propertyName =
        parameter.inputDeviceProperties.size() == 1 ? parameter.inputDeviceProperties.front().name : parameter.name;
    const auto raw = valueByName(propertyName);
    if (!raw) return R::error();
    if (parameter.displayType == DisplayType::enumType) {
      if (!parameter.enumValues) {
        logger_->error("Enum values missing on \"{Name}\".", {parameter.name});
        return R::error();
      }
      // The raw number is matched against the keys without scaling. With keys 0 and 1, a raw 1.0
      // gives the text of key 1, while 1.5 or a value that is no number ends in the empty success
      // below.
      const auto* number = std::get_if<NumberPropertyValue>(&*raw);
      if (number) {
        for (const auto& [key, text] : *parameter.enumValues)
          if (static_cast<double>(key) == number->value) return R::success(ParameterValue(text));
      }
      return R::success(std::nullopt);
    }
    if (parameter.displayType == DisplayType::numberType) {
      const auto property = configuration_.deviceProfile() ? configuration_.deviceProfile()->getDevicePropertyByName(propertyName)
                                                          : std::nullopt;
      const auto* number = std::get_if<NumberPropertyValue>(&*raw);
      if (!property || !number) return R::error();
      // Scaling comes before offset: raw 215 with scaling 0.1 and offset -5 gives 21.5 - 5 = 16.5.
      // A missing scaling counts as 1 and a missing offset as 0, but without the property itself
      // the line above refuses, as the number could not be converted.
      return R::success(ParameterValue(number->value * property->scaling.value_or(1.0) + property->offset.value_or(0.0)));
    }
    return R::success(fromDeviceValue(*raw));
  }
  const auto context = JavascriptContextFactory::createForGetDisplayValue(configuration_, inputNames(parameter),
                                                                          debugModeActive_, isPowered_, user_);
  if (!context) {
    logger_->warning("Failed to execute getDisplayValue function on parameter \"{Name}\".", {parameter.name});
    return R::error();
  }
  const auto result = executor_->execute(JavascriptFunction{*parameter.getDisplayValue}, *context);
  if (!result.isSuccess()) {
    logger_->error("Failed to execute getDisplayValue function on parameter \"{Name}:\n{Rule}\".",
                   {parameter.name, *parameter.getDisplayValue});
    return R::error();
  }
  if (!result.value()) return R::success(std::nullopt);
  // For an enum the script returns the name of an enum text, not its key. An unknown name, another
  // result type or missing enumValues all give an empty success here.
  if (parameter.displayType == DisplayType::enumType) {
    const auto* name = std::get_if<std::string>(&result.value()->value);
    if (name && parameter.enumValues) {
      for (const auto& [key, text] : *parameter.enumValues)
        if (text.name == *name) return R::success(ParameterValue(text));
    }
    return R::success(std::nullopt);
  }
  return R::success(fromScriptValue(*result.value()));
}

PotentialResult<ParameterHealthState> DeviceConfigurationPresentation::getHealthStatus(const DisplayParameter& parameter,
                                                                                       const std::string& displayValue) const {
  using R = PotentialResult<ParameterHealthState>;
  // Gives the same error as a failing rule, but without a log entry.
  if (!parameter.getHealthStatus) return R::error();
  const auto context = JavascriptContextFactory::createForGetHealthStatus(configuration_, debugModeActive_, isPowered_,
                                                                          inputNames(parameter), ScriptValue(displayValue), user_);
  // A missing context is folded into the error of a failed script, so both reach the one log call
  // below.
  const auto result = context ? executor_->execute(JavascriptFunction{*parameter.getHealthStatus}, *context)
                              : PotentialResult<ScriptValue>::error();
  if (!result.isSuccess()) {
    logger_->error("Failed to execute getHealthStatus function on parameter \"{Name}:\n{Rule}\".",
                   {parameter.name, *parameter.getHealthStatus});
    return R::error();
  }
  // A script that ran but returned no text counts as an unknown state, not as a failure.
  const auto* text = result.value() ? std::get_if<std::string>(&result.value()->value) : nullptr;
  if (!text) return R::success(ParameterHealthState::unknown);
  return R::success(parameterHealthStateForIdentifier(*text));
}

// Succeeds only when the script yields a string. `what` does not affect the evaluation; it names
// the rule in the log.
PotentialResult<std::string> DeviceConfigurationPresentation::textRule(const std::string& rule, const std::string& what) const {
  const auto context =
      JavascriptContextFactory::createWithAllExecutionVariables(configuration_, debugModeActive_, isPowered_, user_);
  const auto result = executor_->execute(JavascriptFunction{rule}, context);
  if (result.isSuccess() && result.value()) {
    if (const auto* text = std::get_if<std::string>(&result.value()->value)) return PotentialResult<std::string>::success(*text);
  }
  // Keeps the failures apart in the log: a result of the wrong type shows its value, "null" stands
  // for a run without a result, and "failure" for a script that did not succeed.
  const std::string shown = result.isSuccess() ? (result.value() ? toString(*result.value()) : "null") : "failure";
  logger_->warning("Failed to execute " + what + " function - \"{Result}\"", {shown});
  return PotentialResult<std::string>::error();
}

PotentialResult<std::string> DeviceConfigurationPresentation::getParameterId(const std::string& rule) const {
  return textRule(rule, "getParameterId");
}

PotentialResult<std::string> DeviceConfigurationPresentation::getDeviceImage(const JavascriptFunctionData& rule) const {
  return textRule(rule.code, "getDeviceImage");
}

bool MapperHelper::isVisible(const std::optional<std::string>& rule, const DeviceConfigurationPresentation& presentation) {
  const auto result = presentation.isVisible(rule);
  return result.isSuccess() && result.value().value_or(false);
}

// An empty id can mean a failed rule or a rule that returned an empty text; the caller cannot tell
// them apart.
std::string MapperHelper::getParameterId(const std::string& rule, const DeviceConfigurationPresentation& presentation) {
  const auto result = presentation.getParameterId(rule);
  return result.isSuccess() ? result.value().value_or("") : "";
}

std::optional<std::string> MapperHelper::getDeviceImage(const DataWidget& widget,
                                                        const DeviceConfigurationPresentation& presentation) {
  const auto result = presentation.getDeviceImage(widget.getDeviceImage);
  return result.isSuccess() ? result.value() : std::nullopt;
}

}  // namespace halvex
