/*
 * Shows the demo mode page and keeps its switches in step with the stored settings. The cubit
 * copies five setting streams into one state; a switch writes its setting without waiting and
 * emits the new state at once. Options depend on one another: turning demo mode off also turns
 * expert mode and its three options off. Expert mode has no switch until it is on; five quick taps
 * on the hint text enable it. The widget rebuilds its cards from the whole state after each
 * emission.
 */
#include "halvex_ui_library/helpers/layout_utils.h"
#include "ui/settings/demo_mode_settings.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/layouts/horizontally_centered_layout.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "halvex_ui_library/theme/colors.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/settings/settings_screen.h"

namespace halvex::ui {

using namespace ui_library;

// Links each settings stream to its own state field. The fields are optional, so one can stay
// empty until its stream delivers a value.
DemoModeSettingsCubit::DemoModeSettingsCubit(std::shared_ptr<settings::GeneralSettingsServices> settings)
    : SafeCubit(DemoModeSettingsState{}), settings_(std::move(settings)) {
  auto follow = [this](Stream<bool> stream, std::optional<bool> DemoModeSettingsState::*field) {
    // The listener captures the member pointer by value, because it outlives the local helper that
    // creates it.
    subscriptions_.add(stream.listen([this, field](bool value) { emitWith([&](DemoModeSettingsState& s) { s.*field = value; }); }));
  };
  follow(settings_->demoModeEnabledStream(), &DemoModeSettingsState::demoModeEnabled);
  follow(settings_->expertDemoModeEnabledStream(), &DemoModeSettingsState::expertModeEnabled);
  follow(settings_->removeDemoModeBannerStream(), &DemoModeSettingsState::removeBanner);
  follow(settings_->useProfileNameForDemoModeStream(), &DemoModeSettingsState::useProfileName);
  follow(settings_->enableWorkflowsForDemoModeStream(), &DemoModeSettingsState::enableWorkflows);
}

void DemoModeSettingsCubit::close() {
  // Cancelled before closing, so that a late settings value is not emitted through a closing
  // cubit.
  subscriptions_.cancelAll();
  SafeCubit::close();
}

// Edits a copy of the current state and emits it whole, so fields the change does not touch keep
// their values.
void DemoModeSettingsCubit::emitWith(const std::function<void(DemoModeSettingsState&)>& change) {
  DemoModeSettingsState next = state();
  change(next);
  emitState(std::move(next));
}

// Turning demo mode on changes nothing else. Turning it off first clears the expert settings, so
// none of them stays stored as on for the next time demo mode is enabled.
void DemoModeSettingsCubit::toggleDemoMode(bool on) {
  fireAndForget(settings_->setDemoModeEnabled(on));
  if (!on) {
    toggleExpertMode(false);
    toggleRemoveBanner(false);
    toggleUseProfileName(false);
    toggleEnableWorkflows(false);
  }
  emitWith([on](DemoModeSettingsState& s) { s.demoModeEnabled = on; });
}

void DemoModeSettingsCubit::toggleExpertMode(bool on) {
  fireAndForget(settings_->setExpertDemoModeEnabled(on));
  if (!on) {
    toggleRemoveBanner(false);
    toggleUseProfileName(false);
    toggleEnableWorkflows(false);
  }
  emitWith([on](DemoModeSettingsState& s) {
    s.expertModeEnabled = on;
    // The count starts over, so that switching expert mode on again takes five new taps. Left at
    // 5, a further quick tap would make it 6 and miss the comparison with 5.
    s.numberOfTapsOnHintText = 0;
  });
}

void DemoModeSettingsCubit::toggleRemoveBanner(bool on) {
  fireAndForget(settings_->setRemoveDemoModeBanner(on));
  emitWith([on](DemoModeSettingsState& s) { s.removeBanner = on; });
}

void DemoModeSettingsCubit::toggleUseProfileName(bool on) {
  fireAndForget(settings_->setUseProfileNameForDemoMode(on));
  emitWith([on](DemoModeSettingsState& s) { s.useProfileName = on; });
}

void DemoModeSettingsCubit::toggleEnableWorkflows(bool on) {
  fireAndForget(settings_->setEnableWorkflowsForDemoMode(on));
  emitWith([on](DemoModeSettingsState& s) { s.enableWorkflows = on; });
}

void DemoModeSettingsCubit::onHintTextTapped() {
  if (state().expertModeEnabled.value_or(false)) return;
  const auto now = Clock::current().now();
  if (state().lastTimeUserTappedOnHintText && now - *state().lastTimeUserTappedOnHintText >= std::chrono::seconds(1))
    emitWith([](DemoModeSettingsState& s) { s.numberOfTapsOnHintText = 0; });
  emitWith([now](DemoModeSettingsState& s) {
    ++s.numberOfTapsOnHintText;
    s.lastTimeUserTappedOnHintText = now;
  });
  if (state().numberOfTapsOnHintText == 5) toggleExpertMode(true);
}

namespace {

// A text that reports a left-button release to its callback; used for the hint that unlocks expert
// mode.
class TappableText final : public StyledText {
public:
  TappableText(QString text, TextStyle style, std::function<void()> onTap)
      : StyledText(std::move(text), std::move(style), 0), onTap_(std::move(onTap)) {}

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
  }

private:
  std::function<void()> onTap_;
};

}  // namespace

DemoModeSettingsWidget::DemoModeSettingsWidget(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                               std::shared_ptr<DemoModeSettingsCubit> cubit, std::function<void()> back,
                                               QWidget* parent)
    : QWidget(parent), theme_(theme), texts_(std::move(texts)), cubit_(std::move(cubit)) {
  setObjectName("demoModeSettings");
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 16, 0, 24);
  column->setSpacing(16);
  auto* header = new QWidget;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->addWidget(makeBackButton(theme, std::move(back)));
  headerRow->addSpacing(12);
  headerRow->addWidget(new StyledText(qtext(texts_->demoMode()), theme.textTheme.titleMedium), 1);
  column->addWidget(header);
  column->addWidget(settingsDivider(theme));
  content_ = new QWidget;
  // Passing the widget to the constructor installs the layout on it, so it is reached through the
  // widget afterwards.
  new QVBoxLayout(content_);
  content_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(content_);
  // Takes the spare height, which keeps the cards at the top of a tall window.
  column->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(new ResponsiveHorizontalPadding(new HorizontallyCenteredLayout(page)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  rebuild(cubit_->state());
  states_ = cubit_->stream().listen([this](const DemoModeSettingsState& state) { rebuild(state); });
}

DemoModeSettingsWidget::~DemoModeSettingsWidget() {
  states_.cancel();
  // The cubit is handed in from outside but closed here, so it ends with this widget and cannot
  // serve a second one.
  cubit_->close();
}

// Replaces all cards to match the state. An unknown demo mode shows nothing, off shows the switch
// alone, on adds the hint, and on with expert mode adds the second card.
void DemoModeSettingsWidget::rebuild(const DemoModeSettingsState& state) {
  auto* box = content_->layout();
  // The old cards may hold the switch or hint whose input got us here.
  ui_library::clearLayout(box);
  // These pointed into the cards just cleared and must not outlive them.
  demo_ = nullptr;
  hint_ = nullptr;
  expert_ = nullptr;
  if (!state.demoModeEnabled) return;
  const auto& t = *texts_;
  // The handlers below hold the cubit itself, so they do not depend on this widget.
  auto cubit = cubit_;
  // Returns the row together with its switch, because the demo switch is also remembered in a
  // member while the expert rows need just the row.
  auto switchRow = [&](std::string_view label, bool value, std::function<void(bool)> onChanged) {
    auto* control = new HalvexSwitch(theme_, value, std::move(onChanged));
    ListItemOptions row;
    row.title = qtext(label);
    row.trailingIcon = control;
    return std::pair<QWidget*, HalvexSwitch*>(new ListItem(theme_, row), control);
  };
  const bool demo = *state.demoModeEnabled;
  auto* demoBody = new QWidget;
  auto* demoColumn = new QVBoxLayout(demoBody);
  demoColumn->setContentsMargins(0, 0, 0, 0);
  auto [demoRow, demoSwitch] = switchRow(t.demoMode(), demo, [cubit](bool on) { cubit->toggleDemoMode(on); });
  demo_ = demoSwitch;
  demoColumn->addWidget(demoRow);
  if (demo) {
    auto* hint = new TappableText(qtext(t.demoModeHintText()), theme_.textTheme.bodySmall.withColor(palette::grey),
                                  [cubit] { cubit->onHintTextTapped(); });
    hint->setObjectName("demoModeHint");
    hint->setContentsMargins(16, 0, 16, 12);
    hint_ = hint;
    demoColumn->addWidget(hint);
  }
  box->addWidget(new PlainCard(theme_, demoBody));
  if (demo && state.expertModeEnabled.value_or(false)) {
    auto* expertBody = new QWidget;
    auto* expertColumn = new QVBoxLayout(expertBody);
    expertColumn->setContentsMargins(0, 0, 0, 0);
    expertColumn->setSpacing(0);
    // The value is fixed to true because this card exists only while expert mode is on; switching
    // it off removes the card on the next rebuild.
    expertColumn->addWidget(switchRow(t.expertMode(), true, [cubit](bool on) { cubit->toggleExpertMode(on); }).first);
    expertColumn->addWidget(switchRow(t.removeDemoModeBanner(), state.removeBanner.value_or(false),
                                      [cubit](bool on) { cubit->toggleRemoveBanner(on); }).first);
    expertColumn->addWidget(switchRow(t.useProfileName(), state.useProfileName.value_or(false),
                                      [cubit](bool on) { cubit->toggleUseProfileName(on); }).first);
    expertColumn->addWidget(switchRow(t.enableWorkflowsExperimental(), state.enableWorkflows.value_or(false),
                                      [cubit](bool on) { cubit->toggleEnableWorkflows(on); }).first);
    expert_ = new LabeledCard(theme_, qtext(t.expertModeSettings()), expertBody, nullptr, std::nullopt);
    expert_->setObjectName("expertModeCard");
    box->addWidget(expert_);
  }
}

}  // namespace halvex::ui
