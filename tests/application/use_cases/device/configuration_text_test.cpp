/*
 * Checks the plain-text report of a device's configuration and the name of the file that holds it.
 * A hand-built screen model goes through GetDeviceConfigurationToSendUseCase with the English
 * texts and a fixed local time; one test compares the whole text, the next changes the model and
 * looks for fragments. The last test calls the file name functions directly and needs no model.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "application/use_cases/device/get_device_configuration_to_send_use_case.h"
#include "l10n/app_localizations_delegate.h"

namespace halvex {
namespace {

// The widget kind follows from the variant: a double becomes a number, and whatever else it holds,
// also std::monostate, becomes text.
DisplayParameterUiModel parameter(std::string name, std::string title, ParameterValue value,
                                  std::optional<std::string> unit = std::nullopt) {
  DisplayParameterUiModel model;
  model.displayParameter.name = std::move(name);
  model.displayTitle = TranslatedString::simple(title);
  model.value = std::move(value);
  // Asks model.value and not the argument, which has just been moved from.
  model.kind = std::holds_alternative<double>(model.value) ? WidgetType::number : WidgetType::text;
  if (unit) model.displayUnit = TranslatedString::simple(*unit);
  return model;
}

// Builds the moment from local calendar parts, so the expected "14:07" does not depend on the time
// zone of the machine. std::tm counts years from 1900 and months from 0: March 2024 becomes 124
// and 2.
std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // A negative value lets mktime work out daylight saving; the 0 left by the initialization would
  // claim standard time and move a summer time by an hour.
  parts.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

ProfileUiModel actuatorModel() {
  ProfileUiModel model;
  model.deviceType = "ACT-Compact 24";
  model.serialNumber = "12345-06789-101-202";
  model.dataWidgetUiModel.isDevicePowered = true;
  model.dataWidgetUiModel.kpiParameters = {parameter("Flow", "Air flow", 120.5, "m³/h"), parameter("Name", "Name", "Plant room")};
  model.dataWidgetUiModel.sections = {
      SectionUiModel{TranslatedString::simple("Limits"), {parameter("Max", "Maximum", 800.0, "m³/h")}},
      SectionUiModel{std::nullopt, {parameter("Mode", "Control mode", "Variable")}},
  };
  ShowScreenConfigurationUiModel network;
  network.identifier = parameter("NetworkScreen", "Network", std::monostate{});
  network.subtitle = TranslatedString::simple("Network");
  network.sections = {SectionUiModel{TranslatedString::simple("Address"), {parameter("Ip", "IP address", "10.0.0.7")}}};
  ShowScreenConfigurationUiModel commissioning;
  commissioning.identifier = parameter("CommissioningWorkflow", "Commissioning", std::monostate{});
  commissioning.subtitle = TranslatedString::simple("Commissioning");
  // The full comparison in the first test fails if this parameter or its screen gets into the
  // text.
  commissioning.sections = {SectionUiModel{std::nullopt, {parameter("Secret", "Hidden", "x")}}};
  model.showScreenConfigurationUiModels = std::vector{network, commissioning};
  return model;
}

TEST(ConfigurationText, FollowsTheScreenPanelByPanelWithoutTheCommissioningScreen) {
  const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  const auto model = actuatorModel();
  const auto text =
      GetDeviceConfigurationToSendUseCase({"Ovrella", "1.4.0+77.abc1234", *texts, model, {}, localTime(2024, 3, 5, 14, 7, 9)})
          .execute();
  // The exact text also fixes the layout: a section without a title has no "--" line, 800.0 is
  // written as 800, the seconds are dropped and no newline ends the report.
  EXPECT_EQ(text,
            "Ovrella\n1.4.0+77.abc1234\n\n"
            "ACT-Compact 24\n12345-06789-101-202\nDevice read powered\n05.03.2024 14:07\n\n"
            "[Data]\nAir flow: 120.5 m³/h\nName: Plant room\n\n"
            "[Network]\n--Address--\nIP address: 10.0.0.7\n\n"
            "[Device parameters]\n--Limits--\nMaximum: 800 m³/h\n\nControl mode: Variable");
}

TEST(ConfigurationText, EnergyAndHealthPanelsAppearOnlyWithParametersAndTheUsersUnitsAreUsed) {
  const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  auto model = actuatorModel();
  model.showScreenConfigurationUiModels.reset();
  model.dataWidgetUiModel.isDevicePowered = false;
  model.energyWidgetUiModel = EnergyWidgetUiModel{{parameter("Energy", "Energy total", 12.0, "kWh")}};
  // The health widget exists but its section has no parameters, so its heading must be missing.
  model.healthWidgetUiModel = HealthWidgetUiModel{SectionUiModel{std::nullopt, {}}};
  // The user's unit for air flow.
  DisplayedValueOf preferred = [](const DisplayParameterUiModel& p) {
    // Only the flow is replaced (120.5 m³/h / 3.6 = 33.47 l/s); the others fall back to the
    // model's own value, such as 12.0 shown as "12 kWh".
    if (p.displayParameter.name == "Flow") return DisplayedValue{"33.47", "l/s"};
    return modelValueAsShown("en")(p);
  };
  const auto text =
      GetDeviceConfigurationToSendUseCase({"Ovrella", "1", *texts, model, preferred, localTime(2024, 3, 5, 14, 7, 9)}).execute();
  EXPECT_NE(text.find("Device read without power"), std::string::npos);
  EXPECT_NE(text.find("[Data]\nAir flow: 33.47 l/s\n"), std::string::npos);
  // The two headings must follow each other directly, so neither the empty health panel nor the
  // removed network screen leaves anything between them.
  EXPECT_NE(text.find("[Energy]\nEnergy total: 12 kWh\n\n[Device parameters]"), std::string::npos);
  EXPECT_EQ(text.find("[Health]"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
}

TEST(ConfigurationText, FileNamesKeepOnlySafeCharactersOfTheDeviceTexts) {
  const auto at = localTime(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(configurationFileName("AB", "S1", at), "AB_S1_20240305_140709_Configuration.txt");
  EXPECT_EQ(configurationFileName("../../etc", "x y", at), ".._.._etc_x_y_20240305_140709_Configuration.txt");
  // Dots inside a text stay, but ".." alone must not survive as a name. Replacement works byte by
  // byte: the two UTF-8 bytes of the last letter in "Ventil\xC3\xA4" give two underscores.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {{"ACT-Compact 24", "ACT-Compact_24"}, {"..", "__"}, {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
               {"Ventil\xC3\xA4", "Ventil__"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(safeFileNamePart(c.text), c.expected) << c.text;
  EXPECT_EQ(safeFileNamePart(std::string(500, 'A')).size(), 64u);
}

}  // namespace
}  // namespace halvex
