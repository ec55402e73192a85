/*
 * Draws the file setup dialog entirely from the cubit's state. User input goes to cubit handlers,
 * the cubit emits a new state, and the listener rebuilds the whole Modal before react() compares
 * the old state with the new one. That comparison drives what a redraw cannot express: the toasts,
 * the problems popup and the single call to onContinue. The toast and popup are members of the
 * outer widget, so they survive the replacement of the Modal beneath them.
 */
#include "ui/manufacturing_tool/file_setup_modal.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "halvex_ui_library/theme/colors.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"
#include "ui/manufacturing_tool/print_label_configuration_file_invalid_dialog.h"

namespace halvex::ui {

using namespace ui_library;
using manufacturing::ManufacturingToolWorkflow;

namespace {
// Installs the layout on row and returns it so the caller can append the value. The label takes
// the stretch, which pushes a value without stretch to the right edge.
QHBoxLayout* labelledRow(QWidget* row, const Theme& theme, const QString& label) {
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->addWidget(new StyledText(label, theme.textTheme.bodyMedium, 1), 1);
  return layout;
}

// Borrows the file inside result and gives null for both an empty row and a failure.
template <typename F>
const F* fileOf(const std::optional<FileRowResult<F>>& result) {
  return result ? std::get_if<F>(&*result) : nullptr;
}
// True for either failure, so a missing file is marked in the error colour just like an invalid
// one.
template <typename F>
bool failed(const std::optional<FileRowResult<F>>& result) {
  return result && std::holds_alternative<FileRowFailure>(*result);
}
// Only invalidFile has its own text. A missingFile row falls through to the select-file text, and
// the error colour then tells the user that it is required.
template <typename F>
QString fileRowText(const l10n::AppLocalizations& t, const std::optional<FileRowResult<F>>& result) {
  if (result && std::holds_alternative<FileRowFailure>(*result) &&
      std::get<FileRowFailure>(*result) == FileRowFailure::invalidFile)
    return qtext(t.invalidFile());
  if (const F* file = fileOf(result)) return qtext(file->name());
  return qtext(t.selectFile());
}

}  // namespace

// shown_ starts as the cubit's present state, so the first drawing triggers no reaction and only
// later emissions can.
FileSetupModal::FileSetupModal(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                               std::shared_ptr<FileSetupCubit> cubit, std::function<void(FileSetup)> onContinue,
                               std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)),
      onContinue_(std::move(onContinue)), onClose_(std::move(onClose)), shown_(cubit_->state()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rebuild();
  // The QPointer turns null when the dialog is destroyed, which lets the listener detect that
  // case.
  QPointer<FileSetupModal> self(this);
  subscription_ = cubit_->stream().listen([self](const FileSetupState& next) {
    if (!self) return;
    // Copied before shown_ is overwritten, because react() needs both sides of the change.
    FileSetupState previous = self->shown_;
    self->shown_ = next;
    self->rebuild();
    // Runs last because it can call onContinue_, whose owner may close the dialog; nothing touches
    // self after it.
    self->react(previous, next);
  });
}

FileSetupModal::~FileSetupModal() {
  // Cancelled first, so that no emission reaches a dialog which is being torn down.
  subscription_.cancel();
  if (popup_) popup_->remove();
  // A toast of the dialog does not outlive it on the screen below.
  if (toast_) toast_->remove();
}

// Null unless the popup is on screen at this moment, even if it was created earlier.
QWidget* FileSetupModal::shownProblemsDialog() const {
  return popup_ && popup_->isShown() ? popup_->popup()->content() : nullptr;
}

void FileSetupModal::react(const FileSetupState& previous, const FileSetupState& next) {
  const auto& t = *texts_;
  // Fires on the change from false to true. The cubit emits true and then false, so one press of
  // Continue gives one toast, and the next press can give another.
  if (next.showNoWorkflowSelectedMessage && !previous.showNoWorkflowSelectedMessage) {
    if (!toast_) toast_ = HalvexToast::of(this, theme_);
    HalvexToast* toast = toast_.get();
    toast->showErrorToast(toastContent(qtext(t.noWorkflowSelected()), qtext(t.pleaseSelectAtLeastOneWorkflow()),
                                       [toast] { toast->remove(); }));
  }
  // Compares the pointers, not the messages, so a new refusal object counts as new even when it
  // says the same.
  if (next.angleCorrectionCurveFileRefusal && next.angleCorrectionCurveFileRefusal != previous.angleCorrectionCurveFileRefusal) {
    if (!toast_) toast_ = HalvexToast::of(this, theme_);
    HalvexToast* toast = toast_.get();
    toast->showErrorToast(curveFileRefusedToast(t, next.angleCorrectionCurveFileRefusal.get(), [toast] { toast->remove(); }));
  }
  // Needs no comparison with the previous state, because the cubit clears the list in the emission
  // that follows directly.
  if (!next.printLabelConfigurationFileExceptions.empty()) {
    if (!popup_) popup_ = HalvexPopup::of(this, theme_);
    HalvexPopup* popup = popup_.get();
    popup->show(new PrintLabelConfigurationFileInvalidDialog(theme_, t, next.printLabelConfigurationFileExceptions,
                                                             [popup] { popup->remove(); }));
  }
  // continued_ limits the hand-over to one call for the life of the dialog, even if the cubit
  // should emit another setup.
  if (next.fileSetup && !previous.fileSetup && !continued_) {
    continued_ = true;
    if (onContinue_) onContinue_(*next.fileSetup);
  }
}

// Builds a complete new Modal and swaps it for the old one, so no widget has to be updated in
// place. Anything that must outlast a redraw therefore belongs in the cubit or in a member.
void FileSetupModal::rebuild() {
  const auto& t = *texts_;
  auto* cancel = new SecondaryButton(theme_, buttonOptions(onClose_, qtext(t.cancel())));
  // The click handler owns a share of the cubit and its own copy of the title. It does not capture
  // the dialog, whose button may be replaced while the save dialog is still open.
  auto* proceed = new PrimaryButton(
      theme_, buttonOptions([cubit = cubit_,
                             title = std::string(t.saveProductionFile())] { fireAndForget(cubit->onContinueClicked(title)); },
                            qtext(t.continueAction())));
  ModalOptions options;
  options.title = qtext(t.fileSetup());
  options.onClose = onClose_;
  options.footerButtons = {cancel, proceed};
  options.body = buildBody();
  options.maxWidth = 1280;
  options.minHeight = 720;  // the body scrolls: its own height says nothing
  auto* modal = new Modal(theme_, std::move(options), this);
  if (modal_) {
    // replaceWidget() hands the old layout item back to the caller, which must delete it. That
    // frees the item only, not the old modal.
    delete layout()->replaceWidget(modal_, modal);
    modal_->hide();  // not drawn again before it goes
    // Deferred because a rebuild can start inside a click on a button of this very modal; deleting
    // it at once would destroy the sender while its handler is still running.
    modal_->deleteLater();
  } else {
    layout()->addWidget(modal);
  }
  modal_ = modal;
  // A child created after its parent became visible stays hidden until it is shown explicitly.
  modal_->show();
}

// Shows a title, a hint and an upload button. While loading, a spinner takes the button's place,
// so this row cannot start a second upload. A failure colours the hint and icon and adds a border.
QWidget* FileSetupModal::fileRow(const QString& title, const QString& text, bool isFailed, bool loading,
                                 std::function<void()> onUpload) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 8, 16, 8);
  auto* texts = new QVBoxLayout;
  texts->addWidget(new StyledText(title, theme_.textTheme.bodyMedium, 1));
  const QColor hint = isFailed ? theme_.colorScheme.error : palette::grey;
  texts->addWidget(new StyledText(text, theme_.textTheme.bodySmall.withColor(hint), 1));
  layout->addLayout(texts, 1);
  if (loading) {
    auto* spinner = new HalvexSpinner(theme_);
    spinner->setFixedSize(24, 24);
    layout->addWidget(spinner);
  } else {
    layout->addWidget(new SecondaryIconButton(
        theme_, buttonOptions(std::move(onUpload), {}, HalvexIcons::iconDataFromValue("upload")),
        isFailed ? std::optional<QColor>(theme_.colorScheme.error) : std::nullopt));
  }
  if (isFailed) {
    row->setObjectName("failedFileRow");
    // The object name in the selector keeps the border on the row itself; a plain QWidget rule
    // would also apply to its children.
    row->setStyleSheet(QStringLiteral("QWidget#failedFileRow { border: 3px solid %1; border-radius: 8px; }")
                           .arg(theme_.colorScheme.error.name()));
  }
  return row;
}

QWidget* FileSetupModal::buildBody() {
  const auto& t = *texts_;
  // A reference into the cubit, fit for use during this build only. The callbacks below capture
  // the cubit instead and read its state when they run.
  const FileSetupState& s = cubit_->state();
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMinimumHeight(560);
  auto* column = new QWidget;
  column->setFixedWidth(768);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(16, 0, 16, 24);
  layout->setSpacing(40);

  // File settings.
  auto* settings = new QWidget;
  auto* settingsRows = new QVBoxLayout(settings);
  settingsRows->setContentsMargins(0, 0, 0, 0);
  settingsRows->setSpacing(0);
  auto* nameRow = new QWidget;
  labelledRow(nameRow, theme_, qtext(t.fileName()))
      ->addWidget(new StyledText(qtext(s.file().name()), theme_.textTheme.bodyMedium.withColor(palette::grey), 1,
                                 Qt::AlignRight | Qt::AlignVCenter),
                  1);
  settingsRows->addWidget(nameRow);
  // Box type and quantity matter only for generating a production file, so they are left out when
  // one is already open.
  if (s.isBoxTypeFile()) {
    std::vector<OptionsListItem> items;
    for (size_t i = 0; i < s.boxTypes.size(); ++i)
      items.push_back({qtext(s.boxTypes[i]), static_cast<int>(i) == s.indexOfSelectedBoxType, static_cast<int>(i)});
    settingsRows->addWidget(thinDivider());
    settingsRows->addWidget(new OptionsList(theme_, items, qtext(t.boxType()), qtext(s.selectedBoxType().value_or("")),
                                            [cubit = cubit_](const OptionsListItem& item) {
                                              cubit->onBoxTypeSelected(item.index);
                                            }));
    settingsRows->addWidget(thinDivider());
    settingsRows->addWidget(new EditableValueRow(
        theme_, t, qtext(t.quantity()), QString::number(s.quantity),
        [cubit = cubit_](const QString& v) { cubit->onQuantityChanged(v.toInt()); }, EditableValueRow::NumberLimits{1000}));
  }
  settingsRows->addWidget(thinDivider());
  auto* proceedRow = new QWidget;
  labelledRow(proceedRow, theme_, qtext(t.proceedAutomatically()))
      ->addWidget(new HalvexSwitch(theme_, s.proceedAutomatically,
                                   [cubit = cubit_](bool on) { cubit->onProceedAutomaticallyToggled(on); }));
  settingsRows->addWidget(proceedRow);
  layout->addWidget(new LabeledCard(theme_, qtext(t.fileSettings()), settings));

  // Workflows.
  auto* workflows = new QWidget;
  auto* workflowRows = new QVBoxLayout(workflows);
  workflowRows->setContentsMargins(0, 0, 0, 0);
  workflowRows->setSpacing(0);
  // The member pointer lets one builder serve the four checkbox handlers. The lambda captures
  // locals by reference, which is fine because it is only called inside this method.
  auto checkRow = [&](ManufacturingToolWorkflow w, bool checked, void (FileSetupCubit::*onChecked)(bool)) {
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(16, 8, 16, 8);
    l->addWidget(workflowIconOf(theme_, w, 36, s.workflowsEditable));
    l->addWidget(new StyledText(qtext(manufacturing::getName(w, t)), theme_.textTheme.bodyMedium, 1), 1);
    std::function<void(bool)> change;
    // For a run in progress the callback stays empty and the box is disabled; the cubit's handlers
    // check the same flag themselves.
    if (s.workflowsEditable) change = [cubit = cubit_, onChecked](bool on) { ((*cubit).*onChecked)(on); };
    auto* box = new HalvexCheckbox(theme_, checked, change);
    box->setEnabled(s.workflowsEditable);
    l->addWidget(box);
    // An empty layout has count 0, so the divider goes between rows and not above the first.
    if (workflowRows->count() > 0) workflowRows->addWidget(thinDivider());
    workflowRows->addWidget(row);
  };
  checkRow(ManufacturingToolWorkflow::preCommissioning, s.preCommissioningChecked,
           &FileSetupCubit::onPreCommissioningChecked);
  if (s.vavCalibrationAvailable)
    checkRow(ManufacturingToolWorkflow::vavCalibration, s.vavCalibrationChecked, &FileSetupCubit::onVavCalibrationChecked);
  if (s.angleCorrectionAvailable)
    checkRow(ManufacturingToolWorkflow::angleCorrection, s.angleCorrectionChecked,
             &FileSetupCubit::onAngleCorrectionChecked);
  // The upload row follows its checkbox, and disappears on the rebuild after unchecking. The
  // loaded file stays in the state and comes back when the box is checked again.
  if (s.angleCorrectionChecked) {
    workflowRows->addWidget(fileRow(qtext(t.angleCorrectionCurveFile()), fileRowText(t, s.angleCorrectionCurveFileResult),
                                    failed(s.angleCorrectionCurveFileResult), s.uploadingAngleCorrectionCurveFile,
                                    [cubit = cubit_] {
                                      // Needed because the spinner replaces only the button of the
                                      // row that is loading. While a label configuration loads,
                                      // this button is still there, and a press on it does
                                      // nothing.
                                      if (!cubit->state().isLoadingAFile())
                                        fireAndForget(cubit->onAngleCorrectionCurveFileUploaded());
                                    }));
  }
  // Offered for both kinds of file, as label printing has no availability flag.
  checkRow(ManufacturingToolWorkflow::printLabel, s.printLabelChecked, &FileSetupCubit::onPrintLabelChecked);
  if (s.printLabelChecked) {
    workflowRows->addWidget(fileRow(qtext(t.printLabelConfigurationFile()),
                                    fileRowText(t, s.printLabelConfigurationFileResult),
                                    failed(s.printLabelConfigurationFileResult),
                                    s.uploadingPrintLabelConfigurationFileFile, [cubit = cubit_] {
                                      if (!cubit->state().isLoadingAFile())
                                        fireAndForget(cubit->onPrintLabelConfigurationFileUploaded());
                                    }));
    const auto* labels = fileOf(s.printLabelConfigurationFileResult);
    // Both are required: the settings can outlive their file, for instance when a later upload is
    // refused, and the rows need the label layout of a valid one.
    if (labels && s.printingSettings) {
      const PrintingSettingsActions actions = printingSettingsActionsOf(cubit_.get());
      addPrintingSettingsRows(workflowRows, theme_, t, *s.printingSettings, &labels->labelInfo, actions);
    }
  }
  layout->addWidget(new LabeledCard(theme_, qtext(t.workflows()), workflows));
  // Takes up spare height so that the cards stay at the top.
  layout->addStretch();
  // The column is fixed at 768 pixels, so a wrapper with equal stretches on both sides centres it.
  // In a viewport 1000 pixels wide, each side gets (1000 - 768) / 2 = 116 pixels. The resizable
  // scroll area makes the wrapper follow the viewport's width.
  auto* centred = new QWidget;
  auto* h = new QHBoxLayout(centred);
  h->setContentsMargins(0, 0, 0, 0);
  h->addStretch();
  h->addWidget(column);
  h->addStretch();
  scroll->setWidget(centred);
  return scroll;
}

}  // namespace halvex::ui
