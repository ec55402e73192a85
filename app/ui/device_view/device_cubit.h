#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "application/communication_state/communication_state_repository.h"
#include "application/debug_data/debug_data_service.h"
#include "application/device_connection/connection_holders.h"
#include "device_communication/device/device_services.h"
#include "shared/async/completer.h"
#include "shared/async/stream.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/device_view/device_state.h"

namespace halvex::ui {

// The settings and sign-in the device view follows; each stream delivers its stored value when
// listened to, later ones as they change.
struct DeviceViewSources {
  Stream<units::UnitSettings> unitSettings;
  Stream<bool> showRawData;
  Stream<bool> debugModeActive;
  Stream<bool> workflowsEnabledForDemoMode;
  Stream<bool> showAllKpis;
  std::function<void(bool)> storeShowAllKpis;
  std::function<QCoro::Task<std::optional<cloud::HalvexCloudUserDto>>()> getUser;
  Stream<std::optional<cloud::HalvexCloudUserDto>> userStream;
  std::shared_ptr<CommunicationStateRepository> communicationState;
  std::shared_ptr<ConnectionStateListener> connectionState;
  std::function<void()> notifyUserSuccess;  // haptic feedback
};

struct LiveValueTimings {
  std::chrono::milliseconds period{8000};
  std::chrono::milliseconds timeout{10000};
  std::chrono::milliseconds indicator{200};
};

struct DeviceCubitDependencies {
  HalvexDevicePtr device;
  DeviceConfiguration configuration;
  std::shared_ptr<DeviceConnector> connector;
  std::shared_ptr<ConnectionTypeService> connectionTypeService;
  std::shared_ptr<IJavaScriptExecutor> javaScriptExecutor;
  // The text of a translated string in the current language; none for none.
  std::function<std::optional<std::string>(const TranslatedString&)> text;
  DeviceViewSources sources;
  std::shared_ptr<DebugDataService> debugData;
  std::shared_ptr<OperationStatusTracker> operationStatus;
  // DeviceServices over a connector (the first one, and the one after a gateway reconnect).
  std::function<std::shared_ptr<DeviceServices>(std::shared_ptr<DeviceConnector>)> makeDeviceServices;
  // Reopens the lost USB gateway at the remembered speed with the remembered bus device selected;
  // none while it cannot be reopened. Unset for other links.
  std::function<QCoro::Task<std::shared_ptr<DeviceConnector>>()> reopenUsbGateway;
  std::shared_ptr<const units::LocalizedNumberRounder> rounder;
  LiveValueTimings timings;
};

// The state holder of one opened device view: the device's values, the user's unwritten edits,
// the models the panels render, and the live refresh of key figures, energy and health values.
class DeviceCubit final : public SafeCubit<DeviceState>, public std::enable_shared_from_this<DeviceCubit> {
public:
  // Subscribes to its sources and starts the live-value loop.
  static std::shared_ptr<DeviceCubit> create(DeviceCubitDependencies dependencies);
  ~DeviceCubit() override;

  void onPropertyChanged(const DisplayParameter& parameter, const ScriptValue& value);
  void onRevert();
  void onSearchTextChanged(const std::string& text);
  void onWriteFlowStarted();
  void onWriteSuccess(const DeviceConfiguration& configuration);
  void onWorkflowSuccess(const DeviceConfiguration& configuration);
  void setIsWorkflowRunning(bool running);
  void onShowDeviceParameters();
  void onShowUiModels();
  void onShowDeviceParametersModal();
  void scrollToHealthWidget();
  void onShowAllKpisChanged(bool value);
  DataForProfileUiModel dataForProfileUiModel() const;
  void close() override;

  // The data points the live refresh reads: key figures, energy, health, in that order.
  static std::vector<DeviceProperty> propertiesOfLiveValueWidgets(const UiProfile& profile);
  ConnectionType connectionType() const { return connectionType_; }
  // What the workflows the view opens work with: the profile rules' executor, the number
  // formatting, and device services on the current connection (none without a connector).
  const std::shared_ptr<IJavaScriptExecutor>& javaScriptExecutor() const { return d_.javaScriptExecutor; }
  const std::shared_ptr<const units::LocalizedNumberRounder>& rounder() const { return d_.rounder; }
  const std::shared_ptr<DeviceServices>& deviceServices() const { return services_; }

private:
  explicit DeviceCubit(DeviceCubitDependencies dependencies, DeviceState initial);
  void subscribe();
  static QCoro::Task<void> liveValueLoop(std::weak_ptr<DeviceCubit> self);
  static QCoro::Task<void> indicatorLoop(std::weak_ptr<DeviceCubit> self);
  static QCoro::Task<void> readLiveValues(std::weak_ptr<DeviceCubit> self);
  bool shouldReadLiveValues() const;
  bool shouldSkipReadingLiveValues() const;
  void setIsUsbGatewayDisconnected(const std::optional<DeviceCommunicationError>& error);

  std::shared_ptr<const ProfileUiModel> buildProfileUiModel(const DeviceConfiguration& configuration) const;
  const DeviceConfiguration& editBase() const;
  void updateDeviceConfigurationChanges(const ChangeSet& changes);
  // `held`: the model of the current configuration when that changed while edits are pending.
  void updateUiModels(const DeviceConfiguration& configuration, std::shared_ptr<const ProfileUiModel> held = nullptr);
  void refreshUiModel(const DeviceConfiguration& configuration, DeviceStateStatus status);
  // After a setting or sign-in change: the models of the edits and of the device's values anew.
  void rebuild();
  void update(const std::function<void(DeviceState&)>& change);

  DeviceCubitDependencies d_;
  ConnectionType connectionType_;
  std::shared_ptr<DeviceServices> services_;
  SubscriptionBag subscriptions_;
  bool isUsbGatewayDisconnected_ = false;
  bool isCommunicationBlocked_ = false;
  bool isReadingLiveValues_ = false;
  bool isReconnecting_ = false;
  // The live-value loop's wait for its next turn, ended by close.
  std::optional<Completer<void>> liveWait_;
};

}  // namespace halvex::ui
