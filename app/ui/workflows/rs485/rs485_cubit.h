#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/communication_module/communication_module_settings_handler.h"
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"
#include "domain/workflows/rs485_parameters.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/workflows/frame/device_view_access.h"
#include "ui/workflows/frame/workflow_events.h"

namespace halvex::ui::workflows {

inline constexpr const char* kRs485WorkflowId = "RS485_COMMUNICATION";

struct Rs485ReadingState {
  bool isPaused = false;
  bool isError = false;
};

struct Rs485EditingState {
  DeviceConfiguration deviceConfiguration;  // as read
  std::optional<DeviceConfiguration> editedDeviceConfiguration;
  PropertyToValueMap addressChanges;  // the QV address to write, as a bus code
  std::vector<SectionUiModel> sections;
  std::vector<SectionUiModel> initialSections;
  bool hasUnsavedChanges() const;
  const DeviceConfiguration& shownConfiguration() const {
    return editedDeviceConfiguration ? *editedDeviceConfiguration : deviceConfiguration;
  }
};

struct Rs485WritingState {
  Rs485EditingState editingState;
  bool isPaused = false;
  bool isError = false;
  static Rs485WritingState fromEditingState(Rs485EditingState editing) { return {std::move(editing), false, false}; }
};

struct Rs485SuccessState {};

struct Rs485State {
  std::variant<Rs485ReadingState, Rs485EditingState, Rs485WritingState, Rs485SuccessState> value;
  int revision = 0;  // counts emissions: configurations have no equality of their own

  template <typename T>
  const T* as() const {
    return std::get_if<T>(&value);
  }
  bool isClosable() const;
  bool isBackAvailable() const;
  // The context of a cancelled event; none on success.
  std::optional<std::string> stepName() const;
  bool operator==(const Rs485State& other) const { return revision == other.revision; }
};

// Reads the RS-485 module settings of a device on the USB gateway, edits them in two sections and
// writes them back, changing the device's QV address first when it was chosen.
class Rs485Cubit final : public SafeCubit<Rs485State> {
public:
  // Handlers not given come from the service locator.
  struct Dependencies {
    std::shared_ptr<usb::CommunicationModuleSettingsHandler> moduleSettings;
    std::shared_ptr<usb::QvBusAddresserHandler> addresser;
    std::shared_ptr<cloud::LogSearchEventsService> logSearch;  // the locator's when none
  };
  Rs485Cubit(std::shared_ptr<DeviceViewAccess> access, Dependencies dependencies);

  using ConfigurationResult = Result<DeviceConfiguration, DeviceCommunicationError>;
  using ValuesResult = Result<PropertyToValueMap, DeviceCommunicationError>;

  QCoro::Task<ConfigurationResult> read(std::shared_ptr<DeviceConnector> connector, HalvexDevicePtr device);
  // The read flow's check: the device view's serial number and powered state.
  std::optional<DeviceCommunicationError> isReadAllowed(const HalvexDevicePtr& device) const;
  void onReading();
  void onReadPaused();
  void onReadError();
  void onReadSuccess(const DeviceConfiguration& configuration);
  // `value`: the chosen option's position, or the entered number or text.
  void onPropertyChanged(const DisplayParameter& parameter, const ParameterValue& value);
  void onRevert();
  void onWrite();
  QCoro::Task<ValuesResult> write(std::shared_ptr<DeviceConnector> connector, HalvexDevicePtr device);
  void onWriting();
  void onWritePaused();
  void onWriteError();
  void onWriteSuccess();
  void onBack();
  void onClose();

  const Rs485Parameters& parameters() const { return parameters_; }
  const std::shared_ptr<DeviceViewAccess>& access() const { return access_; }

private:
  std::vector<SectionUiModel> buildSections(const DeviceConfiguration& configuration) const;
  void applyNumber(const DisplayParameter& parameter, int value);
  void applyInteger(const DisplayParameter& parameter, int value);
  void setReading(bool paused, bool error);
  void setWriting(bool paused, bool error);
  void publish(decltype(Rs485State::value) next);

  std::shared_ptr<DeviceViewAccess> access_;
  Dependencies deps_;
  WorkflowEvents events_;
  Rs485Parameters parameters_;
};

}  // namespace halvex::ui::workflows
