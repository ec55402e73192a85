#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "application/log_search/log_search_events_service.h"
#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "application/workflows/mid/mid_report_autofill.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/workflows/mid/mid_device_state.h"
#include "ui/workflows/mid/perform_mid_activation_use_case.h"

namespace halvex::mid {

enum class MidActivationScreen { parameters, review, writing, confirm, reading, error, completed };

using MidActivationParameters = MidDeviceState;

struct MidActivationState {
  MidActivationScreen screen = MidActivationScreen::parameters;
  MidActivationParameters parameters;
  bool termsAccepted = false;
  bool isPaused = false;
  bool isError = false;
  std::exception_ptr failure{};  // MidAlreadyActivatedException or MidActivationUnsuccessfulException
  int revision = 0;

  std::optional<std::string> stepName() const;
  bool alreadyActivated() const;
  // Back and close as the screen offers them.
  bool backOffered() const;
  bool closeOffered() const;
  bool operator==(const MidActivationState& other) const { return revision == other.revision; }
};

// The write flow stops before writing when this data point already holds this value.
struct AbortCondition {
  DeviceProperty property;
  DevicePropertyValue value;
};

struct MidActivationDependencies {
  DeviceConfiguration configuration;  // the device view's, when the workflow opened
  HalvexDevicePtr device{};
  std::function<ProfileUiModel(const DeviceConfiguration&)> buildProfileUiModel;
  // The value-editing use case: the data points a parameter change affects.
  std::function<std::optional<PropertyToValueMap>(const DeviceConfiguration&, const DisplayParameter&, const std::string&)>
      propertyChanged;
  // Runs the profile's before-write script; none when there is nothing to merge.
  std::function<std::optional<PropertyToValueMap>(const DeviceConfiguration&, const std::string& script,
                                                  const std::vector<std::string>& outputs)>
      beforeWrite;
  std::function<DevicePropertyValue()> activationTime;  // GetActivationTimeUseCase unless given
  std::shared_ptr<cloud::LogSearchEventsService> events{};
  std::function<void(const DeviceConfiguration&)> onWorkflowSuccess;  // the device view takes the result
  PerformMidActivationUseCase::Wait wait;                             // the 5 s pause (tests shorten it)
  // Where the meter's reports remember the installer and site typed here; none: nowhere.
  std::shared_ptr<MidReportAutofill> reportAutofill{};
  units::UnitSettings unitSettings{};  // the device view's: `propertyChanged` reads numbers in these units
};

// The MID activation: parameters, review with the terms, write and verify, the user's
// confirmation on the device, and the read of the lock indicator that proves the activation.
class MidActivationCubit : public ui::SafeCubit<MidActivationState> {
public:
  static constexpr const char* kWorkflow = "MID_ACTIVATION";

  explicit MidActivationCubit(MidActivationDependencies dependencies);

  const MidActivationConfiguration* configuration() const;
  const units::UnitSettings& unitSettings() const { return d_.unitSettings; }
  void onPropertyChanged(const DisplayParameter& parameter, const std::string& value);
  void onContinue();
  void onDisclaimerReadCheckboxToggled();
  // The write flow's custom write.
  QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> write(std::shared_ptr<MidActivationDeviceIo> io);
  std::optional<AbortCondition> abortCondition() const;
  void onWriting() { setFlags(MidActivationScreen::writing, false, false); }
  void onWritePaused() { setFlags(MidActivationScreen::writing, true, false); }
  void onWriteError() { setFlags(MidActivationScreen::writing, false, true); }
  void onWriteSuccess(const DeviceConfiguration& written);
  void onMeterAlreadyActivated();
  // The data point the verification reads.
  std::optional<DeviceProperty> lockIndicator() const;
  Result<bool, DeviceCommunicationError> isReadAllowed(const DeviceMetadata& connected) const;
  void onReading() { setFlags(MidActivationScreen::reading, false, false); }
  void onReadPaused() { setFlags(MidActivationScreen::reading, true, false); }
  void onReadError() { setFlags(MidActivationScreen::reading, false, true); }
  void onReadSuccess(const DeviceConfiguration& read);
  bool hasUnsavedChanges() const;
  // False when back leaves the workflow (the view then closes).
  bool onBack();
  void onClose();
  void onGenerateReport();

private:
  void show(MidActivationState next);
  void merge(MidActivationState& state, const PropertyToValueMap& values, bool newReference = false) const;
  void setFlags(MidActivationScreen screen, bool paused, bool error);
  void showError(std::exception_ptr failure);
  void rememberForReports(const MidActivationParameters& activated) const;
  DeviceMetadataPtr metadata() const { return d_.configuration.metadata(); }

  MidActivationDependencies d_;
};

}  // namespace halvex::mid
