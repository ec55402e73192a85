#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/manufacturing_tool/manufacturing_runner_views.h"
#include "ui/manufacturing_tool/manufacturing_tool_steps.h"

namespace halvex::ui {

// The read step's dialog: the master view while reading and after success, the pause and error
// pages, and a refused device's card. It reports a successful read at once; its owner starts the
// read (`cubit().onRead()`) once it is shown.
class ManufacturingToolReadConfigurationModal final : public ManufacturingStepFrame {
  Q_OBJECT
public:
  struct Callbacks {
    std::function<void(DataForProfileUiModel, WorkflowsWithStatus)> onRead;
    std::function<void(DataForProfileUiModel)> onContinue;
    std::function<void(std::string context, std::optional<CorrelationId>, DeviceMetadataPtr)> onClose;
  };
  ManufacturingToolReadConfigurationModal(ManufacturingRunnerLook look, std::shared_ptr<ManufacturingToolReadConfigurationCubit> cubit,
                                          std::shared_ptr<usb::UsbDeviceConnector> connector, FileSetup setup,
                                          WorkflowsWithStatus runnerWorkflows, Callbacks callbacks, QWidget* parent = nullptr);
  ~ManufacturingToolReadConfigurationModal() override;
  ManufacturingToolReadConfigurationCubit& cubit() const { return *cubit_; }
  QWidget* page() const { return page_; }

private:
  void render(const ManufacturingToolReadConfigurationState& state);
  void closeWith(const ManufacturingToolReadConfigurationState& state);

  ManufacturingRunnerLook look_;
  std::shared_ptr<ManufacturingToolReadConfigurationCubit> cubit_;
  std::shared_ptr<usb::UsbDeviceConnector> connector_;
  FileSetup setup_;
  WorkflowsWithStatus runnerWorkflows_;
  Callbacks callbacks_;
  Subscription subscription_;
  QWidget* page_ = nullptr;
  bool reported_ = false;
};

}  // namespace halvex::ui
