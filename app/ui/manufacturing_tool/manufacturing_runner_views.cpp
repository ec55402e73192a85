/*
 * Provides the shared building blocks of the manufacturing steps: the device card, the workflow
 * list, the footer buttons, the pause and error pages and the frame that holds a step's dialog.
 * The list view places a card above one row per workflow, and the master-detail view puts that
 * list beside an optional detail page. Steps build a body and buttons from these and pass them to
 * the frame's showFrame. Each call there builds a new modal and swaps it for the previous one,
 * carrying over what the user was doing.
 */
#include "ui/manufacturing_tool/manufacturing_runner_views.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/scroll_position_keeper.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "halvex_ui_library/theme/colors.h"
#include "shared/async/tasks.h"
#include "ui/device_view/parameter_list.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"
#include "ui/usb/connect_widgets.h"

namespace halvex::ui {

using namespace ui_library;
using manufacturing::ManufacturingToolWorkflow;
using Status = ManufacturingToolWorkflowStatus;

UsbWorkflowContext ManufacturingRunnerLook::usbContext() const {
  UsbWorkflowContext c;
  c.theme = theme;
  c.texts = texts;
  c.appName = appName;
  // An empty function stands in for a missing one, so the USB pages can call it without a test.
  c.contactSupport = contactSupport ? contactSupport : [] {};
  // The gateway type stays unset unless the handler has a selected gateway.
  if (connectorHandler && connectorHandler->selectedGateway()) c.selectedGatewayType = connectorHandler->selectedGateway()->type;
  return c;
}

namespace {

// Returns null for no badge, which the card tests before placing it.
QWidget* badgeWidget(const Theme& theme, ManufacturingDeviceCard::Badge badge) {
  switch (badge) {
    case ManufacturingDeviceCard::Badge::none: return nullptr;
    case ManufacturingDeviceCard::Badge::spinner: return new HalvexSpinner(theme);
    case ManufacturingDeviceCard::Badge::checkMark: return new AssetPicture("checkmark.svg", QSize(48, 48));
    case ManufacturingDeviceCard::Badge::exclamationMark: return new AssetPicture("exclamation_mark.svg", QSize(48, 48));
  }
  return nullptr;
}

QWidget* labelledRow(const Theme& theme, const QString& label, const QString& value) {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  auto* name = new StyledText(label + ":", theme.textTheme.bodyMedium.withColor(palette::grey));
  // A fixed label width makes the values of stacked rows start at the same x position.
  name->setFixedWidth(128);
  l->addWidget(name);
  l->addWidget(new StyledText(value, theme.textTheme.bodyMedium), 1);
  return row;
}

}  // namespace

ManufacturingDeviceCard::ManufacturingDeviceCard(const ManufacturingRunnerLook& look,
                                                 const std::vector<manufacturing::ManufacturingToolFileEntry>& entries,
                                                 QString text, Badge badge, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), badge_(badge) {
  const Theme& theme = look.theme;
  const auto* entry = manufacturing::currentEntry(entries);
  // The place counts from 1 and is found by comparing addresses, so currentEntry must point into
  // this same vector. The second of five entries shows "2/5"; with no current entry the place
  // stays 0 and shows "0/5".
  int place = 0;
  for (size_t i = 0; entry && i < entries.size(); ++i)
    if (&entries[i] == entry) place = static_cast<int>(i) + 1;
  deviceType_ = entry ? qtext(entry->halvexString) : QString();
  currentItem_ = QString("%1/%2").arg(place).arg(entries.size());

  setFixedHeight(410);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(8);
  auto* heading = new StyledText(text_, theme.textTheme.bodyLarge, 3);
  heading->setObjectName("deviceCardText");
  column->addWidget(heading);
  auto* type = new StyledText(deviceType_, theme.textTheme.titleLarge, 2);
  type->setObjectName("deviceCardType");
  column->addWidget(type);
  column->addWidget(labelledRow(theme, qtext(look.t().currentItem()), currentItem_));
  column->addWidget(labelledRow(theme, qtext(look.t().comment()),
                                entry && entry->comment1 ? qtext(*entry->comment1) : QString()));

  // The picture, centred, with the badge at its top right corner.
  auto* pictureRow = new QWidget;
  pictureRow->setFixedHeight(200);
  auto* pictureLayout = new QHBoxLayout(pictureRow);
  pictureLayout->setContentsMargins(0, 0, 0, 0);
  pictureLayout->addStretch(1);
  // This box has no layout: picture and badge are placed by fixed geometry so that the badge can
  // overlap the picture.
  auto* stack = new QWidget;
  stack->setFixedSize(240, 200);
  QPixmap pixmap;
  // The image is optional at every stage. With no entry, no lookup function, an empty path, a
  // missing file or a failed load, the pixmap stays null and the generic glyph is drawn.
  if (entry && look.imagePath) {
    const std::string path = look.imagePath(entry->deviceImageName());
    if (!path.empty() && QFile::exists(QString::fromStdString(path))) pixmap.load(QString::fromStdString(path));
  }
  devicePicture_ = !pixmap.isNull();
  if (devicePicture_) {
    auto* picture = new QLabel(stack);
    // Scaling keeps the proportions, so a 400 x 300 image becomes 200 x 150 and is centred in the
    // label. The label starts at x 20 because (240 - 200) / 2 = 20.
    picture->setPixmap(pixmap.scaled(200, 200, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignCenter);
    picture->setGeometry(20, 0, 200, 200);
  } else {
    // The generic device: the bus device glyph in grey.
    auto* generic = new HalvexIcon(*HalvexIcons::iconDataFromValue("qvDevice"), 160, theme.disabledColor, stack);
    // Centred in the 240 x 200 box: 38 + 164 + 38 = 240 and 18 + 164 + 18 = 200.
    generic->setGeometry(38, 18, 164, 164);
  }
  // Created after the picture, so it is stacked on top of it. Its left edge is at 240 - 48 = 192.
  if (QWidget* b = badgeWidget(theme, badge_)) {
    b->setParent(stack);
    b->setObjectName("deviceCardBadge");
    b->setGeometry(stack->width() - 48, 0, 48, 48);
  }
  pictureLayout->addWidget(stack);
  pictureLayout->addStretch(1);
  column->addWidget(pictureRow);
  column->addStretch(1);
  outer->addWidget(new PlainCard(theme, body));
}

ManufacturingWorkflowsMasterView::ManufacturingWorkflowsMasterView(
    const ManufacturingRunnerLook& look, const std::vector<manufacturing::ManufacturingToolFileEntry>& entries,
    const WorkflowsWithStatus& workflows, bool reading, QString statusText, QWidget* parent)
    : QWidget(parent) {
  const Theme& theme = look.theme;
  const auto& t = look.t();
  QString text;
  auto badge = ManufacturingDeviceCard::Badge::none;
  const auto* current = workflows_with_status::current(workflows);
  if (reading) {
    text = qtext(t.readingSettings());
    badge = ManufacturingDeviceCard::Badge::spinner;
  } else if (workflows.empty() || (current && current->status == Status::done) ||
             (!current && workflows_with_status::allDone(workflows))) {
    text = qtext(t.done());
    badge = ManufacturingDeviceCard::Badge::checkMark;
  } else if (current && current->status == Status::processing) {
    text = qtext(manufacturing::getWritingText(current->workflow, t));
    badge = ManufacturingDeviceCard::Badge::spinner;
  }
  // The caller's text replaces only the words; the badge still follows the status.
  if (!statusText.isEmpty()) text = statusText;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  card_ = new ManufacturingDeviceCard(look, entries, text, badge);
  column->addWidget(card_);
  for (const auto& w : workflows) {
    QWidget* icon = nullptr;
    switch (w.status) {
      case Status::todo: icon = workflowIconOf(theme, w.workflow, 24, false); break;
      // A waiting workflow spins only while settings are being read; afterwards it shows its icon.
      case Status::waiting:
        icon = reading ? static_cast<QWidget*>(new HalvexSpinner(theme)) : workflowIconOf(theme, w.workflow, 24, true);
        break;
      case Status::processing: icon = new HalvexSpinner(theme); break;
      case Status::done: icon = doneCheckMark(theme); break;
    }
    ListItemOptions o;
    o.leading = icon;
    o.title = qtext(manufacturing::getName(w.workflow, t));
    o.type = w.active ? ListItemType::primary : ListItemType::regular;
    auto* row = new ListItem(theme, o);
    // Naming the row after its workflow lets it be found with findChild whatever the language of
    // its title.
    row->setObjectName(QString::fromStdString(manufacturing::memberName(w.workflow)));
    rows_.push_back(row);
    column->addWidget(row);
  }
  column->addSpacing(16);
}

ManufacturingWorkflowsMasterDetailView::ManufacturingWorkflowsMasterDetailView(const ManufacturingRunnerLook& look,
                                                                               const FileSetup& setup,
                                                                               const WorkflowsWithStatus& workflows,
                                                                               QWidget* detail, bool reading,
                                                                               QString statusText, QWidget* parent)
    : QWidget(parent), detail_(detail) {
  master_ = new ManufacturingWorkflowsMasterView(look, setup.productionFile.entries(), workflows, reading,
                                                 std::move(statusText));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Without a detail page the list stands alone, centred at 480 - 48 = 432 wide.
  if (!detail) {
    master_->setFixedWidth(480 - 48);
    row->addStretch(1);
    row->addWidget(master_, 0, Qt::AlignTop);
    row->addStretch(1);
    return;
  }
  master_->setFixedWidth(390);
  row->addWidget(master_, 0, Qt::AlignTop);
  auto* gap = new QWidget;
  gap->setFixedSize(48, 700);
  auto* gapLayout = new QHBoxLayout(gap);
  // Margins of 23 and 24 leave exactly one pixel of the 48 wide gap for the dividing line.
  gapLayout->setContentsMargins(23, 0, 24, 0);
  auto* line = new QWidget;
  line->setFixedWidth(1);
  // A plain QWidget paints its palette's window colour only with auto fill on; without it the line
  // would be invisible.
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, palette::lightGrey);
  line->setPalette(p);
  gapLayout->addWidget(line);
  row->addWidget(gap, 0, Qt::AlignTop);
  row->addWidget(detail, 1, Qt::AlignTop);
}

// The layout starts empty; the first showFrame adds a modal to it.
ManufacturingStepFrame::ManufacturingStepFrame(const Theme& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
}

void ManufacturingStepFrame::showFrame(ModalOptions options) {
  // These are copied before options is moved into the modal below. They describe the frame now
  // shown, and pressClose depends on them.
  title_ = options.title;
  closeEnabled_ = !options.closeDisabled;
  onClose_ = options.onClose;
  buttons_ = options.footerButtons;
  auto* modal = new Modal(theme_, std::move(options), this);
  auto* area = modal->layout()->bodyArea();
  if (modal_) {
    // The new frame takes the old one's place at once: the box keeps its width, the body the place
    // the user scrolled to, and a field being typed in stays open.
    modal->setGeometry(modal_->geometry());
    // The old keeper's position is read before keeper_ is overwritten, so the new body starts
    // where the old one was scrolled to.
    keeper_ = new ScrollPositionKeeper(area, keeper_->kept());
    const auto open = openInputIn(modal_);
    if (open) reopenInput(modal, *open);
    // replaceWidget returns the old layout item, which the caller must delete. The old modal
    // itself is not deleted by this.
    delete layout()->replaceWidget(modal_, modal);
    modal_->hide();
    // Deletion is deferred because a button inside the old modal can be what led here, and it must
    // outlive its own click handler.
    modal_->deleteLater();
  } else {
    keeper_ = new ScrollPositionKeeper(area);
    layout()->addWidget(modal);
  }
  modal_ = modal;
  modal_->show();
}

// Does nothing while closing is disabled, as during a read, or when no close callback was given.
void ManufacturingStepFrame::pressClose() {
  if (closeEnabled_ && onClose_) onClose_();
}

HalvexButton* manufacturingCancelButton(const ManufacturingRunnerLook& look, std::function<void()> onCancel,
                                       bool disabled) {
  ButtonOptions options = buttonOptions(std::move(onCancel), qtext(look.t().deleteCancel()));
  options.isDisabled = disabled;
  auto* cancel = new SecondaryButton(look.theme, options);
  cancel->setObjectName("stepCancel");
  return cancel;
}

std::vector<HalvexButton*> manufacturingStepButtons(const ManufacturingRunnerLook& look,
                                                    const ManufacturingStepFooter& footer) {
  const auto& t = look.t();
  auto* cancel = manufacturingCancelButton(look, footer.onCancel, footer.disabled);
  // A finished step offers Continue, labelled "Next" when it is the last; an unfinished one offers
  // the step's own action.
  ButtonOptions options =
      footer.done ? buttonOptions(footer.onContinue, footer.last ? qtext(t.next())
                                                                 : qtext(t.bleFirmwareUpdateContinueUpdateButtonText()))
                  : buttonOptions(footer.onAction, footer.actionText);
  // footer.disabled blocks both buttons, while actionDisabled blocks only the primary one and
  // leaves Cancel usable.
  options.isDisabled = footer.disabled || footer.actionDisabled;
  auto* primary = new PrimaryButton(look.theme, options);
  primary->setObjectName(footer.done ? "stepContinue" : "stepAction");
  return {cancel, primary};
}

// Derives the footer from the workflow's status: done switches the primary button to Continue, and
// processing disables both buttons. Any other status offers the action, unless actionDisabled is
// set.
std::vector<HalvexButton*> workflowStepButtons(const ManufacturingRunnerLook& look, const WorkflowsWithStatus& workflows,
                                               ManufacturingToolWorkflow workflow, std::function<void(std::string)> onClose,
                                               std::function<void()> onAction, QString actionText,
                                               std::function<void()> onContinue, bool actionDisabled) {
  const auto status = workflows_with_status::statusOf(workflows, workflow);
  ManufacturingStepFooter f;
  f.onCancel = [onClose] {
    if (onClose) onClose("DETAIL_SCREEN");
  };
  f.onAction = std::move(onAction);
  f.actionText = std::move(actionText);
  f.onContinue = std::move(onContinue);
  f.done = status == Status::done;
  f.last = workflows_with_status::isLast(workflows, workflow);
  f.disabled = status == Status::processing;
  f.actionDisabled = actionDisabled;
  return manufacturingStepButtons(look, f);
}

namespace {
std::function<void()> switchGatewayOf(const ManufacturingRunnerLook& look) {
  // The callback captures the handler itself and not look, which may be gone by the time the
  // button is pressed.
  auto handler = look.connectorHandler;
  return [handler] {
    if (handler) fireAndForget(handler->switchGateway());
  };
}
// Centres a page at 432 wide, the same width the workflow list has when it stands alone.
QWidget* fixedWidth(QWidget* page) {
  auto* box = new QWidget;
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  page->setFixedWidth(480 - 48);
  l->addStretch(1);
  l->addWidget(page);
  l->addStretch(1);
  return box;
}
}  // namespace

QWidget* manufacturingPausePage(const ManufacturingRunnerLook& look, QString title, QString text,
                                std::function<void()> onRetry) {
  return fixedWidth(new UsbWorkflowPausedStatus(look.usbContext(), true, false, std::move(title), std::move(text),
                                                std::move(onRetry), switchGatewayOf(look)));
}

QWidget* manufacturingErrorPage(const ManufacturingRunnerLook& look, const DeviceCommunicationError& error,
                                std::shared_ptr<usb::UsbDeviceConnector> connector, std::function<void()> onRetry) {
  // Stays empty without a connector, so the error page then gets no address.
  std::optional<std::string> address;
  if (connector) address = usb::displayName(connector->addressMode());
  return fixedWidth(new UsbWorkflowErrorStatus(look.usbContext(), true, false, qtext(look.t().error()), std::move(onRetry),
                                               switchGatewayOf(look), {}, address, error.pointer()));
}

}  // namespace halvex::ui
