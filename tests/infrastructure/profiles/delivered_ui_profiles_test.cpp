/*
 * Runs the delivered device and UI profiles through the program's own repositories, validators and
 * model builder, and checks what a user would be offered. The fixture loads profiles by name, and
 * its build method gives chosen data points a value, leaves the others unread and returns the
 * finished UI model. Some tests go over the whole set, for validation and the kinds of
 * configuration found; others take single profiles and check workflow models, feature buttons,
 * units and visibility. Expected names and counts follow the delivered files, so a changed profile
 * can call for a change here.
 */
#include <gtest/gtest.h>

#include <map>

#include "application/javascript/jshint_javascript_validator.h"
#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "application/profiles/ui_profile/repository_compatible_profiles.h"
#include "application/profiles/ui_profile/yaml_parser.h"
#include "domain/profiles/validation/guided_workflow_validators.h"
#include "domain/profiles/validation/ui_profile_validator.h"
#include "domain/units/unit_converter.h"
#include "domain/workflows/rs485_parameters.h"
#include "infrastructure/data_provider/device_profile_repository_impl.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"

namespace halvex {
namespace {

using test::runTask;

// Fixed answers to the two callbacks DeviceProfileRepositoryImpl is built with, so no setting or
// folder of the machine comes in through them.
QCoro::Task<bool> off() { co_return false; }
QCoro::Task<std::filesystem::path> noFolder() { co_return std::filesystem::path(); }
// The loader lives in the coroutine's frame, so awaiting the load here keeps it alive until the
// text is there.
QCoro::Task<std::string> deliveredJsHint() {
  files::RootBundleAssetLoader loader;
  co_return co_await loader.loadAsset("assets/jshint.js");
}

// The delivered profiles through the program's own repositories.
class DeliveredUiProfiles : public ::testing::Test {
protected:
  DeviceProfilePtr deviceProfile(const std::string& name) { return runTask(deviceProfiles->loadInternalProfile(name)); }
  // Throws because a helper that returns a value cannot use ASSERT; GoogleTest reports the
  // exception as a failure of the test.
  UiProfile uiProfile(const std::string& name) {
    auto profile = runTask(uiProfiles->loadInternalProfile(deviceProfile(name), name));
    if (!profile) throw std::runtime_error("no delivered UI profile " + name);
    return *profile;
  }
  // The profile as its YAML says it, before it becomes a UiProfile. UiProfileDtoValidator works on
  // this form, and calibrationConfiguration is looked up in it.
  UiProfileDto dto(const std::string& name) {
    YamlParser parser(assets);
    return runTask(parser.read(std::string(kUiProfilesAssetFolder) + "/" + name + ".yaml", ""));
  }
  // Builds the UI model of a device whose read gave just these values. A data point not named
  // stays without a value, which is how the tests show one not read yet. The names must exist in
  // the device profile, since the property found is dereferenced at once.
  ProfileUiModel build(const std::string& name, const std::vector<std::pair<std::string, double>>& numbers,
                       const std::vector<std::pair<std::string, DevicePropertyValue>>& others = {},
                       units::UnitSettings unitSettings = {}) {
    const auto device = deviceProfile(name);
    PropertyToValueMap values;
    for (const auto& [property, value] : numbers) values.set(*device->getDevicePropertyByName(property), NumberPropertyValue{value});
    for (const auto& [property, value] : others) values.set(*device->getDevicePropertyByName(property), value);
    auto metadata = std::make_shared<DeviceMetadata>("T", SerialNumber::unknown(), true, DeviceProfileOrigin::assets);
    auto logger = std::make_shared<test::RecordingLogger>();
    // The channel is the service plug for each profile built here, the NFC ones too, so access
    // through the tag has to be asked of the device profile itself.
    BuildProfileUiModelUseCase::Input input{std::make_shared<JavaScriptExecutor>(JavaScriptLimits{}, logger),
                                            DeviceConfiguration(metadata, device, PhysicalChannel::servicePlug, values),
                                            uiProfile(name), true, std::move(unitSettings)};
    // A fixed locale keeps the rounded numbers the same whatever the machine's own is.
    return BuildProfileUiModelUseCase(input, std::make_shared<units::LocalizedNumberRounder>(
                                                 [] { return std::string("en-US"); }, logger))
        .execute();
  }

  // Order matters from here on: deviceProfiles is built from assets, and compatible from both
  // repositories, so each has to be declared after what it uses.
  std::shared_ptr<files::RootBundleAssetLoader> assets = std::make_shared<files::RootBundleAssetLoader>();
  std::shared_ptr<DeviceProfileRepositoryImpl> deviceProfiles = std::make_shared<DeviceProfileRepositoryImpl>(
      &off, std::make_shared<PartialModelRepositoryImpl>(assets, std::make_shared<files::FileAssetLoader>(), &noFolder));
  std::shared_ptr<UiProfileRepositoryImpl> uiProfiles = UiProfileRepositoryImpl::deliveredOnly();
  std::shared_ptr<CompatibleProfiles> compatible = std::make_shared<RepositoryCompatibleProfiles>(deviceProfiles, uiProfiles);
  JsHintJavaScriptValidator javaScript{&deliveredJsHint};
};

// Every delivered device profile has a delivered UI profile, and each passes the checks the program
// makes of external profiles, the Trivex comparison with the delivered compatible profiles included.
TEST_F(DeliveredUiProfiles, EveryDeviceProfileHasOneThatPassesValidation) {
  const auto names = runTask(deviceProfiles->getInternalProfileNames());
  // Without a lower bound an empty list of names would pass the loop below with nothing checked.
  ASSERT_GE(names.size(), 4u);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto device = deviceProfile(name);
    ASSERT_TRUE(device);
    const auto profile = uiProfile(name);
    EXPECT_FALSE(profile.isGenerated());
    EXPECT_FALSE(profile.parameters().empty());
    // The YAML form and the built profile are checked separately; comparing with an empty list
    // makes a failure print the violations.
    EXPECT_EQ(runTask(UiProfileDtoValidator(dto(name), *device, javaScript).validate()), std::vector<std::string>{});
    EXPECT_EQ(runTask(ProfileValidator::validateUiProfile(profile, *device, javaScript, compatible)), std::vector<std::string>{});
  }
}

TEST_F(DeliveredUiProfiles, CarryEveryKindOfConfigurationBetweenThem) {
  // Profile names by the kind of configuration they carry. A kind gets a key only once a profile
  // has it, so one that no profile carries any more is missing from the list at the end.
  std::map<std::string, std::vector<std::string>> carriers;
  for (const auto& name : runTask(deviceProfiles->getInternalProfileNames())) {
    const auto c = uiProfile(name).configurations();
    const auto add = [&](const char* kind, bool present) {
      if (present) carriers[kind].push_back(name);
    };
    // An empty list counts as absent, as does a reset or restart configuration without its
    // parameter.
    add("configuredWorkflows", c.configuredWorkflows && !c.configuredWorkflows->empty());
    add("showScreenConfigurations", c.showScreenConfigurations && !c.showScreenConfigurations->empty());
    add("midActivationConfiguration", c.midActivationConfiguration.has_value());
    add("midReportConfiguration", c.midReportConfiguration.has_value());
    add("trendConfiguration", c.trendConfiguration.has_value());
    add("simpleCommissioningConfiguration", c.copyPasteConfiguration.has_value());
    add("resetConfiguration", c.resetConfiguration && c.resetConfiguration->resetConfigurationParameter);
    add("restartDeviceConfiguration", c.restartDeviceConfiguration && c.restartDeviceConfiguration->restartDeviceParameter);
    add("disableNfcConfiguration", c.disableNfcConfiguration.has_value());
    add("poeActivationWorkflow", c.poeActivationWorkflow.has_value());
    add("trivexCommissioningConfiguration", c.trivexCommissioningConfiguration.has_value());
    add("preCommissioningConfiguration", c.preCommissioningConfiguration.has_value());
    add("activeVavCalibrationConfiguration", c.activeVavCalibrationConfiguration.has_value());
    add("calibrationConfiguration", dto(name).configurations.calibrationConfiguration.has_value());
  }
  // std::map walks its keys in sorted order, so the expected names below have to stand
  // alphabetically.
  std::vector<std::string> kinds;
  for (const auto& [kind, names] : carriers) kinds.push_back(kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{
                       "activeVavCalibrationConfiguration", "calibrationConfiguration", "configuredWorkflows",
                       "disableNfcConfiguration", "midActivationConfiguration", "midReportConfiguration",
                       "poeActivationWorkflow", "preCommissioningConfiguration", "resetConfiguration",
                       "restartDeviceConfiguration", "showScreenConfigurations", "simpleCommissioningConfiguration",
                       "trendConfiguration", "trivexCommissioningConfiguration"}));
}

// The actuator's twin-damper workflow accepts the VAV compact controller as second device: the
// check loads that delivered profile and finds the same parameters on the same data points.
TEST_F(DeliveredUiProfiles, TrivexWorkflowIsComparedWithTheSecondDeliveredProfile) {
  const std::string name = "PROFILE_DDV_01_000001";
  const auto device = deviceProfile(name);
  const auto profile = uiProfile(name);
  const auto& trivex = *profile.configurations().trivexCommissioningConfiguration;
  ASSERT_EQ(trivex.workflows.at(1).compatibleProfiles->at(0).profileName(), "PROFILE_DDV_01_000002");
  // The validators are called directly below, so the test readies the JavaScript checker itself.
  runTask(javaScript.init());

  // Puts one version in place of the twin-damper workflow's compatible profiles and returns the
  // violations found. The change is made on a copy and the validator is new each time, so no call
  // sees the outcome of another.
  const auto violationsWith = [&](TrivexDhvDdv version) {
    auto changed = trivex;
    changed.workflows.at(1).compatibleProfiles = std::vector<TrivexDhvDdv>{version};
    UiProfileValidator validator(profile, javaScript, *device, compatible);
    runTask(WorkflowConfigurationValidators::trivexCompatibility(validator, changed, *compatible));
    return validator.violations();
  };
  EXPECT_EQ(violationsWith({1, 2}), std::vector<std::string>{});
  const std::string head = "UiProfileValidator violation - Trivex workflow not compatible: twinDamper Display parameter: ";
  // A profile name holds the numbers in hexadecimal: 3 and 0x210 give PROFILE_DDV_03_000210. That
  // profile can be loaded but lacks three of the workflow's display parameters, and each gives its
  // own violation.
  EXPECT_EQ(violationsWith({3, 0x210}), (std::vector<std::string>{
                                            head + "SetPoint not found in compatible profile PROFILE_DDV_03_000210",
                                            head + "AirflowMax not found in compatible profile PROFILE_DDV_03_000210",
                                            head + "TorqueLevel not found in compatible profile PROFILE_DDV_03_000210"}));
  // No device profile is found for this version, so there is one violation for the profile and
  // none for its parameters.
  EXPECT_EQ(violationsWith({1, 3}), std::vector<std::string>{"UiProfileValidator violation - Trivex workflow not compatible: could "
                                                             "not find compatible device profile: PROFILE_DDV_01_000003"});
}

TEST_F(DeliveredUiProfiles, WorkflowModelsOfTheDeliveredProfiles) {
  // MID activation once the meter's check and lock data points hold values (a read gives them).
  const std::vector<std::pair<std::string, double>> meter = {
      {"MidLockState", 0}, {"MidActivation", 0}, {"MidCommissioningTime", 0}, {"MidMeterType", 1}};
  const auto mid = build("PROFILE_DDV_03_000210", meter);
  ASSERT_TRUE(mid.midActivationUiModel);
  EXPECT_EQ(mid.midActivationUiModel->activateDevice.displayParameter.name, "MidActivation");
  // The value that activates, not the 0 the data point was given above.
  EXPECT_EQ(mid.midActivationUiModel->activateDeviceValue, 1);
  // Takes out MidLockState, the first entry; the rest stays, so the missing lock value alone is
  // what removes the activation model.
  auto unread = meter;
  unread.erase(unread.begin());
  EXPECT_FALSE(build("PROFILE_DDV_03_000210", unread).midActivationUiModel) << "no lock indicator, no activation";
  ASSERT_TRUE(mid.midReportUiModel);
  EXPECT_EQ(mid.midReportUiModel->templates.size(), 2u);

  const auto actuator = build("PROFILE_DDV_01_000001", {{"ControlMode", 1}, {"SetPoint", 50}, {"TorqueLevel", 2}});
  ASSERT_TRUE(actuator.trivexCommissioningUiModel);
  ASSERT_EQ(actuator.trivexCommissioningUiModel->workflows.size(), 2u);
  // Index 1 is the twin-damper workflow, the entry whose compatible profiles the test above
  // replaces. Its second override sets ControlMode to 1.
  const auto& twin = actuator.trivexCommissioningUiModel->workflows[1];
  EXPECT_EQ(twin.overrides.size(), 2u);
  EXPECT_EQ(twin.overrides[1].get(*deviceProfile("PROFILE_DDV_01_000001")->getDevicePropertyByName("ControlMode")),
            DevicePropertyValue(NumberPropertyValue{1.0}));
  ASSERT_TRUE(actuator.configuredWorkflowUiModels);
  EXPECT_EQ(actuator.configuredWorkflowUiModels->at(0).steps.size(), 4u);
  ASSERT_TRUE(actuator.showScreenConfigurationUiModels);
  EXPECT_EQ(actuator.showScreenConfigurationUiModels->at(0).identifier.displayParameter.name, "NetworkSettings");
  ASSERT_TRUE(actuator.preCommissioningUiModel);
  EXPECT_EQ(actuator.preCommissioningUiModel->sectionsLeft.at(0).parameters.size(), 3u);  // the values read

  // One value is enough for both models: ModulePoeEnabled has none here, and the PoE workflow is
  // there all the same.
  const auto vav = build("PROFILE_DDV_01_000002", {{"MotorMode", 0}});
  ASSERT_TRUE(vav.activeVavCalibrationUiModel);
  EXPECT_EQ(vav.activeVavCalibrationUiModel->stopMotorParameter.options.at(1).en, "Stopped");
  ASSERT_TRUE(vav.poeActivationWorkflowUiModel);
  EXPECT_EQ(vav.poeActivationWorkflowUiModel->parameter.displayParameter.name, "ModulePoeEnabled");
}

// The NFC devices' features panels: the actuator's live trend over its powered tag's tunnel (on
// the set point, readable there), the VAV controller's switch-off of
// its NFC interface through a data point the powered device takes over the tunnel.
TEST_F(DeliveredUiProfiles, TheNfcDevicesOfferTheirWorkflowsInTheFeaturesPanel) {
  // The button actions in the panel's order, rows without one left out. A model without a features
  // panel gives an empty list, so the comparison fails and nothing empty is dereferenced.
  const auto actions = [](const ProfileUiModel& model) {
    std::vector<ButtonAction> out;
    if (model.featuresWidgetUiModel)
      for (const auto& parameter : model.featuresWidgetUiModel->parameters())
        if (parameter.buttonAction) out.push_back(*parameter.buttonAction);
    return out;
  };
  const auto actuator = build("PROFILE_DDV_04_0A01FF", {{"SetPoint", 4250}});
  EXPECT_EQ(actions(actuator), std::vector<ButtonAction>{ButtonAction::liveTrend});
  ASSERT_TRUE(actuator.liveTrendWorkflowUiModel);
  EXPECT_EQ(actuator.liveTrendWorkflowUiModel->interval, std::chrono::seconds(2));
  ASSERT_EQ(actuator.liveTrendWorkflowUiModel->predefinedDatapointGroups.size(), 1u);
  const auto actuatorProfile = deviceProfile("PROFILE_DDV_04_0A01FF");
  // The trend samples these points through the tag, so one that NFC cannot reach would leave it
  // without readings.
  for (const auto& point : actuator.liveTrendWorkflowUiModel->predefinedDatapointGroups[0].datapoints)
    EXPECT_TRUE(actuatorProfile->getDevicePropertyByName(point.parameter.displayParameter.name)->availableOverPhysicalChannel(PhysicalChannel::nfc))
        << point.parameter.displayParameter.name << " cannot be sampled through the tag";

  const auto vav = build("PROFILE_DDV_02_000105", {{"VolumeFlowMax", 1200}, {"NfcSilence", 0}});
  EXPECT_EQ(actions(vav), std::vector<ButtonAction>{ButtonAction::disableNfc});
  // The name and the value come from the UI profile and are held against the device profile, so
  // the two files cannot drift apart: the value written must be the one that silences the chip.
  const auto disable = uiProfile("PROFILE_DDV_02_000105").configurations().disableNfcConfiguration;
  ASSERT_TRUE(disable);
  const auto silence = deviceProfile("PROFILE_DDV_02_000105")->getDevicePropertyByName(disable->disableNfcParameter.name);
  ASSERT_TRUE(silence);
  EXPECT_EQ(silence->nfcChipSilenceTriggerValue, static_cast<int64_t>(disable->disableNfcParameterValue));
  // Write access over NFC is needed because the switch-off is itself sent through that interface.
  EXPECT_EQ(silence->getQvBusAccessMode(PhysicalChannel::nfc), AccessMode::availableReadWrite);
}

// The devices that carry an RS-485 communication module offer its settings among their features,
// and their profile holds every text the settings screen and the production file's RS-485 columns
// look up; the others offer no such button.
TEST_F(DeliveredUiProfiles, OfferTheRs485SettingsWhereADeviceCarriesTheModule) {
  // One entry for each matching button, so a profile that offered the settings twice would be
  // listed twice.
  std::vector<std::string> offering;
  for (const auto& name : runTask(deviceProfiles->getInternalProfileNames())) {
    SCOPED_TRACE(name);
    const auto profile = uiProfile(name);
    if (!profile.featuresWidget()) continue;
    for (const auto& parameter : profile.featuresWidget()->parameters()) {
      // A parameter without a button action compares unequal too and is passed over.
      if (parameter.buttonAction != ButtonAction::rs485) continue;
      offering.push_back(name);
      // The parameters made are dropped; the call is there for its text lookups, whose failure
      // would show as an exception.
      EXPECT_NO_THROW(Rs485ParametersFactory::create(profile.translatedStringAdapter()));
      ASSERT_TRUE(parameter.displayTitle);
      EXPECT_EQ(parameter.displayTitle->en, "RS-485 communication");
    }
  }
  EXPECT_EQ(offering, (std::vector<std::string>{"PROFILE_DDV_01_000001"}));
  const auto rule = uiProfile("PROFILE_DDV_01_000001").configurations().preCommissioningConfiguration->shouldWriteRs485CommunicationParameters;
  EXPECT_TRUE(rule.has_value()) << "pre-commissioning writes the module of the same device type";
}

// The VAV controller's dialog switches PoE to the opposite of its state whichever PoE button opened
// it, so its features offer the button of the change that applies, and only that one; a module
// not read yet offers switching on.
TEST_F(DeliveredUiProfiles, TheVavControllerOffersOnlyThePoeChangeThatApplies) {
  const struct {
    std::vector<std::pair<std::string, double>> values;
    bool enableShown, disableShown;
  } cases[] = {{{{"ModulePoeEnabled", 0}}, true, false}, {{{"ModulePoeEnabled", 1}}, false, true}, {{}, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values.empty() ? -1 : c.values[0].second);
    const auto vav = build("PROFILE_DDV_01_000002", c.values);
    ASSERT_TRUE(vav.featuresWidgetUiModel);
    // isVisible is what gets compared, since being in the list does not mean being shown.
    std::map<std::string, bool> visible;
    for (const auto& button : vav.featuresWidgetUiModel->parameters()) visible[button.displayParameter.name] = button.isVisible;
    EXPECT_EQ(visible["EnablePoe"], c.enableShown);
    EXPECT_EQ(visible["DisablePoe"], c.disableShown);
    EXPECT_TRUE(visible["VavCalibration"]);
  }
}

// The heat meter's volume flow is water: it follows the user's water-flow unit (in l/h and m³/h
// alike), not the air-flow one.
TEST_F(DeliveredUiProfiles, TheHeatMetersVolumeFlowIsShownInTheWaterFlowUnit) {
  // Returns a pointer into the model, so the model has to outlive it; null when the health section
  // has no such row.
  const auto flowOf = [](const ProfileUiModel& model) -> const DisplayParameterUiModel* {
    for (const auto& row : model.healthWidgetUiModel->section.parameters)
      if (row.displayParameter.name == "MeterVolumeFlow") return &row;
    return nullptr;
  };
  // The same flow in both units: 1.5 m³/h is 1500 l/h.
  const struct {
    units::Unit chosen;
    double shown;
  } cases[] = {{units::Unit::litersPerHour, 1500}, {units::Unit::m3PerHour, 1.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(units::toString(c.chosen));
    // Air flow is set to a third unit, so a volume flow taken for air would end in litres per
    // second and fail. The raw number built next is 1.5 / 3600 * 1e7, about 4166.67; times 1e-7
    // that is 0.00041667 m³/s, and times 3600 again 1.5 m³/h.
    const units::UnitSettings settings{{units::UnitCategory::waterFlow, c.chosen},
                                       {units::UnitCategory::airFlow, units::Unit::litersPerSecond}};
    // 1.5 m³/h, as the meter sends it: tenths of a millionth of a cubic metre per second.
    const auto model = build("PROFILE_DDV_03_000210", {{"MeterVolumeFlow", 1.5 / 3600 * 1e7}}, {}, settings);
    ASSERT_TRUE(model.healthWidgetUiModel);
    const auto* flow = flowOf(model);
    ASSERT_NE(flow, nullptr);
    const units::UnitConverter converter(settings);
    const auto target = converter.getTargetUnit(flow->displayParameter);
    ASSERT_TRUE(target) << "the volume flow follows no unit setting";
    EXPECT_EQ(*target, c.chosen);
    // The value can hold other types than a number, and only a number can be converted.
    const auto* number = std::get_if<double>(&flow->value);
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(converter.convert(flow->displayParameter, *number), c.shown, 1e-3);
  }
}

// The heat meter's room sensor: one that is not connected answers a blank or zero serial number,
// and the device view says so instead of showing its serial number, and its humidity as a value and
// as healthy. The rows that can warn explain their warning.
TEST_F(DeliveredUiProfiles, AHeatMeterRoomSensorThatIsNotConnectedIsShownAsSuch) {
  const auto names = [](const std::vector<DisplayParameterUiModel>& models) {
    std::vector<std::string> out;
    for (const auto& m : models) out.push_back(m.displayParameter.name);
    return out;
  };
  // The humidity reads 0 although no sensor is there, which is what must not reach the user as a
  // measurement.
  const std::vector<std::pair<std::string, double>> values = {
      {"MeterVolumeFlow", 1.2}, {"MeterSupplyTemperature", 60}, {"SensorHumidity", 0}};
  // Three forms of a missing serial number: empty text, spaces only, and a serial number with all
  // its parts zero.
  const DevicePropertyValue none[] = {StringPropertyValue{""}, StringPropertyValue{"            "},
                                      SerialNumberPropertyValue{SerialNumber(0, 0, 0, 0, 0, 0, 0, 0)}};
  for (const auto& blank : none) {
    const auto model = build("PROFILE_DDV_03_000210", values, {{"SensorSerialNumber", blank}});
    ASSERT_TRUE(model.healthWidgetUiModel);
    const auto& health = model.healthWidgetUiModel->section.parameters;
    // RoomSensorNotConnected stands where SensorHumidity would; the meter's own two rows stay.
    EXPECT_EQ(names(health), (std::vector<std::string>{"MeterVolumeFlow", "MeterSupplyTemperature", "RoomSensorNotConnected"}));
    // No health of its own: the card shows the grey neutral glyph and "-".
    EXPECT_EQ(health.back().healthStatus.value_or(ParameterHealthState::noValue), ParameterHealthState::noValue);
    // The data widget has to agree with the health one: no humidity among kpiParameters and no
    // serial number row in a section.
    for (const auto& kpi : model.dataWidgetUiModel.kpiParameters) EXPECT_NE(kpi.displayParameter.name, "SensorHumidity");
    for (const auto& section : model.dataWidgetUiModel.sections)
      for (const auto& row : section.parameters)
        EXPECT_NE(row.displayParameter.name, "SensorSerialNumber") << "a sensor that is not there has no serial number";
  }
  // The same values with a real serial number: the 0 of SensorHumidity now counts as a reading and
  // its row comes back.
  const auto connected = build("PROFILE_DDV_03_000210", values,
                               {{"SensorSerialNumber", SerialNumberPropertyValue{SerialNumber::fromString("12233-45680-090-014")}}});
  const auto& health = connected.healthWidgetUiModel->section.parameters;
  EXPECT_EQ(names(health), (std::vector<std::string>{"MeterVolumeFlow", "MeterSupplyTemperature", "SensorHumidity"}));
  for (const auto& row : health) EXPECT_TRUE(row.parameterDescription.has_value()) << row.displayParameter.name << " explains nothing";
}

}  // namespace
}  // namespace halvex
