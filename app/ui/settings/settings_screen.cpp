/*
 * Builds the settings page as one scrolling column of cards, and also two of those cards: the
 * general settings and the version rows. The page asks the card builders in turn and skips what
 * yields nothing. The general card is redrawn from its cubit's states, so a language choice or a
 * turn of the cloud switch goes to the cubit first and shows when a new state comes back.
 * Disabling the cloud waits for the setting change to end before it signs the user out.
 */
#include "ui/settings/settings_screen.h"

#include <algorithm>

#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/layouts/horizontally_centered_layout.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/common/message_dialog.h"

namespace halvex::ui {

using namespace ui_library;

QWidget* settingsDivider(const Theme& theme) {
  auto* line = new QWidget;
  line->setObjectName("settingsDivider");
  // A thickness below one pixel, such as 0.5, is cut to 0 by the cast and raised to 1, so the line
  // does not vanish.
  line->setFixedHeight(std::max(1, static_cast<int>(theme.divider.thickness)));
  // A plain widget paints the palette's Window colour only with this set.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, theme.divider.color);
  line->setPalette(palette);
  return line;
}

SettingsScreen::SettingsScreen(const Theme& theme, const SettingsScreenCards& cards, QWidget* parent)
    : QWidget(parent) {
  setObjectName("settingsScreen");
  column_ = new QWidget;
  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(0, 24, 0, 24);
  column->setSpacing(24);
  // Neither an empty builder nor one that returns null leaves a gap in the column, as no layout
  // item is made for it.
  auto add = [column](const SettingsScreenCards::Card& card) {
    if (!card) return;
    if (QWidget* widget = card()) column->addWidget(widget);
  };
  if (cards.cloudSupported) {
    add(cards.userAccount);
    add(cards.accountSettings);
    add(cards.reportOutbox);
  }
  add(cards.bleGatewaySettings);
  add(cards.usbGatewaySettings);
  add(cards.qvChannelConfiguration);
  add(cards.generalSettings);
  add(cards.unitSettings);
  column->addWidget(settingsDivider(theme));
  add(cards.license);
  add(cards.appVersion);
  add(cards.debugSettings);
  add(cards.deleteAccount);
  // Takes the spare height, so that a few cards stay at the top; SettingsPagePlaceKeeper meets it
  // as a layout item without a widget.
  column->addStretch(1);
  auto* scroll = new QScrollArea;
  // SettingsPagePlaceKeeper finds the scroll area by this name, so the two must agree.
  scroll->setObjectName("settingsScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(new ResponsiveHorizontalPadding(new HorizontallyCenteredLayout(column_)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
}

GeneralSettingsCard::GeneralSettingsCard(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                         std::shared_ptr<GeneralSettingsCubit> cubit, bool cloudSupported,
                                         GeneralSettingsCardActions actions, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      cubit_(std::move(cubit)),
      cloudSupported_(cloudSupported),
      actions_(std::move(actions)) {
  setObjectName("generalSettingsCard");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rebuild(cubit_->state());
  // Loads the stored language the first time a state without one arrives.
  const std::string interfaceLocale = texts_->localeName();
  auto load = [this, interfaceLocale](const GeneralSettingsState& state) {
    if (!state.locale) fireAndForget(cubit_->loadLanguageSettings(interfaceLocale));
  };
  // Copies of these two live on in the mutable listener and hold what the previous state said.
  bool dialogShown = cubit_->state().showDisableCloudConnectionDialog;
  GeneralSettingsState last = cubit_->state();
  states_ = cubit_->stream().listen([this, load, dialogShown, last](const GeneralSettingsState& state) mutable {
    load(state);
    // Only the step from false to true opens the dialog; further states with the flag still set do
    // not open a second one.
    if (state.showDisableCloudConnectionDialog != dialogShown) {
      dialogShown = state.showDisableCloudConnectionDialog;
      if (dialogShown) showDisableDialog();
    }
    // Before a locale is known, only a change of the cloud connection redraws the card; with one,
    // each state does.
    if (state.locale || state.isCloudConnectionEnabled != last.isCloudConnectionEnabled) rebuild(state);
    last = state;
  });
  // Asked after the subscription, so that the loaded language reaches the listener.
  if (!cubit_->state().locale) fireAndForget(cubit_->loadLanguageSettings(interfaceLocale));
}

GeneralSettingsCard::~GeneralSettingsCard() {
  // Both the listener and the dialog's buttons hold a bare this, so neither may outlast the card.
  states_.cancel();
  if (popup_) popup_->remove();
}

void GeneralSettingsCard::rebuild(const GeneralSettingsState& state) {
  const auto& t = *texts_;
  // The old content may be the sender of this change (a switch, a list entry): delete it later.
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // In the program's own order of its languages, the current one marked.
  std::vector<OptionsListItem> items;
  OptionsListOptions options;
  for (const auto& language : state.supportedLanguages) {
    // The index is the list's size before the push, so the third language gets 2.
    items.push_back({QString::fromStdString(language.displayName), language.selected, static_cast<int>(items.size())});
    if (language.selected) options.selectedOption = items.back();
  }
  // The callbacks below share ownership of the cubit, so they do not reach it through the card.
  auto cubit = cubit_;
  languages_ = new OptionsList(theme_, items, qtext(t.language()), QString(), [cubit](const OptionsListItem& item) {
    // The choice goes back by display name, taken from the entry's text, and already marked as
    // selected.
    fireAndForget(cubit->onSelectLanguage(Language{item.text.toStdString(), true}));
  }, options);
  languages_->setObjectName("languageList");
  column->addWidget(languages_);
  column->addWidget(settingsDivider(theme_));
  // The old switch went with the old content; without cloud support this stays null.
  cloudSwitch_ = nullptr;
  if (cloudSupported_) {
    cloudSwitch_ = new HalvexSwitch(theme_, state.isCloudConnectionEnabled,
                                    [cubit](bool enabled) { cubit->toggleCloudConnection(enabled); });
    cloudSwitch_->setObjectName("cloudConnectionSwitch");
    ListItemOptions row;
    row.title = qtext(t.cloudConnection());
    row.trailingIcon = cloudSwitch_;
    column->addWidget(new ListItem(theme_, row));
    column->addWidget(settingsDivider(theme_));
  }
  ListItemOptions demo;
  demo.title = qtext(t.demoMode());
  demo.trailingText = qtext(state.isDemoModeEnabled ? t.on() : t.off());
  demo.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 32);
  // An empty action is allowed: calling an empty std::function would throw, so the tap then does
  // nothing.
  auto open = actions_.openDemoModeSettings;
  demo.onTap = [open] {
    if (open) open();
  };
  demoRow_ = new ListItem(theme_, demo);
  demoRow_->setObjectName("demoModeRow");
  column->addWidget(demoRow_);
  content_ = new LabeledCard(theme_, qtext(t.generalSettings()), body, nullptr, std::nullopt);
  layout()->addWidget(content_);
}

namespace {

// The setting change takes the signed-in user (whose reports it deletes) first; a sign-out
// started beside it would take the user away mid-way.
QCoro::Task<void> disableCloudThenSignOut(std::shared_ptr<GeneralSettingsCubit> cubit, std::function<void()> signOut) {
  // Kept until after the sign-out, which thus runs even when the setting change fails, while the
  // error still leaves through this task.
  std::exception_ptr failure;
  try {
    auto disabling = cubit->updateCloudConnectionStatus(false);
    co_await std::move(disabling);
  } catch (...) {
    failure = std::current_exception();
  }
  if (signOut) signOut();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void GeneralSettingsCard::showDisableDialog() {
  const auto& t = *texts_;
  // Made on first use and kept for later openings.
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  // The reports go, the device data waits: the outbox holds both.
  const QString text = qtext(t.disableCloudConnectionDialogContent()) + "\n\n" +
                       qtext(t.disablingCloudConnectionDeletesReportInOutbox()) + "\n\n" +
                       qtext(t.disablingCloudConnectionKeepsDeviceData());
  auto cubit = cubit_;
  auto signOut = actions_.signOut;
  popup_->show(messageDialog(
      theme_, MessageDialogKind::warning, qtext(t.disableCloudConnection()), text,
      {qtext(t.disable()),
       [this, cubit, signOut] {
         // The coroutine's frame holds its own copies of the cubit and the action, so it can
         // finish after the dialog, or the card, has gone.
         fireAndForget(disableCloudThenSignOut(cubit, signOut));
         hideDisableDialog();
       }},
      MessageDialogButton{qtext(t.cancel()), [this] { hideDisableDialog(); }}, [this] { hideDisableDialog(); }));
}

void GeneralSettingsCard::hideDisableDialog() {
  // Without this reset the next request would be no change for the listener, and the dialog would
  // not open again.
  cubit_->showDisableCloudConnectionDialog(false);
  if (popup_) popup_->remove();
}

AppVersionCard::AppVersionCard(const Theme& theme, const l10n::AppLocalizations& t, QString appDisplayName,
                               QString version, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  setObjectName("appVersionCard");
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  ListItemOptions name;
  name.leading = new HalvexIcon(Glyph{0xE974}, 36);
  name.title = std::move(appDisplayName);
  column->addWidget(new ListItem(theme, name));
  ListItemOptions versionRow;
  versionRow.leading = new HalvexIcon(Glyph{0xE975}, 36);
  versionRow.title = qtext(t.version());
  versionRow.trailingText = std::move(version);
  column->addWidget(new ListItem(theme, versionRow));
  // Lets clicks pass through the rows, with their labels and icons, to the body, from where they
  // can travel up to this card. It has to follow the last row, as it reaches only the widgets that
  // exist by now.
  for (auto* child : body->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PlainCard(theme, body));
}

void AppVersionCard::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on the release of the left button, and not at all without an action.
  if (event->button() == Qt::LeftButton && onTap_) onTap_();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace halvex::ui
