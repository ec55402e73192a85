#include "ui/workflows/ownership/manage_digital_ownership_view.h"

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "shared/async/tasks.h"
#include "shared/exceptions/thrown.h"
#include "ui/common/common_widgets.h"

namespace halvex::ownership {

using namespace ui::workflow_parts;
using namespace ui_library;

QWidget* ownershipScreen(const Theme& theme, const l10n::AppLocalizations& t, const ManageDigitalOwnershipState& state,
                         const OwnershipActions& actions) {
  const auto& form = state.form;
  switch (state.screen) {
    case OwnershipScreen::transfer: {
      std::vector<QWidget*> rows{titleText(theme, str(form.userIsCurrentOwner ? t.transferDevice() : t.claimTransferDevice()))};
      // The two options are exclusive: choosing one clears the other.
      if (!form.userIsCurrentOwner)
        rows.push_back(new CheckboxField(theme, form.claimTransfer == ClaimTransfer::claim,
                                         [actions](bool) { if (actions.onOption) actions.onOption(ClaimTransfer::claim); },
                                         CheckboxFieldLabel{ui::qtext(t.makeMyselfOwner()), std::nullopt}));
      rows.push_back(new CheckboxField(theme, form.claimTransfer == ClaimTransfer::transfer,
                                       [actions](bool) { if (actions.onOption) actions.onOption(ClaimTransfer::transfer); },
                                       CheckboxFieldLabel{ui::qtext(t.makeThisPersonOrGroupOwner()), std::nullopt}));
      TextInputFieldOptions receiver;
      receiver.label = ui::qtext(t.makeThisPersonOrGroupOwner());
      receiver.hintText = ui::qtext(t.userIdUserEmailOrGroupId());
      receiver.initialValue = form.claimTransfer == ClaimTransfer::transfer ? ui::qtext(form.ownerId) : QString();
      if (form.invalidUserOrGroup) receiver.errorText = ui::qtext(t.noSuchUserOrGroup());
      receiver.onChanged = [actions](const QString& text) { if (actions.onOwnerId) actions.onOwnerId(text.toStdString()); };
      rows.push_back(new TextInputField(theme, receiver));
      if (form.transferWithDataShown)
        rows.push_back(new CheckboxField(theme, form.transferWithDataChecked, actions.onWithData,
                                         CheckboxFieldLabel{ui::qtext(t.transferWithData()), std::nullopt}));
      return page(theme, new HalvexCard(theme, column(rows), HalvexCardType::secondary),
                  {primary(theme, str(t.continueAction()), actions.onContinue, !form.continueEnabled())}, actions.onBack);
    }
    case OwnershipScreen::reading:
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
    case OwnershipScreen::error: {
      std::vector<std::string> texts;
      if (isThrownOfType<cloud::DeviceHasClaimingProtectionException>(state.failure)) texts.push_back(str(t.claimingProtectionActive()));
      return page(theme, messageScreen(theme, MessageKind::error, str(t.notPossibleToCompleteWorkflow()), texts), {}, actions.onBack);
    }
  }
  return new QWidget;
}

ManageDigitalOwnershipView::ManageDigitalOwnershipView(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                                       std::shared_ptr<ManageDigitalOwnershipCubit> cubit,
                                                       std::function<void()> close,
                                                       std::function<QWidget*(const ManageDigitalOwnershipState&)> readFlow,
                                                       QWidget* parent)
    : StateView(parent), cubit_(std::move(cubit)) {
  auto* c = cubit_.get();
  OwnershipActions actions;
  actions.onOption = [c](ClaimTransfer option) { c->onClaimTransferChanged(option); };
  actions.onOwnerId = [c](const std::string& text) { c->onOwnerIdChanged(text); };
  actions.onWithData = [c](bool checked) { c->onTransferWithDataChecked(checked); };
  actions.onContinue = [c] { fireAndForget(c->onContinue()); };
  // Back leaves the workflow; during a read it counts as closing (the owner has changed).
  actions.onBack = [c, close] {
    if (c->state().screen == OwnershipScreen::reading) {
      c->onClose();
    } else {
      c->onBack();
    }
    if (close) close();
  };
  actions.onFinish = close;
  actions.readFlow = std::move(readFlow);
  follow<ManageDigitalOwnershipState>(*cubit_, [theme, texts, actions](const ManageDigitalOwnershipState& state) {
    return ownershipScreen(theme, *texts, state, actions);
  });
}

}  // namespace halvex::ownership
