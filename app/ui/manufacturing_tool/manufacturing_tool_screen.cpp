/*
 * Shows the upload zones and the device table, and opens the setup dialog, the runner and the
 * toasts as the cubit's state changes. User actions go to the cubit; its states come back through
 * one subscription, which stores the new state, rebuilds the content if the run or the dialog flag
 * changed, and then compares old and new to decide what to open. The popup and the toast are made
 * on first use and reused. While a dialog is open the window's minimum size is raised, and both
 * ways of closing it lower it again.
 */
#include "ui/manufacturing_tool/manufacturing_tool_screen.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/file_picker/file_drop_zone.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/table/halvex_table.h"
#include "halvex_ui_library/theme/colors.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/manufacturing_tool/file_setup_modal.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"

namespace halvex::ui {

using namespace ui_library;
using manufacturing::ManufacturingToolWorkflow;
namespace handler = ManufacturingToolFileExceptionHandler;

namespace {
// The minimum the window goes back to when a dialog closes.
constexpr WindowSize defaultMinimum{360, 200};

QWidget* centredText(const Theme& theme, const QString& text, int lines = 2) {
  auto* t = new StyledText(text, theme.textTheme.bodyMedium, lines, Qt::AlignCenter);
  return t;
}
}  // namespace

ManufacturingToolScreen::ManufacturingToolScreen(ManufacturingToolScreenDependencies dependencies, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencies)), shown_(d_.cubit->state()) {
  const WindowSize client{minimumClientWidth, minimumClientHeight};
  // Without a window manager the content size itself is used. The result appears in the notice and
  // is also the minimum set while a dialog is open.
  outerMinimum_ = d_.windowManager ? d_.windowManager->getWindowSize(client) : client;
  // Made before the first rebuild, which sets its visibility and raises it.
  tooSmall_ = new StyledText(tooSmallText(), d_.theme.textTheme.bodyLarge, 3, Qt::AlignCenter, this);
  rebuild();
  QPointer<ManufacturingToolScreen> self(this);
  // The weak pointer covers a state that arrives after the screen is gone. shown_ is replaced
  // before rebuild, because rebuild reads it, and the old state is kept as a copy for react.
  subscription_ = d_.cubit->stream().listen([self](const ManufacturingToolState& next) {
    if (!self) return;
    ManufacturingToolState previous = self->shown_;
    self->shown_ = next;
    // The content depends on these two fields alone: the run fills the table, and the dialog flag
    // switches the drop zones on or off. A change such as browsingForFile leaves the widgets in
    // place.
    if (previous.fileSetup != next.fileSetup || previous.fileSetupDialogShown != next.fileSetupDialogShown) self->rebuild();
    self->react(previous, next);
  });
}

// The subscription ends first, so no state can open something new while the popup and the toast
// are taken down.
ManufacturingToolScreen::~ManufacturingToolScreen() {
  subscription_.cancel();
  if (popup_) popup_->remove();
  if (toast_) toast_->remove();
}

QString ManufacturingToolScreen::tooSmallText() const {
  return qtext(d_.texts->screenSizeTooSmall(static_cast<int64_t>(outerMinimum_.width),
                                            static_cast<int64_t>(outerMinimum_.height)));
}

bool ManufacturingToolScreen::showsTooSmallNotice() const {
  // The window's content area counts, as in the size the notice asks for; the tab below the
  // header scrolls.
  const QSize content = window()->size();
  return content.width() < minimumClientWidth || content.height() < minimumClientHeight;
}

int ManufacturingToolScreen::uploadRowHeight() const { return width() > 1335 ? 264 : 284; }

// Null before the first dialog and again once the popup is hidden.
QWidget* ManufacturingToolScreen::shownDialog() const {
  return popup_ && popup_->isShown() ? popup_->popup()->content() : nullptr;
}

void ManufacturingToolScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Margins and column widths are numbers worked out from the width, so a new width needs new
  // widgets. A change of height alone keeps them and fits them to the new rectangle below.
  if (builtForWidth_ != width()) rebuild();
  tooSmall_->setGeometry(rect());
  if (content_) content_->setGeometry(rect());
  const bool small = showsTooSmallNotice();
  tooSmall_->setVisible(small);
  if (content_) content_->setVisible(!small);
}

// Builds the whole scroll area from shown_ and swaps it for the old one; nothing is updated in
// place, so pointers to earlier zones, table or buttons must not be kept across a call.
void ManufacturingToolScreen::rebuild() {
  const auto& t = *d_.texts;
  builtForWidth_ = width();
  // Below the minimum the layout is still worked out for the minimum width, which keeps the column
  // widths from shrinking further while the notice covers the page.
  const int w = std::max(width(), minimumClientWidth);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  // Keeps at least 32 on each side and the content at most 1664 wide: 1440 gives 32, since (1440 -
  // 1664) / 2 is negative, and 1920 gives 128.
  const int margin = std::max(32, (w - 1664) / 2);
  column->setContentsMargins(margin, 24, margin, 24);
  column->setSpacing(0);

  // The upload row.
  uploadRow_ = new QWidget;
  uploadRow_->setFixedHeight(w > 1335 ? 264 : 284);
  auto* row = new QHBoxLayout(uploadRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // No new file is taken while the setup dialog is open; the rebuild on a change of the flag is
  // what brings this into effect.
  const bool dropEnabled = !shown_.fileSetupDialogShown;
  // The helper captures locals by reference and must not outlive this call. The callbacks it makes
  // hold the cubit by value instead, as they run later.
  auto zone = [&](const QString& title, const QString& description, bool boxType) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new StyledText(title, d_.theme.textTheme.titleMedium, 1));
    l->addWidget(new StyledText(description, d_.theme.textTheme.bodyMedium.withColor(palette::grey), 2));
    auto cubit = d_.cubit;
    FileDropZoneOptions options{
        [cubit, boxType](const QStringList& paths) {
          // Only the first path is uploaded, and an empty drop does nothing.
          if (paths.isEmpty()) return;
          std::string path = paths.front().toStdString();
          fireAndForget(boxType ? cubit->onBoxTypeFileUploaded(path) : cubit->onProductionFileUploaded(path));
        },
        [cubit, boxType] {
          if (cubit->state().browsingForFile) return;
          fireAndForget(boxType ? cubit->onBrowseForBoxTypeFile() : cubit->onBrowseForProductionFile());
        },
        qtext(t.dragAndDropFileHere()),
        qtext(t.dragYourFileHere()),
        qtext(t.or_()),
        qtext(t.browse()),
        qtext(t.onlyOneFileAllowed()),
        qtext(t.pleaseSelectOnlyOneFile()),
        qtext(t.fileExtensionNotAllowed()),
        qtext(t.pleaseSelectFileWithFollowingExtensions()),
        dropEnabled,
        {QStringLiteral("txt")}};
    auto* dropZone = new FileDropZone(d_.theme, std::move(options));
    dropZone->setFixedHeight(200);
    l->addWidget(dropZone);
    (boxType ? boxTypeZone_ : productionZone_) = dropZone;
    return box;
  };
  row->addWidget(zone(qtext(t.boxTypeFile()), qtext(t.uploadABoxTypeFile()), true), 1);
  auto* divider = new QWidget;
  divider->setFixedWidth(64);
  auto* dl = new QHBoxLayout(divider);
  // 31 + 1 for the line + 32 fill the divider's fixed 64.
  dl->setContentsMargins(31, 0, 32, 0);
  auto* line = thinDivider();
  line->setFixedWidth(1);
  line->setMinimumHeight(1);
  // Lifting the height limit, with the width fixed at 1, turns the divider into an upright line
  // that can stretch with the row.
  line->setMaximumHeight(QWIDGETSIZE_MAX);
  dl->addWidget(line);
  row->addWidget(divider);
  row->addWidget(zone(qtext(t.productionFile()), qtext(t.uploadAProductionFile()), false), 1);
  column->addWidget(uploadRow_);
  auto* gap = new QWidget;
  gap->setFixedHeight(64);
  auto* gl = new QVBoxLayout(gap);
  gl->addWidget(thinDivider());
  column->addWidget(gap);

  devices_ = new QWidget;
  // The layout installs itself on its parent, and rebuildDevices fetches it from there, so it has
  // to exist before that call.
  new QVBoxLayout(devices_);
  devices_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(devices_);
  column->addStretch();
  scroll->setWidget(page);

  // Deletion waits for the event loop, so a button of the old content whose click led here is not
  // destroyed inside its own handler.
  if (content_) content_->deleteLater();
  content_ = scroll;
  content_->setGeometry(rect());
  rebuildDevices();
  const bool small = showsTooSmallNotice();
  tooSmall_->setVisible(small);
  content_->setVisible(!small);
  // The new scroll area is the youngest child and would lie above the notice.
  tooSmall_->raise();
}

// Adds widgets without removing earlier ones, so it relies on the empty devices_ that rebuild has
// just made. The pointers are cleared first because a run that is missing or has no entries ends
// at the placeholder.
void ManufacturingToolScreen::rebuildDevices() {
  const auto& t = *d_.texts;
  table_ = nullptr;
  startButton_ = editButton_ = nullptr;
  auto* layout = devices_->layout();
  const auto& setup = shown_.fileSetup;
  if (!setup || setup->productionFile.entries().empty()) {
    layout->addWidget(noFilePlaceholder(d_.theme, qtext(t.noFileHasBeenUploadedYet()), height() - 500));
    return;
  }
  const auto& entries = setup->productionFile.entries();
  // A failure alone is enough to bring in the status column, so that its mark has a place. The
  // same flag takes the column's share from the flexible widths.
  const bool anyConfigured = std::any_of(entries.begin(), entries.end(),
                                         [](const auto& e) { return e.isConfigured() || e.failure.has_value(); });
  const int w = std::max(width(), minimumClientWidth);
  // Cuts off the fraction, for example 249.7 to 249, so the three columns together can be up to 2
  // pixels narrower than worked out.
  const int flexible = static_cast<int>(flexibleColumnWidth(w, anyConfigured));
  auto header = [&](const QString& text, int width) {
    auto* h = centredText(d_.theme, text, 1);
    h->setFixedWidth(width);
    return h;
  };
  auto cell = [&](const QString& text, int width) {
    auto* c = centredText(d_.theme, text, 2);
    c->setFixedWidth(width);
    return c;
  };
  HalvexTableData data;
  if (anyConfigured) data.columns.push_back({"status", header({}, 1)});
  data.columns.push_back({"id", header(QStringLiteral("ID"), 35)});
  data.columns.push_back({"unit", header(qtext(t.unit()), flexible)});
  data.columns.push_back({"type", header(qtext(t.type()), flexible)});
  data.columns.push_back({"comment", header(qtext(t.comment()), flexible)});
  data.columns.push_back({"workflows", header(qtext(t.workflows()), 175)});
  const auto& chosen = setup->productionFile.workflows();
  for (const auto& entry : entries) {
    HalvexTableRow r;
    // Being configured wins over a failure kept from an earlier run, so such a row gets the check
    // mark. A row with neither has no status cell.
    if (anyConfigured && entry.isConfigured()) {
      r.cells["status"] = doneCheckMark(d_.theme);
    } else if (entry.failure) {
      auto* mark = new HalvexIcon(*HalvexIcons::iconDataFromValue("close"), 24, d_.theme.semanticColors().error.value);
      mark->setToolTip(qtext(*entry.failure));
      r.cells["status"] = mark;
    }
    r.cells["id"] = cell(qtext(entry.id), 35);
    // The unit column takes the entry's comment field, and the comment column below takes
    // comment1, blank when there is none.
    r.cells["unit"] = cell(qtext(entry.comment), flexible);
    r.cells["type"] = cell(qtext(entry.halvexString), flexible);
    r.cells["comment"] = cell(qtext(entry.comment1.value_or("")), flexible);
    auto* icons = new QWidget;
    icons->setFixedWidth(175);
    auto* il = new QHBoxLayout(icons);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(12);
    for (auto w : manufacturing::allManufacturingToolWorkflows()) {
      // Each workflow gets an icon in every row, which keeps them lined up. It is active if the
      // entry lists the workflow and the run has chosen it: an entry with two workflows in a run
      // that chose one of them shows one active icon.
      const bool active = std::count(entry.workflows.begin(), entry.workflows.end(), w) &&
                          std::count(chosen.begin(), chosen.end(), w);
      il->addWidget(workflowIconOf(d_.theme, w, 36, active));
    }
    r.cells["workflows"] = icons;
    data.rows.push_back(std::move(r));
  }
  QWidget* actions = nullptr;
  // Once the run is complete there is nothing to start or edit, and startButton_ and editButton_
  // stay null.
  if (!shown_.allDevicesConfigured()) {
    actions = new QWidget;
    auto* al = new QHBoxLayout(actions);
    al->setContentsMargins(0, 0, 0, 0);
    auto cubit = d_.cubit;
    auto* start = new PrimaryButton(
        d_.theme, buttonOptions([cubit] { fireAndForget(cubit->showWorkflowsDialog()); }, qtext(t.startWorkflow())));
    QPointer<ManufacturingToolScreen> self(this);
    auto* edit = new SecondaryIconButton(d_.theme, buttonOptions(
                                                       [self] {
                                                         // Reads the setup at the time of the click, not the
                                                         // one the table was built from.
                                                         if (!self || !self->shown_.fileSetup) return;
                                                         self->openFileSetup(self->shown_.fileSetup->productionFile,
                                                                             self->shown_.fileSetup);
                                                       },
                                                       {}, HalvexIcons::iconDataFromValue("write")));
    al->addWidget(start);
    al->addWidget(edit);
    startButton_ = start;
    editButton_ = edit;
  }
  table_ = new HalvexTable(d_.theme, std::move(data), 68, qtext(t.devices()), actions);
  layout->addWidget(table_);
  // Why a row's last run stopped and what it wrote by then, in full below the rows, until it is done.
  for (const auto& entry : entries) {
    if (!entry.failure || entry.isConfigured()) continue;
    // Both values go into one arg call, so a percent sign with a digit inside the failure text is
    // not taken for a placeholder.
    auto* why = new StyledText(QStringLiteral("ID %1: %2").arg(qtext(entry.id), qtext(*entry.failure)),
                               d_.theme.textTheme.bodyMedium.withColor(d_.theme.semanticColors().error.value), 4);
    why->setObjectName("manufacturingRowFailure");
    layout->addWidget(why);
  }
}

void ManufacturingToolScreen::showToast(int kind, const QString& title, const QString& text, int seconds) {
  if (!toast_) toast_ = HalvexToast::of(this, d_.theme);
  HalvexToast* toast = toast_.get();
  toast->show(static_cast<ToastKind>(kind), toastContent(title, text, [toast] { toast->remove(); }), seconds);
}

void ManufacturingToolScreen::react(const ManufacturingToolState& previous, const ManufacturingToolState& next) {
  const auto& t = *d_.texts;
  // The cubit clears both files before it sets a new one, so uploading an equal file again still
  // counts as a change; the cleared state itself opens nothing. The missing setup marks a fresh
  // run rather than an edit.
  if ((previous.boxTypeFile != next.boxTypeFile || previous.productionFile != next.productionFile) &&
      (next.boxTypeFile || next.productionFile)) {
    if (next.boxTypeFile) openFileSetup(*next.boxTypeFile, std::nullopt);
    else openFileSetup(*next.productionFile, std::nullopt);
  }
  if (next.invalidFile && !previous.invalidFile)
    showToast(static_cast<int>(ToastKind::error), qtext(t.invalidHalvexFileUploaded()),
              qtext(t.pleaseUploadAValidHalvexManufacturingToolFile()), 5);
  // There is no comparison with the previous state here or for the warnings, so both rely on the
  // cubit emptying the list in its next state; a state in between would show the toast again.
  if (!next.fileExceptions.empty())
    showToast(static_cast<int>(ToastKind::error), qtext(t.invalidHalvexFileUploaded()),
              qtext(handler::toToastMessage(t, next.fileExceptions)), handler::toastSeconds(next.fileExceptions.size()));
  if (!next.fileWarnings.empty())
    showToast(static_cast<int>(ToastKind::warning), qtext(t.infoRegardingUploadedHalvexFile()),
              qtext(handler::toToastMessage(t, next.fileWarnings)), handler::toastSeconds(next.fileWarnings.size()));
  // Needs a changed setup, or later states of a finished run would repeat the toast.
  if (previous.fileSetup != next.fileSetup && next.allDevicesConfigured())
    showToast(static_cast<int>(ToastKind::success), qtext(t.fileDone()), qtext(t.successAllDevicesConfigured()), 5);
  if (next.showWorkflowsDialog && !previous.showWorkflowsDialog && next.fileSetup) openRunner();
}

void ManufacturingToolScreen::raiseMinimumSize() {
  if (d_.windowManager) fireAndForget(d_.windowManager->setMinimumSize(outerMinimum_));
}
void ManufacturingToolScreen::lowerMinimumSize() {
  if (d_.windowManager) fireAndForget(d_.windowManager->setMinimumSize(defaultMinimum));
}

void ManufacturingToolScreen::openFileSetup(std::variant<ProductionFile, BoxTypeFile> file,
                                            std::optional<FileSetup> setup) {
  // Left before the flag is set, since without a dialog nothing would reset it and the drop zones
  // would stay off.
  if (!d_.makeFileSetupCubit) return;
  raiseMinimumSize();
  d_.cubit->onFileSetupDialogShown();
  if (!popup_) popup_ = HalvexPopup::of(this, d_.theme);
  HalvexPopup* popup = popup_.get();
  QPointer<ManufacturingToolScreen> self(this);
  auto cubit = d_.cubit;
  // Both callbacks hold the cubit itself but the screen weakly, so the result reaches the cubit
  // even if the screen is gone. Cancelling changes the flag alone, which leaves an edited run with
  // its earlier setup.
  auto* modal = new FileSetupModal(
      d_.theme, d_.texts, d_.makeFileSetupCubit(std::move(file), std::move(setup)),
      [self, cubit, popup](FileSetup done) {
        if (self) self->lowerMinimumSize();
        cubit->onSetupCompleted(std::move(done));
        popup->remove();
      },
      [self, cubit, popup] {
        if (self) self->lowerMinimumSize();
        cubit->onSetupCanceled();
        popup->remove();
      });
  popup->show(modal);
}

void ManufacturingToolScreen::openRunner() {
  if (!d_.makeRunner || !shown_.fileSetup) return;
  raiseMinimumSize();
  if (!popup_) popup_ = HalvexPopup::of(this, d_.theme);
  HalvexPopup* popup = popup_.get();
  QPointer<ManufacturingToolScreen> self(this);
  auto cubit = d_.cubit;
  std::function<void(FileSetup)> onClose = [self, cubit, popup](FileSetup setup) {
    // The cubit stores the setup before it waits for the gateway to close, so the popup can go
    // without waiting for that task.
    fireAndForget(cubit->onRunnerClosed(std::move(setup)));
    popup->remove();
    if (self) self->lowerMinimumSize();
  };
  // The runner works on its own copy of the setup; serial numbers and failures from the run get
  // back to the cubit through onClose.
  popup->show(d_.makeRunner(*shown_.fileSetup, std::move(onClose)));
}

}  // namespace halvex::ui
