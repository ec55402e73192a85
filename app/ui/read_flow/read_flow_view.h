#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "ui/read_flow/flow_screen_frame.h"
#include "ui/read_flow/flow_view_environment.h"
#include "ui/read_flow/read_flow_cubit.h"

namespace halvex::ui {

struct ReadFlowCallbacks {
  std::function<void()> onBack;
  std::function<void()> onReading;
  std::function<void()> onReadPaused;
  std::function<void()> onReadError;
  std::function<void(std::shared_ptr<DeviceConnector>, HalvexDevicePtr, DeviceConfiguration)> onReadSuccess;
};

// The USB page of one read state. `actions` are the cubit's retry and cancel and the view's back
// and switch-gateway; back is offered only outside a workflow and never in a modal.
struct UsbReadPageActions {
  std::function<void()> retry, cancel, back, switchGateway;
};
UsbStatusPageModel usbReadPageModel(const ReadFlowState& state, const l10n::AppLocalizations& texts,
                                    const DeviceErrorText& errorText, std::optional<std::string> addressLabel,
                                    bool inModal, bool inWorkflow, UsbReadPageActions actions);

// The common screen of every connection kind: owns the read's state holder, reacts to its states
// (tab bar, success delay, callbacks) and shows the page the connection's builder makes.
class ReadFlowScreen final : public FlowScreenFrame {
  Q_OBJECT
public:
  using PageBuilder = std::function<QWidget*(const std::shared_ptr<ReadFlowCubit>&, const ReadFlowState&)>;
  ReadFlowScreen(FlowViewEnvironment environment, std::shared_ptr<DeviceConnector> connector, ReadFlowParameters parameters,
                 ReadFlowCallbacks callbacks, PageBuilder builder, QWidget* parent = nullptr);
  ~ReadFlowScreen() override;
  const std::shared_ptr<ReadFlowCubit>& cubit() const { return cubit_; }

private:
  void showState(const ReadFlowState& state);

  std::shared_ptr<DeviceConnector> connector_;
  ReadFlowCallbacks callbacks_;
  PageBuilder builder_;
  std::shared_ptr<ReadFlowCubit> cubit_;
  Subscription subscription_;
};

// The USB read view: the read screen on the connector the USB flow hands over.
QWidget* makeUsbReadFlow(const FlowViewEnvironment& environment, std::shared_ptr<usb::UsbDeviceConnector> connector,
                         bool inModal, ReadFlowParameters parameters, ReadFlowCallbacks callbacks);

// The entry of the read: the connection kind's road (USB: the USB flow, then the USB read view).
class ReadFlow final : public ConnectionKindView {
  Q_OBJECT
public:
  ReadFlow(FlowViewEnvironment environment, bool inModal, ReadFlowParameters parameters, ReadFlowCallbacks callbacks,
           QWidget* parent = nullptr);
};

}  // namespace halvex::ui
