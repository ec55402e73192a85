#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/communication_state/communication_state_repository.h"
#include "application/javascript/javascript_executor.h"
#include "application/manufacturing_tool/printing/data_point_value_provider_impl.h"
#include "ui/manufacturing_tool/manufacturing_runner_views.h"
#include "ui/manufacturing_tool/manufacturing_tool_steps.h"

namespace halvex::ui_library {
class HalvexPopup;
}

namespace halvex::ui {

struct PrintLabelState {
  enum class Kind { reading, masterDetail, error };
  Kind kind = Kind::reading;
  FileSetup fileSetup;
  WorkflowsWithStatus workflows;
  std::shared_ptr<const ProfileUiModel> profileUiModel;
  bool markedDeviceAsDone = false;
  std::optional<manufacturing::PrintingError> error;
  // The job is at the printer and not printed yet: the operator may leave, which cancels it.
  bool jobWaiting = false;

  bool isDone() const;
  bool isPrinting() const;
  bool showDetailView() const { return !fileSetup.proceedAutomatically && !isDone() && !isPrinting(); }
  int indexOfCurrentProductionFileEntry() const;
  bool operator==(const PrintLabelState& o) const;
};

// The values of the current device's labels: display values as the device view shows them (the
// preferred unit, rounded, the locale's separator, translated option texts and units), dates in
// the user's locale. No rounder or locale: the platform's.
manufacturing::DataPointValueProviderImpl::Inputs labelValueInputs(
    const PrintLabelState& state, const DataForProfileUiModel& model, std::shared_ptr<const l10n::AppLocalizations> texts,
    std::shared_ptr<const units::LocalizedNumberRounder> rounder, std::function<std::string()> localeName = {});

// Prints the current device's labels: at once in an automatic run, else on Print.
class PrintLabelCubit final : public ManufacturingWorkflowStepCubit<PrintLabelState> {
public:
  struct Services {
    std::shared_ptr<CommunicationStateRepository> communicationState;  // none: always allowed
    std::shared_ptr<IJavaScriptExecutor> executor;
    std::shared_ptr<manufacturing::PrintingServices> printing;
    std::shared_ptr<const l10n::AppLocalizations> texts;
    std::shared_ptr<const units::LocalizedNumberRounder> rounder;  // none: the locator's
  };
  PrintLabelCubit(Services services, DataForProfileUiModel model, FileSetup setup, WorkflowsWithStatus workflows);
  ~PrintLabelCubit() override;
  // Lists the printers (and prints in an automatic run); call once after the owner is listening.
  void start();
  // Prints in the background: the state says when the job waits at the printer and how it ended.
  void onPrint();
  void onRetry();
  void onMarkDeviceAsDone();
  void onFileSetupChanged(FileSetup setup);

private:
  void setUp();
  QCoro::Task<void> print();

  Services s_;
  DataForProfileUiModel model_;
  bool setupPending_ = false;
  // Told to a print still waiting when the step goes.
  std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

struct PrintLabelDetailViewState {
  FileSetup fileSetup;
  manufacturing::LabelProblems fileExceptions;
  bool uploadingFile = false;
  bool operator==(const PrintLabelDetailViewState&) const = default;
};

// The print detail view's state: another label configuration and the printing settings.
class PrintLabelDetailViewCubit final : public SafeCubit<PrintLabelDetailViewState> {
public:
  PrintLabelDetailViewCubit(std::shared_ptr<manufacturing::PrintingServices> printing,
                            std::shared_ptr<files::FileServices> fileServices, FileSetup setup);
  QCoro::Task<void> onFileUpload();
  void onPrinterSelected(std::string name);
  std::vector<std::string> listPrinters() { return printers_.list(printing_.get()); }
  void onProjectNameChanged(std::string name);
  void onCompanyNameChanged(std::string name);
  void onNumberOfLabelsPerDeviceChanged(int number);
  void onNextPrintableColumnPositionChanged(int column);
  void onNextPrintableRowPositionChanged(int row);

private:
  void change(const std::function<void(manufacturing::PrintingSettings&)>& edit);

  std::shared_ptr<manufacturing::PrintingServices> printing_;
  std::shared_ptr<files::FileServices> fileServices_;
  manufacturing::FreshPrinterList printers_;
};

class PrintLabelDetailView final : public QWidget {
  Q_OBJECT
public:
  PrintLabelDetailView(ManufacturingRunnerLook look, std::shared_ptr<PrintLabelDetailViewCubit> cubit,
                       std::function<void(FileSetup)> onFileSetupChanged, QWidget* parent = nullptr);
  ~PrintLabelDetailView() override;
  PrintLabelDetailViewCubit& cubit() const { return *cubit_; }
  QWidget* shownProblemsDialog() const;

private:
  void render(const PrintLabelDetailViewState& previous, const PrintLabelDetailViewState& state);

  ManufacturingRunnerLook look_;
  std::shared_ptr<PrintLabelDetailViewCubit> cubit_;
  std::function<void(FileSetup)> onFileSetupChanged_;
  Subscription subscription_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  PrintLabelDetailViewState shown_;
  QWidget* content_ = nullptr;
};

// The print-label step's dialog.
class PrintLabelModal final : public ManufacturingStepFrame {
  Q_OBJECT
public:
  struct Callbacks {
    std::function<void(FileSetup)> onFileSetupChanged;
    std::function<void(WorkflowsWithStatus, std::optional<std::string> context)> onDone;
    std::function<void()> onContinue;
    std::function<void(std::string context)> onClose;
  };
  PrintLabelModal(ManufacturingRunnerLook look, std::shared_ptr<PrintLabelCubit> cubit,
                  std::function<std::shared_ptr<PrintLabelDetailViewCubit>(FileSetup)> makeDetailCubit, Callbacks callbacks,
                  QWidget* parent = nullptr);
  ~PrintLabelModal() override;
  PrintLabelCubit& cubit() const { return *cubit_; }
  PrintLabelDetailView* detailView() const { return detail_; }

private:
  void render(const PrintLabelState& state);
  QWidget* errorScreen(const PrintLabelState& state);

  ManufacturingRunnerLook look_;
  std::shared_ptr<PrintLabelCubit> cubit_;
  std::function<std::shared_ptr<PrintLabelDetailViewCubit>(FileSetup)> makeDetailCubit_;
  Callbacks callbacks_;
  Subscription subscription_;
  PrintLabelDetailView* detail_ = nullptr;
};

}  // namespace halvex::ui
