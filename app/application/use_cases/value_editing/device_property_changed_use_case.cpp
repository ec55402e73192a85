/*
 * Handles one edit of a display parameter in two stages. execute picks a reader by display type,
 * which turns the entered value into the value the calculator expects, or into none when it is
 * unusable. A none ends the edit before the calculator is called; otherwise the calculator works
 * out the affected data points from that value, the configuration and the user's identity, and an
 * empty result becomes none as well. The readers take everything from input_ and do not change it.
 */
#include "application/use_cases/value_editing/device_property_changed_use_case.h"

#include "application/use_cases/value_editing/apply_max_length_use_case.h"
#include "shared/logging/logger_factory_instance.h"
#include "application/use_cases/value_editing/entered_number.h"
#include "domain/profiles/device_profile/ip_address_property.h"
#include "domain/units/unit_converter.h"

namespace halvex {
namespace {

std::string trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  // A text of blanks alone has no first character to keep, and substr from npos would throw.
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") + 1 - begin);
}

std::string enteredText(const ScriptValue& value) {
  if (const auto* text = std::get_if<std::string>(&value.value)) return *text;
  if (value.isNone()) return {};
  return toString(value);
}

// Accepts a double only when it is whole: 3.0 gives position 3, while 2.5 and NaN give none.
std::optional<int64_t> enteredPosition(const ScriptValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value.value)) return *i;
  if (const auto* d = std::get_if<double>(&value.value); d && std::floor(*d) == *d) return static_cast<int64_t>(*d);
  return std::nullopt;
}

}  // namespace

std::optional<JsUserIdentity> jsUserIdentityOf(const std::optional<cloud::HalvexCloudUserDto>& user) {
  if (!user) return std::nullopt;
  JsUserIdentity identity{user->id, user->email, {}};
  for (const auto role : user->roles.value_or(std::vector<cloud::HalvexCloudUserRole>{}))
    identity.roleCloudNames.push_back(cloud::ruleText(role));
  return identity;
}

// calculator_ takes the script executor from input_, so input_ must stay declared ahead of it in
// the class; members are built in declaration order.
DevicePropertyChangedUseCase::DevicePropertyChangedUseCase(Input input, logging::LoggerPtr logger,
                                                           logging::LoggerPtr calculatorLogger,
                                                           logging::LoggerPtr executorLogger)
    : input_(std::move(input)),
      logger_(logger ? logger : logging::LoggerFactoryInstance::getLoggerByName("DevicePropertyChangedUseCase")),
      calculator_(input_.javaScriptExecutor, std::move(calculatorLogger), std::move(executorLogger)) {}

std::optional<ChangeSet> DevicePropertyChangedUseCase::execute() const {
  std::optional<ScriptValue> value;
  // Button and warning rows take no input, so they leave value unset and end as none.
  switch (input_.parameter.displayType) {
    case DisplayType::enumType: value = optionValue(); break;
    case DisplayType::numberType: value = numberValue(); break;
    case DisplayType::stringType:
    case DisplayType::textType: value = textValue(); break;
    case DisplayType::buttonType:
    case DisplayType::warningType: break;
  }
  if (!value) return std::nullopt;
  auto changes = calculator_.computeAffectedPropertiesOfParameter(
      input_.configuration, input_.debugModeActive, input_.isDevicePowered, *value, input_.parameter,
      input_.returnIfSameValue, jsUserIdentityOf(input_.user));
  if (changes.empty()) return std::nullopt;
  return changes;
}

std::optional<ScriptValue> DevicePropertyChangedUseCase::optionValue() const {
  const auto& options = input_.parameter.enumValues;
  if (!options) return std::nullopt;
  // The rule interprets the label name itself.
  if (input_.parameter.setDeviceValues && !input_.parameter.setDeviceValues->empty()) return input_.newValue;
  if (const auto* label = std::get_if<std::string>(&input_.newValue.value)) {
    // The label must match exactly, case included, and the first match wins. What is passed on is
    // the option's key.
    for (const auto& [key, text] : *options)
      if (text.name == *label) return ScriptValue(key);
    logger_->error("No option of {Parameter} is labelled {Label}", {input_.parameter.name, *label});
    return std::nullopt;
  }
  const auto position = enteredPosition(input_.newValue);
  // Positions count from zero, so three options accept 0 to 2. The negative check must come before
  // the cast to size_t below, which would turn -1 into a huge index.
  if (!position || *position < 0 || *position >= static_cast<int64_t>(options->size())) {
    logger_->error("No option of {Parameter} at the chosen position", {input_.parameter.name});
    return std::nullopt;
  }
  return ScriptValue((*options)[static_cast<size_t>(*position)].first);
}

std::optional<ScriptValue> DevicePropertyChangedUseCase::numberValue() const {
  auto number = numberFromText(enteredText(input_.newValue));
  if (!number) return std::nullopt;
  const auto& parameter = input_.parameter;
  const units::UnitConverter converter(input_.unitSettings);
  // The profile states limits in its own unit, so they are brought into the unit the number was
  // entered in before the two are compared.
  const auto limit = [&](double profileValue) {
    return input_.valueIsInBaseUnit ? profileValue : converter.convert(parameter, profileValue);
  };
  // A number beyond a limit is moved to that limit, not refused. This has to happen before the
  // conversion back to the profile's unit, because limit() speaks the entered unit.
  if (parameter.maxValue && *number > limit(*parameter.maxValue)) number = limit(*parameter.maxValue);
  if (parameter.minValue && *number < limit(*parameter.minValue)) number = limit(*parameter.minValue);
  if (!input_.valueIsInBaseUnit) number = converter.unconvert(*number, parameter);
  const int digits = static_cast<int>(parameter.decimalDigits.value_or(0));
  // A parameter with its own rule gets the number in the profile's unit, rounded to the row's
  // decimals; offset and scaling are not applied to it here.
  if (parameter.setDeviceValues && !parameter.setDeviceValues->empty()) return ScriptValue(units::roundDouble(digits, *number));
  const auto property = parameter.property();
  const double offset = property && property->offset ? *property->offset : 0.0;
  const double scaling = property && property->scaling ? *property->scaling : 1.0;
  if (scaling == 0.0) {
    logger_->error("The data point of {Parameter} has a scaling of zero", {parameter.name});
    return std::nullopt;
  }
  // Inverts value = raw * scaling + offset: with offset 10 and scaling 0.5, an entered 25 becomes
  // raw 30.
  number = (*number - offset) / scaling;
  // Rounded once, to the data point's own step: a whole raw value, a fixpoint's decimal places,
  // else (a plain real) the row's decimals in the data point's unit.
  int step = digits;
  // The integer type is tested first, so it wins over a scaling: 21.54 with scaling 0.1 is 215.4
  // raw and is stored as 215.
  if (property && property->type == PropertyType::integer) step = 0;
  else if (property && property->scaling) step = static_cast<int>(property->decimalPlaces);
  return ScriptValue(units::roundDouble(step, *number));
}

std::optional<ScriptValue> DevicePropertyChangedUseCase::textValue() const {
  const auto text = trimmed(enteredText(input_.newValue));
  // Decided before the data point is looked at, so clearing a text is neither checked as an
  // address nor cut. Input of blanks alone counts as empty here.
  if (text.empty()) return input_.returnEmptyString ? std::optional<ScriptValue>(std::string()) : std::nullopt;
  const auto property = input_.parameter.property();
  if (!property) return std::nullopt;
  const auto coding = property->stringPropertyEncoderDecoder ? property->stringPropertyEncoderDecoder->name() : std::string();
  if (IpAddressPropertyExtension::holdsIpAddress(property->name, coding)) {
    // An address that cannot be written is refused, never replaced by 0.0.0.0 or emptied.
    if (!IpAddressPropertyExtension::isValidIpv4Text(text)) {
      logger_->warning("The text entered for {Parameter} is no IPv4 address", {input_.parameter.name});
      return std::nullopt;
    }
    // An address is passed on whole; the length cut below could turn it into a different text.
    return ScriptValue(text);
  }
  return ScriptValue(ApplyMaxLengthUseCase(text, input_.parameter.maxLength(), property->stringPropertyEncoderDecoder).execute());
}

}  // namespace halvex
