/*
 * Lets the user set the scan interval in seconds and the scan mode of the bus scanner. A change
 * goes from the input or the option list to the cubit, which emits it, stores it through the
 * service and then runs the optional scanner update. Values from the service's two streams enter
 * the same state, so the widget redraws the same way whatever the source. The widget builds its
 * controls once and later adjusts them in place, except for the mode list, which is replaced when
 * the mode changes.
 */
#include "ui/settings/qv_channel_configuration.h"

#include <QRegularExpression>
#include <QVBoxLayout>

#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/expandable/expandable.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/settings/settings_screen.h"

namespace halvex::ui {

using namespace ui_library;

QvChannelConfigurationCubit::QvChannelConfigurationCubit(std::shared_ptr<usb::QvChannelConfigurationService> service,
                                                         std::function<QCoro::Task<void>()> updateScanParameters)
    : SafeCubit(QvChannelConfigurationState{}),
      service_(std::move(service)),
      updateScanParameters_(std::move(updateScanParameters)) {
  // Each stream replaces just its own field in a copy of the current state, so an interval that
  // arrives never resets the mode, nor the reverse.
  waitTimes_ = service_->getQvBusScannerWaitTimeStream().listen([this](int seconds) {
    QvChannelConfigurationState next = state();
    next.waitTime = seconds;
    emitState(next);
  });
  modes_ = service_->getQvBusScannerModeStream().listen([this](usb::ScanMode mode) {
    QvChannelConfigurationState next = state();
    next.mode = mode;
    emitState(next);
  });
}

std::shared_ptr<QvChannelConfigurationCubit> QvChannelConfigurationCubit::forScanner(
    std::shared_ptr<usb::QvChannelConfigurationService> service, std::shared_ptr<usb::QvBusScannerHandler> scanner) {
  std::function<QCoro::Task<void>()> update;
  // Without a scanner the function stays empty, and the setters then store the value and stop
  // there. Otherwise the lambda shares ownership of the scanner, which therefore lives at least as
  // long as the cubit.
  if (scanner) update = [scanner] { return scanner->updateScanParameters(); };
  return std::make_shared<QvChannelConfigurationCubit>(std::move(service), std::move(update));
}

void QvChannelConfigurationCubit::close() {
  waitTimes_.cancel();
  modes_.cancel();
  SafeCubit::close();
}

// The new mode is emitted before it is stored, so the display needn't wait for the service. The
// scanner is updated only after storing has finished; if storing throws, the update is skipped and
// the emitted mode stays in the state.
QCoro::Task<void> QvChannelConfigurationCubit::setMode(usb::ScanMode mode) {
  const auto keepAlive = weak_from_this().lock();
  QvChannelConfigurationState next = state();
  next.mode = mode;
  emitState(next);
  auto storing = service_->setQvBusScannerMode(mode);
  co_await std::move(storing);
  if (updateScanParameters_) {
    auto updating = updateScanParameters_();
    co_await std::move(updating);
  }
}

// Follows the same order as setMode. The range isn't checked here, so callers have to pass a valid
// number of seconds; the widget does so through isValidInterval.
QCoro::Task<void> QvChannelConfigurationCubit::setWaitTime(int seconds) {
  const auto keepAlive = weak_from_this().lock();
  QvChannelConfigurationState next = state();
  next.waitTime = seconds;
  emitState(next);
  auto storing = service_->setQvBusScannerWaitTime(seconds);
  co_await std::move(storing);
  if (updateScanParameters_) {
    auto updating = updateScanParameters_();
    co_await std::move(updating);
  }
}

bool QvChannelConfigurationCardContent::isValidInterval(const QString& text) {
  // The alternatives cover 1 to 9, 10 to 99, 100 to 299 and 300 alone. So 7, 42 and 300 pass,
  // while 0, 301 and 07 fail, the last because no alternative allows a leading zero.
  static const QRegularExpression pattern(QStringLiteral("^(?:[1-9]|[1-9][0-9]|[1-2][0-9]{2}|300)$"));
  return pattern.match(text).hasMatch();
}

QvChannelConfigurationCardContent::QvChannelConfigurationCardContent(const Theme& theme,
                                                                     std::shared_ptr<const l10n::AppLocalizations> texts,
                                                                     std::shared_ptr<QvChannelConfigurationCubit> cubit,
                                                                     QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)) {
  setObjectName("qvChannelConfiguration");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rebuild(cubit_->state());
  states_ = cubit_->stream().listen([this](const QvChannelConfigurationState& state) { rebuild(state); });
}

// The subscription ends before the cubit closes, so no state reaches a widget that is being torn
// down. As the cubit is closed here, it shouldn't be shared with another view.
QvChannelConfigurationCardContent::~QvChannelConfigurationCardContent() {
  states_.cancel();
  cubit_->close();
}

void QvChannelConfigurationCardContent::rebuild(const QvChannelConfigurationState& state) {
  const auto& t = *texts_;
  // The handlers below capture this copy by value and so keep the cubit alive on their own.
  auto cubit = cubit_;
  if (!content_) {
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TextInputFieldOptions input;
    input.fieldOnly = true;
    input.hintText = QStringLiteral("1-300");
    // An edit that would break the rule leaves the field empty.
    input.inputFormatters.push_back(
        [](const QString&, const QString& next) { return next.isEmpty() || isValidInterval(next) ? next : QString(); });
    // Every non-empty text is stored as it is typed: entering 120 stores 1, then 12, then 120.
    // Clearing the field stores nothing, so the last interval remains in force.
    input.onChanged = [cubit](const QString& text) {
      if (!text.isEmpty()) fireAndForget(cubit->setWaitTime(text.toInt()));
    };
    input_ = new TextInputField(theme_, input);
    input_->setObjectName("scanIntervalInput");
    ExpandableOptions row;
    row.title = qtext(t.scanInterval());
    row.value = QString();
    row.editor = input_;
    row.textController = input_->lineEdit();
    // Here the text is checked again, because this path doesn't rely on the input's formatter.
    row.onSubmit = [cubit](const QString& text) {
      if (!text.isEmpty() && isValidInterval(text)) fireAndForget(cubit->setWaitTime(text.toInt()));
    };
    interval_ = new Expandable(theme_, row);
    interval_->setObjectName("scanIntervalRow");
    column->addWidget(interval_);
    column->addWidget(settingsDivider(theme_));
    layout()->addWidget(content_);
  }
  // The row and the input follow the stored interval (typing leads to the same text).
  if (auto* value = interval_->header()->trailingText())
    value->setText(QString::number(state.waitTime) + " " + qtext(t.sec()));
  // A field with focus is left alone, otherwise a state that arrives during typing would overwrite
  // the text. If the user clears the field while 45 is stored, it stays empty until a state
  // arrives after the focus has gone.
  if (input_->text() != QString::number(state.waitTime) && !input_->lineEdit()->hasFocus())
    input_->setText(QString::number(state.waitTime));
  // The mode list is made anew for a new mode; the old one may be the sender.
  const int selected = state.mode == usb::ScanMode::ppOnly ? 1 : 0;
  // The list carries its index as a property, so a state that changes only the interval ends here
  // and keeps the list as it is.
  if (modes_ && modes_->property("selected").toInt() == selected) return;
  std::vector<OptionsListItem> items{{qtext(t.qvPp()), selected == 0, 0}, {qtext(t.ppOnly()), selected == 1, 1}};
  auto* list = new OptionsList(theme_, items, qtext(t.scanMode()), items[selected].text, [cubit](const OptionsListItem& item) {
    fireAndForget(cubit->setMode(item.index == 0 ? usb::ScanMode::ppAndQv : usb::ScanMode::ppOnly));
  });
  list->setObjectName("scanModeList");
  list->setProperty("selected", selected);
  // The cast holds because the layout of content_ is the QVBoxLayout created above.
  auto* column = static_cast<QVBoxLayout*>(content_->layout());
  if (modes_) {
    // Replacing keeps the list in its place in the column. The call returns the layout item of the
    // old list, and deleting that doesn't delete the widget, which is removed separately below.
    delete column->replaceWidget(modes_, list);  // the old item is ours
    modes_->hide();
    modes_->deleteLater();
  } else {
    column->addWidget(list);
  }
  modes_ = list;
}

}  // namespace halvex::ui
