#include "ui/workflows/trivex/trivex_commissioning_view.h"

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "ui/common/common_widgets.h"
#include "ui/services/translated_string_extension.h"

namespace halvex::trivex {

using namespace ui::workflow_parts;
using namespace ui_library;

namespace {

QWidget* editScreen(const Theme& theme, const l10n::AppLocalizations& t, const TrivexCommissioningState& state,
                    const TrivexActions& actions) {
  std::vector<QWidget*> parts;
  const auto* workflow = state.selectedWorkflow();
  if (workflow && workflow->steps == 2)
    parts.push_back(outlinedCard(theme, bodyText(theme, t.trivexTwoDeviceWarningCard(state.deviceIndex == 0 ? "A" : "B")),
                                 HalvexCardType::warning));
  std::vector<SectionUiModel> sections;
  if (state.configureAll && state.profileUiModel) {
    sections = state.profileUiModel->dataWidgetUiModel.sections;
  } else if (workflow) {
    sections = workflow->configurationSections;
  }
  bool first = true;
  for (const auto& section : sections) {
    if (section.parameters.empty()) continue;
    SectionCardOptions options;
    options.texts = &t;
    options.onChanged = actions.onPropertyChanged;
    options.accent = state.isUnreadDevice;
    if (first && section.title) options.titlePrefix = state.sectionPrefix + " - ";
    first = false;
    parts.push_back(sectionCard(theme, section, options));
  }
  if (!state.configureAll) parts.push_back(secondary(theme, str(t.configureAllParameters()), actions.onConfigureAll));
  return page(theme, column(parts), {primary(theme, str(t.writeToDevice()), actions.onWrite)},
              state.backEnabled() ? actions.onBack : std::function<void()>{});
}

}  // namespace

QWidget* trivexScreen(const Theme& theme, const l10n::AppLocalizations& t, const TrivexCommissioningState& state,
                      const TrivexActions& actions) {
  switch (state.screen) {
    case TrivexScreen::selection: {
      std::vector<QWidget*> cards;
      for (const auto& selection : state.selections) {
        std::vector<QWidget*> rows{titleText(theme, ui::translate(selection.sectionTitle, t))};
        for (const auto& application : selection.applications)
          rows.push_back(secondary(theme, ui::translate(application.name, t), [actions, selection, application] {
            if (actions.onApplication) actions.onApplication(selection, application);
          }));
        cards.push_back(outlinedCard(theme, column(rows, 8)));
      }
      return page(theme, column(cards), {}, actions.onBack);
    }
    case TrivexScreen::edit: return editScreen(theme, t, state, actions);
    case TrivexScreen::reading:
    case TrivexScreen::writing: {
      if (actions.deviceFlow) return actions.deviceFlow(state);
      const bool stopped = state.isPaused || state.isError;
      return page(theme,
                  messageScreen(theme, stopped ? MessageKind::error : MessageKind::progress,
                                str(state.screen == TrivexScreen::writing ? t.writing() : t.reading()), {}),
                  {}, state.backEnabled() ? actions.onBack : std::function<void()>{});
    }
    case TrivexScreen::completed:
      return page(theme, messageScreen(theme, MessageKind::success, str(t.success()) + "!", {str(t.workflowCompleted())}),
                  {primary(theme, str(t.finish()), actions.onFinish)}, {});
  }
  return new QWidget;
}

TrivexCommissioningView::TrivexCommissioningView(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                                 std::shared_ptr<TrivexCommissioningCubit> cubit, std::function<void()> close,
                                                 std::function<QWidget*(const TrivexCommissioningState&)> deviceFlow,
                                                 QWidget* parent)
    : StateView(parent), cubit_(std::move(cubit)) {
  auto* c = cubit_.get();
  TrivexActions actions;
  actions.onApplication = [c, texts](const TrivexApplicationSelectionConfigurationUiModel& card,
                                     const TrivexApplicationUiModel& application) {
    if (application.nextSelection) {
      c->onNextSelection(*application.nextSelection, application.name);
      return;
    }
    if (const auto* workflow = c->workflowOf(application))
      c->showDeviceAEditParameterScreen(workflow->id, application.name, ui::translate(card.sectionTitle, *texts), false);
  };
  actions.onPropertyChanged = [c](const DisplayParameter& p, const std::string& v) { c->onPropertyChanged(p, v); };
  actions.onConfigureAll = [c] { c->onConfigureAllParameters(); };
  actions.onWrite = [c] { c->onWriteButton(c->state().title); };
  actions.onBack = [c, close] {
    const bool leaves = !c->state().previous;
    c->onBack();
    if (leaves && close) close();
  };
  actions.onFinish = close;
  actions.deviceFlow = std::move(deviceFlow);
  follow<TrivexCommissioningState>(*cubit_, [theme, texts, actions](const TrivexCommissioningState& state) {
    return trivexScreen(theme, *texts, state, actions);
  });
}

}  // namespace halvex::trivex
