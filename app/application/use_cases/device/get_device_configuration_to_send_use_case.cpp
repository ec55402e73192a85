/*
 * Builds the readable text of a device view and the name of the file for it. The use case appends
 * line by line to one string: identification first, then the key values, the optional energy and
 * health panels, the optional screens and at last the device parameters. Each value goes through
 * one display function, either the caller's or modelValueAsShown, and the outer white space is
 * trimmed at the end.
 */
#include "application/use_cases/device/get_device_configuration_to_send_use_case.h"

#include <ctime>

namespace halvex {
namespace {

// Uses localtime_r, which fills the caller's struct instead of a shared static one. strftime
// answers 0 when the text does not fit, which would give an empty string; the two patterns used
// here need 16 and 15 characters of the 64.
std::string localTime(std::chrono::system_clock::time_point time, const char* pattern) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char buffer[64];
  const size_t length = std::strftime(buffer, sizeof buffer, pattern, &parts);
  return std::string(buffer, length);
}

std::string translated(const std::optional<TranslatedString>& text, const std::string& language) {
  return text ? text->inLanguage(language) : std::string();
}

}  // namespace

// The returned function holds its own copy of the language code, so it may be kept after this call
// has ended.
DisplayedValueOf modelValueAsShown(std::string languageCode) {
  return [languageCode](const DisplayParameterUiModel& model) {
    DisplayedValue shown;
    if (const auto* text = std::get_if<TranslatedString>(&model.value)) {
      shown.value = text->inLanguage(languageCode);
    } else {
      shown.value = textForm(model.value);
    }
    // A unit whose text is empty in this language is left unset, because the caller puts a space
    // before every unit that is set.
    if (model.kind == WidgetType::number && model.displayUnit && !model.displayUnit->inLanguage(languageCode).empty()) {
      shown.unit = model.displayUnit->inLanguage(languageCode);
    }
    return shown;
  };
}

std::string GetDeviceConfigurationToSendUseCase::execute() const {
  const auto& t = input_.texts;
  const std::string language = t.localeName();
  const DisplayedValueOf valueOf = input_.displayedValue ? input_.displayedValue : modelValueAsShown(language);
  const ProfileUiModel& model = input_.model;
  std::string out;
  const auto line = [&out](const std::string& text) { out += text + "\n"; };
  // Writes "Title: value unit" for each parameter and then one blank line, which parts the blocks
  // from each other. An empty list still writes the blank line.
  const auto block = [&](const std::vector<DisplayParameterUiModel>& parameters) {
    for (const auto& parameter : parameters) {
      const DisplayedValue shown = valueOf(parameter);
      line(translated(parameter.displayTitle, language) + ": " + shown.value + (shown.unit ? " " + *shown.unit : ""));
    }
    line("");
  };
  const auto sections = [&](const std::vector<SectionUiModel>& list) {
    for (const auto& section : list) {
      // A section without a title gets no heading, but its parameters are still written.
      if (section.title) line("--" + section.title->inLanguage(language) + "--");
      block(section.parameters);
    }
  };

  line(input_.appDisplayName);
  line(input_.versionText);
  line("");
  line(model.deviceType);
  line(model.serialNumber);
  line(std::string(model.dataWidgetUiModel.isDevicePowered ? t.deviceReadPowered() : t.deviceReadPowerless()));
  line(localTime(input_.now, "%d.%m.%Y %H:%M"));
  line("");
  line("[" + std::string(t.data()) + "]");
  block(model.dataWidgetUiModel.kpiParameters);
  if (model.energyWidgetUiModel && !model.energyWidgetUiModel->parameters.empty()) {
    line("[" + std::string(t.energy()) + "]");
    block(model.energyWidgetUiModel->parameters);
  }
  if (model.healthWidgetUiModel && !model.healthWidgetUiModel->section.parameters.empty()) {
    line("[" + std::string(t.deviceHealthViewTitle()) + "]");
    block(model.healthWidgetUiModel->section.parameters);
  }
  if (model.showScreenConfigurationUiModels) {
    for (const auto& screen : *model.showScreenConfigurationUiModels) {
      if (screen.identifier.displayParameter.name == "CommissioningWorkflow") continue;
      line("[" + translated(screen.subtitle, language) + "]");
      sections(screen.sections);
    }
  }
  line("[" + std::string(t.deviceViewDeviceParameters()) + "]");
  sections(model.dataWidgetUiModel.sections);

  // Removes the blank line the last block leaves, so the text ends without a line break. A text of
  // white space alone becomes empty.
  const auto first = out.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = out.find_last_not_of(" \t\r\n");
  return out.substr(first, last - first + 1);
}

// Works on bytes, not characters: a letter that takes two bytes in UTF-8 becomes "__" and uses two
// of the allowed length.
std::string safeFileNamePart(const std::string& text, size_t maxLength) {
  std::string out;
  for (unsigned char c : text) {
    if (out.size() >= maxLength) break;
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    out += safe ? static_cast<char>(c) : '_';
  }
  // A name of dots alone would name a folder.
  if (out.find_first_not_of('.') == std::string::npos) out = std::string(out.size(), '_');
  return out;
}

// Each device text is cleaned on its own, so the separators and the ending are not cut off by the
// length limit: "AB/1" and "12 34" begin the name with "AB_1_12_34_".
std::string configurationFileName(const std::string& deviceTypeForFileName, const std::string& serialNumber,
                                  std::chrono::system_clock::time_point time) {
  return safeFileNamePart(deviceTypeForFileName) + "_" + safeFileNamePart(serialNumber) + "_" + localTime(time, "%Y%m%d_%H%M%S") +
         "_Configuration.txt";
}

}  // namespace halvex
