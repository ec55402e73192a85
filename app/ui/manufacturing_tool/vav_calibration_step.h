#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "device_communication/connectivity/usb/bus_line/characteristic_repository.h"
#include "domain/manufacturing_tool/vav_calibration.h"
#include "ui/manufacturing_tool/manufacturing_runner_views.h"
#include "ui/manufacturing_tool/pre_commissioning_cubit.h"

namespace halvex::ui_library {
class HalvexToast;
}

namespace halvex::ui {

struct VavCalibrationState {
  enum class Kind { masterDetail, paused, error };
  Kind kind = Kind::masterDetail;
  WorkflowsWithStatus workflows;
  DeviceConfiguration configuration;
  std::shared_ptr<const ProfileUiModel> profileUiModel;
  std::optional<DeviceCommunicationError> error;

  bool isDone() const;
  bool isCalibrating() const;
  // Throws std::logic_error when the profile has no calibration configuration.
  const ActiveVavCalibrationUiModel& uiModel() const;
  bool hasUiModel() const { return profileUiModel && profileUiModel->activeVavCalibrationUiModel.has_value(); }
  bool isPressureTooLow() const;
  bool operator==(const VavCalibrationState& o) const;
};

// A parameter model's value as a number; 0 without one.
double vavValueOf(const DisplayParameterUiModel& model);

// What a calibration and its observation share, wherever they run.
// The model of a profile model; a programming error (std::logic_error) when it has none.
const ActiveVavCalibrationUiModel& vavUiModelOf(const std::shared_ptr<const ProfileUiModel>& profileUiModel);
// The observed pressure is below the minimal air volume.
bool isVavPressureTooLow(const ActiveVavCalibrationUiModel& model);
// The data points of the actual flow and the actual pressure.
std::vector<DeviceProperty> vavFlowAndPressureProperties(const ActiveVavCalibrationUiModel& model);
// The stop-motor option's position; none when the parameter has no option there.
std::optional<double> vavStopMotorPosition(const ActiveVavCalibrationUiModel& model);
// The number of samples (1 without a value) and the pause after each (ms, 1 without a value).
struct VavSampling {
  int count = 1;
  std::chrono::milliseconds pause{1};
};
VavSampling vavSamplingOf(const ActiveVavCalibrationUiModel& model);
// An edit from the detail view as the value-editing rules take it.
std::variant<double, std::string> vavEditOf(const ParameterValue& value);

// One calibration's measurements: for each sample stop the motor, read flow and pressure and keep
// the pressure (none: too low, which ends the sampling), then pause; afterwards the device's
// characteristic when the calibration uses one. The first failure ends them.
struct VavMeasurementSteps {
  std::function<QCoro::Task<std::optional<DeviceCommunicationError>>()> stopMotor;
  std::function<QCoro::Task<std::optional<DeviceCommunicationError>>()> read;
  std::function<std::optional<double>()> pressure;
  std::function<bool()> gone;  // the owner closed while a step ran: nothing more is touched
  std::shared_ptr<usb::CharacteristicRepository> characteristics;
  std::shared_ptr<usb::UsbDeviceConnector> connector;
};
struct VavMeasurements {
  enum class End { measured, failed, pressureTooLow, gone };
  End end = End::measured;
  std::vector<double> samples;
  std::optional<manufacturing::Characteristic> characteristic;
  std::optional<DeviceCommunicationError> failure;
};
QCoro::Task<VavMeasurements> measureVav(ActiveVavCalibrationUiModel ui, VavMeasurementSteps steps);
// Files a failed calibration with the log search (when there is one).
void submitFailedVavCalibration(const std::shared_ptr<cloud::LogSearchEventsService>& logSearch,
                                const std::optional<CorrelationId>& correlationId, DeviceMetadataPtr metadata,
                                const DeviceCommunicationError& failure, std::chrono::system_clock::time_point startedAt,
                                std::chrono::steady_clock::time_point stopwatch);

using VavPropertyResult = Result<std::optional<PropertyToValueMap>, DeviceCommunicationError>;

// Calibrates the connected VAV controller: observes flow and pressure, samples the pressure at
// the reference flow and writes the differential pressure at nominal flow.
class VavCalibrationCubit final : public ManufacturingWorkflowStepCubit<VavCalibrationState> {
public:
  struct Services {
    ManufacturingStepServices step;
    std::shared_ptr<usb::CharacteristicRepository> characteristics;
    std::shared_ptr<IJavaScriptExecutor> executor;
    PropertyChangedFunction propertyChanged;  // none: the profile's value-editing rules
    std::chrono::milliseconds observationInterval{1000};
    std::chrono::milliseconds pollInterval{100};
  };
  VavCalibrationCubit(Services services, std::shared_ptr<usb::UsbDeviceConnector> connector, DataForProfileUiModel model,
                      FileSetup setup, WorkflowsWithStatus workflows);
  // Writes the production file's flows and starts observing (and calibrates in an automatic
  // run); call once after the owner is listening.
  void start();
  QCoro::Task<void> onCalibrate();
  QCoro::Task<VavPropertyResult> onPropertyChanged(DisplayParameter parameter, std::variant<double, std::string> value,
                                                  bool returnIfSameValue = false, bool valueIsInBaseUnit = false);
  QCoro::Task<bool> setup();
  const FileSetup& fileSetup() const { return setup_; }
  const PropertyToValueMap& fileChanges() const { return changes_; }
  bool isObserving() const { return observeWanted_; }
  void close() override;

private:
  QCoro::Task<void> setupAndCalibrate();
  void startObserving();
  void stopObserving() { observeWanted_ = false; }
  QCoro::Task<void> observe();
  QCoro::Task<std::optional<DeviceCommunicationError>> readFlowAndPressure();
  QCoro::Task<std::optional<DeviceCommunicationError>> writeChanges(PropertyToValueMap changes);
  QCoro::Task<std::optional<DeviceCommunicationError>> stopMotor();
  void updateWith(const PropertyToValueMap& values);
  void onCommunication(CommunicationState state);

  Services s_;
  std::shared_ptr<usb::UsbDeviceConnector> connector_;
  DataForProfileUiModel model_;
  FileSetup setup_;
  PropertyToValueMap changes_;
  // Shared with the running bus operations: a step closed meanwhile must not free them.
  std::shared_ptr<DeviceServices> services_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool observeWanted_ = true;
  bool loopRunning_ = false;
  bool setupPending_ = false;
  bool reading_ = false;
  bool writing_ = false;
};

// What the detail view shows: the profile model, and whether the calibration runs or is done.
struct VavDetailContent {
  std::shared_ptr<const ProfileUiModel> profileUiModel;
  bool calibrating = false;
  bool done = false;
  int sample = 0;  // while calibrating: the sample being taken, from 1 (0: none yet)
};
// The calibration's sections (the result shows "--" while a calibration runs) and its status
// (named "vavCalibrationStatus").
QWidget* makeVavCalibrationDetailView(const ManufacturingRunnerLook& look, const VavDetailContent& content,
                                      const units::UnitSettings& unitSettings, bool showProgress,
                                      std::function<void(const DisplayParameter&, const ParameterValue&)> onChange);
QWidget* makeVavCalibrationDetailView(const ManufacturingRunnerLook& look, const VavCalibrationState& state,
                                      const units::UnitSettings& unitSettings, bool showProgress,
                                      std::function<void(const DisplayParameter&, const ParameterValue&)> onChange);

// The VAV calibration step's dialog.
class VavCalibrationModal final : public ManufacturingStepFrame {
  Q_OBJECT
public:
  struct Callbacks {
    std::function<void(DeviceConfiguration, WorkflowsWithStatus)> onDone;
    std::function<void()> onContinue;
    std::function<void(std::string context)> onClose;
  };
  VavCalibrationModal(ManufacturingRunnerLook look, std::shared_ptr<VavCalibrationCubit> cubit,
                      std::shared_ptr<usb::UsbDeviceConnector> connector, units::UnitSettings unitSettings,
                      Callbacks callbacks, QWidget* parent = nullptr);
  ~VavCalibrationModal() override;
  VavCalibrationCubit& cubit() const { return *cubit_; }
  QWidget* detailView() const { return detail_; }
  bool isPressureToastShown() const { return toastShown_; }

private:
  void render(const VavCalibrationState& state);

  ManufacturingRunnerLook look_;
  std::shared_ptr<VavCalibrationCubit> cubit_;
  std::shared_ptr<usb::UsbDeviceConnector> connector_;
  units::UnitSettings unitSettings_;
  Callbacks callbacks_;
  Subscription subscription_;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  QWidget* detail_ = nullptr;
  bool toastShown_ = false;
};

}  // namespace halvex::ui
