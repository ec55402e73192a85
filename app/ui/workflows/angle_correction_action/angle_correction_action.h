#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device_communication/connectivity/usb/angle_correction/angle_correction_services.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/manufacturing_tool/angle_correction_step.h"
#include "ui/workflows/frame/workflow_events.h"
#include "ui/workflows/frame/workflow_write_flow.h"

namespace halvex::ui::workflows {

struct AngleCorrectionActionState {
  enum class Kind { fileUpload, writing };
  Kind kind = Kind::fileUpload;
  std::optional<AngleCorrectionCurveFile> file;
  bool paused = false;
  bool error = false;
  bool done = false;
  // The screen a cancellation is filed under.
  std::string context() const;
  bool operator==(const AngleCorrectionActionState&) const = default;
};

// Writes an angle-correction curve into the device the device view shows, through the common
// write flow; only a device reached through the USB gateway takes one.
class AngleCorrectionActionCubit final : public SafeCubit<AngleCorrectionActionState> {
public:
  struct Services {
    std::shared_ptr<usb::AngleCorrectionServices> curves;
    std::shared_ptr<usb::UsbDeviceConnectorHandler> usb;
    std::shared_ptr<OperationStatusTracker> tracker;  // may be none
    std::shared_ptr<cloud::LogSearchEventsService> logSearch;  // none: the locator's
  };
  AngleCorrectionActionCubit(DeviceViewAccess& access, Services services);
  const Services& services() const { return s_; }

  void onFileUpload(AngleCorrectionCurveFile file);
  void onWriting();
  void onWritePaused();
  void onWriteError();
  void onWriteSuccess();
  // True when the dialog closes (from the file view, after the cancellation event).
  bool onBack();
  void onClose();
  QCoro::Task<WriteResult> write(std::shared_ptr<DeviceServices> services, HalvexDevicePtr device);

private:
  void writingWith(bool paused, bool error, bool done);

  DeviceViewAccess& access_;
  Services s_;
  WorkflowEvents events_;
};

// The action's dialog: the curve file view with "Write", then the write flow.
class AngleCorrectionActionModal final : public ui::ManufacturingStepFrame {
  Q_OBJECT
public:
  AngleCorrectionActionModal(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                             DeviceViewAccess& access, std::shared_ptr<AngleCorrectionActionCubit> cubit,
                             std::shared_ptr<files::FileServices> fileServices, std::function<void()> close,
                             QWidget* parent = nullptr);
  ~AngleCorrectionActionModal() override;
  AngleCorrectionActionCubit& cubit() const { return *cubit_; }
  ui_library::HalvexButton* writeButton() const { return write_; }

private:
  void render(const AngleCorrectionActionState& previous, const AngleCorrectionActionState& state);

  ui::ManufacturingRunnerLook look_;
  DeviceViewAccess& access_;
  std::shared_ptr<AngleCorrectionActionCubit> cubit_;
  std::shared_ptr<files::FileServices> fileServices_;
  std::function<void()> close_;
  Subscription subscription_;
  AngleCorrectionActionState shown_;
  ui_library::HalvexButton* write_ = nullptr;
};

}  // namespace halvex::ui::workflows
