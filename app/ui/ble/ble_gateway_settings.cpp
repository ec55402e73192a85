/*
 * Builds the converter's settings page from the cubit's state and replaces it as a whole when a
 * state arrives or the window changes between mobile and desktop width. User actions go to the
 * cubit, and their effect comes back as a new state that render() draws. Once the state reports
 * the converter as disconnected, nothing is built any more and onClose_ runs instead. The small
 * widget at the end draws nothing itself and ties the life of its cubit to its own.
 */
#include "ui/ble/ble_gateway_settings.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/breadcrumb/breadcrumb.h"
#include "halvex_ui_library/buttons/primary_destructive_button.h"
#include "halvex_ui_library/expandable/expandable.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/nfc/nfc_workflow.h"
#include "ui/nfc/workflow_images.h"
#include "ui/text_input_formatters/utf8_length_limiting_formatter.h"

namespace halvex::ui {

using namespace ui_library;

namespace {

// The field's edits cut to a number of UTF-8 bytes, whole characters kept.
InputFormatter utf8Limit(int maxBytes) {
  // The limit counts bytes, not characters, so both texts go through UTF-8: "äöü" has 3 characters
  // but 6 bytes and exceeds a limit of 5.
  return [maxBytes](const QString& oldText, const QString& newText) {
    const Utf8LengthLimitingFormatter formatter(maxBytes);
    const std::string before = oldText.toStdString(), after = newText.toStdString();
    const auto kept = formatter.formatEditUpdate({before, 0, 0, false}, {after, 0, 0, false});
    return QString::fromStdString(kept.text);
  };
}

}  // namespace

BleGatewaySettings::BleGatewaySettings(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                       std::shared_ptr<BleGatewaySettingsCubit> cubit, std::function<void()> onClose,
                                       QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)), onClose_(std::move(onClose)) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  render();
  subscription_ = cubit_->stream().listen([this](const BleGatewaySettingsState&) { render(); });
}

BleGatewaySettings::~BleGatewaySettings() {
  // The listener captures this, so it is cancelled before the cubit closes and the members go. The
  // page ends the cubit it was given, which callers should not use beyond the page's life.
  subscription_.cancel();
  cubit_->close();
}

void BleGatewaySettings::resizeEvent(QResizeEvent* event) {
  // Only a change of the form rebuilds; any other resize keeps the page, and with it a name being
  // typed.
  if (isMobile(windowWidthOf(this)) != mobile_) render();
  QWidget::resizeEvent(event);
}

void BleGatewaySettings::render() {
  const auto& state = cubit_->state();
  if (state.isBleGatewayDisconnected) {
    // States and resizes can bring render() here repeatedly, but closed_ lets the callback run
    // once. It is set before the call, so a render() started from within the callback does not
    // call it again.
    if (!closed_ && onClose_) {
      closed_ = true;
      onClose_();
    }
    return;
  }
  mobile_ = isMobile(windowWidthOf(this));
  if (page_) {
    column_->removeWidget(page_);
    page_->hide();
    // Deletion is deferred because render() may run from a signal of a control on this very page,
    // such as the switch; hiding it keeps the old page from showing beside the new one.
    page_->deleteLater();
  }
  // These point into the old page, and their rows are built only if the state has the value; the
  // accessors return null for a missing row. disconnect_ needs no reset, as it is assigned on
  // every pass that gets this far.
  nameRow_ = nullptr;
  autoConnectRow_ = nullptr;
  switch_ = nullptr;
  firmwareRow_ = nullptr;
  nameField_ = nullptr;

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  page_ = scroll;
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(0);

  auto onClose = onClose_;
  auto* breadcrumb = new Breadcrumb(theme_, {BreadcrumbRouteData{qtext(texts_->bleGatewaySettings()), nullptr}},
                                    makeBackButton(theme_, [onClose] {
                                      if (onClose) onClose();
                                    }));
  column->addWidget(new ResponsiveHorizontalPadding(breadcrumb));
  if (!mobile_) column->addWidget(makeDivider(theme_));

  auto* card = new QWidget;
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  bool first = true;
  // Puts a divider before each row but the first, whichever rows exist: name and firmware alone
  // get one between them, a single row gets none.
  auto separate = [&] {
    if (!first) rows->addWidget(makeDivider(theme_));
    first = false;
  };
  if (state.name) {
    separate();
    TextInputFieldOptions field;
    field.hintText = qtext(texts_->bleNewGatewayName());
    field.inputFormatters.push_back(utf8Limit(state.displayNameMaxLength));
    field.fieldOnly = true;
    auto* input = new TextInputField(theme_, field);
    nameField_ = input;
    ExpandableOptions options;
    options.leading = new SvgPicture(libraryImageAsset("converter-available.svg"), {36, 36});
    options.title = qtext(texts_->bleGatewayNameLabel());
    options.value = qtext(*state.name);
    options.editor = input;
    options.textController = input->lineEdit();
    // The callbacks hold the cubit weakly, so a control does not prolong its life; once the cubit
    // is gone, the input is ignored.
    std::weak_ptr<BleGatewaySettingsCubit> weak = cubit_;
    options.onSubmit = [weak](const QString& text) {
      if (auto cubit = weak.lock()) fireAndForget(cubit->changeBleGatewayName(text.toStdString()));
    };
    nameRow_ = new Expandable(theme_, options);
    rows->addWidget(nameRow_);
  }
  // Tests for presence, not for the value: a setting of false still gets its row, with the switch
  // off.
  if (state.isAutoConnectEnabled) {
    separate();
    std::weak_ptr<BleGatewaySettingsCubit> weak = cubit_;
    switch_ = new HalvexSwitch(theme_, *state.isAutoConnectEnabled, [weak](bool value) {
      if (auto cubit = weak.lock()) cubit->changeAutoConnect(value);
    });
    ListItemOptions options;
    options.leading = new SvgPicture(libraryImageAsset("bluetooth-available.svg"), {36, 36});
    options.title = qtext(texts_->bleGatewaySettingsAutoConnect());
    options.trailingIcon = switch_;
    autoConnectRow_ = new ListItem(theme_, options);
    rows->addWidget(autoConnectRow_);
  }
  if (state.firmwareVersion) {
    separate();
    ListItemOptions options;
    options.leading = new HalvexIcon(HalvexIcons::iconDataFromValue("version").value_or(HalvexIcons::list), 36);
    options.title = qtext(texts_->bleFirmwareVersion());
    options.trailingText = qtext(*state.firmwareVersion);
    firmwareRow_ = new ListItem(theme_, options);
    rows->addWidget(firmwareRow_);
  }
  auto* framed = new PlainCard(theme_, card);
  auto* cardHolder = new QWidget;
  auto* cardColumn = new QVBoxLayout(cardHolder);
  cardColumn->setContentsMargins(mobile_ ? 16 : 32, mobile_ ? 0 : 32, mobile_ ? 16 : 32, 0);
  cardColumn->setSpacing(16);
  if (!mobile_) framed->setMaximumWidth(720);
  cardColumn->addWidget(framed, 0, Qt::AlignHCenter);
  // A centred widget is not stretched by the layout, so the width is set here: the window less the
  // two margins of 32, at most 720. A window of 700 gives 636, one of 1000 gives 720.
  if (!mobile_) framed->setMinimumWidth(std::min(720, std::max(0, windowWidthOf(this) - 64)));
  ButtonOptions disconnect;
  disconnect.text = qtext(texts_->bleDisconnectGateway());
  std::weak_ptr<BleGatewaySettingsCubit> weak = cubit_;
  // The press does not close the page itself; that follows when a state with
  // isBleGatewayDisconnected reaches render().
  disconnect.onPressed = [weak] {
    if (auto cubit = weak.lock()) cubit->disconnect();
  };
  disconnect_ = new PrimaryDestructiveButton(theme_, disconnect);
  cardColumn->addWidget(disconnect_, 0, Qt::AlignHCenter);
  column->addWidget(cardHolder);
  column->addStretch(1);
  // The scroll area takes ownership of the page, so deleting page_ later removes all the rows with
  // it.
  scroll->setWidget(page);
  column_->addWidget(scroll);
}

BleLowBatteryToastWidget::BleLowBatteryToastWidget(std::shared_ptr<BleLowBatteryToastCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
  // Lets mouse input through to what lies beneath in the overlay.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(0, 0);
}

BleLowBatteryToastWidget::~BleLowBatteryToastWidget() { cubit_->close(); }

}  // namespace halvex::ui
