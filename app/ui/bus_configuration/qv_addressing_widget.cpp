/*
 * Shows the addressing table and its footer, and passes the user's input on to the cubit. The
 * cubit's state is the single source: each published state goes through render(), which updates
 * the sixteen rows, rebuilds the footer, opens dialogs and informs the owner through callbacks.
 * Edits go the other way, from a row's field or address list to the cubit, and come back as a new
 * state. The constructor subscribes after the rows and the footer area exist, and the destructor
 * ends the subscription before it closes the cubit.
 */
#include "ui/bus_configuration/qv_addressing_widget.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "shared/async/tasks.h"
#include "ui/bus_configuration/serial_number_input_formatter.h"
#include "ui/bus_configuration/qv_bus_table.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;
using Status = QvConfigurationItemStatus;

namespace {

// A collision shares the glyph of an error; the tooltip tells them apart. Statuses not listed,
// such as detected, get the discover glyph.
Glyph statusGlyph(Status status) {
  switch (status) {
    case Status::success: return HalvexIcons::ok;
    case Status::error:
    case Status::busCollision: return HalvexIcons::attention;
    case Status::unknown: return HalvexIcons::unavailable;
    // The lookup result is dereferenced unchecked, so "reload" has to remain a known icon name.
    case Status::loading: return *HalvexIcons::iconDataFromValue("reload");
    default: return HalvexIcons::discover;
  }
}

// Gives nothing until the capability has been read, so a missing mark does not mean eight
// addresses.
QString capabilityMark(const std::optional<bool>& sixteen) {
  if (!sixteen) return {};
  return *sixteen ? " | QV16" : " | QV8";
}

// The button is created without a parent; the layout it is added to gives it one and with that its
// owner.
HalvexButton* footerButton(const Theme& theme, bool primary, QString text, bool disabled, std::function<void()> onPressed,
                           const char* name) {
  ButtonOptions o;
  o.text = std::move(text);
  o.isDisabled = disabled;
  o.onPressed = std::move(onPressed);
  HalvexButton* b = primary ? static_cast<HalvexButton*>(new PrimaryButton(theme, o)) : new SecondaryButton(theme, o);
  b->setObjectName(name);
  return b;
}

}  // namespace

// Builds the fixed part of a row: status symbol, serial number field and divider. The part on the
// right stays empty until the first setItem().
QvAddressingListItem::QvAddressingListItem(const ConnectScreenContext& context,
                                           std::function<void(const std::string&)> onSerialNumberChanged,
                                           std::function<void(usb::AddressMode)> onAddressChanged, QWidget* parent)
    : QWidget(parent), context_(context), onAddressChanged_(std::move(onAddressChanged)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(qv_bus_table::kSpacing);
  status_ = new HalvexIcon(HalvexIcons::discover, qv_bus_table::kSymbolWidth);
  QSizePolicy kept = status_->sizePolicy();
  // The symbol is hidden for some statuses. Without its space being kept, the field would jump to
  // the left and no longer stand under its heading.
  kept.setRetainSizeWhenHidden(true);
  status_->setSizePolicy(kept);
  row->addWidget(status_);
  TextInputFieldOptions field;
  field.fieldOnly = true;
  field.hintText = "12345-12345-123-123";
  field.inputFormatters = {SerialNumberInputFormatter::asInputFormatter()};
  field.onChanged = [onSerialNumberChanged](const QString& text) { onSerialNumberChanged(text.toStdString()); };
  field_ = new TextInputField(context_.theme, field);
  field_->setFixedWidth(fieldWidth(context_.theme));
  row->addWidget(field_);
  row->addWidget(qv_bus_table::makeColumnDivider());
  trailingArea_ = new QHBoxLayout;
  row->addLayout(trailingArea_, 1);
}

// The field's frame and inner margins around the serial number.
int QvAddressingListItem::fieldWidth(const ui_library::Theme& theme) { return qv_bus_table::serialWidth(theme, 24); }

QString QvAddressingListItem::statusTooltip() const { return status_->toolTip(); }

// Reads the item stored in shown_ and is empty before the first setItem().
QString QvAddressingListItem::typeAndCapability() const {
  return shown_ ? QString::fromStdString(shown_->deviceType) + capabilityMark(shown_->canBeAddressUpToQv16) : QString();
}

void QvAddressingListItem::setItem(const QvAddressingItem& item, bool isReadOnly) {
  const bool symbol = hasStatusSymbol(item.status);
  status_->setVisible(symbol);
  if (symbol) {
    status_->setIcon(statusGlyph(item.status));
    // The same condition as needsChange() in the cubit. Such a row has the ordinary error status,
    // so the reason, an address the device can't take, has to come from its own tooltip.
    const bool tooHigh = item.addressNumber() > 8 && item.canBeAddressUpToQv16 == false && item.status == Status::error;
    status_->setToolTip(tooHigh ? qtext(context_.t().addressTooHigh())
                                : qtext(getTooltip(item.status, context_.t(), AddressingDeAddressing::addressing)));
  }
  field_->setEnabled(!isReadOnly);
  // A found device fills an empty field and a moved one clears it; typing is never overwritten.
  const QString shownText = field_->text();
  if (shownText.isEmpty() != item.serialNumberString.empty()) field_->setText(qtext(item.serialNumberString));
  // An empty field is a free row and shows no error; just a text that can't be read as a serial
  // number does.
  const bool invalid = !item.serialNumberString.empty() && !item.isSerialNumberValid();
  field_->setErrorText(invalid ? std::optional<QString>(qtext(context_.t().invalidSerialNumber())) : std::nullopt);

  // The right-hand part is rebuilt only when something it shows has changed. Status and serial
  // number are left out on purpose of this comparison, so a row going from loading to success with
  // the same type keeps its widget.
  const bool trailingChanged = !shown_ || shown_->addressMode != item.addressMode ||
                               shown_->canBeAddressUpToQv16 != item.canBeAddressUpToQv16 ||
                               shown_->deviceType != item.deviceType || shown_->isAddressModeUnique != item.isAddressModeUnique ||
                               shown_->wasMoved != item.wasMoved || readOnly_ != isReadOnly;
  // Stored after the comparison, which needs the old item, and before the rebuild, where
  // typeAndCapability() reads the new one.
  shown_ = item;
  readOnly_ = isReadOnly;
  if (!trailingChanged) return;
  if (trailing_) {
    // Choosing an address can lead back here from the list's own callback, so the old widget must
    // not be deleted on the spot. It is hidden because it lives on until the event loop removes
    // it.
    trailing_->hide();
    trailing_->deleteLater();
  }
  const auto& theme = context_.theme;
  const QString address = QString::fromStdString(usb::displayName(item.addressMode));
  // While a run is under way or everything is addressed, the address is plain text instead of a
  // list, so it can't be changed.
  if (isReadOnly) {
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new StyledText(typeAndCapability(), theme.textTheme.bodyMedium), 1);
    line->addWidget(new StyledText(address, theme.textTheme.titleSmall));
    trailing_ = box;
  } else {
    std::vector<OptionsListItem> options;
    // Addresses count from 1 and option indexes from 0: QV5 has index 4, and the callback below
    // adds the 1 again.
    for (int n = 1; n <= 16; ++n)
      options.push_back({QString::fromStdString(usb::displayName(*usb::addressModeAt(n))), n == item.addressNumber(), n - 1});
    OptionsListOptions look;
    // Needs an address number from 1 to 16; anything else would read outside the options.
    look.selectedOption = options[size_t(item.addressNumber() - 1)];
    // There is room for one icon, and a clash of addresses takes precedence over the note that the
    // row was moved.
    if (!item.isAddressModeUnique) {
      auto* warning = new HalvexIcon(HalvexIcons::attention, 20, theme.colorScheme.error);
      warning->setToolTip(qtext(context_.t().addressNotUnique()));
      look.trailingLeftIcon = warning;
    } else if (item.wasMoved) {
      auto* info = new HalvexIcon(*HalvexIcons::iconDataFromValue("tooltip"), 20);
      info->setToolTip(qtext(context_.t().addressWasChanged()));
      look.trailingLeftIcon = info;
    }
    // A local copy, so the list's callback does not depend on this row object.
    auto onChanged = onAddressChanged_;
    trailing_ = new OptionsList(theme, options, QString::fromStdString(item.deviceType) + capabilityMark(item.canBeAddressUpToQv16),
                                address, [onChanged](const OptionsListItem& chosen) {
                                  onChanged(*usb::addressModeAt(chosen.index + 1));
                                }, look);
  }
  trailingArea_->addWidget(trailing_);
}

QvAddressingWidget::QvAddressingWidget(const ConnectScreenContext& context, std::shared_ptr<usb::UsbDeviceConnector> connector,
                                       QvAddressingCubit::Dependencies dependencies, QvAddressingCallbacks callbacks,
                                       QWidget* parent)
    : QWidget(parent),
      context_(context),
      callbacks_(std::move(callbacks)),
      dialogs_(std::make_unique<BusConfigurationDialogs>(this, context)) {
  setObjectName("qvAddressingWidget");
  // The cubit's question holds this plain pointer, so the dialogs are created first, in the
  // initializer list, and are released after the cubit has been closed.
  auto* dialogs = dialogs_.get();
  cubit_ = QvAddressingCubit::create(
      [dialogs](usb::AddressMode address) { return dialogs->askToDeAddressOccupant(address); }, std::move(connector),
      std::move(dependencies));
  const auto& theme = context_.theme;
  const auto& t = context_.t();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* scroll = nullptr;
  auto* column = makeScrollingColumn(&scroll, QMargins(16, 16, 16, 16));
  scroll_ = static_cast<QScrollArea*>(scroll);
  outer->addWidget(scroll, 1);
  QString instructions = qtext(t.detectingDevices());
  for (auto line : {t.enterSerialNumberManually(), t.activateTheAddressButton(), t.startAutomaticPreAddressing()})
    instructions += "\n• " + qtext(line);
  column->addWidget(new StyledText(instructions, theme.textTheme.bodyMedium, 0));
  column->addSpacing(16);
  column->addWidget(qv_bus_table::makeHeader(theme, qtext(t.serialNumber()), QvAddressingListItem::fieldWidth(theme),
                                             qtext(t.deviceType()), qtext(t.address())));
  // The row number is also the index into the cubit's items, so both sides must keep the same
  // count and order. The callbacks share ownership of the cubit.
  for (int i = 0; i < 16; ++i) {
    auto cubit = cubit_;
    auto* row = new QvAddressingListItem(
        context_, [cubit, i](const std::string& text) { cubit->onSerialNumberChanged(i, text); },
        [cubit, i](usb::AddressMode address) { cubit->onAddressChanged(i, address); });
    row->setObjectName(QString("qvAddressingRow:%1").arg(i));
    column->addWidget(row);
    rows_.push_back(row);
  }
  column->addStretch(1);
  footerArea_ = addQvBusRunFooter(outer, "qvAddressingFooter", &footer_);
  // Comes last because render() uses the rows and the footer area.
  subscription_ = renderQvBusRun<QvAddressingState>(*cubit_, [this](const QvAddressingState& before, const QvAddressingState& state) {
    render(before, state);
  });
}

// The order matters: once the subscription is cancelled, closing can't call render() on a widget
// being destroyed. The dialogs go last, since a closed cubit asks no further question.
QvAddressingWidget::~QvAddressingWidget() {
  subscription_.cancel();
  cubit_->close();
  dialogs_.reset();
}

void QvAddressingWidget::render(const QvAddressingState& previous, const QvAddressingState& state) {
  // The table stays locked after a complete run as well, when the footer offers nothing but
  // closing.
  const bool readOnly = state.isProcessing || state.hasAddressedAllDevices;
  for (size_t i = 0; i < rows_.size() && i < state.items.size(); ++i) rows_[i]->setItem(state.items[i], readOnly);
  rebuildFooter(state);
  if (state.showTooManyDevicesError) {
    dialogs_->showTooManyDevices();
  } else if (state.showAddressChangesNeededWarning) {
    // The dialog's callback gets its own share of the cubit and does not refer to this widget.
    auto cubit = cubit_;
    dialogs_->showAddressChangesNeeded([cubit] { cubit->onChangeAddressesAutomatically(); });
  }
  // Closing is allowed when idle and during the sanity check, but not while addresses are being
  // scanned or written. Pressing the set button turns this from true to false, and the start of
  // the check turns it back to true. The owner is told just when the value differs from that of
  // the previous state.
  const bool closable = state.isDoingSanityCheck || !state.isProcessing;
  if (closable != (previous.isDoingSanityCheck || !previous.isProcessing) && callbacks_.onClosableChanged)
    callbacks_.onClosableChanged(closable);
  if (state.isProcessing != previous.isProcessing && callbacks_.onProcessingChanged)
    callbacks_.onProcessingChanged(state.isProcessing);
  // Unlike the two callbacks above, this one is called on every render, so the receiver must cope
  // with repeated values.
  if (callbacks_.onUnsavedChangesChanged) callbacks_.onUnsavedChangesChanged(state.hasUnsavedChanges());
  if (state.isProcessing) scrollToRowUnderWay(state.items);
}

// Runs handle one row at a time, so the first loading row is the current one. Between two rows
// none may be loading, and the view then stays where it is.
void QvAddressingWidget::scrollToRowUnderWay(const std::vector<QvAddressingItem>& items) {
  for (size_t i = 0; i < rows_.size() && i < items.size(); ++i)
    if (items[i].status == Status::loading) return qv_bus_table::scrollRowIntoView(scroll_, rows_[i]);
}

// The footer is replaced on every state. That is what lets its buttons capture plain copies of
// flags: a press acts on the state last drawn.
void QvAddressingWidget::rebuildFooter(const QvAddressingState& state) {
  clearLayout(footerArea_);
  const auto& theme = context_.theme;
  const auto& t = context_.t();
  auto* row = new QWidget;
  auto* buttons = new QHBoxLayout(row);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(16);
  auto close = callbacks_.onClose;
  auto cubit = cubit_;
  // Nothing is unsaved at this point, so both buttons close without asking.
  if (state.hasAddressedAllDevices) {
    buttons->addStretch(1);
    buttons->addWidget(footerButton(theme, false, qtext(t.cancel()), false, close, "addressingCancel"));
    buttons->addWidget(footerButton(theme, true, qtext(t.finish()), false, close, "addressingFinish"));
  } else {
    buttons->addWidget(footerButton(theme, false, qtext(t.autoPreAddressing()), state.isProcessing,
                                    [cubit] { fireAndForget(cubit->onAutoPreAddressing()); }, "autoPreAddressing"));
    buttons->addStretch(1);
    auto* dialogs = dialogs_.get();
    const bool processing = state.isProcessing;
    const bool unsaved = state.hasUnsavedChanges();
    // One button with three effects: it cancels a run, asks before discarding unsaved rows, or
    // closes directly. It is disabled after the first press during a run and throughout the sanity
    // check, which does not look for a cancel request between rows.
    buttons->addWidget(footerButton(theme, false, qtext(state.isCancelling ? t.cancelling() : t.cancel()),
                                    state.isCancelling || state.isDoingSanityCheck,
                                    [cubit, close, dialogs, processing, unsaved] {
                                      if (processing)
                                        cubit->onCancel();
                                      else if (unsaved)
                                        dialogs->askToDiscardChanges(close);
                                      else if (close)
                                        close();
                                    },
                                    "addressingCancel"));
    // An unreadable serial number blocks the start, because onSetAddress() would pass over that
    // row without a message.
    buttons->addWidget(footerButton(theme, true, qtext(t.setAddress()), state.isProcessing || state.hasInvalidSerialNumber(),
                                    [cubit] { fireAndForget(cubit->onSetAddress()); }, "setAddress"));
  }
  footerArea_->addWidget(row);
}

}  // namespace halvex::ui
