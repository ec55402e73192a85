#pragma once
#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>
#include <QWidget>

#include "device_communication/device/device_services.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/workflows/frame/device_view_access.h"

namespace halvex::ui::workflows {

using WriteResult = Result<PropertyToValueMap, DeviceCommunicationError>;
// A write of a workflow's own in place of writing the changes (the flow still connects and checks).
using CustomWriteOperation = std::function<QCoro::Task<WriteResult>(std::shared_ptr<DeviceServices>, HalvexDevicePtr)>;

// What a workflow hands to the write flow that forms the body of its writing screen.
struct WriteFlowRequest {
  HalvexDevicePtr expectedDevice;
  DeviceConfiguration configuration;  // the device view's current one
  PropertyToValueMap changes;
  bool isDialog = true;
  std::string workflowId;
  CustomWriteOperation customWrite;
  bool skipReadBack = false;
};

// Exactly one of writing, paused or failed holds at a time; success ends the flow.
struct WorkflowWriteCallbacks {
  std::function<void()> onWriting;
  std::function<void()> onPaused;
  std::function<void()> onFailed;
  std::function<void(const DeviceConfiguration&)> onSuccess;
};

// Connects, checks that the device is the expected one (serial number and powered state), writes
// only the changes (or runs the custom write), reads the changed data points back unless told
// not to, and answers the configuration with the written and read values.
QCoro::Task<Result<DeviceConfiguration, DeviceCommunicationError>> runWorkflowWrite(std::shared_ptr<DeviceServices> services,
                                                                                   WriteFlowRequest request);

// Builds the writing screen's body; the write starts when it is shown.
using WriteFlowFactory = std::function<QWidget*(const ui_library::Theme&, const l10n::AppLocalizations&, DeviceViewAccess&,
                                                WriteFlowRequest, WorkflowWriteCallbacks)>;

// The write flow workflows embed: the device view's read/write flow once it registers one, else
// `BasicWriteFlow`.
WriteFlowFactory writeFlowFactory();
void setWriteFlowFactory(WriteFlowFactory factory);

// A write flow with one screen: a spinner while writing, the failure with a retry button.
class BasicWriteFlow final : public QWidget {
  Q_OBJECT
public:
  BasicWriteFlow(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                 std::shared_ptr<DeviceServices> services, WriteFlowRequest request, WorkflowWriteCallbacks callbacks,
                 QWidget* parent = nullptr);
  ~BasicWriteFlow() override;
  void retry();
  QString messageText() const;

private:
  QCoro::Task<void> run();
  void showWriting();
  void showFailure(const QString& message);

  const ui_library::Theme& theme_;
  const l10n::AppLocalizations& texts_;
  std::shared_ptr<DeviceServices> services_;
  WriteFlowRequest request_;
  WorkflowWriteCallbacks callbacks_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QWidget* content_ = nullptr;
  QString message_;
};

}  // namespace halvex::ui::workflows
