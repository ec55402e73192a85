#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/lifecycle/windows_rendering_lifecycle_manager.h"
#include "application/log_search/log_search_events_service.h"
#include "application/manufacturing_tool/file_setup.h"
#include "application/services/storage/file_services.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/manufacturing_tool/manufacturing_device_model.h"

namespace halvex::ui {

using manufacturing::AngleCorrectionCurveFile;
using manufacturing::FileSetup;
using manufacturing::ManufacturingToolWorkflow;
using manufacturing::PrintLabelConfigurationFile;

enum class ManufacturingToolWorkflowStatus { todo, waiting, processing, done };

// One workflow of the entry being processed.
struct ManufacturingToolWorkflowWithStatus {
  ManufacturingToolWorkflow workflow;
  ManufacturingToolWorkflowStatus status = ManufacturingToolWorkflowStatus::todo;
  bool active = false;
  ManufacturingToolWorkflowWithStatus copyWith(std::optional<ManufacturingToolWorkflowStatus> newStatus,
                                               std::optional<bool> newActive = std::nullopt) const {
    return {workflow, newStatus.value_or(status), newActive.value_or(active)};
  }
  bool operator==(const ManufacturingToolWorkflowWithStatus&) const = default;
};
using WorkflowsWithStatus = std::vector<ManufacturingToolWorkflowWithStatus>;

namespace workflows_with_status {
// The first active element; null when there is none.
const ManufacturingToolWorkflowWithStatus* current(const WorkflowsWithStatus& list);
// Empty, or every element done.
bool allDone(const WorkflowsWithStatus& list);
// Done elements inactive; the first one not done active and waiting; later ones unchanged.
WorkflowsWithStatus getCopyWithNextWorkflow(const WorkflowsWithStatus& list);
// The list with one workflow's status replaced.
WorkflowsWithStatus withStatus(const WorkflowsWithStatus& list, ManufacturingToolWorkflow workflow,
                               ManufacturingToolWorkflowStatus status);
// The run's chosen workflows that the current entry takes, in the order of execution; the first
// waiting and active.
WorkflowsWithStatus initialFor(const FileSetup& setup);
bool contains(const WorkflowsWithStatus& list, ManufacturingToolWorkflow workflow);
bool isLast(const WorkflowsWithStatus& list, ManufacturingToolWorkflow workflow);
std::optional<ManufacturingToolWorkflowStatus> statusOf(const WorkflowsWithStatus& list,
                                                        ManufacturingToolWorkflow workflow);
}  // namespace workflows_with_status

struct ManufacturingToolWorkflowsState {
  enum class Kind { connect, readConfiguration, processWorkflows };
  Kind kind = Kind::connect;
  FileSetup fileSetup;
  WorkflowsWithStatus workflowsWithStatus;
  std::shared_ptr<usb::UsbDeviceConnector> deviceConnector;  // the connected states
  bool productionFileDone = false;                           // the connected states: no entry left
  std::optional<DataForProfileUiModel> dataForProfileUiModel;  // the process state
  // One-shot: the production file could not be saved after a finished entry.
  bool productionFileWriteFailed = false;

  static ManufacturingToolWorkflowsState initial(FileSetup setup);
  bool isConnected() const { return kind != Kind::connect; }
  std::optional<ManufacturingToolWorkflow> currentWorkflow() const;
  bool operator==(const ManufacturingToolWorkflowsState& o) const;
};

// The runner of a production run: device after device, workflow after workflow, each finished
// device's serial number written back into the production file.
class ManufacturingToolWorkflowsCubit final : public SafeCubit<ManufacturingToolWorkflowsState> {
public:
  struct Services {
    std::shared_ptr<files::FileServices> fileServices;
    std::shared_ptr<cloud::LogSearchEventsService> logSearch;
    std::shared_ptr<usb::UsbDeviceConnectorHandler> connectorHandler;  // may be null in tests
    std::shared_ptr<WindowsRenderingLifecycleManager> lifecycle;       // may be null
    std::chrono::milliseconds automaticDelay{1000};
  };
  ManufacturingToolWorkflowsCubit(Services services, FileSetup setup);
  ~ManufacturingToolWorkflowsCubit() override;

  void onConnected(std::shared_ptr<usb::UsbDeviceConnector> connector);
  void onDeviceConfigurationRead(DataForProfileUiModel model, ManufacturingToolWorkflowsState readState,
                                 WorkflowsWithStatus workflows);
  void onContinue(ManufacturingToolWorkflowsState state, DataForProfileUiModel model);
  QCoro::Task<void> onWorkflowDone(DataForProfileUiModel model, WorkflowsWithStatus workflows,
                                   std::optional<std::string> logSearchContext = std::nullopt);
  void onFileSetupChanged(FileSetup setup);
  // The current entry's run stopped with a failure that the operator closed: the entry keeps it
  // (why, and what was written by then) for the device list, until a later run of it.
  void onCurrentEntryFailed(std::string failure);
  FileSetup onClose(std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata, std::string logSearchContext);
  void close() override;

  const std::optional<FileSetup>& pendingFileSetup() const { return pending_; }

private:
  std::string contextOr(const std::optional<std::string>& context) const;
  void submitStarted(const DataForProfileUiModel& model, const std::string& workflow);
  QCoro::Task<std::optional<FileSetup>> updateProductionFile(const DataForProfileUiModel& model);
  void goToNextEntry(const ManufacturingToolWorkflowsState& state);
  void onConnectorChanged(const std::shared_ptr<usb::UsbDeviceConnector>& connector);

  Services s_;
  std::optional<FileSetup> pending_;
  Subscription connectorSubscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace halvex::ui
