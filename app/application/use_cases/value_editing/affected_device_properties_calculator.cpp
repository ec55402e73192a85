/*
 * Turns one edited value into the set of data points to write. When the parameter has a
 * setDeviceValues rule, the rule is run and its outputs become the candidates; otherwise the
 * single input property takes the new value itself. Each candidate is looked up by name in the
 * configuration, dropped if unchanged unless the caller asks for it, and converted to its
 * property's type. A failed rule, a none value or a failed conversion ends in an empty ChangeSet,
 * and the log tells the reason.
 */
#include "application/use_cases/value_editing/affected_device_properties_calculator.h"

#include <charconv>
#include <cmath>

#include "application/use_cases/value_editing/apply_max_length_use_case.h"
#include "shared/logging/logger_factory_instance.h"
#include "application/use_cases/value_editing/entered_number.h"
#include "domain/units/unit_converter.h"
#include "shared/exceptions/halvex_exception.h"

namespace halvex {
namespace {

// Loggers are optional in the constructors; a null one is replaced here, so the methods can log
// without a check.
logging::LoggerPtr orNamed(logging::LoggerPtr logger, const char* name) {
  return logger ? logger : logging::LoggerFactoryInstance::getLoggerByName(name);
}

// Only for log messages: names a and b give "{a, b}", no names give "{}".
std::string bracedSet(const std::vector<std::string>& names) {
  std::string out = "{";
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
  return out + "}";
}

// A rule's or an input's value as text: texts as they are, numbers in their shortest form.
std::string textOf(const ScriptValue& value) {
  // Strings are returned directly and do not pass through toString, which serves the other kinds
  // of value.
  if (const auto* text = std::get_if<std::string>(&value.value)) return *text;
  return toString(value);
}

// Numbers are compared by value, so different spellings of one number count as the same. An entry
// that is no number counts as different, which lets it go on to typedValue and be refused there.
bool sameValue(const ScriptValue& entered, const DevicePropertyValue& current) {
  if (const auto* number = std::get_if<NumberPropertyValue>(&current)) {
    const auto enteredNumber = numberFromText(textOf(entered));
    return enteredNumber && *enteredNumber == number->value;
  }
  // A none value equals nothing, not even a current value whose text happens to match.
  return !entered.isNone() && textOf(entered) == toString(current);
}

}  // namespace

std::vector<std::string> uniqueNamesOf(const std::vector<DeviceProperty>& properties) {
  std::vector<std::string> names;
  for (const auto& p : properties)
    if (std::find(names.begin(), names.end(), p.name) == names.end()) names.push_back(p.name);
  return names;
}

SetDeviceValuesExecutor::SetDeviceValuesExecutor(std::shared_ptr<IJavaScriptExecutor> executor, logging::LoggerPtr logger)
    : executor_(std::move(executor)), logger_(orNamed(std::move(logger), "SetDeviceValuesExecutor")) {}

PotentialResult<RuleOutputs> SetDeviceValuesExecutor::executeFor(const DeviceConfiguration& configuration,
                                                                 const std::vector<std::string>& inputNames,
                                                                 bool debugModeActive, bool isDevicePowered,
                                                                 const ScriptValue& newValue,
                                                                 const std::vector<std::string>& outputNames,
                                                                 const std::string& rule,
                                                                 const std::optional<JsUserIdentity>& user) const {
  const auto context = JavascriptContextFactory::createForSetDeviceValues(configuration, newValue, inputNames,
                                                                          debugModeActive, isDevicePowered, user);
  if (!context) {
    logger_->warning("Failed to execute setDeviceValues: JS context could not be created.");
    return PotentialResult<RuleOutputs>::error();
  }
  // A missing executor is treated like a failed run, so both end in the same warning and error
  // below.
  const auto run = executor_ ? executor_->executeWithSideEffects(JavascriptFunction{rule}, *context)
                             : PotentialResult<JavascriptVariableSet>::error();
  if (!run.isSuccess() || !run.value()) {
    logger_->warning("Failed to execute setDeviceValues: JS execution failed.");
    return PotentialResult<RuleOutputs>::error();
  }
  RuleOutputs outputs;
  std::vector<std::string> returnedNames;
  // Collected only so that the warning below can name what the rule did return.
  for (const auto& variable : *run.value()) returnedNames.push_back(variable.name);
  // Walks the expected names rather than the returned variables, so the outputs come in the
  // expected order and extra variables are ignored.
  for (const auto& name : outputNames) {
    const auto it = std::find_if(run.value()->begin(), run.value()->end(),
                                 [&name](const JavascriptVariable& v) { return v.name == name; });
    // One missing output discards those already gathered, so a caller never gets a partial result.
    if (it == run.value()->end()) {
      logger_->warning("Not all outputDeviceProperties ({Outputs}) were included in injected JS variables ({Variables})",
                       {bracedSet(outputNames), bracedSet(returnedNames)});
      logger_->warning("Failed to execute setDeviceValues: mismatch between expected outputDeviceProperties and JS variables.");
      return PotentialResult<RuleOutputs>::error();
    }
    outputs.emplace_back(name, it->value);
  }
  return PotentialResult<RuleOutputs>::success(std::move(outputs));
}

AffectedDevicePropertiesCalculator::AffectedDevicePropertiesCalculator(std::shared_ptr<IJavaScriptExecutor> executor,
                                                                       logging::LoggerPtr logger,
                                                                       logging::LoggerPtr executorLogger)
    : executor_(std::move(executor), std::move(executorLogger)),
      logger_(orNamed(std::move(logger), "AffectedDevicePropertiesCalculator")) {}

ChangeSet AffectedDevicePropertiesCalculator::computeAffectedPropertiesOfParameter(
    const DeviceConfiguration& configuration, bool debugModeActive, bool isDevicePowered, const ScriptValue& newValue,
    const DisplayParameter& parameter, bool returnIfSameValue, const std::optional<JsUserIdentity>& user) const {
  // An empty rule text counts as no rule, just like an absent one.
  const bool hasRule = parameter.setDeviceValues && !parameter.setDeviceValues->empty();
  const auto inputNames = uniqueNamesOf(parameter.inputDeviceProperties);
  std::optional<std::string> propertyName;
  if (!hasRule) {
    // The names are already unique, so two properties sharing a name count as one input. With none
    // or several, propertyName stays unset and computeAffectedProperties returns an empty set.
    if (inputNames.size() == 1) propertyName = inputNames.front();
    else logger_->error("Multiple input properties defined, but setDeviceValues is null");
  }
  // Designated initializers have to follow the declaration order of Request, so a field moved
  // there must be moved here too.
  return computeAffectedProperties(configuration, {.inputNames = inputNames,
                                                   .debugModeActive = debugModeActive,
                                                   .isDevicePowered = isDevicePowered,
                                                   .outputNames = uniqueNamesOf(parameter.outputDeviceProperties),
                                                   .rule = hasRule ? parameter.setDeviceValues : std::nullopt,
                                                   .user = user,
                                                   .newValue = newValue,
                                                   .propertyName = propertyName,
                                                   .returnIfSameValue = returnIfSameValue});
}

// A rule takes precedence over propertyName; with neither, the result is empty. An empty set
// therefore can mean a refused edit as well as one that changes nothing.
ChangeSet AffectedDevicePropertiesCalculator::computeAffectedProperties(const DeviceConfiguration& configuration,
                                                                        const Request& request) const {
  RuleOutputs values;
  if (request.rule) {
    const auto run = executor_.executeFor(configuration, request.inputNames, request.debugModeActive,
                                          request.isDevicePowered, request.newValue, request.outputNames, *request.rule,
                                          request.user);
    // A failed run leaves values empty, so both loops below do nothing and an empty set is
    // returned.
    if (run.isSuccess() && run.value()) values = *run.value();
  } else if (request.propertyName) {
    values.emplace_back(*request.propertyName, request.newValue);
  }
  // Checked for all values before any change is built: with outputs a = 5 and b = none, a is not
  // written either.
  for (const auto& [name, value] : values) {
    if (value.isNone()) {
      logger_->debug("One or more affected properties are set to null, returning an empty ChangeSet");
      return {};
    }
  }
  ChangeSet changes;
  const auto& current = configuration.propertyToValue();
  for (const auto& [name, value] : values) {
    // The rule's outputs carry only names, so the configuration supplies the full property with
    // the type, decimals and byte length that typedValue needs.
    const auto entry = std::find_if(current.begin(), current.end(),
                                    [&name](const PropertyToValueMap::Entry& e) { return e.first.name == name; });
    if (entry == current.end()) {
      logger_->error("Unable to find property {Name} in configuration. It will be skipped", {name});
      continue;
    }
    // Compares the entered value before rounding: 20.6 against a current integer 21 still counts
    // as a change, though it is then set as 21.
    if (!request.returnIfSameValue && sameValue(value, entry->second)) continue;
    auto typed = typedValue(entry->first, value);
    // A value the data point cannot take refuses the whole edit rather than writing part of it.
    if (!typed) return {};
    changes.set(entry->first, std::move(*typed));
  }
  return changes;
}

// Reads the value as text first, so a number typed as a string and one computed by a rule take the
// same path. Returns nullopt on a value the type cannot hold, which makes the caller give up the
// edit.
std::optional<DevicePropertyValue> AffectedDevicePropertiesCalculator::typedValue(const DeviceProperty& property,
                                                                                 const ScriptValue& value) const {
  switch (property.type) {
    case PropertyType::integer: {
      const auto number = numberFromText(textOf(value));
      if (!number) {
        logger_->error("The value for {Name} is not a number", {property.name});
        return std::nullopt;
      }
      // std::round takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
      return NumberPropertyValue{std::round(*number)};
    }
    case PropertyType::real: {
      const auto number = numberFromText(textOf(value));
      if (!number) {
        logger_->error("The value for {Name} is not a number", {property.name});
        return std::nullopt;
      }
      // A plain real has no decimal places of its own (0 means none given): it keeps the number.
      if (!property.scaling && property.decimalPlaces == 0) return NumberPropertyValue{*number};
      // With decimalPlaces 1, 21.26 becomes 21.3. A scaled real with 0 decimal places also gets
      // here and is rounded to a whole number, 21.6 to 22.
      return NumberPropertyValue{units::roundDouble(static_cast<int>(property.decimalPlaces), *number)};
    }
    case PropertyType::string:
      // Text that is too long is shortened rather than refused, unlike bad numbers and serial
      // numbers.
      return StringPropertyValue{
          ApplyMaxLengthUseCase(textOf(value), property.numberOfBytes, property.stringPropertyEncoderDecoder).execute()};
    case PropertyType::serial:
      // A parsing exception is turned into nullopt here, so a malformed serial number refuses the
      // edit instead of escaping to the caller.
      try {
        return SerialNumberPropertyValue{SerialNumber::fromString(textOf(value))};
      } catch (const std::exception&) {
        logger_->error("Serial Number read from device is invalid");
        return std::nullopt;
      }
  }
  // Reached only by a type outside the cases above, as each of them returns.
  return std::nullopt;
}

}  // namespace halvex
