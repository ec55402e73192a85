/*
 * Declares the result, the inputs and the steps for building a device's screen models. A caller
 * fills an Input, hands it to the use case and calls execute, which returns a self-contained
 * ProfileUiModel. In between, UiModelContext carries the shared inputs by reference to the
 * parameter mapper, and the lookup and section helpers select from the models that mapper
 * produced. The helpers are declared here too, so they can be called with any list of models,
 * without running the whole build.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/profiles/dynamic_ui_engine/device_configuration_presentation.h"
#include "application/profiles/dynamic_ui_engine/guided_workflow_mappers.h"
#include "application/profiles/dynamic_ui_engine/workflow_configuration_mappers.h"
#include "application/use_cases/unit/localized_number_rounder.h"
#include "domain/profiles/ui_models/ui_models.h"
#include "domain/units/unit.h"

namespace halvex {

// What the screens render for one device: a model per parameter and per panel.
struct ProfileUiModel {
  // In profile order, invisible parameters included. The panels below hold copies of these
  // entries, so changing one here does not change a panel.
  std::vector<DisplayParameterUiModel> displayParameters;
  // Empty, like the device type, when the configuration has no metadata.
  std::string serialNumber;
  std::string deviceType;
  DataWidgetUiModel dataWidgetUiModel;
  // Unset when the profile has no such panel and also when its section has nothing visible.
  std::optional<HealthWidgetUiModel> healthWidgetUiModel;
  // Set without parameters for an unpowered device, so its presence does not mean there is data to
  // draw.
  std::optional<EnergyWidgetUiModel> energyWidgetUiModel;
  std::optional<FeaturesWidgetUiModel> featuresWidgetUiModel;
  // Can be unset although the profile configures it, because the mapper may refuse the
  // configuration.
  std::optional<MidActivationUiModel> midActivationUiModel;
  std::optional<MidReportUiModel> midReportUiModel;
  std::optional<std::vector<ConfiguredWorkflowUiModel>> configuredWorkflowUiModels;
  std::optional<LiveTrendWorkflowUiModel> liveTrendWorkflowUiModel;
  std::optional<CopyPasteConfigurationUiModel> copyPasteConfigurationUiModel;
  std::optional<PoeActivationWorkflowUiModel> poeActivationWorkflowUiModel;
  std::optional<TrivexCommissioningUiModel> trivexCommissioningUiModel;
  std::optional<ActiveVavCalibrationUiModel> activeVavCalibrationUiModel;
  // An empty list means that screens are configured but none can be opened; unset means none are
  // configured.
  std::optional<std::vector<ShowScreenConfigurationUiModel>> showScreenConfigurationUiModels;
  std::optional<PreCommissioningUiModel> preCommissioningUiModel;
  bool isDeviceReadOnly = false;
};

// The inputs a parameter's model depends on besides the parameter.
struct UiModelContext {
  // These references do not keep their targets alive, so a context must not outlive the profile,
  // presentation, settings and rounder it was built from.
  const UiProfile& uiProfile;
  const DeviceConfigurationPresentation& presentation;
  const units::UnitSettings& unitSettings;
  const units::LocalizedNumberRounder& rounder;
  bool isDeviceReadOnly = false;
  bool areWorkflowsEnabledForDemoMode = false;
  bool isSimulatedConnection = false;
};

namespace DisplayParameterUiModelMapper {
// Throws std::invalid_argument "Invalid UI profile" for an Enum parameter without options.
DisplayParameterUiModel mapToUiModel(const DisplayParameter& parameter, const UiModelContext& context);
// The order of the flags matters at the call: three adjacent booleans swap without a compile
// error. With a simulated connection and workflows off for demo mode, the read-only flag has no
// effect.
bool isButtonEnabled(bool areWorkflowsEnabledForDemoMode, bool isSimulatedConnection, bool isDeviceReadOnly,
                     const DisplayParameter& parameter);
// The translated text with every "${name}" replaced by that parameter's shown value.
TranslatedString replaceWildcards(const TranslatedString& text, const UiModelContext& context);
}  // namespace DisplayParameterUiModelMapper

namespace DisplayPropertyUiModelHelper {
// Null when no model qualifies or the parameter is null. The pointer belongs to the vector, so do
// not keep it beyond a change to that vector.
const DisplayParameterUiModel* firstOrNullByDisplayParameter(const std::vector<DisplayParameterUiModel>& models,
                                                             const DisplayParameter* parameter,
                                                             bool includeInvisible = false, bool includeUnknown = false);
std::vector<DisplayParameterUiModel> filterByDisplayParameters(const std::vector<DisplayParameterUiModel>& models,
                                                               const std::vector<DisplayParameter>& parameters,
                                                               bool showUnknownParameters);
}  // namespace DisplayPropertyUiModelHelper

namespace SectionToUiModelMapper {
// Unknown values are left out by default, so a section whose values are all unread gives no model
// unless the flag is set.
std::optional<SectionUiModel> mapSectionToSectionUiModel(const Section& section,
                                                         const std::vector<DisplayParameterUiModel>& models,
                                                         bool showUnknownParameters = false);
bool evaluateVisibility(const Section& section, const DeviceConfigurationPresentation& presentation);
}  // namespace SectionToUiModelMapper

// True only for a device reached over NFC whose tag is set to read-only access.
bool isDeviceReadOnly(const DeviceConfiguration& configuration);

// Builds the model of one device's screens from its UI profile and configuration.
class BuildProfileUiModelUseCase {
public:
  // The constructor takes what has no sensible default. The remaining flags and the user are
  // assigned afterwards, and this must happen before the Input goes to the use case, which keeps
  // its own copy.
  struct Input {
    Input(std::shared_ptr<IJavaScriptExecutor> executor, DeviceConfiguration configuration, UiProfile profile,
          bool powered, units::UnitSettings settings)
        : javaScriptExecutor(std::move(executor)), deviceConfiguration(std::move(configuration)),
          uiProfile(std::move(profile)), isDevicePowered(powered), unitSettings(std::move(settings)) {}
    std::shared_ptr<IJavaScriptExecutor> javaScriptExecutor;
    DeviceConfiguration deviceConfiguration;
    UiProfile uiProfile;
    bool isDevicePowered = false;
    units::UnitSettings unitSettings;
    bool debugModeActive = false;
    bool areWorkflowsEnabledForDemoMode = false;
    bool isSimulatedConnection = false;
    std::optional<JsUserIdentity> user;
  };
  BuildProfileUiModelUseCase(Input input, std::shared_ptr<const units::LocalizedNumberRounder> rounder = nullptr);
  // Lets the exception for an Enum parameter without options pass through to the caller.
  ProfileUiModel execute() const;

private:
  Input input_;
  // Set to a default rounder when none was given.
  std::shared_ptr<const units::LocalizedNumberRounder> rounder_;
};

}  // namespace halvex
