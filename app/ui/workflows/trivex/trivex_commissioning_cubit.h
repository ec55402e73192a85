#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/units/unit.h"
#include "application/log_search/log_search_events_service.h"
#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "application/workflows/trivex/trivex_device_check.h"
#include "device_communication/device/device_communication_error.h"
#include "device_communication/device/exceptions/workflow_device_exceptions.h"
#include "device_communication/device/halvex_device.h"
#include "ui/cubit/safe_cubit.h"

namespace halvex::trivex {

enum class TrivexScreen { selection, edit, reading, writing, completed };

struct TrivexCommissioningState;
using TrivexStatePtr = std::shared_ptr<const TrivexCommissioningState>;

struct TrivexCommissioningState {
  TrivexScreen screen = TrivexScreen::selection;
  TrivexStatePtr previous{};
  std::optional<TranslatedString> title{};
  std::shared_ptr<const ProfileUiModel> headerModel{};
  // Selection.
  std::vector<TrivexApplicationSelectionConfigurationUiModel> selections{};
  // Edit screen.
  bool configureAll = false;
  std::string workflowId{};
  std::string sectionPrefix{};
  int deviceIndex = 0;
  bool isUnreadDevice = false;
  HalvexDevicePtr device{};
  std::optional<DeviceConfiguration> initialDeviceConfiguration{};
  std::optional<DeviceConfiguration> configuration{};
  PropertyToValueMap changes{};
  std::shared_ptr<const ProfileUiModel> profileUiModel{};
  // Reading and writing.
  bool allParameters = false;
  bool isPaused = false;
  bool isError = false;
  int revision = 0;

  bool backEnabled() const;
  bool closeEnabled() const;
  std::string context() const;
  const TrivexWorkflowConfigurationUiModel* selectedWorkflow() const;
  PropertyToValueMap workflowOverrides() const;
  bool hasAdditionalDeviceConfigChanges() const;
  // The edit screen a reading or writing state belongs to.
  const TrivexCommissioningState* editScreen() const;
  bool operator==(const TrivexCommissioningState& other) const { return revision == other.revision; }
};

struct TrivexDependencies {
  HalvexDevicePtr deviceA{};
  std::function<DeviceConfiguration()> currentConfiguration;  // the device view's
  std::function<ProfileUiModel(const HalvexDevicePtr&, const DeviceConfiguration&)> buildProfileUiModel;
  std::function<std::optional<PropertyToValueMap>(const HalvexDevicePtr&, const DeviceConfiguration&, const DisplayParameter&,
                                                  const std::string&)>
      propertyChanged;
  std::function<void(const DeviceConfiguration&)> onWorkflowSuccess;
  std::shared_ptr<cloud::LogSearchEventsService> events{};
  std::optional<TranslatedString> buttonTitle{};
  units::UnitSettings unitSettings{};  // the device view's: `propertyChanged` reads numbers in these units
};

// Commissioning of one or two Trivex actuators for an application chosen from the profile's tree.
class TrivexCommissioningCubit : public ui::SafeCubit<TrivexCommissioningState> {
public:
  static constexpr const char* kWorkflow = "TRIVEX_COMMISSIONING";

  explicit TrivexCommissioningCubit(TrivexDependencies dependencies);
  const units::UnitSettings& unitSettings() const { return d_.unitSettings; }

  void onNextSelection(std::vector<TrivexApplicationSelectionConfigurationUiModel> selections, TranslatedString title);
  // The application's workflow; none when the id names no workflow.
  const TrivexWorkflowConfigurationUiModel* workflowOf(const TrivexApplicationUiModel& application) const;
  void showDeviceAEditParameterScreen(const std::string& workflowId, TranslatedString title, const std::string& cardTitle,
                                      bool configureAll);
  void onConfigureAllParameters();
  void onPropertyChanged(const DisplayParameter& parameter, const std::string& value);
  void onWriteButton(std::optional<TranslatedString> title);
  void onWriting();
  void onWritePaused();
  void onWriteError();
  // The write flow wrote to the edit screen's device; `toastDeviceA` tells the view to say so.
  void onWriteSuccess(const DeviceConfiguration& written, bool* toastDeviceA = nullptr);
  void onReading();
  void onReadPaused();
  void onReadError();
  void onReadSuccess(HalvexDevicePtr device, const DeviceConfiguration& read);
  // The check of device B before it is read or written.
  Result<bool, DeviceCommunicationError> isOperationAllowed(const DeviceMetadata& connected) const;
  void onBack();
  void onClose();
  // Device B's edit screen; public for the write-success path and tests. `takenOver`: what is
  // written besides device B's presets.
  void showDeviceBEditScreen(const std::string& workflowId, std::optional<TranslatedString> title,
                             const std::string& sectionPrefix, HalvexDevicePtr device, const DeviceConfiguration& configuration,
                             bool configureAll, bool isUnreadDevice, const PropertyToValueMap& takenOver = {});

private:
  void show(TrivexCommissioningState next);
  TrivexCommissioningState applied(TrivexCommissioningState state, const PropertyToValueMap& values) const;
  void setFlags(TrivexScreen screen, bool paused, bool error);

  TrivexDependencies d_;
};

// The first word of a title: up to its first blank, or all of it.
std::string firstWord(const std::string& text);

}  // namespace halvex::trivex
