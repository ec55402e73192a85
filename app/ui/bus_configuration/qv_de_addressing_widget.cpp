/*
 * Draws the de-addressing tab as sixteen fixed rows and drives it from the cubit's states. The
 * constructor builds the widgets once and then subscribes; render() fills the rows, updates the
 * progress line, rebuilds the footer and reports a finished run. User input goes the other way, to
 * the cubit, and comes back as a new state. Two flags are shared along this path: rendering_ keeps
 * checkbox changes made by the code from being taken for the user's, and scanned_ separates the
 * opening scan from the de-addressing runs.
 */
#include "ui/bus_configuration/qv_de_addressing_widget.h"


#include <QCheckBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "shared/async/tasks.h"
#include "ui/bus_configuration/qv_bus_table.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;
using Status = QvConfigurationItemStatus;

// The cubit is created in the initialiser list, so its scan is started before the widgets exist;
// the subscription at the end of the body connects the two.
QvDeAddressingWidget::QvDeAddressingWidget(const ConnectScreenContext& context,
                                           std::shared_ptr<usb::UsbDeviceConnector> connector,
                                           QvDeAddressingCubit::Dependencies dependencies,
                                           std::function<void(bool)> onProcessingChanged, std::function<void()> onClose,
                                           QWidget* parent)
    : QWidget(parent),
      context_(context),
      onProcessingChanged_(std::move(onProcessingChanged)),
      onClose_(std::move(onClose)),
      cubit_(QvDeAddressingCubit::create(std::move(connector), std::move(dependencies))) {
  setObjectName("qvDeAddressingWidget");
  const auto& theme = context_.theme;
  const auto& t = context_.t();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The instruction and what the tab is doing or has done stand above the table: a run scrolls
  // the table to its rows, and its outcome must stay in sight.
  auto* top = new QWidget;
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setContentsMargins(16, 16, 16, 8);
  topColumn->setSpacing(8);
  topColumn->addWidget(new StyledText(qtext(t.resetSelectedActuatorsToPP()), theme.textTheme.bodyMedium, 0));
  progress_ = new StyledText("", theme.textTheme.titleSmall, 0);
  progress_->setObjectName("deAddressingProgress");
  topColumn->addWidget(progress_);
  outer->addWidget(top);
  QWidget* scroll = nullptr;
  auto* column = makeScrollingColumn(&scroll, QMargins(16, 0, 16, 16));
  scroll_ = static_cast<QScrollArea*>(scroll);
  outer->addWidget(scroll, 1);
  selectAll_ = new QCheckBox;
  selectAll_->setObjectName("selectAll");
  selectAll_->setTristate(true);
  // A click moves a tristate box from unchecked to partly checked first, so the box's own new
  // state is no guide. The cubit's state decides instead, and rendering sets the box again.
  connect(selectAll_, &QCheckBox::clicked, this, [this] {
    if (rendering_) return;
    // Mixed or none selected: select all; all selected: deselect all.
    const auto shown = cubit_->state().isAddressCheckBoxSelected;
    // An empty optional is unequal to true: mixed and false both pass true here, and true passes
    // false.
    cubit_->onIsAddressSelectedChanged(shown != true);
  });
  // Measured once and used for the header and the rows alike, so that the columns line up; the
  // type column takes the width left over.
  const int serialWidth = qv_bus_table::serialWidth(theme);
  const int addressWidth = qv_bus_table::addressWidth(theme, qtext(t.address()));
  column->addWidget(qv_bus_table::makeHeader(theme, qtext(t.serialNumber()), serialWidth, qtext(t.deviceType()),
                                             qtext(t.address()), selectAll_));
  // Row i stands for address i + 1: row 0 for QV1, row 15 for QV16. The result of addressModeAt()
  // is dereferenced without a test, so the loop must stay within the addresses it knows.
  for (int i = 0; i < 16; ++i) {
    auto* row = new QWidget;
    row->setObjectName(QString("qvDeAddressingRow:%1").arg(i));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(qv_bus_table::kSpacing);
    Row r;
    r.widget = row;
    r.status = new HalvexIcon(HalvexIcons::discover, qv_bus_table::kSymbolWidth);
    QSizePolicy kept = r.status->sizePolicy();
    // A hidden symbol keeps its place; otherwise the serial number would jump sideways whenever
    // the symbol comes or goes.
    kept.setRetainSizeWhenHidden(true);
    r.status->setSizePolicy(kept);
    r.serial = new StyledText("", theme.textTheme.bodyMedium);
    r.serial->setFixedWidth(serialWidth);
    r.type = new StyledText("", theme.textTheme.bodyMedium);
    r.selected = new QCheckBox;
    line->addWidget(r.status);
    line->addWidget(r.serial);
    line->addWidget(qv_bus_table::makeColumnDivider());
    line->addWidget(r.type, 1);
    auto* address = new StyledText(QString::fromStdString(usb::displayName(*usb::addressModeAt(i + 1))), theme.textTheme.titleSmall);
    address->setFixedWidth(addressWidth);
    line->addWidget(address);
    line->addWidget(r.selected);
    // Unlike clicked, toggled also fires on setChecked(), so without the rendering_ test render()
    // would send its own changes back to the cubit as selections.
    connect(r.selected, &QCheckBox::toggled, this, [this, i](bool on) {
      if (!rendering_) cubit_->onIsSelectedChanged(i, on);
    });
    column->addWidget(row);
    rows_.push_back(r);
  }
  column->addStretch(1);
  footerArea_ = addQvBusRunFooter(outer, "qvDeAddressingFooter", &footer_);
  // Subscribed last, because render() uses the rows, the progress line and the footer area, which
  // must all exist by the first state.
  subscription_ = renderQvBusRun<QvDeAddressingState>(*cubit_, [this](const QvDeAddressingState& before, const QvDeAddressingState& state) {
    render(before, state);
  });
}

// Cancelled before the cubit is closed, so that a state emitted while closing cannot reach
// render() in a widget that is going away.
QvDeAddressingWidget::~QvDeAddressingWidget() {
  subscription_.cancel();
  cubit_->close();
}

// The current state fills the widgets; the step from the previous one tells whether a run has just
// ended.
void QvDeAddressingWidget::render(const QvDeAddressingState& previous, const QvDeAddressingState& state) {
  rendering_ = true;
  // Stops at the shorter list: with fewer items than rows, the remaining rows keep what they
  // showed.
  for (size_t i = 0; i < rows_.size() && i < state.items.size(); ++i) {
    const auto& item = state.items[i];
    auto& row = rows_[i];
    row.status->setVisible(hasStatusSymbol(item.status));
    row.status->setIcon(item.status == Status::success   ? HalvexIcons::ok
                        : item.status == Status::unknown ? HalvexIcons::unavailable
                        : (item.status == Status::error || item.status == Status::busCollision) ? HalvexIcons::attention
                                                                                               : HalvexIcons::discover);
    row.status->setToolTip(qtext(getTooltip(item.status, context_.t(), AddressingDeAddressing::deAddressing)));
    row.serial->setText(item.serialNumber ? QString::fromStdString(item.serialNumber->representation()) : QString());
    row.type->setText(QString::fromStdString(item.deviceType.value_or("")));
    row.selected->setChecked(item.isSelected);
    row.selected->setEnabled(!state.isProcessing);
  }
  selectAll_->setCheckState(!state.isAddressCheckBoxSelected ? Qt::PartiallyChecked
                            : *state.isAddressCheckBoxSelected ? Qt::Checked
                                                               : Qt::Unchecked);
  selectAll_->setEnabled(!state.isProcessing);
  rendering_ = false;
  const bool scannedBefore = scanned_;  // the scan's own end is no run's end
  // Sets scanned_ in the very state that ends the scan, so the copy above has to be taken first.
  progress_->setText(progressText(previous, state));
  rebuildFooter(state);
  // Only a de-addressing run follows its row: the scan at the tab's opening reads every address
  // too, and following it would leave the user at the end of the table, the found devices above.
  if (scanned_ && state.isProcessing)
    for (size_t i = 0; i < rows_.size() && i < state.items.size(); ++i)
      if (state.items[i].status == Status::loading) {
        // Stops at the first loading row, so one state scrolls the table at most once.
        qv_bus_table::scrollRowIntoView(scroll_, rows_[i].widget);
        break;
      }
  // At the end of the scan the processing flag also goes from true to false, but scannedBefore is
  // still false there, so nothing is reported.
  const bool runEnded = scannedBefore && previous.isProcessing && !state.isProcessing;
  if (runEnded) {
    // Goes by the row statuses, not by the outcome of the whole run: when one row succeeded and
    // another failed, the first is still reported. A device without a type gets a label ending in
    // " ()".
    std::vector<DeAddressedDevice> sent;
    for (const auto& item : state.items)
      if (item.status == Status::success && item.serialNumber) {
        const std::string serial = item.serialNumber->representation();
        sent.push_back({serial, QString::fromStdString(serial + " (" + item.deviceType.value_or("") + ")")});
      }
    if (!sent.empty() && onDeAddressed_) onDeAddressed_(std::move(sent));
  }
  // Selecting the first device can enable the button while isProcessing stays false, so the
  // listener may be told the same value twice in a row. At the end of a run it hears this after
  // the list of devices.
  if ((state.isProcessing != previous.isProcessing ||
       state.isDeAddressButtonDisabled() != previous.isDeAddressButtonDisabled()) &&
      onProcessingChanged_)
    onProcessingChanged_(state.isProcessing);
}

QString QvDeAddressingWidget::progress() const { return progress_->text(); }

// Not a pure function: it ends the scan phase by setting scanned_, and it reads the line now
// shown. Call it once for each rendered state, before the text is replaced.
QString QvDeAddressingWidget::progressText(const QvDeAddressingState& previous, const QvDeAddressingState& state) {
  const auto& t = context_.t();
  // The first run is the scan at the start (from the tab's opening on); every later one resets
  // the selected devices.
  if (!scanned_) {
    // States before the scan has begun count as searching too; the step from processing to not
    // processing alone ends the phase and clears the line.
    if (!(previous.isProcessing && !state.isProcessing)) return qtext(t.connectDeviceSearchingDevices());
    scanned_ = true;
    return {};
  }
  if (state.isProcessing) return qtext(t.deAddressing());
  // No run before or now, for example after a checkbox change: the outcome of the last run stays
  // in sight.
  if (!previous.isProcessing) return progress_->text();
  const auto has = [&state](Status status) {
    return std::any_of(state.items.begin(), state.items.end(), [status](const auto& i) { return i.status == status; });
  };
  // An error outweighs a success: with one row of each, the line says that the run failed. A run
  // that leaves neither status clears the line.
  if (has(Status::error)) return qtext(t.deAddressingFailed());
  return has(Status::success) ? qtext(t.deAddressingSuccessful()) : QString();
}

// Builds the buttons anew for each state, so their handlers may capture values of that state by
// copy without going stale.
void QvDeAddressingWidget::rebuildFooter(const QvDeAddressingState& state) {
  clearLayout(footerArea_);
  const auto& theme = context_.theme;
  const auto& t = context_.t();
  auto* row = new QWidget;
  auto* buttons = new QHBoxLayout(row);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(16);
  buttons->addStretch(1);
  auto cubit = cubit_;
  auto close = onClose_;
  const bool processing = state.isProcessing;
  ButtonOptions cancel;
  cancel.text = qtext(state.isCancelling ? t.cancelling() : t.cancel());
  cancel.isDisabled = state.isCancelling;
  // One button with two roles: it cancels while a run is on and closes the tab otherwise, if a
  // close handler was given.
  cancel.onPressed = [cubit, close, processing] {
    if (processing)
      cubit->onCancel();
    else if (close)
      close();
  };
  auto* cancelButton = new SecondaryButton(theme, cancel);
  cancelButton->setObjectName("deAddressingCancel");
  buttons->addWidget(cancelButton);
  ButtonOptions deAddress;
  deAddress.text = qtext(t.deAddress());
  deAddress.isDisabled = state.isDeAddressButtonDisabled();
  // The task is not awaited here; its progress and outcome come back through the states.
  deAddress.onPressed = [cubit] { fireAndForget(cubit->onDeAddress()); };
  auto* deAddressButton = new PrimaryButton(theme, deAddress);
  deAddressButton->setObjectName("deAddress");
  buttons->addWidget(deAddressButton);
  footerArea_->addWidget(row);
}

}  // namespace halvex::ui
