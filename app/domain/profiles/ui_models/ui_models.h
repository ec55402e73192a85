#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "domain/device/serial_number.h"
#include "domain/profiles/device_profile/property_enums.h"
#include "domain/profiles/ui_profile/display_parameter.h"
#include "domain/profiles/ui_profile/translated_string.h"

namespace halvex {

// A value shown for a parameter: none, a number, a text, a serial number or a translated text.
using ParameterValue = std::variant<std::monostate, double, std::string, SerialNumber, TranslatedString>;
std::string textForm(const ParameterValue& value);

// The kind of UI model a display type becomes.
enum class WidgetType { button, comment, optionsList, number, text, warning, defaultType };
WidgetType widgetTypeOf(DisplayType type);

struct ParameterDescription {
  TranslatedString title;
  std::optional<TranslatedString> text;
  std::optional<std::string> imagePath;  // "assets/images/<image>.png"
  bool operator==(const ParameterDescription&) const = default;
};

// What a screen renders for one display parameter. Fields a kind does not use stay empty.
struct DisplayParameterUiModel {
  WidgetType kind = WidgetType::number;
  DisplayParameter displayParameter;
  std::optional<TranslatedString> displayTitle;
  ParameterValue value;
  bool editable = false;
  std::optional<TranslatedString> inputHint;
  std::optional<ParameterHealthState> healthStatus;
  std::optional<ParameterDescription> parameterDescription;
  bool isVisible = true;
  bool isEnabled = true;
  // Number
  std::optional<TranslatedString> displayUnit;
  int64_t decimalDigits = 0;
  // Options list
  std::vector<TranslatedString> options;
  // Button
  std::optional<ButtonAction> buttonAction;

  bool hasValue() const { return !std::holds_alternative<std::monostate>(value); }
  bool operator==(const DisplayParameterUiModel&) const = default;
};

struct SectionUiModel {
  std::optional<TranslatedString> title;
  std::vector<DisplayParameterUiModel> parameters;
  bool operator==(const SectionUiModel&) const = default;
};

struct DataWidgetUiModel {
  std::vector<SectionUiModel> sections;
  std::vector<DisplayParameterUiModel> kpiParameters;
  std::optional<std::string> deviceImage;
  bool isDevicePowered = false;
};
struct HealthWidgetUiModel {
  SectionUiModel section;
};
struct EnergyWidgetUiModel {
  std::vector<DisplayParameterUiModel> parameters;
};
struct FeaturesWidgetUiModel {
  std::vector<SectionUiModel> sections;
  std::vector<DisplayParameterUiModel> parameters() const;
};

}  // namespace halvex
