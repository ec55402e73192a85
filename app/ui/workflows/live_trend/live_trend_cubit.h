#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/communication_state/communication_state_repository.h"
#include "application/device_connection/connection_holders.h"
#include "application/workflows/live_trend/live_trend_csv.h"
#include "application/workflows/live_trend/live_trend_graphs.h"
#include "application/workflows/live_trend/live_trend_ticker.h"
#include "device_communication/connectivity/nfc/connector/nfc_device_connector.h"
#include "shared/async/completer.h"
#include "shared/async/stream.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/workflows/frame/device_view_access.h"
#include "ui/workflows/frame/workflow_events.h"

namespace halvex::ui::workflows {

enum class LiveTrendStatus { ready, scanning, ongoing, paused, error };

// The live trend's states: one record whose `status` says which of the family it is; fields that
// a kind does not use keep their defaults.
struct LiveTrendState {
  LiveTrendState(ConnectionType type, DeviceConfiguration configuration)
      : connectionType(type), deviceConfiguration(std::move(configuration)) {}
  LiveTrendStatus status = LiveTrendStatus::ready;
  ConnectionType connectionType = ConnectionType::usb;
  DeviceConfiguration deviceConfiguration;
  std::optional<LiveTrendWorkflowUiModel> initialUiModel;
  LiveTrendWorkflowUiModel uiModel;
  int selectedDataSetIndex = 0;
  std::vector<LiveTrendCsvRow> csvDataMap;
  bool isCancelling = false;                            // ready, scanning
  std::vector<LiveTrendGraph> graphs;                   // ongoing
  bool isAddingToGraphs = false;                        // ongoing
  std::optional<DeviceCommunicationError> errorResponse;  // error
  int revision = 0;  // counts emissions; the UI models have no equality of their own

  PredefinedDatapointGroupUiModel selectedDataSetUiModel() const;
  // The same kind with a new configuration and UI model (the old one becomes the initial one);
  // other than an ongoing state, the recorded rows start again.
  LiveTrendState copyWithNewDeviceConfiguration(DeviceConfiguration configuration, LiveTrendWorkflowUiModel model) const;
  // Leaving is offered: an error, a pause, or sampling with graphs.
  bool showCloseButton() const;
  bool operator==(const LiveTrendState& other) const { return revision == other.revision; }
};

struct LiveTrendDependencies {
  std::shared_ptr<DeviceViewAccess> deviceView;
  ConnectionType connectionType = ConnectionType::usb;
  std::shared_ptr<LiveTrendTicker> ticker;
  // The locator's when none.
  std::shared_ptr<CommunicationStateRepository> communicationState;
  std::shared_ptr<ConnectionTypeService> connectionTypeService;
  std::shared_ptr<ConnectionStateListener> connectionStateListener;
  std::shared_ptr<OperationStatusTracker> operationStatus;
  std::shared_ptr<cloud::LogSearchEventsService> logSearch;
  // Shows the log after an error when the debug setting asks for it.
  std::function<void()> showLogOnErrors;
  std::shared_ptr<const units::LocalizedNumberRounder> rounder;
  LiveTrendCsvLocale csvLocale;
  // Over NFC the state holder connects through it itself (the locator's when none).
  std::shared_ptr<nfc::NfcDeviceConnector> nfcConnector;
  // Makes device services for a connector the connection flow hands over.
  std::function<std::shared_ptr<DeviceServices>(std::shared_ptr<DeviceConnector>)> makeDeviceServices;
};

// Samples a connected device for the live trend: reads the selected data set over and over,
// plots the latest values at every tick of the ticker and records each sample for the export.
class LiveTrendCubit final : public SafeCubit<LiveTrendState>, public std::enable_shared_from_this<LiveTrendCubit> {
public:
  static constexpr int kFailureLimit = 5;  // the sixth failure in a row ends sampling
  // Shared, because the override reset at the end outlives the view that closes it.
  static std::shared_ptr<LiveTrendCubit> create(LiveTrendDependencies dependencies);
  explicit LiveTrendCubit(LiveTrendDependencies dependencies);
  ~LiveTrendCubit() override;

  void onDeviceConnectorChanged(std::shared_ptr<DeviceConnector> connector);
  QCoro::Task<void> onConnectDevice();
  void onConnecting();
  // The BLE flow lost the converter: sampling ends on the error screen of a lost gateway.
  void onGatewayLost();
  QCoro::Task<void> onScanningPaused();
  QCoro::Task<void> onDisconnectDevice();
  void onDataSetSelected(int index);
  QCoro::Task<void> onOverrideControlSelected(DisplayParameter parameter, int option);
  void updateIsAddingToGraphs(bool adding);
  // Over NFC an export waits until the phone or tablet has left the tag: `onMovedAway` runs once
  // when the tag's connection is lost while the mark is set.
  void setWantsToShare(bool wants, std::function<void()> onMovedAway = nullptr);
  bool wantsToShare() const { return wantsToShare_; }
  // Empty unless sampling with recorded rows.
  std::string getCsvData(const l10n::AppLocalizations& texts) const;
  // Only after files were saved.
  void onShared();
  // Ends sampling, resets the override and reports the completion; `closed()` completes after it.
  void close() override;
  QCoro::Task<void> closed();

  const std::shared_ptr<DeviceServices>& deviceServices() const { return services_; }
  const PropertyToValueMap& overrideValues() const { return overrideValues_; }
  static bool isOverrideResetRunning();

private:
  QCoro::Task<void> connectWith(std::shared_ptr<DeviceConnector> connector);
  void connectOverNfc();
  QCoro::Task<void> samplingLoop();
  QCoro::Task<bool> writeOverride();  // false when sampling must end
  QCoro::Task<void> read(bool countFailures, bool emitDespiteOverride);
  QCoro::Task<std::optional<DeviceConfiguration>> readOnce();
  std::vector<DeviceProperty> trendProperties() const;
  void emitNewConfiguration(const DeviceConfiguration& configuration, bool fromSamplingLoop);
  LiveTrendWorkflowUiModel uiModelFor(const DeviceConfiguration& configuration) const;
  void errorPath(std::optional<DeviceCommunicationError> failure);
  void onTick(int tick);
  void addSample(double x);
  static QCoro::Task<void> resetOverrideAndFinish(std::shared_ptr<LiveTrendCubit> self);
  QCoro::Task<bool> writeValues(PropertyToValueMap values, bool repetition = false);  // counted like every write; false ends sampling
  void start();
  void publish(LiveTrendState next);
  LiveTrendState withStatus(LiveTrendStatus status) const;

  LiveTrendDependencies d_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<DeviceServices> services_;
  std::shared_ptr<DeviceConnector> connector_;
  HalvexDevicePtr device_;
  bool stopped_ = false;
  bool closing_ = false;
  bool overrideInProgress_ = false, readInProgress_ = false, writeInProgress_ = false;
  int readFailures_ = 0, writeFailures_ = 0;
  PropertyToValueMap overrideValues_;
  Clock::TimePoint connectedAt_{}, lastGraphUpdateAt_{}, startedAt_{};
  std::vector<LiveTrendGraph> lastGraphs_;
  bool wantsToShare_ = false;
  std::function<void()> onMovedAway_;
  WorkflowEvents events_;
  SubscriptionBag subscriptions_;
  Completer<void> finished_;
  int loopGeneration_ = 0;
};

}  // namespace halvex::ui::workflows
