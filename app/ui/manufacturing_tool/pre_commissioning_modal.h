/*
 * Declares the dialog of the pre-commissioning step and the function that builds its two-column
 * detail view. The modal shares ownership of the cubit, redraws itself from the states it hears
 * and closes the cubit when destroyed, so a cubit should not be reused for a second modal.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ui/manufacturing_tool/manufacturing_runner_views.h"
#include "ui/manufacturing_tool/pre_commissioning_cubit.h"

namespace halvex::ui {

// The sections of the pre-commissioning configuration with the values that will be written.
QWidget* makePreCommissioningDetailView(const ManufacturingRunnerLook& look, const PreCommissioningState& state);

// The pre-commissioning step's dialog.
class PreCommissioningModal final : public ManufacturingStepFrame {
  Q_OBJECT
public:
  struct Callbacks {
    std::function<void(DataForProfileUiModel, DeviceConfiguration, WorkflowsWithStatus)> onDone;
    std::function<void()> onContinue;
    std::function<void(std::string context)> onClose;
  };
  PreCommissioningModal(ManufacturingRunnerLook look, std::shared_ptr<PreCommissioningCubit> cubit,
                        std::shared_ptr<usb::UsbDeviceConnector> connector, Callbacks callbacks, QWidget* parent = nullptr);
  ~PreCommissioningModal() override;
  PreCommissioningCubit& cubit() const { return *cubit_; }
  // Null unless the last rendered state had a detail view. A new state replaces the widget, so
  // callers should not keep the pointer.
  QWidget* detailView() const { return detail_; }

private:
  void render(const PreCommissioningState& state);

  ManufacturingRunnerLook look_;
  std::shared_ptr<PreCommissioningCubit> cubit_;
  std::shared_ptr<usb::UsbDeviceConnector> connector_;
  Callbacks callbacks_;
  Subscription subscription_;
  QWidget* detail_ = nullptr;
};

}  // namespace halvex::ui
