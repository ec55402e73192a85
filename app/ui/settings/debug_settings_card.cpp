/*
 * Shows the debug switches as a card that mirrors DebugSettingsCubit. A switch calls its setter on
 * the cubit; the cubit emits a new state, and the card rebuilds all its rows if a value they
 * depend on has changed. The same stream carries the results of external profile checks, which go
 * to a dialog instead of the rows. shown_ holds the last state received, and both decisions are
 * made by comparing it with the new one.
 */
#include "ui/settings/debug_settings_card.h"

#include <QPointer>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "ui/connect_hub/external_profiles_dialog.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/common/desktop_opening.h"
#include "ui/settings/settings_screen.h"

namespace halvex::ui {

using namespace ui_library;

DebugSettingsCard::DebugSettingsCard(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                     std::shared_ptr<DebugSettingsCubit> cubit, QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)) {
  setObjectName("debugSettingsCard");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Set before listening starts, so that the first emitted state is compared with what is on
  // screen. Errors already present here open no dialog.
  shown_ = cubit_->state();
  rebuild(shown_);
  states_ = cubit_->stream().listen([this](const DebugSettingsState& state) {
    const DebugSettingsState previous = std::exchange(shown_, state);
    if (!sameSwitches(previous, state)) rebuild(state);
    reactToExternalProfiles(previous, state);
  });
}

DebugSettingsCard::~DebugSettingsCard() {
  // Stops the callbacks first, since they use this and popup_.
  states_.cancel();
  if (popup_) popup_->remove();
}

// Compares the values behind the rows. Errors and pending changes are left out on purpose: they
// change with each file event, and rebuilding then would replace the switches for nothing. A row
// that shows a further field needs that field here, or it would go stale.
bool DebugSettingsCard::sameSwitches(const DebugSettingsState& a, const DebugSettingsState& b) {
  auto flags = [](const DebugSettingsState& s) {
    return std::tuple(s.debugMode, s.loadExternalProfiles, s.alwaysReadAfterWrite, s.logToSystem, s.logToFiles,
                      s.showLogOnErrors, s.statsForNerds, s.enable9600Baud, s.showRawData, s.externalProfilesFolder);
  };
  return flags(a) == flags(b);
}

void DebugSettingsCard::reactToExternalProfiles(const DebugSettingsState& previous, const DebugSettingsState& state) {
  // The list of pending changes running empty marks the end of a check. If it goes from one path
  // to none while the errors stay equal, the dialog is shown again, so a user who edited a file
  // learns that it still fails.
  const bool checkedAgain = !previous.externalProfileChanges.empty() && state.externalProfileChanges.empty();
  if (previous.externalProfileErrors == state.externalProfileErrors && !checkedAgain) return;
  // Comes before the test for no errors, so that a check without errors closes the dialog of an
  // earlier one.
  if (popup_) popup_->remove();
  if (state.externalProfileErrors.empty()) return;
  if (!popup_) popup_ = HalvexPopup::of(this, theme_);
  HalvexPopup* popup = popup_.get();
  const QWidget* window = this->window();
  popup_->show(makeExternalProfilesCouldNotBeLoadedDialog(theme_, *texts_, state.externalProfileErrors,
                                                          [popup] { popup->remove(); },
                                                          window ? window->height() : height()));
}

HalvexSwitch* DebugSettingsCard::switchOf(const QString& label) const {
  for (const auto& [text, control] : switches_)
    if (text == label) return control;
  return nullptr;
}

void DebugSettingsCard::rebuild(const DebugSettingsState& state) {
  // The old rows may hold the switch whose change got us here.
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
  }
  // These pointers lead to switches inside the content just discarded, so switchOf() must not find
  // them.
  switches_.clear();
  showWithinParent(this, state.debugMode);
  // With debug mode off the card is hidden and has no content, and content_ stays null.
  if (!state.debugMode) return;
  const auto& t = *texts_;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto cubit = cubit_;
  using Setter = QCoro::Task<void> (DebugSettingsCubit::*)(bool);
  // Adds one labelled switch. The setter is a pointer to a member of the cubit, and the handler
  // shares ownership of the cubit, so a change can be stored independently of this card.
  auto row = [&](std::string_view label, bool value, Setter setter) {
    auto* control = new HalvexSwitch(theme_, value, [cubit, setter](bool on) { fireAndForget(((*cubit).*setter)(on)); });
    ListItemOptions options;
    options.title = qtext(label);
    options.trailingIcon = control;
    // An empty switches_ means this is the first row, so dividers go between rows and not above
    // them. The folder row below is not recorded there and gets no divider of its own.
    if (!switches_.empty()) column->addWidget(settingsDivider(theme_));
    column->addWidget(new ListItem(theme_, options));
    switches_.emplace_back(qtext(label), control);
  };
  row(t.debugMode(), state.debugMode, &DebugSettingsCubit::setDebugMode);
  row(t.loadExternalProfiles(), state.loadExternalProfiles, &DebugSettingsCubit::setLoadExternalProfiles);
  // Where external profiles go: the folder, opened by a tap, so that a user can put files there.
  if (state.loadExternalProfiles && !state.externalProfilesFolder.empty()) {
    ListItemOptions options;
    options.title = QString::fromStdString(state.externalProfilesFolder);
    options.titleStyle = theme_.textTheme.bodyMedium;
    options.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 24, theme_.colorScheme.onSurface);
    options.onTap = [this, cubit] { fireAndForget(openExternalProfilesFolder(cubit)); };
    auto* folder = new ListItem(theme_, options);
    folder->setObjectName("externalProfilesFolder");
    column->addWidget(folder);
  }
  row(t.alwaysReadAfterWrite(), state.alwaysReadAfterWrite, &DebugSettingsCubit::setAlwaysReadAfterWrite);
  // No system log to send to on the desktop: the log-to-system row stays hidden.
  row(t.logToFiles(), state.logToFiles, &DebugSettingsCubit::setLogToFile);
  // Offered only together with logging to files; the cubit clears this flag when file logging is
  // turned off.
  if (state.logToFiles) row(t.showLogOnErrors(), state.showLogOnErrors, &DebugSettingsCubit::setShowLogOnErrors);
  row(t.statsForNerds(), state.statsForNerds, &DebugSettingsCubit::setStatsForNerds);
  row(t.enable9600Baud(), state.enable9600Baud, &DebugSettingsCubit::setEnable9600Baud);
  row(t.showRawData(), state.showRawData, &DebugSettingsCubit::setShowRawData);
  content_ = new LabeledCard(theme_, qtext(t.debugSettings()), body, nullptr, std::nullopt);
  layout()->addWidget(content_);
  // Qt does not show a child at once when it is added to a parent already on screen, so it is
  // shown explicitly.
  content_->show();
}

// Takes the cubit by value: the coroutine then owns a share of it across the wait, even if the
// card is destroyed. The card itself is needed only to report a failure, hence the test of self
// afterwards.
QCoro::Task<void> DebugSettingsCard::openExternalProfilesFolder(std::shared_ptr<DebugSettingsCubit> cubit) {
  QPointer<DebugSettingsCard> self(this);
  auto opening = cubit->openExternalProfilesFolder();
  const bool opened = co_await std::move(opening);
  if (opened || !self) co_return;
  // Nothing to open folders with: say so and name the folder, as the help screen does for its log folder.
  showNotOpened(popup_, this, theme_, *texts_, DesktopOpening::nothingInstalled, OpenedThing::folder,
                QString::fromStdString(cubit->state().externalProfilesFolder));
}

}  // namespace halvex::ui
