/*
 * Turns each state of the copy-paste workflow into a widget tree. copyPasteScreen chooses the
 * screen from the state and takes what the user can do as a set of callbacks, so it needs no
 * cubit. The view fills those callbacks with calls into its cubit and hands follow a function that
 * builds the screen for a given state. A click thus changes the cubit's state, and the next screen
 * comes from that state and not from the widgets.
 */
#include "ui/workflows/copy_paste/copy_paste_configuration_view.h"

#include "shared/async/tasks.h"
#include "shared/exceptions/thrown.h"
#include "ui/common/common_widgets.h"
#include "ui/workflows/frame/workflow_screens.h"

namespace halvex::copy_paste {

using namespace ui::workflow_parts;
using namespace ui_library;

namespace {

// With `selecting` set, all parameters of a section are shown with a way to choose them; without
// it only selected ones remain. Sections left empty get no card, and missing sections give an
// empty column.
QWidget* sectionCards(const Theme& theme, const l10n::AppLocalizations& t, const CopyPasteConfigurationState& state, bool selecting,
                      const CopyPasteActions& actions) {
  std::vector<QWidget*> cards;
  const auto& device = state.device;
  for (size_t i = 0; device.sections && i < device.sections->size(); ++i) {
    // A copy, because the list is const and shared with the state, while the edit screen removes
    // parameters from the section.
    auto section = (*device.sections)[i];
    if (!selecting)
      std::erase_if(section.parameters,
                    [&](const DisplayParameterUiModel& p) { return !device.isSelected(p.displayParameter.name); });
    if (section.parameters.empty()) continue;
    SectionCardOptions options;
    options.texts = &t;
    options.onChanged = actions.onPropertyChanged;
    // Current and initial sections are paired by index, so the filter above works inside a section
    // and must not remove one from the list. The pointer refers to the list that the state's
    // initialSections keeps alive.
    if (device.initialSections && i < device.initialSections->size()) options.reference = &(*device.initialSections)[i];
    if (selecting) {
      // Captures the device state by value, so the check stays usable after this call and answers
      // for the state this card was built from.
      options.isSelected = [device](const std::string& name) { return device.isSelected(name); };
      options.onSelected = actions.onSelectionChanged;
    }
    cards.push_back(sectionCard(theme, section, actions.unitSettings, options));
  }
  return column(cards);
}

QWidget* devicePair(const Theme& theme, const l10n::AppLocalizations& t, const std::string& heading, const std::string& model,
                    const std::string& serial) {
  return column({titleText(theme, heading), bodyText(theme, str(t.model()) + ":  " + model),
                 bodyText(theme, str(t.sn()) + ":  " + serial)},
                4);
}

}  // namespace

QWidget* copyPasteScreen(const Theme& theme, const l10n::AppLocalizations& t, const CopyPasteConfigurationState& state,
                         const CopyPasteActions& actions) {
  switch (state.screen) {
    case CopyPasteScreen::select:
      return page(theme, column({titleText(theme, str(t.selectConfiguration())), sectionCards(theme, t, state, true, actions)}),
                  {secondary(theme, str(t.revert()), actions.onRevert, !state.hasUnsavedChanges()),
                   primary(theme, str(t.continueAction()), actions.onContinue, !state.device.hasSelections())},
                  actions.onBack);
    // Revert looks at changes alone here, whereas the select screen also counts selections: on
    // edit onRevert keeps the selection, so a selection by itself leaves nothing to revert.
    case CopyPasteScreen::edit:
      return page(theme, column({titleText(theme, str(t.editConfiguration())), sectionCards(theme, t, state, false, actions)}),
                  {secondary(theme, str(t.revert()), actions.onRevert, !state.device.hasChanges()),
                   primary(theme, str(t.write()), actions.onWrite)},
                  actions.onBack);
    case CopyPasteScreen::writing: {
      // An empty function stands for no way back, as while a connected target is being written.
      auto back = state.backOffered() ? actions.onBack : std::function<void()>{};
      if (actions.writeFlow) return ui::workflows::flowWithBack(theme, actions.writeFlow(state), std::move(back));
      return page(theme,
                  messageScreen(theme, state.isPaused || state.isError ? MessageKind::error : MessageKind::progress,
                                str(t.writing()), {}),
                  {}, std::move(back));
    }
    // Only DdvMismatchException gets the device type text; any other failure is shown as
    // incompatible devices.
    case CopyPasteScreen::error:
      // The two devices that do not fit, by type and serial number.
      return page(theme,
                  column({messageScreen(theme, MessageKind::error, str(t.error()),
                                        {str(isThrownOfType<DdvMismatchException>(state.failure) ? t.deviceTypesDoNotMatch()
                                                                                                  : t.devicesIncompatible())}),
                          devicePair(theme, t, str(t.copiedFrom()), state.sourceModel, state.sourceSerialNumber),
                          devicePair(theme, t, str(t.pastedTo()), state.targetModel, state.targetSerialNumber)}),
                  {}, actions.onBack);
    case CopyPasteScreen::completed:
      return page(theme,
                  column({messageScreen(theme, MessageKind::success, str(t.success()) + "!", {str(t.workflowCompleted())}),
                          devicePair(theme, t, str(t.copiedFrom()), state.sourceModel, state.sourceSerialNumber),
                          devicePair(theme, t, str(t.pastedTo()), state.targetModel, state.targetSerialNumber)}),
                  {secondary(theme, str(t.nextDevice()), actions.onContinue), primary(theme, str(t.finish()), actions.onFinish)},
                  {});
  }
  return new QWidget;
}

CopyPasteConfigurationView::CopyPasteConfigurationView(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                                       std::shared_ptr<CopyPasteConfigurationCubit> cubit,
                                                       std::function<void()> close,
                                                       std::function<QWidget*(const CopyPasteConfigurationState&)> writeFlow,
                                                       QWidget* parent)
    : StateView(parent), cubit_(std::move(cubit)), popup_(std::make_shared<ui::workflows::ViewPopup>(this, theme)) {
  auto* c = cubit_.get();
  CopyPasteActions actions;
  actions.onSelectionChanged = [c](const DisplayParameter& p, bool selected) { c->onSelectionChanged(p, selected); };
  actions.onPropertyChanged = [c](const DisplayParameter& p, const std::string& v) { c->onPropertyChanged(p, v); };
  actions.onContinue = [c] { c->onContinue(); };
  actions.onRevert = [c] { c->onRevert(); };
  actions.onWrite = [c] { fireAndForget(c->onWrite()); };
  // Back from the select screen leaves the workflow: with a choice or edits, after asking.
  actions.onBack = [c, close, texts, popup = std::weak_ptr<ui::workflows::ViewPopup>(popup_)] {
    const auto& state = c->state();
    if (state.screen != CopyPasteScreen::select) {
      c->onBack();
      return;
    }
    // onBack runs first, while the state is still select, to submit the cancel event; closing
    // comes after it because it may end the view. If the popup is already gone, nothing happens.
    auto leave = [c, close] {
      c->onBack();
      if (close) close();
    };
    if (auto p = popup.lock()) p->leaveAsking(state.hasUnsavedChanges(), *texts, std::move(leave));
  };
  actions.onFinish = close;
  actions.writeFlow = std::move(writeFlow);
  // The cards must use the units in which the cubit's propertyChanged reads numbers, or an entered
  // value would be misread.
  actions.unitSettings = cubit_->unitSettings();
  // Theme, texts and actions are captured by value, so the function does not depend on the
  // constructor's parameters when it is called later.
  follow<CopyPasteConfigurationState>(*cubit_, [theme, texts, actions](const CopyPasteConfigurationState& state) {
    return copyPasteScreen(theme, *texts, state, actions);
  });
}

}  // namespace halvex::copy_paste
