/*
 * Builds the widgets for a commissioning state and connects them to the cubit. The view's
 * constructor fills one TrivexActions with callbacks, and for a state it follows it calls
 * trivexScreen, which builds the screen from the state and these actions alone. A tap thus runs a
 * callback, the callback changes the cubit, and the new state brings a new screen. Opening an
 * application with a warning and leaving changed edits pass through the view's popup first.
 */
#include "ui/workflows/trivex/trivex_commissioning_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "ui/common/common_widgets.h"
#include "ui/services/translated_string_extension.h"
#include "ui/workflows/frame/workflow_screens.h"

namespace halvex::trivex {

using namespace ui::workflow_parts;
using namespace ui_library;

namespace {

// Its child 512 wide and centred in a window wider than 769, else as wide as itself.
class NarrowOnWideWindow final : public QWidget {
public:
  explicit NarrowOnWideWindow(QWidget* child) : child_(child) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The child has to want the full width, so that the maximum set in fit is what decides its
    // size.
    child_->setSizePolicy(QSizePolicy::Expanding, child_->sizePolicy().verticalPolicy());
    row->addStretch();
    row->addWidget(child_, 1);
    row->addStretch();
    fit();
  }

protected:
  // The top-level window is known for certain once the widget is shown, and it may be another one
  // the next time. The filter moves along with it; watched_ is a QPointer and turns null if the
  // old window was destroyed.
  void showEvent(QShowEvent*) override {
    if (window() != watched_) {
      if (watched_) watched_->removeEventFilter(this);
      watched_ = window();
      watched_->installEventFilter(this);
    }
    fit();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == watched_ && event->type() == QEvent::Resize) fit();
    // Resizes are just observed: returning false lets the window handle the event itself.
    return false;
  }

private:
  // The limit is exclusive: a window 769 wide leaves the child at full width, one 770 wide narrows
  // it to 512. QWIDGETSIZE_MAX lifts the maximum again.
  void fit() { child_->setMaximumWidth(ui::windowWidthOf(this) > 769 ? 512 : QWIDGETSIZE_MAX); }
  QWidget* child_;
  QPointer<QWidget> watched_;
};

// Shows either the sections of the whole profile or the workflow's suggested ones, depending on
// configureAll. Both come from the state's current model, so they already contain the edits and
// presets.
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
  // Changed values are marked against what the screen's device held when the screen began.
  SectionUiModel reference;
  // headerModel is not rebuilt on edits, which is why it can serve as the reference. Without it
  // the reference stays empty.
  if (state.headerModel) reference.parameters = state.headerModel->displayParameters;
  bool first = true;
  for (const auto& section : sections) {
    // Empty sections are skipped before `first` is looked at, so the prefix lands on the first
    // section that is really shown. A prefix "Valve" becomes "Valve - " before its title; if that
    // section has no title, no later one gets the prefix.
    if (section.parameters.empty()) continue;
    SectionCardOptions options;
    options.texts = &t;
    options.onChanged = actions.onPropertyChanged;
    options.accent = state.isUnreadDevice;
    // `reference` is a local, so this pointer holds only while this function runs.
    options.reference = &reference;
    if (first && section.title) options.titlePrefix = state.sectionPrefix + " - ";
    first = false;
    parts.push_back(sectionCard(theme, section, actions.unitSettings, options));
  }
  // The button leads from the suggested sections to all of them, so the full screen does not offer
  // it.
  if (!state.configureAll) {
    auto* configureAll = secondary(theme, str(t.configureAllParameters()), actions.onConfigureAll);
    parts.push_back(new NarrowOnWideWindow(configureAll));
  }
  // An empty function stands for no way back, as on device B's suggested screen.
  return page(theme, column(parts), {primary(theme, str(t.writeToDevice()), actions.onWrite)},
              state.backEnabled() ? actions.onBack : std::function<void()>{});
}

}  // namespace

// Keeps nothing between calls: the same state and actions give a new but equal widget tree. What a
// screen needs to react later has to be captured by value.
QWidget* trivexScreen(const Theme& theme, const l10n::AppLocalizations& t, const TrivexCommissioningState& state,
                      const TrivexActions& actions) {
  switch (state.screen) {
    case TrivexScreen::selection: {
      std::vector<QWidget*> cards;
      for (const auto& selection : state.selections) {
        std::vector<QWidget*> rows{titleText(theme, ui::translate(selection.sectionTitle, t))};
        for (const auto& application : selection.applications) {
          ListItemOptions row;
          row.title = ui::qtext(ui::translate(application.name, t));
          row.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 32, theme.colorScheme.secondary);
          // Copies, since the tap comes long after this call and the state that holds the
          // selection may be gone by then.
          row.onTap = [actions, selection, application] {
            if (actions.onApplication) actions.onApplication(selection, application);
          };
          auto* item = new ListItem(theme, std::move(row));
          item->setObjectName("trivexApplication");
          rows.push_back(item);
        }
        cards.push_back(outlinedCard(theme, column(rows, 0)));
      }
      // Back is passed without asking the state, for a selection can always be left; on the first
      // one it ends the workflow.
      return page(theme, column(cards), {}, actions.onBack);
    }
    case TrivexScreen::edit: return editScreen(theme, t, state, actions);
    case TrivexScreen::reading:
    case TrivexScreen::writing: {
      // With a device flow, its widget runs and shows the operation. Without one, a plain message
      // takes its place, with the error look for a pause as well as for a failure.
      if (actions.deviceFlow)
        return ui::workflows::flowWithBack(theme, actions.deviceFlow(state),
                                           state.backEnabled() ? actions.onBack : std::function<void()>{});
      const bool stopped = state.isPaused || state.isError;
      return page(theme,
                  messageScreen(theme, stopped ? MessageKind::error : MessageKind::progress,
                                str(state.screen == TrivexScreen::writing ? t.writing() : t.reading()), {}),
                  {}, state.backEnabled() ? actions.onBack : std::function<void()>{});
    }
    case TrivexScreen::completed:
      // No back action here, in line with backEnabled: what was written cannot be undone from this
      // screen.
      return page(theme, messageScreen(theme, MessageKind::success, str(t.success()) + "!", {str(t.workflowCompleted())}),
                  {primary(theme, str(t.finish()), actions.onFinish)}, {});
  }
  // Reached just for a value outside the enum; the caller still gets a widget and not null.
  return new QWidget;
}

TrivexCommissioningView::TrivexCommissioningView(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                                 std::shared_ptr<TrivexCommissioningCubit> cubit, std::function<void()> close,
                                                 std::function<QWidget*(const TrivexCommissioningState&)> deviceFlow,
                                                 QWidget* parent)
    : StateView(parent), cubit_(std::move(cubit)), popup_(std::make_shared<ui::workflows::ViewPopup>(this, theme)) {
  auto* c = cubit_.get();
  // The callbacks hold the popup weakly, so a callback that outlives the view does not keep its
  // popup alive.
  std::weak_ptr<ui::workflows::ViewPopup> popup = popup_;
  TrivexActions actions;
  // An application with a warning opens only after the user read it and chose to go on.
  actions.onApplication = [c, texts, theme, popup](const TrivexApplicationSelectionConfigurationUiModel& card,
                                                   const TrivexApplicationUiModel& application) {
    // An entry leads either to a further selection or to a workflow, and the selection takes
    // precedence. An entry whose id matches no workflow does nothing.
    if (application.nextSelection) {
      c->onNextSelection(*application.nextSelection, application.name);
      return;
    }
    const auto* workflow = c->workflowOf(application);
    if (!workflow) return;
    // Id, name and card title are copied because `workflow` points into the cubit's model and the
    // answer to a confirmation comes later.
    auto open = [c, id = workflow->id, name = application.name, cardTitle = ui::translate(card.sectionTitle, *texts)] {
      c->showDeviceAEditParameterScreen(id, name, cardTitle, false);
    };
    auto p = popup.lock();
    if (!workflow->warning || !p) {
      open();
      return;
    }
    ui::workflows::showConfirmationDialog(p->get(), theme,
                                          {false, ui::qtext(texts->warning()), ui::qtext(ui::translate(*workflow->warning, *texts)),
                                           ui::qtext(texts->continueAction()), false, ui::qtext(texts->deleteCancel()), open});
  };
  actions.onPropertyChanged = [c](const DisplayParameter& p, const std::string& v) { c->onPropertyChanged(p, v); };
  actions.onConfigureAll = [c] { c->onConfigureAllParameters(); };
  // The writing screen keeps the title of the edit screen.
  actions.onWrite = [c] { c->onWriteButton(c->state().title); };
  // Back from an edit screen with edits beyond the presets asks before they are thrown away.
  actions.onBack = [c, close, texts, popup] {
    const auto& state = c->state();
    if (!state.backEnabled()) return;
    // Read before onBack, which replaces the state. Without a previous screen onBack just reports
    // the cancellation, so closing the view is left to this callback.
    const bool leaves = !state.previous;
    auto back = [c, close, leaves] {
      c->onBack();
      if (leaves && close) close();
    };
    auto p = popup.lock();
    if (!p) return;
    // The question is asked just for an edit screen whose values differ from the initial ones plus
    // presets. For other screens the condition is false.
    p->leaveAsking(state.screen == TrivexScreen::edit && state.hasAdditionalDeviceConfigChanges(), *texts, std::move(back));
  };
  // Finishing closes directly, without passing through the cubit, as the completion was already
  // reported when the last write succeeded.
  actions.onFinish = close;
  actions.deviceFlow = std::move(deviceFlow);
  actions.unitSettings = cubit_->unitSettings();
  // Theme, texts and actions are captured by value, so the builder does not depend on the
  // constructor's arguments. The unit settings are thereby fixed for the life of the view.
  follow<TrivexCommissioningState>(*cubit_, [theme, texts, actions](const TrivexCommissioningState& state) {
    return trivexScreen(theme, *texts, state, actions);
  });
}

}  // namespace halvex::trivex
