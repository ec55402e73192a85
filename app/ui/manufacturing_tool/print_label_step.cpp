/*
 * Runs the label printing step: lists the printers, lets the operator adjust the settings, prints
 * the current device's labels and reports the outcome. PrintLabelCubit holds the step's state,
 * which goes from reading to the detail page and, when a print fails, to the error page.
 * PrintLabelDetailViewCubit edits its own copy of the file setup; the detail view passes a changed
 * setup to the modal, which hands it to the step cubit, so the next print uses the edited values.
 * The modal must listen before it calls start(), because an automatic run prints from there.
 */
#include "ui/manufacturing_tool/print_label_step.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "application/manufacturing_tool/printing/data_point_value_provider_impl.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "halvex_ui_library/theme/colors.h"
#include "application/platform/os_api.h"
#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"
#include "ui/device_view/display_parameter_with_preferred_unit.h"
#include "ui/services/translated_string_extension.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"
#include "ui/manufacturing_tool/pre_commissioning_cubit.h"
#include "ui/manufacturing_tool/print_label_configuration_file_invalid_dialog.h"
#include "ui/usb/connect_widgets.h"

namespace halvex::ui {

using namespace ui_library;
using Kind = PrintLabelState::Kind;
using Status = ManufacturingToolWorkflowStatus;
using manufacturing::ManufacturingToolWorkflow;

bool PrintLabelState::isDone() const {
  return workflows_with_status::statusOf(workflows, ManufacturingToolWorkflow::printLabel) == Status::done;
}
bool PrintLabelState::isPrinting() const {
  return workflows_with_status::statusOf(workflows, ManufacturingToolWorkflow::printLabel) == Status::processing;
}
// Finds the current entry by address and not by value, so two equal rows of the production file
// are not confused; this relies on currentEntry() pointing into the same list. Without a current
// entry the result is 0, the same as for the first row.
int PrintLabelState::indexOfCurrentProductionFileEntry() const {
  const auto& entries = fileSetup.productionFile.entries();
  const auto* entry = manufacturing::currentEntry(entries);
  for (size_t i = 0; entry && i < entries.size(); ++i)
    if (&entries[i] == entry) return static_cast<int>(i);
  return 0;
}
// Errors compare by their pointer() and profile models by shared pointer, not by content. A second
// failure with the same message therefore still counts as a different state.
bool PrintLabelState::operator==(const PrintLabelState& o) const {
  const bool sameError = error.has_value() == o.error.has_value() && (!error || error->pointer() == o.error->pointer());
  return kind == o.kind && fileSetup == o.fileSetup && workflows == o.workflows && profileUiModel == o.profileUiModel &&
         markedDeviceAsDone == o.markedDeviceAsDone && sameError && jobWaiting == o.jobWaiting;
}

// Gathers the values a label can show for the current device. Places count from 1: index 4 in a
// file of 10 entries gives currentDevice 5 and lastDevice 10. A missing profile model gives no
// display parameters, and missing settings give empty names.
manufacturing::DataPointValueProviderImpl::Inputs labelValueInputs(
    const PrintLabelState& state, const DataForProfileUiModel& model, std::shared_ptr<const l10n::AppLocalizations> texts,
    std::shared_ptr<const units::LocalizedNumberRounder> rounder, std::function<std::string()> localeName) {
  // Made when first asked for: the locator's rounder needs the platform's services.
  auto numbers = std::make_shared<std::shared_ptr<const units::LocalizedNumberRounder>>(std::move(rounder));
  // The outer shared pointer is one cell that all copies of this lambda share, so a rounder made
  // on first use is found again by later calls, even after the std::function holding the lambda
  // has been copied.
  const auto rounderOf = [numbers]() -> const units::LocalizedNumberRounder& {
    if (!*numbers) *numbers = std::make_shared<const units::LocalizedNumberRounder>();
    return **numbers;
  };
  const auto& settings = state.fileSetup.printingSettings;
  const int index = state.indexOfCurrentProductionFileEntry();
  return manufacturing::DataPointValueProviderImpl::Inputs{
      .configuration = model.configuration,
      .displayParameters =
          state.profileUiModel ? state.profileUiModel->displayParameters : std::vector<DisplayParameterUiModel>{},
      .currentDevice = index + 1,
      .lastDevice = static_cast<int>(state.fileSetup.productionFile.entries().size()),
      .companyName = settings ? settings->companyName : std::string(),
      .projectName = settings ? settings->projectName : std::string(),
      .localeName = localeName ? std::move(localeName) : std::function<std::string()>([]() -> std::string {
        // Looked up at each call; without a service locator or a registered OsApi the locale is
        // en_US.
        const bool platform = ioc::hasServiceLocator() && ioc::serviceLocator()->isRegistered<OsApi>();
        return platform ? ioc::serviceLocator()->get<OsApi>()->localeName() : "en_US";
      }),
      .displayText =
          [texts, rounderOf, unitSettings = model.unitSettings](const DisplayParameterUiModel& parameter) {
            // Without localized texts the English text of the translated string is used.
            const TextOf text = [texts](const TranslatedString& t) { return texts ? translate(t, *texts) : t.en; };
            return DisplayParameterWithPreferredUnit::shownValueWithUnit(text, parameter, unitSettings, rounderOf());
          }};
}

// The base class is initialised before the members, so the first state can still read services and
// model here; s_ and model_ take them over afterwards.
PrintLabelCubit::PrintLabelCubit(Services services, DataForProfileUiModel model, FileSetup setup,
                                 WorkflowsWithStatus workflows)
    : ManufacturingWorkflowStepCubit(
          PrintLabelState{Kind::reading, std::move(setup), std::move(workflows),
                          buildProfileUiModel(model, model.configuration, services.executor, services.rounder), false,
                          std::nullopt},
          ManufacturingToolWorkflow::printLabel),
      s_(std::move(services)), model_(std::move(model)) {
  // Resumes a setUp() that had to stop because communication was not allowed. The pending flag
  // keeps later changes back to allowed from listing the printers again.
  listenToCommunication(s_.communicationState, [this](CommunicationState c) {
    if (!isClosed() && c == CommunicationState::allowed && setupPending_) setUp();
  });
}

// Tells a print that is still waiting that its cubit is gone. The flag is shared, so the coroutine
// and the watch callbacks can read it after this object is freed.
PrintLabelCubit::~PrintLabelCubit() { *gone_ = true; }

void PrintLabelCubit::start() { setUp(); }

// Reads the printers and makes sure printing settings exist, or postpones both until communication
// is allowed. Without communication state to ask, it goes ahead.
void PrintLabelCubit::setUp() {
  const auto communication =
      s_.communicationState ? s_.communicationState->communicationState() : CommunicationState::allowed;
  if (communication != CommunicationState::allowed) {
    setupPending_ = true;
    return;
  }
  setupPending_ = false;
  std::vector<manufacturing::PrinterInfo> printers = s_.printing ? s_.printing->enumeratePrinters()
                                                                 : std::vector<manufacturing::PrinterInfo>{};
  PrintLabelState next = state();
  // Defaults fill in only when the setup has no settings yet, so choices made for an earlier
  // device survive; the printer list below is replaced each time.
  if (!next.fileSetup.printingSettings) {
    manufacturing::PrintingSettings settings;
    settings.selectedPrinter = s_.printing ? s_.printing->getDefaultPrinter() : std::string();
    settings.numberOfLabelsPerDevice = 3;
    next.fileSetup.printingSettings = settings;
  }
  next.fileSetup.printingSettings->printerInfos = std::move(printers);
  if (next.kind == Kind::reading) next.kind = Kind::masterDetail;
  emitState(next);
  // Comes after emitState(), because print() takes its printer and label count from the current
  // state.
  if (next.fileSetup.proceedAutomatically) onPrint();
}

void PrintLabelCubit::onPrint() { fireAndForget(print()); }

// Marks the step as processing, checks what the job needs, starts it and waits for the result. A
// call while a print is running or after the step is done returns at once, so a double click does
// not print twice.
QCoro::Task<void> PrintLabelCubit::print() {
  if (state().isPrinting() || state().isDone()) co_return;
  setStatus(Status::processing);
  // A copy, so edits made while the job runs don't affect it. The references to settings, labels
  // and label info below point into it and stay valid across the co_await.
  const PrintLabelState s = state();
  // Switches to the error page and drops the waiting and marked-as-done flags. The workflow status
  // is not touched here; onRetry() sets it back to waiting, otherwise print() would return at its
  // first check.
  const auto fail = [this](manufacturing::PrintingError error) {
    PrintLabelState failed = state();
    failed.kind = Kind::error;
    failed.markedDeviceAsDone = false;
    failed.jobWaiting = false;
    failed.error = std::move(error);
    emitState(std::move(failed));
  };
  const auto& settings = s.fileSetup.printingSettings;
  const auto& labels = s.fileSetup.printLabelConfigurationFile;
  // The printer name may be empty, for instance when there was no print service to supply a
  // default; such a job ends on the error page without being started.
  if (!settings || settings->selectedPrinter.empty() || !labels || !s_.printing) {
    fail(manufacturing::PrintingError::of(manufacturing::GeneralPrintingException()));
    co_return;
  }
  const auto& info = labels->labelInfo;
  const int index = s.indexOfCurrentProductionFileEntry();
  // An automatic run works out the start position from the device's index and the page's columns
  // and rows, as nobody enters one between devices. A manual run takes the position from the
  // settings.
  auto [column, row] = s.fileSetup.proceedAutomatically
                           ? settings->getPositionOfNextSeries(info.columnsPerPage(), index, info.rowsPerPage())
                           : std::pair(settings->nextPrintableColumnPosition, settings->nextPrintableRowPosition);
  manufacturing::PrintJobProperties job{settings->numberOfLabelsPerDevice, column, row};
  manufacturing::DataPointValueProviderImpl provider(labelValueInputs(s, model_, s_.texts, s_.rounder));
  const auto& profile = model_.configuration.deviceProfile();
  // Held here: the step may go while the job waits, and the job's wait must outlive it.
  const std::shared_ptr<manufacturing::PrintingServices> printing = s_.printing;
  // A local copy of the shared flag, because the member gone_ can't be read once the cubit has
  // been destroyed.
  const std::shared_ptr<bool> gone = gone_;
  manufacturing::PrintJobWatch watch{
      .onWaiting =
          [this, gone] {
            // The flag has to be tested first: isClosed() is a member call and must not run on a
            // destroyed cubit. The same order holds in abandoned and after the co_await.
            if (*gone || isClosed()) return;
            PrintLabelState waiting = state();
            waiting.jobWaiting = true;
            emitState(std::move(waiting));
          },
      .abandoned = [this, gone] { return *gone || isClosed(); }};
  auto printTask = printing->print(settings->selectedPrinter, job, info, provider,
                                   profile ? profile->name() : std::string(), std::move(watch));
  auto printed = co_await std::move(printTask);
  if (*gone || isClosed()) co_return;
  if (printed.isSuccess()) {
    // Clears the waiting flag before the status changes, so the done state no longer carries the
    // waiting message.
    PrintLabelState done = state();
    done.jobWaiting = false;
    emitState(std::move(done));
    setStatus(Status::done);
  } else {
    fail(*printed.errorResponse());
  }
}

// Both branches set the status back to waiting, which lets print() run again. An automatic run
// then prints at once; in a manual run the operator starts the print.
void PrintLabelCubit::onRetry() {
  if (state().fileSetup.proceedAutomatically) {
    setStatus(Status::waiting);
    onPrint();
  } else {
    setStatus(Status::waiting);
  }
}

// Finishes the step without a successful print. The flag is emitted before the status, because the
// modal reads it at the moment the step becomes done and passes "SKIPPED" to its owner.
void PrintLabelCubit::onMarkDeviceAsDone() {
  PrintLabelState next = state();
  next.markedDeviceAsDone = true;
  emitState(next);
  setStatus(Status::done);
}

void PrintLabelCubit::onFileSetupChanged(FileSetup setup) {
  PrintLabelState next = state();
  next.fileSetup = std::move(setup);
  emitState(std::move(next));
}

PrintLabelDetailViewCubit::PrintLabelDetailViewCubit(std::shared_ptr<manufacturing::PrintingServices> printing,
                                                     std::shared_ptr<files::FileServices> fileServices, FileSetup setup)
    : SafeCubit(PrintLabelDetailViewState{std::move(setup), {}, false}), printing_(std::move(printing)),
      fileServices_(std::move(fileServices)) {}

// Lets the operator replace the label configuration. A call during a running upload is ignored,
// and so is one without the print or file services.
QCoro::Task<void> PrintLabelDetailViewCubit::onFileUpload() {
  if (state().uploadingFile || !printing_ || !fileServices_) co_return;
  PrintLabelDetailViewState s = state();
  s.uploadingFile = true;
  emitState(s);
  auto task = printing_->uploadFile(*fileServices_);
  std::optional<manufacturing::UploadedLabelConfiguration> result = co_await std::move(task);
  if (isClosed()) co_return;
  // Read again after the wait: the operator may have changed settings meanwhile, and emitting the
  // earlier copy would undo those edits.
  s = state();
  s.uploadingFile = false;
  // The spinner has to end with a state of its own, because the view returns early for a state
  // with problems and does not rebuild its rows then.
  emitState(s);
  if (!result) co_return;
  if (result->isError()) {
    // An error without listed problems gets a general one, since an empty list would open no
    // dialog.
    s.fileExceptions = result->errorResponse() && !result->errorResponse()->empty()
                           ? *result->errorResponse()
                           : manufacturing::LabelProblems{manufacturing::labelProblem<manufacturing::GeneralPrintLabelConfigurationFileException>()};
    emitState(s);
    // The problems are emitted once and then cleared; otherwise the next edit would carry them
    // along and open the dialog again.
    s.fileExceptions.clear();
    emitState(s);
    co_return;
  }
  s.fileSetup.printLabelConfigurationFile = *result->successResponse();
  // Starts again at the first label of the page, as a position chosen for the previous file may
  // lie outside the new one's columns and rows.
  if (s.fileSetup.printingSettings) {
    s.fileSetup.printingSettings->numberOfLabelsPerDevice = 1;
    s.fileSetup.printingSettings->nextPrintableColumnPosition = 1;
    s.fileSetup.printingSettings->nextPrintableRowPosition = 1;
  }
  emitState(s);
}

// The one path for the settings edits below: copy the state, apply the edit, emit. The edit runs
// before this returns, so the callers' lambdas may capture their arguments by reference. Without
// printing settings nothing happens.
void PrintLabelDetailViewCubit::change(const std::function<void(manufacturing::PrintingSettings&)>& edit) {
  if (!state().fileSetup.printingSettings) return;
  PrintLabelDetailViewState s = state();
  edit(*s.fileSetup.printingSettings);
  emitState(std::move(s));
}
void PrintLabelDetailViewCubit::onPrinterSelected(std::string name) {
  change([&](auto& p) { printers_.choose(p, name); });
}
void PrintLabelDetailViewCubit::onProjectNameChanged(std::string name) {
  change([&](auto& p) { p.projectName = name; });
}
void PrintLabelDetailViewCubit::onCompanyNameChanged(std::string name) {
  change([&](auto& p) { p.companyName = name; });
}
void PrintLabelDetailViewCubit::onNumberOfLabelsPerDeviceChanged(int number) {
  change([&](auto& p) { p.numberOfLabelsPerDevice = number; });
}
void PrintLabelDetailViewCubit::onNextPrintableColumnPositionChanged(int column) {
  change([&](auto& p) { p.nextPrintableColumnPosition = column; });
}
void PrintLabelDetailViewCubit::onNextPrintableRowPositionChanged(int row) {
  change([&](auto& p) { p.nextPrintableRowPosition = row; });
}

PrintLabelDetailView::PrintLabelDetailView(ManufacturingRunnerLook look, std::shared_ptr<PrintLabelDetailViewCubit> cubit,
                                           std::function<void(FileSetup)> onFileSetupChanged, QWidget* parent)
    : QWidget(parent), look_(std::move(look)), cubit_(std::move(cubit)), onFileSetupChanged_(std::move(onFileSetupChanged)),
      shown_(cubit_->state()) {
  setObjectName("printLabelDetailView");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  // Passing the same state twice builds the rows for the first time without reporting a changed
  // setup.
  render(shown_, shown_);
  QPointer<PrintLabelDetailView> self(this);
  subscription_ = cubit_->stream().listen([self](const PrintLabelDetailViewState& state) {
    if (!self) return;
    // Copied before shown_ is overwritten, as render() compares the two states to decide whether
    // to rebuild and whether to report.
    const auto previous = self->shown_;
    self->shown_ = state;
    self->render(previous, state);
  });
}

PrintLabelDetailView::~PrintLabelDetailView() {
  subscription_.cancel();
  // Takes an open problem dialog down together with the view that raised it.
  if (popup_) popup_->remove();
  cubit_->close();
}

QWidget* PrintLabelDetailView::shownProblemsDialog() const {
  return popup_ && popup_->isShown() ? popup_->popup()->content() : nullptr;
}

// Handles three cases in order: problems open the dialog and leave the rows alone, a state with
// the same setup and upload flag changes nothing, and otherwise the rows are rebuilt.
void PrintLabelDetailView::render(const PrintLabelDetailViewState& previous, const PrintLabelDetailViewState& state) {
  const auto& t = look_.t();
  if (!state.fileExceptions.empty()) {
    if (!popup_) popup_ = HalvexPopup::of(this, look_.theme);
    HalvexPopup* popup = popup_.get();
    // Removes a dialog still open from an earlier upload before the new one is shown.
    popup->remove();
    popup->show(new PrintLabelConfigurationFileInvalidDialog(look_.theme, t, state.fileExceptions, [popup] { popup->remove(); }));
    return;
  }
  if (content_ && previous.fileSetup == state.fileSetup && previous.uploadingFile == state.uploadingFile) return;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  QWidget* trailing = nullptr;
  auto cubit = cubit_;
  if (state.uploadingFile) {
    trailing = new HalvexSpinner(look_.theme);
  } else {
    trailing = new SecondaryIconButton(look_.theme, buttonOptions([cubit] { fireAndForget(cubit->onFileUpload()); }, {},
                                                                  *HalvexIcons::iconDataFromValue("upload")));
    trailing->setObjectName("printLabelUpload");
  }
  const auto& file = state.fileSetup.printLabelConfigurationFile;
  ListItemOptions row;
  row.title = qtext(t.printLabelConfigurationFile());
  row.trailingText = file ? qtext(file->name()) : QString();
  row.trailingTextStyle = look_.theme.textTheme.bodyMedium.withColor(palette::grey);
  row.trailingIcon = trailing;
  row.position = ListItemPosition::standalone;
  column->addWidget(new ListItem(look_.theme, row));

  auto* settingsBox = new QWidget;
  auto* rows = new QVBoxLayout(settingsBox);
  rows->setContentsMargins(0, 0, 0, 0);
  manufacturing::PrintingSettings settings =
      state.fileSetup.printingSettings.value_or(manufacturing::PrintingSettings{});
  const PrintingSettingsActions actions = printingSettingsActionsOf(cubit_.get());
  // Without a configuration file the rows get no label info, so they must cope with a null
  // pointer.
  addPrintingSettingsRows(rows, look_.theme, t, settings, file ? &file->labelInfo : nullptr, actions);
  column->addWidget(new LabeledCard(look_.theme, qtext(t.printingSettings()), settingsBox));
  column->addStretch(1);
  if (content_) {
    // replaceWidget() hands back the old layout item, which the caller must delete. The old widget
    // itself goes later, because this render may have been triggered by one of its own controls.
    delete layout()->replaceWidget(content_, content);
    content_->hide();
    content_->deleteLater();
  } else {
    layout()->addWidget(content);
  }
  content_ = content;
  // Kept last: the report reaches the step cubit, whose new state makes the modal build a fresh
  // detail view, so this one may be on its way out when the call returns.
  if (!(previous.fileSetup == state.fileSetup) && onFileSetupChanged_) onFileSetupChanged_(state.fileSetup);
}

PrintLabelModal::PrintLabelModal(ManufacturingRunnerLook look, std::shared_ptr<PrintLabelCubit> cubit,
                                 std::function<std::shared_ptr<PrintLabelDetailViewCubit>(FileSetup)> makeDetailCubit,
                                 Callbacks callbacks, QWidget* parent)
    : ManufacturingStepFrame(look.theme, parent), look_(std::move(look)), cubit_(std::move(cubit)),
      makeDetailCubit_(std::move(makeDetailCubit)), callbacks_(std::move(callbacks)) {
  // Draws the reading state first, then listens, then starts; start() can emit during the call,
  // and those states would be lost without the subscription.
  render(cubit_->state());
  QPointer<PrintLabelModal> self(this);
  subscription_ = cubit_->stream().listen([self](const PrintLabelState& state) {
    if (self) self->render(state);
  });
  cubit_->start();
}

PrintLabelModal::~PrintLabelModal() {
  subscription_.cancel();
  // Closing also makes the print watch's abandoned() answer true, which is how leaving the dialog
  // reaches a job that is still waiting.
  cubit_->close();
}

QWidget* PrintLabelModal::errorScreen(const PrintLabelState& state) {
  const auto& t = look_.t();
  auto* screen = new QWidget;
  screen->setObjectName("printLabelErrorScreen");
  screen->setFixedWidth(480 - 48);
  auto* column = new QVBoxLayout(screen);
  column->setAlignment(Qt::AlignHCenter);
  column->setSpacing(16);
  column->addWidget(new StyledText(qtext(t.error()), look_.theme.textTheme.titleLarge, 1, Qt::AlignCenter));
  auto* message = new StyledText(state.error ? qtext(state.error->exception().translatedMessage(t)) : QString(),
                                 look_.theme.textTheme.bodyMedium.withColor(palette::grey), 4, Qt::AlignCenter);
  message->setObjectName("printLabelErrorText");
  column->addWidget(message);
  auto* picture = new QWidget;
  picture->setFixedSize(160, 140);
  auto* printer = new HalvexIcon(*HalvexIcons::iconDataFromValue("printer"), 120, palette::black, picture);
  printer->setGeometry(10, 18, 122, 122);
  auto* mark = new AssetPicture("exclamation_mark.svg", QSize(40, 40), picture);
  mark->setGeometry(120, 0, 40, 40);
  column->addWidget(picture, 0, Qt::AlignHCenter);
  auto cubit = cubit_;
  auto onClose = callbacks_.onClose;
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  auto* retry = new PrimaryButton(look_.theme, buttonOptions([cubit] { cubit->onRetry(); }, qtext(t.retry())));
  retry->setObjectName("printRetry");
  row->addWidget(retry);
  // Reports the same context as closing the frame on this page, so the owner handles both alike.
  row->addWidget(manufacturingCancelButton(look_, [onClose] {
    if (onClose) onClose("ERROR_SCREEN");
  }));
  column->addWidget(buttons);
  auto* markDone =
      new SecondaryButton(look_.theme, buttonOptions([cubit] { cubit->onMarkDeviceAsDone(); }, qtext(t.markDeviceAsDone())));
  markDone->setObjectName("markDeviceAsDone");
  column->addWidget(markDone);
  column->addWidget(new StyledText(qtext(t.markingDeviceDoneAck()), look_.theme.textTheme.bodySmall.withColor(palette::grey),
                                   2, Qt::AlignCenter));
  // The screen has a fixed width while a manual run's dialog may grow to 1200 pixels; the
  // stretches on both sides keep it in the middle.
  auto* centred = new QWidget;
  auto* h = new QHBoxLayout(centred);
  h->addStretch(1);
  h->addWidget(screen);
  h->addStretch(1);
  return centred;
}

void PrintLabelModal::render(const PrintLabelState& state) {
  const auto& t = look_.t();
  const bool automatic = state.fileSetup.proceedAutomatically;
  auto cubit = cubit_;
  auto onClose = callbacks_.onClose;
  const std::string context = state.kind == Kind::error ? "ERROR_SCREEN" : "DETAIL_SCREEN";
  ModalOptions options;
  options.title = qtext(t.printLabel());
  options.minWidth = 480;
  options.maxWidth = automatic ? 480 : 1200;
  options.onClose = [onClose, context] {
    if (onClose) onClose(context);
  };
  // A job waiting at the printer may take long: the operator can leave, and the job is cancelled.
  options.closeDisabled =
      state.kind == Kind::reading || (state.kind == Kind::masterDetail && state.isPrinting() && !state.jobWaiting);
  int height = 620;
  // Cleared first, so detail_ does not keep pointing at the previous state's view when this state
  // shows none.
  detail_ = nullptr;
  switch (state.kind) {
    case Kind::reading: {
      // Waiting workflows show as busy while the printers are listed.
      options.body = new ManufacturingWorkflowsMasterDetailView(look_, state.fileSetup, state.workflows, nullptr, true);
      break;
    }
    case Kind::masterDetail: {
      height = 900;
      if (state.showDetailView() && makeDetailCubit_) {
        QPointer<PrintLabelModal> self(this);
        // A new detail cubit starts from the step's current setup, so edits already reported are
        // kept when the page is rebuilt.
        detail_ = new PrintLabelDetailView(look_, makeDetailCubit_(state.fileSetup), [self](FileSetup setup) {
          if (!self) return;
          // The step cubit gets the setup before the owner does, so a print started from then on
          // uses the edited values.
          self->cubit_->onFileSetupChanged(setup);
          if (self->callbacks_.onFileSetupChanged) self->callbacks_.onFileSetupChanged(setup);
        });
      }
      const auto& settings = state.fileSetup.printingSettings;
      const QString waiting =
          state.jobWaiting && settings ? qtext(t.printJobWaiting(settings->selectedPrinter)) : QString();
      options.body = new ManufacturingWorkflowsMasterDetailView(look_, state.fileSetup, state.workflows, detail_, false,
                                                                waiting);
      // An automatic run has no buttons here, as setUp() starts its print.
      if (!automatic) {
        options.footerButtons = workflowStepButtons(look_, state.workflows, ManufacturingToolWorkflow::printLabel, onClose,
                                                    [cubit] { cubit->onPrint(); }, qtext(t.print()), callbacks_.onContinue);
      }
      break;
    }
    case Kind::error: options.body = errorScreen(state); break;
  }
  options.minHeight = height;
  options.maxHeight = height;
  showFrame(std::move(options));
  // Asked after the frame is drawn. The second argument is "SKIPPED" when the operator marked the
  // device as done by hand and none after a normal print.
  if (becameDone(state.isDone())) {
    if (callbacks_.onDone)
      callbacks_.onDone(state.workflows, state.markedDeviceAsDone ? std::optional<std::string>("SKIPPED") : std::nullopt);
  }
}

}  // namespace halvex::ui
