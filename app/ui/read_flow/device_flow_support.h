#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "application/communication_state/communication_state_repository.h"
#include "application/device_connection/connection_holders.h"
#include "application/device_data/device_data_service.h"
#include "application/log_search/log_search_events_service.h"
#include "application/platform/platform_services.h"
#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "device_communication/device/device_services.h"

namespace halvex::ui {

// What the read and write flows talk to, besides their parameters. Tests build it on real device
// services over the bus simulator; the program takes it from the locator.
struct DeviceFlowServices {
  std::shared_ptr<DeviceConnector> connector;
  std::shared_ptr<DeviceServices> deviceServices;  // over `connector`
  std::shared_ptr<HapticFeedbackService> haptic;
  std::shared_ptr<cloud::LogSearchEventsService> logSearch;
  std::shared_ptr<OperationStatusTracker> operationStatus;
  std::shared_ptr<CommunicationStateRepository> communicationState;
  std::shared_ptr<ConnectionStateListener> connectionState;
  std::shared_ptr<settings::DebugSettingsService> debugSettings;  // the write flow's read-back
  std::shared_ptr<DeviceDataService> deviceData;                  // the write flow's publishing
  // Offers the error log of the failure just met, where the debug settings ask for it.
  std::function<void()> showLogOnErrors;

  static DeviceFlowServices fromLocator(std::shared_ptr<DeviceConnector> connector);
};

bool isNfcConnector(const DeviceConnector* connector);
bool isUsbConnector(const DeviceConnector* connector);
// Tells an NFC connector whether it serves a write; other links have no such flag.
void setNfcWriteOperation(DeviceConnector* connector, bool isWrite);
// The failures that pause a flow instead of failing it: the user cancelled, or the platform took
// communication away.
bool isPausingFailure(const DeviceCommunicationError& error);
DeviceCommunicationError generalDeviceFailure();

// The behaviours every flow read and write runs after the device I/O: the NFC state check with the
// flow's callbacks, then the link's own clean-up.
struct FlowCallbacks {
  std::function<void()> onConnectionLost, onReApproach, onReconnected;
};
// What a flow does on the program's communication gate and on its link's connection events.
struct FlowEventHandlers {
  std::function<void(CommunicationState)> onCommunicationState;
  std::function<void()> onConnected, onConnectionLost, onReconnected;
};
void subscribeToFlowEvents(SubscriptionBag& bag, const DeviceFlowServices& services, FlowEventHandlers handlers);
// Tells the log search that the link was lost during the flow's operation.
void submitConnectionLost(const DeviceFlowServices& services, std::optional<CorrelationId> correlationId,
                          DeviceMetadataPtr metadata, HalvexDeviceOperation operation,
                          std::chrono::system_clock::time_point operationStart, std::optional<std::string> workflow);

OnAfterCommunicationBehaviorPtr stateCheckBehavior(const DeviceFlowServices& services, HalvexDevicePtr device,
                                                   FlowCallbacks callbacks);

}  // namespace halvex::ui
