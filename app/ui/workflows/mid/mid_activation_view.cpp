/*
 * Turns an activation state into a newly built page and leads the page's input back to the cubit.
 * MidActivationView fills one set of actions and follows the cubit; for a state it gets,
 * midActivationScreen() picks the page by the state's screen. The pages keep no workflow data of
 * their own, so a press or an edit shows its effect once the cubit emits the next state. Closing
 * the page is left to the callbacks given to the view.
 */
#include "ui/workflows/mid/mid_activation_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QImageReader>
#include <QMovie>

#include "shared/assets/delivered_assets.h"

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "ui/common/common_widgets.h"
#include "ui/workflows/frame/workflow_screens.h"

namespace halvex::mid {

using namespace ui::workflow_parts;
using namespace ui_library;

namespace {

// The member pointer selects the configure or the review list. The result points into the model,
// so it is valid only while the model lives; null means no model, no activation part or an index
// past the end.
const SectionUiModel* sectionIn(const std::shared_ptr<const ProfileUiModel>& model, const std::vector<SectionUiModel> MidActivationUiModel::*list,
                                size_t index) {
  if (!model || !model->midActivationUiModel) return nullptr;
  const auto& sections = (*model->midActivationUiModel).*list;
  return index < sections.size() ? &sections[index] : nullptr;
}

QWidget* sections(const Theme& theme, const l10n::AppLocalizations& t, const MidActivationState& state, bool editable,
                  const MidActivationActions& actions) {
  std::vector<QWidget*> cards;
  const auto& model = state.parameters.profileUiModel;
  if (model && model->midActivationUiModel) {
    const auto list = editable ? &MidActivationUiModel::configureSections : &MidActivationUiModel::reviewSections;
    const auto& shown = (*model->midActivationUiModel).*list;
    for (size_t i = 0; i < shown.size(); ++i) {
      // An empty section gets no card, but i still advances, so the reference section is found at
      // the same index: with section 1 of 0 to 2 empty, the two cards use references 0 and 2.
      if (shown[i].parameters.empty()) continue;
      SectionCardOptions options;
      options.texts = &t;
      // The review's cards get no change handler, so they cannot send edits to the cubit.
      if (editable) options.onChanged = actions.onPropertyChanged;
      options.reference = sectionIn(state.parameters.referenceProfileUiModel, list, i);
      cards.push_back(sectionCard(theme, shown[i], actions.unitSettings, options));
    }
  }
  return column(cards);
}

// The finger pressing the meter's button, turning while the screen shows: at most 512 high, and
// gone in a window too low for it.
QWidget* confirmAnimation() {
  constexpr int kMaxHeight = 512;
  const QString file = QString::fromStdString(files::deliveredAssetFile("assets/images/mid_activation.gif").string());
  QSize natural = QImageReader(file).size();
  // When the reader gives no usable size, a 512 by 512 square stands in, so the scaling below has
  // a real ratio to keep.
  if (!natural.isValid() || natural.isEmpty()) natural = QSize(kMaxHeight, kMaxHeight);
  // Only shrinks: 800 by 1024 becomes 400 by 512, while 300 by 200 stays as it is.
  const QSize largest = natural.height() > kMaxHeight ? natural.scaled(QSize(natural.width(), kMaxHeight), Qt::KeepAspectRatio) : natural;
  return ui::workflows::workflowPicture(
      [file, natural](QSize fits) {
        // Scales from the natural size, so the ratio stays that of the file: 800 by 1024 fitted
        // into 200 by 300 gives 200 by 256.
        const QSize size = natural.scaled(fits, Qt::KeepAspectRatio);
        auto* label = new QLabel;
        label->setObjectName("midActivationAnimation");
        label->setFixedSize(size);
        // QLabel does not take ownership of its movie; with the label as parent, the movie is
        // deleted along with it.
        auto* movie = new QMovie(file, {}, label);
        movie->setScaledSize(size);
        label->setMovie(movie);
        movie->start();
        return label;
      },
      largest, "midActivationAnimation");
}

}  // namespace

QWidget* midActivationScreen(const Theme& theme, const l10n::AppLocalizations& t, const MidActivationState& state,
                             const MidActivationActions& actions) {
  // Where the state offers no back, as during a running write, the page gets an empty function.
  const auto back = state.backOffered() ? actions.onBack : std::function<void()>{};
  const std::string continueText = str(t.continueAction());
  switch (state.screen) {
    case MidActivationScreen::parameters:
      return page(theme, sections(theme, t, state, true, actions), {primary(theme, continueText, actions.onContinue)}, back);
    case MidActivationScreen::review: {
      auto* heading = new QWidget;
      auto* headingRow = new QHBoxLayout(heading);
      headingRow->setContentsMargins(0, 0, 0, 0);
      headingRow->setSpacing(8);
      headingRow->addWidget(new HalvexIcon(HalvexIcons::attention, 24, theme.semanticColors().info.value));
      headingRow->addWidget(titleText(theme, str(t.midActivationTermsTitle())), 1);
      // The checkbox's own new value is ignored: the click asks the cubit to toggle, and the box
      // is built from the state's termsAccepted.
      auto* terms = outlinedCard(
          theme,
          column({heading,
                  new CheckboxField(theme, state.termsAccepted, [toggle = actions.onToggleTerms](bool) { if (toggle) toggle(); },
                                    CheckboxFieldLabel{ui::qtext(t.midActivationTermsContent()), std::nullopt})}),
          HalvexCardType::info);
      return page(theme, column({sections(theme, t, state, false, actions), terms}),
                  {primary(theme, continueText, actions.onContinue, !state.termsAccepted)}, back);
    }
    case MidActivationScreen::writing:
    case MidActivationScreen::reading: {
      // The embedded flow replaces the whole page, so its own widget must offer any way back.
      // Without one, a pause is shown as an error, since both need the user to act.
      if (actions.deviceFlow) return actions.deviceFlow(state);
      const bool failed = state.isPaused || state.isError;
      return page(theme,
                  messageScreen(theme, failed ? MessageKind::error : MessageKind::progress,
                                str(state.screen == MidActivationScreen::writing ? t.writing() : t.reading()), {}),
                  {}, back);
    }
    case MidActivationScreen::confirm:
      return page(theme,
                  column({messageScreen(theme, MessageKind::info, str(t.confirm()), {str(t.confirmMeterActivation())}),
                          confirmAnimation()}),
                  {primary(theme, continueText, actions.onContinue)}, back);
    // Both failures share this page and have no button but back, which leaves the workflow for an
    // already activated meter and returns to the review otherwise.
    case MidActivationScreen::error:
      return page(theme,
                  messageScreen(theme, MessageKind::error, str(t.error()),
                                {str(state.alreadyActivated() ? t.meterAlreadyActivated() : t.meterActivationUnsuccessful())}),
                  {}, back);
    case MidActivationScreen::completed:
      return page(theme, messageScreen(theme, MessageKind::success, str(t.success()) + "!", {str(t.workflowCompleted())}),
                  {secondary(theme, str(t.finish()), actions.onFinish), primary(theme, str(t.generateReport()), actions.onGenerateReport)},
                  {});
  }
  // Every enumerator returns above; this is reached only with a value outside them.
  return new QWidget;
}

MidActivationView::MidActivationView(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                     std::shared_ptr<MidActivationCubit> cubit, std::function<void()> close,
                                     std::function<QWidget*(const MidActivationState&)> deviceFlow,
                                     std::function<void()> afterReportAsked, QWidget* parent)
    : StateView(parent), cubit_(std::move(cubit)), questions_(this, theme) {
  // The actions hold a plain pointer to the cubit, which cubit_ keeps alive as long as the view.
  auto* c = cubit_.get();
  // Filled by position, so the order must match the fields of MidActivationActions; several share
  // one type, and a swap would still compile.
  MidActivationActions actions{
      [c](const DisplayParameter& p, const std::string& v) { c->onPropertyChanged(p, v); },
      [c] { c->onContinue(); },
      [c] { c->onDisclaimerReadCheckboxToggled(); },
      // Back from the parameters leaves the workflow: unsaved edits are asked about first.
      [this, c, close, texts] {
        // Only the parameters screen can raise the question. Back from the already activated error
        // also leaves, but without asking.
        const bool leaves = c->state().screen == MidActivationScreen::parameters;
        questions_.leaveAsking(leaves && c->hasUnsavedChanges(), *texts, [c, close] {
          // onBack() returns false when the workflow is left, and only then is the page closed.
          if (!c->onBack() && close) close();
        });
      },
      close,
      [c, close, afterReportAsked] {
        // The event goes out while the page is still open, and the follow-up runs after the close.
        c->onGenerateReport();
        if (close) close();
        if (afterReportAsked) afterReportAsked();
      },
      std::move(deviceFlow)};
  // Must be set before the next statement, which copies the actions into the callback.
  actions.unitSettings = cubit_->unitSettings();
  // Theme, texts and actions are captured by value, so they last as long as the callback that
  // builds the pages.
  follow<MidActivationState>(*cubit_, [theme, texts, actions](const MidActivationState& state) {
    return midActivationScreen(theme, *texts, state, actions);
  });
}

}  // namespace halvex::mid
