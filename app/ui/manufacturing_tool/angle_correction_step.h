/*
 * Declares the step that writes an angle-correction curve to a connected device, together with its
 * dialog. Two cubits share the work: AngleCorrectionCubit holds the device, the file setup and the
 * write, while AngleCorrectionDetailViewCubit handles the choice of another curve file. A valid
 * file leaves the detail view through its onValidFile callback, and the modal reports a changed
 * setup to its owner through its own callbacks. Both widgets draw from a cubit's state in render()
 * and hold a Subscription for it.
 */
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/manufacturing_tool/angle_correction_curve_loader.h"
#include "ui/manufacturing_tool/manufacturing_runner_views.h"
#include "ui/manufacturing_tool/manufacturing_tool_steps.h"

namespace halvex::ui_library {
class HalvexToast;
}

namespace halvex::ui {

// One snapshot of the step: kind selects the situation and error carries the device error, so
// equality has to cover both along with the workflows.
struct AngleCorrectionState {
  enum class Kind { masterDetail, paused, error };
  Kind kind = Kind::masterDetail;
  WorkflowsWithStatus workflows;
  std::optional<DeviceCommunicationError> error;
  bool isDone() const;
  bool isWriting() const;
  bool operator==(const AngleCorrectionState& o) const {
    return kind == o.kind && workflows == o.workflows && sameError(error, o.error);
  }
};

// Writes the run's curve into the connected device, at once in an automatic run.
class AngleCorrectionCubit final : public ManufacturingWorkflowStepCubit<AngleCorrectionState> {
public:
  AngleCorrectionCubit(ManufacturingStepServices services, std::shared_ptr<usb::UsbDeviceConnector> connector,
                       HalvexDevicePtr device, DeviceConfiguration configuration, FileSetup setup,
                       WorkflowsWithStatus workflows);
  // Starts the write at once in an automatic run; call once after the owner is listening.
  void start();
  QCoro::Task<void> onWrite();
  // The curve file the runner last handed over is the one written.
  void onFileSetupChanged(FileSetup setup) { setup_ = std::move(setup); }
  // Refers to the stored member, so a later onFileSetupChanged() changes what a kept reference
  // shows.
  const FileSetup& fileSetup() const { return setup_; }

private:
  void onCommunication(CommunicationState state);

  ManufacturingStepServices s_;
  std::shared_ptr<usb::UsbDeviceConnector> connector_;
  HalvexDevicePtr device_;
  DeviceConfiguration configuration_;
  // onFileSetupChanged() replaces this without emitting a state, so stream listeners do not learn
  // of a new file from this cubit.
  FileSetup setup_;
  bool writePending_ = false;
  bool writing_ = false;
};

// An empty result means that there is no file at all, which is different from a result that holds
// an error.
struct AngleCorrectionDetailViewState {
  std::optional<manufacturing::CurveFileResult> result;
  bool uploadingFile = false;
  bool showInvalidFileToast = false;
  // The refusal the toast explains (set with the toast).
  std::shared_ptr<const files::FileException> refused{};
  // Returns a borrowed pointer, or null both when there is no result and when the result is an
  // error. Do not keep it longer than the state it came from.
  const AngleCorrectionCurveFile* validFile() const {
    return result && result->isSuccess() ? &*result->successResponse() : nullptr;
  }
  bool operator==(const AngleCorrectionDetailViewState& o) const;
};

// Loads another curve file; an invalid one never replaces a valid one.
class AngleCorrectionDetailViewCubit final : public SafeCubit<AngleCorrectionDetailViewState> {
public:
  AngleCorrectionDetailViewCubit(std::shared_ptr<usb::AngleCorrectionServices> curves,
                                 std::shared_ptr<files::FileServices> fileServices,
                                 std::optional<AngleCorrectionCurveFile> file);
  QCoro::Task<void> onFileUpload();

private:
  std::shared_ptr<usb::AngleCorrectionServices> curves_;
  std::shared_ptr<files::FileServices> fileServices_;
};

// The curve file row, and the curve as a chart and a table (or the no-file placeholder).
class AngleCorrectionDetailView final : public QWidget {
  Q_OBJECT
public:
  AngleCorrectionDetailView(ManufacturingRunnerLook look, std::shared_ptr<AngleCorrectionDetailViewCubit> cubit,
                            std::function<void(AngleCorrectionCurveFile)> onValidFile, QWidget* parent = nullptr);
  // Defined out of line because unique_ptr needs the complete HalvexToast to delete it, and this
  // header only forward-declares that class.
  ~AngleCorrectionDetailView() override;
  AngleCorrectionDetailViewCubit& cubit() const { return *cubit_; }
  QString fileText() const { return fileText_; }
  // Null while no toast has been made; the view keeps ownership.
  ui_library::HalvexToast* toast() const { return toast_.get(); }

private:
  void render(const AngleCorrectionDetailViewState& state);

  ManufacturingRunnerLook look_;
  std::shared_ptr<AngleCorrectionDetailViewCubit> cubit_;
  std::function<void(AngleCorrectionCurveFile)> onValidFile_;
  Subscription subscription_;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  QWidget* content_ = nullptr;
  QString fileText_;
};

// The angle-correction step's dialog.
class AngleCorrectionModal final : public ManufacturingStepFrame {
  Q_OBJECT
public:
  // The modal's links to its owner. Setups and workflows are passed by value, so the receiver gets
  // its own copy.
  struct Callbacks {
    std::function<void(FileSetup)> onFileSetupChanged;
    std::function<void(WorkflowsWithStatus)> onDone;
    std::function<void()> onContinue;
    std::function<void(std::string context)> onClose;
  };
  // makeDetailCubit is a factory: it takes a curve file, or none, and returns the detail cubit for
  // it. The modal therefore needs no knowledge of the curve and file services which that cubit is
  // built from.
  AngleCorrectionModal(ManufacturingRunnerLook look, std::shared_ptr<AngleCorrectionCubit> cubit,
                       std::function<std::shared_ptr<AngleCorrectionDetailViewCubit>(std::optional<AngleCorrectionCurveFile>)>
                           makeDetailCubit,
                       std::shared_ptr<usb::UsbDeviceConnector> connector, Callbacks callbacks, QWidget* parent = nullptr);
  ~AngleCorrectionModal() override;
  AngleCorrectionCubit& cubit() const { return *cubit_; }
  // Null until a detail view has been assigned, so callers must check it.
  AngleCorrectionDetailView* detailView() const { return detail_; }

private:
  void render(const AngleCorrectionState& state);

  ManufacturingRunnerLook look_;
  std::shared_ptr<AngleCorrectionCubit> cubit_;
  std::function<std::shared_ptr<AngleCorrectionDetailViewCubit>(std::optional<AngleCorrectionCurveFile>)> makeDetailCubit_;
  std::shared_ptr<usb::UsbDeviceConnector> connector_;
  Callbacks callbacks_;
  Subscription subscription_;
  AngleCorrectionDetailView* detail_ = nullptr;
};

}  // namespace halvex::ui
