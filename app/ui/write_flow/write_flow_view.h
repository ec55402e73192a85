/*
 * Declares the screen of a device write and the parts it is assembled from. A WriteFlowScreen is
 * built from a connector, the write parameters and a PageBuilder, which makes a page widget out of
 * the shared cubit and one of its states. WriteFlowCallbacks carry what happens on the screen back
 * to whoever opened it.
 */
#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "ui/read_flow/flow_screen_frame.h"
#include "ui/read_flow/flow_view_environment.h"
#include "ui/write_flow/write_flow_cubit.h"

namespace halvex::ui {

struct WriteFlowCallbacks {
  std::function<void()> onBack;
  std::function<void()> onWriting;
  std::function<void()> onWritePaused;
  std::function<void()> onWriteError;
  std::function<void()> onSwitchGateway;
  std::function<void(HalvexDevicePtr, DeviceConfiguration)> onWriteSuccess;
  bool skipSuccessDelay = false;
};

struct UsbWritePageActions {
  std::function<void()> retry, cancel, switchGateway;
};
// The USB page of one write state; the write pages keep the connect-device button and offer no back.
UsbStatusPageModel usbWritePageModel(const WriteFlowState& state, const l10n::AppLocalizations& texts,
                                     const DeviceErrorText& errorText, std::optional<std::string> addressLabel, bool inModal,
                                     UsbWritePageActions actions);

// The page layout comes in through the builder, so the screen class itself names no kind of
// connection.
class WriteFlowScreen final : public FlowScreenFrame {
  Q_OBJECT
public:
  using PageBuilder = std::function<QWidget*(const std::shared_ptr<WriteFlowCubit>&, const WriteFlowState&)>;
  WriteFlowScreen(FlowViewEnvironment environment, std::shared_ptr<DeviceConnector> connector, WriteFlowParameters parameters,
                  WriteFlowCallbacks callbacks, PageBuilder builder, QWidget* parent = nullptr);
  ~WriteFlowScreen() override;
  const std::shared_ptr<WriteFlowCubit>& cubit() const { return cubit_; }

private:
  void showState(const WriteFlowState& state);

  // Members are destroyed in reverse order, so subscription_ goes first, while the cubit, builder
  // and callbacks still exist. Keep it declared last.
  WriteFlowCallbacks callbacks_;
  PageBuilder builder_;
  std::shared_ptr<WriteFlowCubit> cubit_;
  Subscription subscription_;
};

// Takes no parent, so the caller has to put the returned widget into a parent or delete it.
QWidget* makeUsbWriteFlow(const FlowViewEnvironment& environment, std::shared_ptr<usb::UsbDeviceConnector> connector,
                          bool inModal, WriteFlowParameters parameters, WriteFlowCallbacks callbacks);

// The entry of a write: the connection kind's road, as the read's entry.
class WriteFlow final : public ConnectionKindView {
  Q_OBJECT
public:
  WriteFlow(FlowViewEnvironment environment, bool inModal, WriteFlowParameters parameters, WriteFlowCallbacks callbacks,
            QWidget* parent = nullptr);
};

}  // namespace halvex::ui
