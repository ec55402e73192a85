#pragma once
#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>
#include <QWidget>

#include "device_communication/device/device_services.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/read_flow/flow_view_environment.h"
#include "ui/read_flow/read_flow_view.h"
#include "ui/workflows/frame/device_view_access.h"
#include "ui/write_flow/write_flow_view.h"

namespace halvex::ui::workflows {

using WriteResult = Result<PropertyToValueMap, DeviceCommunicationError>;
// A write of a workflow's own in place of writing the changes (the flow still connects and checks),
// over the flow's connection.
using CustomWriteOperation = std::function<QCoro::Task<WriteResult>(std::shared_ptr<DeviceServices>, HalvexDevicePtr,
                                                                    std::shared_ptr<DeviceConnector>)>;

// What a workflow hands to the write flow that forms the body of its writing screen.
struct WriteFlowRequest {
  HalvexDevicePtr expectedDevice;
  DeviceConfiguration configuration;  // the device view's current one
  PropertyToValueMap changes;
  bool isDialog = true;
  std::string workflowId;
  CustomWriteOperation customWrite;
  bool skipReadBack = false;
  bool skipSuccessDelay = false;  // success is reported at once, not after the success page's pause
};

// Exactly one of writing, paused or failed holds at a time; success ends the flow.
struct WorkflowWriteCallbacks {
  std::function<void()> onWriting;
  std::function<void()> onPaused;
  std::function<void()> onFailed;
  std::function<void(const DeviceConfiguration&)> onSuccess;
};

// The device's write flow run for a workflow's request: its custom write gets device services on
// the connection the flow has just checked.
WriteFlowParameters writeFlowParametersFor(const FlowViewEnvironment& environment, WriteFlowRequest request);
WriteFlowCallbacks writeFlowCallbacksFor(WorkflowWriteCallbacks callbacks, bool skipSuccessDelay = false);

// Builds the writing screen's body; the write starts when it is shown.
using WriteFlowFactory = std::function<QWidget*(const ui_library::Theme&, const l10n::AppLocalizations&, DeviceViewAccess&,
                                                WriteFlowRequest, WorkflowWriteCallbacks)>;

// The device's write flow (the connection kind's road) as the writing screen of the workflows.
WriteFlowFactory deviceWriteFlowFactory(FlowViewEnvironment environment);

// The write flow workflows embed: the one the shell registers with its environment, else the
// device's write flow with the connection kind and USB handler of the service locator.
WriteFlowFactory writeFlowFactory();
void setWriteFlowFactory(WriteFlowFactory factory);

// The reading screen's body of a workflow that reads through the device's read flow (the
// connection kind's road); the read starts when it is built.
using ReadFlowFactory = std::function<QWidget*(const ui_library::Theme&, const l10n::AppLocalizations&, bool isDialog,
                                               ReadFlowParameters, ReadFlowCallbacks)>;
ReadFlowFactory deviceReadFlowFactory(FlowViewEnvironment environment);
// As the write flow's: the shell's, else the device's read flow on the locator's services.
ReadFlowFactory readFlowFactory();
void setReadFlowFactory(ReadFlowFactory factory);

}  // namespace halvex::ui::workflows
