/*
 * Declares the dialog that carries a manufacturing run from connecting a device to its last
 * workflow, and the bundle of services it passes on to each step. The dialog owns the run's cubit
 * and renders its states; a small key remembers which step is on screen, so that only a real
 * change replaces it.
 */
#pragma once
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "application/manufacturing_tool/printing/printing_services.h"
#include "device_communication/connectivity/usb/bus_line/characteristic_repository.h"
#include "shared/ioc/service_provider.h"
#include "ui/manufacturing_tool/manufacturing_runner_views.h"
#include "ui/manufacturing_tool/pre_commissioning_cubit.h"
#include "ui/usb/usb_discovery_services.h"

namespace halvex::ui_library {
class HalvexToast;
}

namespace halvex::ui {

// Everything a run and its steps work with.
struct ManufacturingRunnerServices {
  ManufacturingRunnerLook look;
  UsbDiscoveryServices discovery;
  ManufacturingStepServices step;
  ManufacturingToolWorkflowsCubit::Services runner;
  // May be null; pre-commissioning then leaves the communication module alone.
  std::shared_ptr<usb::CommunicationModuleSettingsHandler> moduleSettings;
  // Without an executor, pre-commissioning builds no profile models and never decides to write the
  // module.
  std::shared_ptr<IJavaScriptExecutor> executor;
  std::shared_ptr<manufacturing::PrintingServices> printing;
  std::shared_ptr<files::FileServices> fileServices;
  std::shared_ptr<usb::CharacteristicRepository> characteristics;
  PropertyChangedFunction propertyChanged;  // none: the profile's value-editing rules
  std::chrono::milliseconds observationInterval{1000};

  static ManufacturingRunnerServices fromLocator(ioc::ServiceProvider& locator, ManufacturingRunnerLook look);
};

// The runner's dialog: the step of the current state, hosted in turn; it hands the run's setup
// to `onClose` when the operator closes a step or when no entry is left.
class ManufacturingToolWorkflowsModal final : public QWidget {
  Q_OBJECT
public:
  ManufacturingToolWorkflowsModal(ManufacturingRunnerServices services, FileSetup setup,
                                  std::function<void(FileSetup)> onClose, QWidget* parent = nullptr);
  // Defined in the source file, where the toast's full type is known; the unique_ptr below cannot
  // destroy a type that is only declared.
  ~ManufacturingToolWorkflowsModal() override;
  ManufacturingToolWorkflowsCubit& cubit() const { return *cubit_; }
  // The shown step's dialog.
  ManufacturingStepFrame* step() const { return step_; }
  // Null until the first failed save of the production file.
  ui_library::HalvexToast* toast() const { return toast_.get(); }
  // True as soon as the run ends, which is shortly before the owner's callback runs.
  bool hasClosed() const { return closed_; }

private:
  // Identity of the shown step. Connectors compare by pointer, so a new connector object counts as
  // a change even for the same device.
  struct StepKey {
    ManufacturingToolWorkflowsState::Kind kind;
    std::optional<manufacturing::ManufacturingToolWorkflow> workflow;
    std::shared_ptr<usb::UsbDeviceConnector> connector;
    std::string entryId;
    bool operator==(const StepKey&) const = default;
  };
  static StepKey keyOf(const ManufacturingToolWorkflowsState& state);
  void render(const ManufacturingToolWorkflowsState& state);
  ManufacturingStepFrame* buildStep(const ManufacturingToolWorkflowsState& state);
  void closeRun(std::optional<CorrelationId> correlationId, DeviceMetadataPtr metadata, std::string context);
  void finish(FileSetup setup);

  ManufacturingRunnerServices s_;
  std::function<void(FileSetup)> onClose_;
  // Shared with the callbacks of the steps, which may outlast a single render.
  std::shared_ptr<ManufacturingToolWorkflowsCubit> cubit_;
  Subscription subscription_;
  // Owned by this widget as its Qt parent; null when no step is shown.
  ManufacturingStepFrame* step_ = nullptr;
  // Empty until the first render, which therefore always builds a step unless the run ends right
  // there.
  std::optional<StepKey> shownKey_;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  bool closed_ = false;
};

}  // namespace halvex::ui
