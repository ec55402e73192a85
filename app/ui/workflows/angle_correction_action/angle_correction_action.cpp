/*
 * Runs the dialog that sends a curve file to a device: the cubit holds the state, and the modal
 * redraws its frame for each state the cubit emits. The file view and the write flow report back
 * through callbacks, which call the cubit and so cause the next redraw. The write flow does not
 * know about curves; it is handed the cubit's write() as its custom write step. The chosen file
 * stays in the state through the whole run, because write() reads it from there and going back
 * shows it again.
 */
#include "ui/workflows/angle_correction_action/angle_correction_action.h"

#include <QPointer>

#include "device_communication/connectivity/usb/usb_device/usb_halvex_device.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "shared/async/tasks.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"

namespace halvex::ui::workflows {

using Kind = AngleCorrectionActionState::Kind;
constexpr const char* kWorkflowId = "ANGLE_CORRECTION";

// The order decides: the file view wins over the flags, and a pause wins over an error. A running
// or finished write falls through to the last name.
std::string AngleCorrectionActionState::context() const {
  if (kind == Kind::fileUpload) return "DETAIL_SCREEN";
  if (paused) return "WRITE_PAUSED";
  if (error) return "WRITE_ERROR";
  return "ANGLE_CORRECTION";
}

AngleCorrectionActionCubit::AngleCorrectionActionCubit(DeviceViewAccess& access, Services services)
    : SafeCubit(AngleCorrectionActionState{}), access_(access), s_(std::move(services)),
      events_(WorkflowEvents::forDeviceView(kWorkflowId, access, s_.logSearch)) {}

void AngleCorrectionActionCubit::onFileUpload(AngleCorrectionCurveFile file) {
  emitState({Kind::fileUpload, std::move(file), false, false, false});
}

// Carries the file over from the present state. Dropping it here would make write() fail and leave
// the file view empty after going back.
void AngleCorrectionActionCubit::writingWith(bool paused, bool error, bool done) {
  emitState({Kind::writing, state().file, paused, error, done});
}
void AngleCorrectionActionCubit::onWriting() { writingWith(false, false, false); }
void AngleCorrectionActionCubit::onWritePaused() { writingWith(true, false, false); }
void AngleCorrectionActionCubit::onWriteError() { writingWith(false, true, false); }
// Emits the done state before filing the completion, and from then on onClose() files no
// cancellation for this run.
void AngleCorrectionActionCubit::onWriteSuccess() {
  writingWith(false, false, true);
  events_.completed();
}

// Leaving the file view files a cancellation and tells the caller to close. From the write screen
// it returns to the file view with the file kept and the write flags cleared, and the dialog stays
// open.
bool AngleCorrectionActionCubit::onBack() {
  if (state().kind == Kind::fileUpload) {
    events_.cancelled("DETAIL_SCREEN");
    return true;
  }
  emitState({Kind::fileUpload, state().file, false, false, false});
  return false;
}

void AngleCorrectionActionCubit::onClose() {
  // A finished write has already been filed as completed, so closing must not file a cancellation
  // as well.
  if (state().kind == Kind::writing && state().done) return;
  events_.cancelled(state().context());
}

QCoro::Task<WriteResult> AngleCorrectionActionCubit::write(std::shared_ptr<DeviceServices>, HalvexDevicePtr device) {
  // Curves are written only to a device behind the USB gateway.
  const auto connector = s_.usb ? s_.usb->deviceConnector() : nullptr;
  // The cast succeeds only for the USB device class, so a null device or one reached another way
  // is refused below.
  const bool wired = device && std::dynamic_pointer_cast<const usb::UsbHalvexDevice>(device) != nullptr;
  if (!state().file || !connector || !connector->isOpen() || !wired || !s_.curves)
    co_return WriteResult::error(DeviceCommunicationError::of(GeneralDeviceCommunicationException()));
  // Set only after the checks above, so a refused write leaves the tracker as it was.
  if (s_.tracker) s_.tracker->status = OperationStatus::started;
  auto task = s_.curves->write(state().file->curve, usb::BusTarget::of(*connector));
  co_return co_await std::move(task);
}

AngleCorrectionActionModal::AngleCorrectionActionModal(const ui_library::Theme& theme,
                                                       std::shared_ptr<const l10n::AppLocalizations> texts,
                                                       DeviceViewAccess& access,
                                                       std::shared_ptr<AngleCorrectionActionCubit> cubit,
                                                       std::shared_ptr<files::FileServices> fileServices,
                                                       std::function<void()> close, QWidget* parent)
    : ManufacturingStepFrame(theme, parent), access_(access), cubit_(std::move(cubit)), fileServices_(std::move(fileServices)),
      close_(std::move(close)), shown_(cubit_->state()) {
  look_.theme = theme;
  look_.texts = std::move(texts);
  render(shown_, shown_);
  QPointer<AngleCorrectionActionModal> self(this);
  subscription_ = cubit_->stream().listen([self](const AngleCorrectionActionState& state) {
    if (!self) return;
    // Copied out before shown_ is overwritten, because render() needs both states to tell a flag
    // change during a write from the entry into it.
    const auto previous = self->shown_;
    self->shown_ = state;
    self->render(previous, state);
  });
}

AngleCorrectionActionModal::~AngleCorrectionActionModal() {
  // The subscription ends before the cubit closes, so nothing emitted on closing can reach a
  // dialog that is being destroyed.
  subscription_.cancel();
  cubit_->close();
}

void AngleCorrectionActionModal::render(const AngleCorrectionActionState& previous, const AngleCorrectionActionState& state) {
  // The write flow keeps running while its flags change; only the controls follow.
  const bool keepBody = modal() && previous.kind == Kind::writing && state.kind == Kind::writing;
  const auto& t = look_.t();
  // The handlers below share ownership of the cubit but watch the dialog through a QPointer, so
  // one that runs late finds a valid cubit and skips a dialog that is gone.
  auto cubit = cubit_;
  QPointer<AngleCorrectionActionModal> self(this);
  const auto closeDialog = [self] {
    if (self && self->close_) self->close_();
  };
  ModalOptions options;
  options.title = qtext(t.angleCorrection());
  // Reset on each pass, so writeButton() gives null outside the file view instead of a button from
  // a replaced frame.
  write_ = nullptr;
  if (state.kind == Kind::fileUpload) {
    options.minWidth = 800;
    options.maxWidth = 800;
    options.minHeight = 900;
    options.maxHeight = 900;
    options.body = new AngleCorrectionDetailView(
        look_, std::make_shared<AngleCorrectionDetailViewCubit>(cubit_->services().curves, fileServices_, state.file),
        [cubit](AngleCorrectionCurveFile file) {
          // A file equal to the stored one is ignored. Each emission builds this view anew with
          // that file, so passing on the same file would rebuild the view for nothing, and could
          // do so endlessly if the view reports its initial file.
          if (cubit->state().file != file) cubit->onFileUpload(std::move(file));
        });
    ui_library::ButtonOptions o = buttonOptions([cubit] { cubit->onWriting(); }, qtext(t.write()));
    o.isDisabled = !state.file;
    write_ = new ui_library::PrimaryButton(look_.theme, o);
    options.footerButtons = {write_};
    options.onClose = [cubit, closeDialog] {
      cubit->onClose();
      closeDialog();
    };
    options.onBack = [cubit, closeDialog] {
      if (cubit->onBack()) closeDialog();
    };
  } else {
    options.minWidth = 480;
    options.maxWidth = 480;
    options.minHeight = 650;
    options.maxHeight = 650;
    // While a write runs with no flag set, neither a close nor a back handler is given; they
    // appear once it is paused or has failed. After success there is only closing, with nothing
    // more to file.
    if (state.done) {
      options.onClose = closeDialog;
      options.footerButtons = {new ui_library::PrimaryButton(look_.theme, buttonOptions(closeDialog, qtext(t.finish())))};
    } else if (state.paused || state.error) {
      options.onClose = [cubit, closeDialog] {
        cubit->onClose();
        closeDialog();
      };
      options.onBack = [cubit] { cubit->onBack(); };
    }
    if (keepBody) {
      // Moves the running write flow from the current layout into the new frame; building another
      // one would lose the run in progress.
      options.body = modal()->layout()->takeBody();
    } else {
      // The change map is empty because the curve travels through customWrite. The connector
      // passed to that function is unused, since write() takes its own from the USB handler.
      WriteFlowRequest request{
          .expectedDevice = access_.device(),
          .configuration = access_.deviceConfiguration(),
          .changes = {},
          .isDialog = true,
          .workflowId = kWorkflowId,
          .customWrite = [cubit](std::shared_ptr<DeviceServices> services, HalvexDevicePtr device,
                                 std::shared_ptr<DeviceConnector>) { return cubit->write(std::move(services), std::move(device)); },
          .skipReadBack = true,
          .skipSuccessDelay = true};
      WorkflowWriteCallbacks callbacks;
      // Each report emits another writing state, which returns to render(); with the frame already
      // up, keepBody then leaves the reporting flow in place.
      callbacks.onWriting = [cubit] { cubit->onWriting(); };
      callbacks.onPaused = [cubit] { cubit->onWritePaused(); };
      callbacks.onFailed = [cubit] { cubit->onWriteError(); };
      callbacks.onSuccess = [cubit](const DeviceConfiguration&) { cubit->onWriteSuccess(); };
      options.body = writeFlowFactory()(look_.theme, t, access_, std::move(request), std::move(callbacks));
    }
  }
  showFrame(std::move(options));
}

}  // namespace halvex::ui::workflows
