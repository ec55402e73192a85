/*
 * Gathers the services a read or write flow needs around one connector, and holds small steps that
 * such flows share. The link kind is found by a runtime cast, so callers keep just the base
 * pointer. subscribeToFlowEvents ties a flow to the communication gate and to link events, while
 * stateCheckBehavior passes the same stream of link events to the check that follows device I/O.
 * Reporting a lost link runs in the background, so the flow does not wait for the log search.
 */
#include "ui/read_flow/device_flow_support.h"

#include "device_communication/connectivity/nfc/connector/nfc_device_connector.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "shared/async/tasks.h"
#include "shared/base/stack_trace.h"
#include "shared/ioc/service_provider.h"
#include "ui/error_log/error_log_handler.h"

namespace halvex::ui {

DeviceFlowServices DeviceFlowServices::fromLocator(std::shared_ptr<DeviceConnector> connector) {
  auto locator = ioc::serviceLocator();
  DeviceFlowServices s;
  // Copies the pointer and has to stay ahead of the move below, which leaves the parameter empty;
  // in the other order the device services would be built over a null connector.
  s.deviceServices = std::make_shared<DeviceServices>(DeviceServices::withConnector(connector));
  s.connector = std::move(connector);
  s.haptic = locator->get<HapticFeedbackService>();
  s.logSearch = locator->get<cloud::LogSearchEventsService>();
  s.operationStatus = locator->get<OperationStatusTracker>();
  s.communicationState = locator->get<CommunicationStateRepository>();
  s.connectionState = locator->get<ConnectionStateListener>();
  s.debugSettings = locator->get<settings::DebugSettingsService>();
  s.deviceData = locator->get<DeviceDataService>();
  s.showLogOnErrors = showLogOnErrorsFromLocator();
  return s;
}

bool isNfcConnector(const DeviceConnector* connector) {
  // A null connector gives false, because dynamic_cast of a null pointer is null.
  return dynamic_cast<const nfc::NfcDeviceConnector*>(connector) != nullptr;
}

bool isUsbConnector(const DeviceConnector* connector) {
  return dynamic_cast<const usb::UsbDeviceConnector*>(connector) != nullptr;
}

void setNfcWriteOperation(DeviceConnector* connector, bool isWrite) {
  if (auto* nfc = dynamic_cast<nfc::NfcDeviceConnector*>(connector)) nfc->setWriteOperation(isWrite);
}

bool isPausingFailure(const DeviceCommunicationError& error) {
  return error.is<nfc::CommunicationUnavailableException>() || error.is<usb::UserCanceledCommunicationException>();
}

DeviceCommunicationError generalDeviceFailure() {
  return DeviceCommunicationError::of(GeneralDeviceCommunicationException());
}

void subscribeToFlowEvents(SubscriptionBag& bag, const DeviceFlowServices& services, FlowEventHandlers handlers) {
  bag.add(services.communicationState->communicationStateStream().listen(handlers.onCommunicationState));
  // The handlers are copied into the listener, since they must live as long as the subscription
  // does. They are called without a check, so the three link handlers have to be set: an empty
  // std::function throws when called.
  bag.add(services.connectionState->connectionStateStream().listen([handlers](const ConnectionState& state) {
    switch (state) {
      case ConnectionState::connected: handlers.onConnected(); break;
      case ConnectionState::connectionLost: handlers.onConnectionLost(); break;
      case ConnectionState::reconnected: handlers.onReconnected(); break;
    }
  }));
}

void submitConnectionLost(const DeviceFlowServices& services, std::optional<CorrelationId> correlationId,
                          DeviceMetadataPtr metadata, HalvexDeviceOperation operation,
                          std::chrono::system_clock::time_point operationStart, std::optional<std::string> workflow) {
  // Wall-clock time, to match operationStart; a start 2.35 s ago is submitted as 2350 ms.
  const auto now = std::chrono::system_clock::now();
  // The exception is wrapped without being thrown: the loss arrives as an event, so there is no
  // caught exception to pass on.
  fireAndForget(services.logSearch->submitFailedOperation(
      std::move(correlationId), std::move(metadata), std::make_exception_ptr(NfcTagLostException("Connection lost")), operation,
      std::chrono::duration_cast<std::chrono::milliseconds>(now - operationStart), operationStart, currentStackTrace(),
      services.connector->transferType(), std::move(workflow)));
}

OnAfterCommunicationBehaviorPtr stateCheckBehavior(const DeviceFlowServices& services, HalvexDevicePtr device,
                                                   FlowCallbacks callbacks) {
  return std::make_shared<DeviceStateAfterCommunicationValidAfterReadBehavior>(
      std::move(device), services.connector, services.connectionState->connectionStateStream(),
      std::move(callbacks.onConnectionLost), std::move(callbacks.onReApproach), std::move(callbacks.onReconnected));
}

}  // namespace halvex::ui
