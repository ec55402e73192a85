/*
 * Draws the ownership workflow and connects its widgets to the cubit. ownershipScreen() builds a
 * new widget tree from a state and a set of callbacks; the view's constructor fills those
 * callbacks with cubit calls and hands the builder to follow(). An input thus runs from widget to
 * callback to cubit, and comes back as a new state that rebuilds the screen. The exception is
 * typing in the receiver field, where onlyTheReceiverChanged() keeps the existing widgets so that
 * focus and cursor survive.
 */
#include "ui/workflows/ownership/manage_digital_ownership_view.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"
#include "ui/workflows/frame/workflow_screens.h"

namespace halvex::ownership {

using namespace ui::workflow_parts;
using namespace ui_library;

namespace {

// One of the exclusive options: a round mark, filled while chosen, and its text.
class RadioRow final : public QWidget {
public:
  // The row never changes its own mark: a click only reports the choice, and the screen built from
  // the next state shows it.
  RadioRow(const Theme& theme, bool chosen, const QString& text, std::function<void()> onChosen)
      : color_(theme.radio.primary), chosen_(chosen), onChosen_(std::move(onChosen)) {
    setObjectName("ownershipRadio");
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    // The left margin keeps the text clear of the mark, which is painted by hand: centred at x =
    // 12 with radius 9 and a 2 wide pen, it reaches from 2 to 22.
    row->setContentsMargins(32, 4, 0, 4);
    auto* label = new StyledText(text, theme.textTheme.bodyMedium, 2);
    // At least its letters, not the leading below the last line: the row is as high as its
    // wrapped text, and the card around the rows is laid out from those heights.
    label->setMinimumHeight(QFontMetrics(theme.textTheme.bodyMedium.font()).height());
    row->addWidget(label, 1);
    setAccessibleName(text);
  }
  bool isChosen() const { return chosen_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(12, height() / 2.0);
    p.setPen(QPen(color_, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 9, 9);
    if (!chosen_) return;
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    // Radius 5 inside a ring whose inner edge lies at 8 leaves a gap of 3, so ring and dot stay
    // distinct.
    p.drawEllipse(centre, 5, 5);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The position is tested because a release can arrive after the pointer was dragged off the
    // row, and that must not choose it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onChosen_) onChosen_();
  }

private:
  QColor color_;
  bool chosen_;
  std::function<void()> onChosen_;
};

}  // namespace

// Copies the new receiver into the old form and compares the rest, so a difference in any other
// field forces a rebuild. The continue check is needed because the button is drawn from it: "ab"
// to "abc" keeps the screen, but "" to "a" with transfer chosen enables Continue and rebuilds.
bool onlyTheReceiverChanged(const ManageDigitalOwnershipState& before, const ManageDigitalOwnershipState& after) {
  if (before.screen != OwnershipScreen::transfer || after.screen != OwnershipScreen::transfer) return false;
  auto typed = before.form;
  typed.ownerId = after.form.ownerId;
  return typed == after.form && before.form.continueEnabled() == after.form.continueEnabled();
}

QWidget* ownershipScreen(const Theme& theme, const l10n::AppLocalizations& t, const ManageDigitalOwnershipState& state,
                         const OwnershipActions& actions) {
  const auto& form = state.form;
  switch (state.screen) {
    case OwnershipScreen::transfer: {
      // A current owner has nothing to claim, so both the title and the rows below offer only the
      // transfer.
      std::vector<QWidget*> rows{titleText(theme, str(form.userIsCurrentOwner ? t.transferDevice() : t.claimTransferDevice()))};
      // The two options are exclusive: choosing one clears the other.
      if (!form.userIsCurrentOwner)
        rows.push_back(new RadioRow(theme, form.claimTransfer == ClaimTransfer::claim, ui::qtext(t.makeMyselfOwner()),
                                    [actions] { if (actions.onOption) actions.onOption(ClaimTransfer::claim); }));
      rows.push_back(new RadioRow(theme, form.claimTransfer == ClaimTransfer::transfer,
                                  ui::qtext(t.makeThisPersonOrGroupOwner()),
                                  [actions] { if (actions.onOption) actions.onOption(ClaimTransfer::transfer); }));
      TextInputFieldOptions receiver;
      receiver.label = ui::qtext(t.makeThisPersonOrGroupOwner());
      receiver.hintText = ui::qtext(t.userIdUserEmailOrGroupId());
      // After a claim is chosen ownerId holds the user's own id, which must not appear as a typed
      // receiver; the field is filled only for a transfer.
      receiver.initialValue = form.claimTransfer == ClaimTransfer::transfer ? ui::qtext(form.ownerId) : QString();
      if (form.invalidUserOrGroup) receiver.errorText = ui::qtext(t.noSuchUserOrGroup());
      receiver.onChanged = [actions](const QString& text) { if (actions.onOwnerId) actions.onOwnerId(text.toStdString()); };
      auto* field = new TextInputField(theme, receiver);
      field->lineEdit()->setObjectName("ownerIdInput");
      rows.push_back(field);
      if (form.transferWithDataShown)
        rows.push_back(new CheckboxField(theme, form.transferWithDataChecked, actions.onWithData,
                                         CheckboxFieldLabel{ui::qtext(t.transferWithData()), std::nullopt}));
      // The cloud calls of Continue run: a turning indicator in the button, which waits.
      QWidget* busy = nullptr;
      // Stays null when nothing runs, and the button is then built without an indicator.
      if (form.transferInProgress) {
        busy = new HalvexSpinner(theme);
        busy->setFixedSize(16, 16);
      }
      auto* next = new PrimaryButton(theme, ButtonOptions{actions.onContinue, ui::qtext(t.continueAction()), std::nullopt, busy,
                                                          !form.continueEnabled() || form.transferInProgress});
      next->setObjectName("ownershipContinue");
      // The card as high as its rows; the page below it stays empty.
      return page(theme, column({outlinedCard(theme, column(rows))}), {next}, actions.onBack);
    }
    case OwnershipScreen::reading:
      // A supplied read flow replaces the whole screen, including its footer; the page below is
      // used only without one.
      if (actions.readFlow) return actions.readFlow(state);
      return page(theme,
                  messageScreen(theme, state.isPaused || state.isError ? MessageKind::error : MessageKind::progress, str(t.reading()), {}),
                  {}, state.isPaused || state.isError ? actions.onBack : std::function<void()>{});
    case OwnershipScreen::completed:
      return page(theme,
                  messageScreen(theme, MessageKind::success, str(t.success()) + "!",
                                {str(t.workflowCompleted()),
                                 state.ownerChanged() ? str(t.deviceSuccessfullyAssigned()) : t.deviceTransferInitiated(form.ownerId)}),
                  {primary(theme, str(t.finish()), actions.onFinish)}, {});
    case OwnershipScreen::error:
      return page(theme, new ui::workflows::WorkflowErrorWidget(theme, t, state.failure), {}, actions.onBack);
  }
  // Reached only for a value outside the enum; callers still get a widget and not null.
  return new QWidget;
}

ManageDigitalOwnershipView::ManageDigitalOwnershipView(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                                       std::shared_ptr<ManageDigitalOwnershipCubit> cubit,
                                                       std::function<void()> close,
                                                       std::function<QWidget*(const ManageDigitalOwnershipState&)> readFlow,
                                                       QWidget* parent)
    : StateView(parent), cubit_(std::move(cubit)) {
  // The callbacks hold this plain pointer, which is valid as long as cubit_ keeps the cubit alive.
  auto* c = cubit_.get();
  OwnershipActions actions;
  actions.onOption = [c](ClaimTransfer option) { c->onClaimTransferChanged(option); };
  actions.onOwnerId = [c](const std::string& text) { c->onOwnerIdChanged(text); };
  actions.onWithData = [c](bool checked) { c->onTransferWithDataChecked(checked); };
  // A button callback cannot wait for a coroutine, so it is started and left to run; its progress
  // and failures come back as states.
  actions.onContinue = [c] { fireAndForget(c->onContinue()); };
  // Back leaves the workflow; during a read it counts as closing (the owner has changed).
  actions.onBack = [c, close] {
    // The cubit is told before close() runs, as its event depends on the screen still being shown.
    // In reading, onBack() would return to the form, so onClose() is called instead and reports
    // the workflow as completed.
    if (c->state().screen == OwnershipScreen::reading) {
      c->onClose();
    } else {
      c->onBack();
    }
    if (close) close();
  };
  // Nothing to report here: the cubit sent its completed event when it entered the completed
  // screen.
  actions.onFinish = close;
  actions.readFlow = std::move(readFlow);
  // Must come last, because follow() builds the first screen at once from a copy of actions; a
  // callback set afterwards would not reach it.
  follow<ManageDigitalOwnershipState>(
      *cubit_,
      [theme, texts, actions](const ManageDigitalOwnershipState& state) { return ownershipScreen(theme, *texts, state, actions); },
      onlyTheReceiverChanged);
}

}  // namespace halvex::ownership
