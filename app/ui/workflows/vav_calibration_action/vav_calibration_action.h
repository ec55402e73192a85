#pragma once
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "application/communication_state/communication_state_repository.h"
#include "device_communication/connectivity/usb/bus_line/characteristic_repository.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "halvex_logging/logger.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/manufacturing_tool/vav_calibration_step.h"
#include "ui/usb_flow/usb_flow_view.h"
#include "ui/workflows/frame/device_view_access.h"

namespace halvex::ui::workflows {

// The device's pressure fell below its minimal air volume while a calibration sampled it.
class PressureTooLowException : public DeviceCommunicationException {
public:
  PressureTooLowException() : DeviceCommunicationException("Pressure too low") {}
};

// What the connected states hold: the connection, the device on it, the calibration's
// configuration and its profile model for that device.
struct VavCalibrationConnection {
  std::shared_ptr<usb::UsbDeviceConnector> connector;
  HalvexDevicePtr device;
  std::shared_ptr<DeviceServices> services;
  DeviceConfiguration configuration;
  std::shared_ptr<const ProfileUiModel> profileUiModel;

  // A programming error (std::logic_error) when the profile has no calibration.
  const ActiveVavCalibrationUiModel& uiModel() const { return vavUiModelOf(profileUiModel); }
  bool isPressureTooLow() const { return isVavPressureTooLow(uiModel()); }
  bool operator==(const VavCalibrationConnection& other) const;
};

struct VavCalibrationActionState {
  enum class Kind { connecting, settings, ongoing, finished, error, pause };
  Kind kind = Kind::connecting;
  std::optional<VavCalibrationConnection> connection;  // in the connected kinds
  std::optional<DeviceCommunicationError> error;       // in the error state
  Kind failedIn = Kind::connecting;                    // in the error state: where the failure happened
  int sample = 0;                                      // while calibrating: the sample being taken, from 1

  bool isConnected() const { return kind == Kind::settings || kind == Kind::ongoing || kind == Kind::finished; }
  bool operator==(const VavCalibrationActionState& other) const;
};

// Calibrates the VAV controller behind the USB gateway from the device view: connects in its
// own dialog, writes edits at once, observes flow and pressure, and samples the pressure to write
// the differential pressure at nominal flow when the user starts it.
class VavCalibrationActionCubit final : public SafeCubit<VavCalibrationActionState> {
public:
  struct Services {
    std::function<DeviceServices(std::shared_ptr<DeviceConnector>)> makeDeviceServices;  // none: on the connector
    std::shared_ptr<CommunicationStateRepository> communicationState;                   // none: always allowed
    std::shared_ptr<OperationStatusTracker> tracker;
    std::shared_ptr<usb::CharacteristicRepository> characteristics;
    std::shared_ptr<cloud::LogSearchEventsService> logSearch;  // none: the locator's
    std::optional<cloud::HalvexCloudUserDto> user;             // the signed-in user the editing rules see
    PropertyChangedFunction propertyChanged;                   // none: the profile's value-editing rules
    std::chrono::milliseconds observationInterval{1000};
    std::chrono::milliseconds pollInterval{100};

    static Services fromLocator();
  };
  VavCalibrationActionCubit(std::shared_ptr<DeviceViewAccess> access, Services services);

  QCoro::Task<void> onConnected(std::shared_ptr<usb::UsbDeviceConnector> connector);
  // Calibrates from the connected state that was shown when "Start" was pressed.
  QCoro::Task<void> onCalibrate(VavCalibrationActionState shown);
  QCoro::Task<VavPropertyResult> onPropertyChanged(DisplayParameter parameter, std::variant<double, std::string> value,
                                                  bool returnIfSameValue = false, bool valueIsInBaseUnit = false);
  void onClose();
  void close() override;

  bool isObserving() const { return observe_; }
  const DeviceViewAccess& access() const { return *access_; }

private:
  void fail(const DeviceCommunicationError& error);
  void updateWith(const DeviceConfiguration& configuration);
  DataForProfileUiModel modelFor(HalvexDevicePtr device, DeviceConfiguration configuration) const;
  std::shared_ptr<const ProfileUiModel> profileFor(HalvexDevicePtr device, const DeviceConfiguration& configuration) const;
  void startObserving();
  QCoro::Task<void> observe();
  QCoro::Task<std::optional<DeviceCommunicationError>> readFlowAndPressure();
  QCoro::Task<std::optional<DeviceCommunicationError>> writeChanges(PropertyToValueMap changes);
  QCoro::Task<std::optional<DeviceCommunicationError>> stopMotor();
  QCoro::Task<void> waitWhile(std::function<bool()> busy);
  void onCommunication(CommunicationState communication);

  std::shared_ptr<DeviceViewAccess> access_;
  Services s_;
  logging::LoggerPtr logger_;
  Subscription communication_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool observe_ = true;
  bool loopRunning_ = false;
  bool reading_ = false;
  bool writing_ = false;
  bool blockedAfterCompletion_ = false;
};

// The action's dialog: the USB connection flow, then the calibration's detail view with "Start",
// or the pause and error cards with their retry.
class VavCalibrationActionModal final : public ui::ManufacturingStepFrame {
  Q_OBJECT
public:
  // The USB connection flow around the content; none: `UsbFlow` on the look's gateway handler
  // with placeholder discovery screens.
  using ConnectionFlow = std::function<QWidget*(ui::UsbFlowOptions)>;
  // `look` carries the theme, the texts and the gateway handler.
  VavCalibrationActionModal(ui::ManufacturingRunnerLook look, std::shared_ptr<VavCalibrationActionCubit> cubit,
                            std::function<void()> close, ConnectionFlow connectionFlow = {}, QWidget* parent = nullptr);
  ~VavCalibrationActionModal() override;
  VavCalibrationActionCubit& cubit() const { return *cubit_; }
  // What the connection flow shows once connected (none before).
  QWidget* content() const { return content_; }
  // The footer's "Start" or "Finish" (none without a footer).
  ui_library::HalvexButton* footerButton() const { return footerButtons().empty() ? nullptr : footerButtons().front(); }

  // The dialog needs a window of at least this size.
  static constexpr QSize kMinimumWindow{1280, 649};
  static bool fitsWindow(const QSize& window) {
    return window.width() >= kMinimumWindow.width() && window.height() >= kMinimumWindow.height();
  }

private:
  void render(const VavCalibrationActionState& state);
  void fill(const VavCalibrationActionState& state);

  ui::ManufacturingRunnerLook look_;
  std::shared_ptr<VavCalibrationActionCubit> cubit_;
  std::function<void()> close_;
  ConnectionFlow connectionFlow_;
  Subscription subscription_;
  std::shared_ptr<usb::UsbDeviceConnector> connector_;
  QPointer<QWidget> host_;
  QPointer<QWidget> content_;
  // What the shown frame was made for: its kind and whether "Start" was disabled.
  std::optional<std::pair<VavCalibrationActionState::Kind, bool>> frame_;
  std::optional<VavCalibrationActionState::Kind> filled_;  // the kind the content shows
};

// The dialog on the application's services (gateway handler, discovery screens, bus services);
// the value-editing rules see `user`.
QWidget* vavCalibrationActionFromLocator(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                         std::shared_ptr<DeviceViewAccess> access,
                                         std::optional<cloud::HalvexCloudUserDto> user, std::function<void()> close);

}  // namespace halvex::ui::workflows
