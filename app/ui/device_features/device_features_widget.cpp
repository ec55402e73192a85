/*
 * Draws a labelled card for each section that has feature buttons and turns the cubit's states
 * into warnings, the sign-in or a workflow dialog. A tap goes through press to the cubit, whose
 * emissions come back through the subscription into react. From there a warning is shown and its
 * pressed button goes through answer back to the cubit, or openWorkflow puts the built view in a
 * popup. The cubit's currentButton is the shared lock that makes tiles ignore taps, so whatever
 * ends a run here has to report back through onCompleted or onCanceled.
 */
#include "ui/device_features/device_features_widget.h"

#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/icons/profile_icons.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "application/env/env.h"
#include "shared/async/tasks.h"
#include "shared/base/url_launcher.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"
#include "shared/platform/window_manager.h"
#include "ui/common/common_widgets.h"
#include "ui/window/window_minimum.h"

namespace halvex::ui {

using namespace ui_library;
using Answer = FeatureWarning::Answer;

namespace {

std::string titleOf(const ButtonPropertyUiModel& button, const std::string& language) {
  return button.displayTitle ? button.displayTitle->inLanguage(language) : std::string();
}

FeatureWarning somethingWentWrongWarning(const l10n::AppLocalizations& t) {
  return FeatureWarning{qtext(t.somethingWentWrong()), qtext(t.pleaseTryAgainLater()),
                        {FeatureWarning::Button{qtext(t.ok()), Answer::cancel, "ERROR_DIALOG"}}};
}

}  // namespace

// The order of the checks is the priority: with several flags set only the first match is
// returned. A Button's place is read for cancel and requestAccess alone, so the other answers
// leave it empty.
std::optional<FeatureWarning> featureWarningFor(const DeviceFeaturesState& s, const l10n::AppLocalizations& t) {
  const auto ok = [&t](std::string place, Answer answer = Answer::cancel) {
    return FeatureWarning::Button{qtext(t.ok()), answer, std::move(place)};
  };
  if (s.showDeviceReadUnpoweredWarning)
    return FeatureWarning{qtext(t.deviceReadPowerless()), qtext(t.powerUpDeviceToContinue()), {ok("DEVICE_UNPOWERED_DIALOG")}};
  if (s.showNoInternetConnectionWarning)
    return FeatureWarning{qtext(t.noInternetConnectionTitle()), qtext(t.noInternetConnectionContent()),
                          {{qtext(t.retry()), Answer::retry, ""}, {qtext(t.cancel()), Answer::cancel, "NO_INTERNET_DIALOG"}}};
  if (s.showCloudConnectionDisabledWarning)
    return FeatureWarning{qtext(t.enableCloudConnection()), qtext(t.pleaseEnableCloudConnectionToProceed()),
                          {{qtext(t.enable()), Answer::enableCloudAndRetry, ""},
                           {qtext(t.cancel()), Answer::cancel, "CLOUD_CONNECTION_DISABLED_DIALOG"}}};
  if (s.showSomethingWentWrongWarning) return somethingWentWrongWarning(t);
  // Without a current button there is no title to name, so the flag is passed over and the later
  // ones are still looked at.
  if (s.showNotSupportedOverUsbWarning && s.currentButton) {
    std::string name = titleOf(*s.currentButton, t.localeName());
    if (name.empty()) name = "Workflow";
    return FeatureWarning{qtext(t.workflowNotSupportedOverUsbTitle(name)), qtext(t.workflowNotSupportedOverUsbContent()),
                          {ok("NOT_SUPPORTED_OVER_USB_DIALOG")}};
  }
  if (s.showUnauthorizedWarning && s.currentButton) {
    // The role stays empty when the button has no action or its action requires none; the text is
    // then built with an empty name.
    std::string role;
    if (s.currentButton->buttonAction) role = attributesOf(*s.currentButton->buttonAction).requiredRole.value_or("");
    return FeatureWarning{qtext(t.unauthorizedAccess()), qtext(t.userRoleMissing(role)),
                          {{qtext(t.requestAccess()), Answer::requestAccess, "ROLE_MISSING_DIALOG"},
                           {qtext(t.cancel()), Answer::cancel, "ROLE_MISSING_DIALOG"}}};
  }
  // Answered as completed rather than canceled, which is why OK overrides the default answer and
  // carries no place.
  if (s.showLiveTrendNotSupportingIosNfcWarning)
    return FeatureWarning{qtext(t.liveTrendNotSupportingIosNfc()), qtext(t.readWithDifferentConnectionMethod()),
                          {ok("", Answer::completed)}};
  return std::nullopt;
}

// Keeps the section's order and drops parameters that are not buttons or have no action. With
// cloudSupported false, buttons whose action requires the cloud connection are left out too, so
// the result can be empty.
std::vector<ButtonPropertyUiModel> featureButtonsOf(const SectionUiModel& section, bool cloudSupported) {
  std::vector<ButtonPropertyUiModel> buttons;
  for (const auto& parameter : section.parameters) {
    if (parameter.kind != WidgetType::button || !parameter.buttonAction) continue;
    const ButtonAction action = *parameter.buttonAction;
    if (attributesOf(action).requiresCloudConnection && !cloudSupported) continue;
    buttons.push_back(parameter);
  }
  return buttons;
}

FeatureWarning configurationNotSavedWarning(const l10n::AppLocalizations& t) {
  return FeatureWarning{qtext(t.configurationNotSavedTitle()), qtext(t.configurationNotSavedContent()),
                        {FeatureWarning::Button{qtext(t.ok()), Answer::dismiss, ""}}};
}

// Only these two actions have a lower bound; for others the caller skips the size check
// altogether.
std::optional<QSize> minimumWindowContentFor(ButtonAction action) {
  if (action == ButtonAction::angleCorrection || action == ButtonAction::activeCalibration) return QSize(1280, 649);
  return std::nullopt;
}

FeatureWarning screenSizeTooSmallWarning(const l10n::AppLocalizations& t, QSize windowSize) {
  return FeatureWarning{qtext(t.screenSizeTooSmallTitle()), qtext(t.screenSizeTooSmall(windowSize.width(), windowSize.height())),
                        {FeatureWarning::Button{qtext(t.ok()), Answer::cancel, "SCREEN_SIZE_TOO_SMALL_DIALOG"}}};
}

// Only the bare codes match: "de" gives "de_CH", while "es" or a longer form such as "de-AT" falls
// through to "en_GB".
std::string roleDocumentationAddress(const std::string& languageCode) {
  const std::string tag = languageCode == "de"   ? "de_CH"
                          : languageCode == "fr" ? "fr_FR"
                          : languageCode == "it" ? "it_IT"
                                                 : "en_GB";
  return env::HalvexUrls::redirectVudActivationUrl(tag);
}

std::function<void()> roleDocumentationOpener(std::shared_ptr<UrlLauncher> launcher,
                                              std::shared_ptr<const l10n::AppLocalizations> texts) {
  // The closure shares ownership of the launcher and the texts, so it stays valid however long the
  // environment keeps it. The locale is read at each call, and nobody waits for the launch to
  // finish.
  return [launcher = std::move(launcher), texts = std::move(texts)] {
    if (launcher && texts) fireAndForget(launcher->launch(roleDocumentationAddress(texts->localeName())));
  };
}

DeviceFeaturesWidget::DeviceFeaturesWidget(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                           std::shared_ptr<DeviceFeaturesCubit> cubit, std::vector<SectionUiModel> sections,
                                           FeaturesPanelEnvironment environment, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      texts_(std::move(texts)),
      cubit_(std::move(cubit)),
      sections_(std::move(sections)),
      environment_(std::move(environment)) {
  setObjectName("deviceFeatures");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The guarded pointer turns null when the widget is destroyed, so a state delivered late does
  // nothing.
  QPointer<DeviceFeaturesWidget> self(this);
  subscription_ = cubit_->stream().listen([self](const DeviceFeaturesState& state) {
    if (self) self->react(state);
  });
  // Draws the cubit's present state directly, so the tiles do not depend on a first emission.
  rebuild();
}

// The subscription goes first so that no further state can open a popup during teardown. The
// popups cover the window rather than the panel, so they are taken down explicitly.
DeviceFeaturesWidget::~DeviceFeaturesWidget() {
  subscription_.cancel();
  if (popup_) popup_->remove();
  if (dialogPopup_) dialogPopup_->remove();
}

// Builds all tiles anew from the current state and remembers the button and loader flag they were
// drawn with. React compares against those two, so anything else a tile comes to depend on must be
// added to that comparison.
void DeviceFeaturesWidget::rebuild() {
  const auto& state = cubit_->state();
  shownButton_ = state.currentButton;
  shownLoader_ = state.showLoader;
  // The old column is hidden at once but deleted only from the event loop, because a rebuild may
  // be reached from the tap handler of a tile inside it, which must outlive its own call.
  if (tiles_) {
    layout()->removeWidget(tiles_);
    tiles_->hide();
    tiles_->deleteLater();
  }
  auto* column = new QWidget;
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(16);
  const std::string language = texts_->localeName();
  // Counts across sections: if the first card holds featureTile0 and featureTile1, the next card
  // starts at featureTile2.
  int index = 0;
  for (const auto& section : sections_) {
    const auto buttons = featureButtonsOf(section, environment_.cloudSupported);
    // A section whose buttons were all filtered out gets no card, not an empty one.
    if (buttons.empty()) continue;
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    for (const auto& button : buttons) {
      // The running button is recognised by its parameter name, so names have to be distinct for a
      // single tile to show the loader.
      const bool busy = state.currentButton && state.currentButton->displayParameter.name == button.displayParameter.name;
      const QColor colour = button.isEnabled ? theme_.colorScheme.secondary : QColor::fromRgba(0xFFC4C4C4);
      const auto glyph = profileIconOrDefault(button.displayParameter.icon, HalvexIcons::list);
      ListItemOptions options;
      options.leading = new HalvexIcon(glyph, 36, colour);
      options.title = qtext(titleOf(button, language));
      options.titleStyle = theme_.textTheme.bodyLarge.withColor(colour);
      // Being busy is not enough for the spinner: the arrow stays until showLoader is set, so
      // quick checks do not flicker.
      if (busy && state.showLoader) {
        auto* loader = new HalvexSpinner(theme_);
        loader->setFixedSize(24, 24);
        options.trailingIcon = loader;
      } else {
        options.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 24, colour);
      }
      QPointer<DeviceFeaturesWidget> self(this);
      // The lock is read from the cubit at the moment of the tap, not when the tile was built. The
      // button is captured by value because the loop's list is gone by then.
      options.onTap = [self, button] {
        if (self && button.isEnabled && !self->cubit_->state().currentButton) self->press(button);
      };
      auto* tile = new ListItem(theme_, options);
      tile->setObjectName("featureTile" + QString::number(index++));
      listLayout->addWidget(tile);
    }
    const QString label = section.title ? qtext(section.title->inLanguage(language)) : QString();
    columnLayout->addWidget(new LabeledCard(theme_, label, list, nullptr, std::nullopt));
  }
  columnLayout->addStretch(1);
  tiles_ = column;
  layout()->addWidget(column);
  // A widget added to a parent that is already visible stays hidden until it is shown explicitly.
  column->show();
}

// Sending the configuration bypasses the cubit: it runs no checks and does not take the lock. The
// other actions go through onButtonAction, and a button without an action is ignored.
void DeviceFeaturesWidget::press(const ButtonPropertyUiModel& button) {
  if (!button.buttonAction) return;
  if (*button.buttonAction == ButtonAction::sendConfiguration) {
    if (!environment_.sendConfiguration) return;
    // The task and the pointer are passed as parameters because a coroutine copies or moves its
    // parameters into its own frame. Captures would live in the temporary lambda, which is gone
    // after this statement while the save may still be suspended.
    fireAndForget([](QCoro::Task<bool> saving, QPointer<DeviceFeaturesWidget> self) -> QCoro::Task<void> {
      const bool saved = co_await std::move(saving);
      // The panel may have been destroyed during the save, so the pointer is tested after the
      // await.
      if (!saved && self) self->showWarning(configurationNotSavedWarning(*self->texts_));
    }(environment_.sendConfiguration(), QPointer<DeviceFeaturesWidget>(this)));
    return;
  }
  if (*button.buttonAction == ButtonAction::configuredWorkflow) {
    // The name is handed over before the checks start, so it is already there when they lead to
    // navigation.
    cubit_->onConfiguredWorkflowButton(button.displayParameter.name);
    DeviceFeaturesCubit::ActionOptions options;
    // The first workflow with the button's name supplies both expectations. If none matches, both
    // options stay unset, which is distinct from false.
    for (const auto& workflow : environment_.configuredWorkflows) {
      if (workflow.name != button.displayParameter.name) continue;
      options.configuredWorkflowIsExpectingPoweredDevice = workflow.isExpectingPoweredDevice;
      options.configuredWorkflowIsExpectingCloudConnectivity = workflow.isExpectingCloudConnectivity;
      break;
    }
    fireAndForget(cubit_->onButtonAction(button, options));
    return;
  }
  fireAndForget(cubit_->onButtonAction(button));
}

void DeviceFeaturesWidget::react(const DeviceFeaturesState& state) {
  // Most of the state does not affect the tiles, so they are rebuilt only when the button or the
  // loader differs from what is drawn.
  if (state.currentButton != shownButton_ || state.showLoader != shownLoader_) rebuild();
  // The tab bar stays usable while a screen or the reports are being checked.
  const bool checking = state.performingChecksSince.has_value() || state.showLoader;
  const bool quiet = state.currentButton && state.currentButton->buttonAction &&
                     (*state.currentButton->buttonAction == ButtonAction::showScreen ||
                      *state.currentButton->buttonAction == ButtonAction::showReports);
  // While a workflow dialog is open, openWorkflow and its close callback decide about the tab bar.
  // Without the dialog_ test, a state with no checks running would enable the bar behind the
  // dialog.
  if (environment_.setTabNavigationBarDisabled && !dialog_) environment_.setTabNavigationBarDisabled(checking && !quiet);

  // A warning takes precedence: the return keeps the same state from also opening the sign-in or a
  // workflow.
  if (auto warning = featureWarningFor(state, *texts_)) {
    showWarning(*warning);
    return;
  }
  if (state.logInRequired && environment_.openLogin) {
    // The sign-in keeps this callback for as long as it needs, so it holds the cubit weakly; if
    // the cubit is gone by then, the retry is dropped.
    std::weak_ptr<DeviceFeaturesCubit> weak = cubit_;
    environment_.openLogin([weak] { if (auto c = weak.lock()) fireAndForget(c->onRetryIfAuthenticated()); });
    return;
  }
  if (state.shouldNavigate && state.currentButton) openWorkflow(*state.currentButton, state);
}

// The first button becomes the primary one, the second the secondary one, and further buttons are
// not shown. The order in FeatureWarning::buttons is therefore significant.
QWidget* featureWarningDialog(const Theme& theme, const FeatureWarning& warning,
                              std::function<void(const FeatureWarning::Button&)> onAnswer) {
  HalvexDialogOptions options;
  options.icon = new HalvexIcon(HalvexIcons::attention, 36, theme.colorScheme.error);
  for (size_t i = 0; i < warning.buttons.size() && i < 2; ++i) {
    // Copied for the closure, since the warning passed in usually ends long before a button is
    // pressed.
    const auto button = warning.buttons[i];
    ButtonOptions b;
    b.onPressed = [onAnswer, button] { if (onAnswer) onAnswer(button); };
    b.text = button.text;
    if (i == 0)
      options.primaryButton = new PrimaryButton(theme, b);
    else
      options.secondaryButton = new SecondaryButton(theme, b);
  }
  auto* text = new StyledText(warning.text, theme.textTheme.bodyMedium, 6);
  auto* dialog = HalvexDialog::warning(theme, warning.title, text, options);
  dialog->setObjectName("featureWarning");
  return dialog;
}

// Warnings have their own popup, apart from the workflow's, so answering one leaves an open
// workflow dialog in place.
void DeviceFeaturesWidget::showWarning(const FeatureWarning& warning) {
  QPointer<DeviceFeaturesWidget> self(this);
  placed(popup_).show(featureWarningDialog(theme_, warning, [self](const FeatureWarning::Button& button) {
    if (self) self->answer(button);
  }));
}

QSize DeviceFeaturesWidget::windowSizeFor(QSize content) const {
  if (auto windows = windowManagerOfLocator()) {
    const auto outer = windows->getWindowSize({double(content.width()), double(content.height())});
    return {int(outer.width), int(outer.height)};
  }
  const QWidget* shell = window();
  // Adds the frame the window has now: an outer size of 1296 x 688 around a 1280 x 649 content is
  // 16 x 39 of frame, so a wanted content of 1280 x 649 gives 1296 x 688.
  return content + (shell->frameGeometry().size() - shell->geometry().size());
}

HalvexPopup& DeviceFeaturesWidget::placed(std::unique_ptr<HalvexPopup>& popup) {
  // Made once the panel sits in its window: popups cover the window, not the panel.
  if (!popup) popup = HalvexPopup::of(this, theme_);
  return *popup;
}

void DeviceFeaturesWidget::answer(const FeatureWarning::Button& button) {
  // Closed before the cubit is told, because a retry can raise the next warning in this same popup
  // and a later removal would take that one down.
  if (popup_) popup_->remove();
  switch (button.answer) {
    case Answer::cancel: cubit_->onCanceled(button.place); break;
    case Answer::retry: fireAndForget(cubit_->onRetry()); break;
    case Answer::enableCloudAndRetry:
      // The setting is switched on before the retry, so the repeated checks run after the change
      // and not ahead of it.
      if (environment_.setCloudConnectionEnabled) environment_.setCloudConnectionEnabled(true);
      fireAndForget(cubit_->onRetry());
      break;
    case Answer::completed: cubit_->onCompleted(); break;
    case Answer::requestAccess:
      // The run is ended first; the page then opens on its own and nothing resumes when the user
      // returns.
      cubit_->onCanceled(button.place);
      if (environment_.requestAccess) environment_.requestAccess();
      break;
    // Used for the configuration that was not saved, which never started a run, so there is
    // nothing to report to the cubit.
    case Answer::dismiss: break;
  }
}

// Marks the workflow as running before anything is built; each exit that opens no dialog has to
// set it back to false.
void DeviceFeaturesWidget::openWorkflow(const ButtonPropertyUiModel& button, const DeviceFeaturesState& state) {
  if (environment_.setWorkflowRunning) environment_.setWorkflowRunning(true);
  QPointer<DeviceFeaturesWidget> self(this);
  // Handed to the view as its way to close. It undoes what opening changed in the shell and only
  // then reports completion, which ends the button's run.
  auto closed = [self] {
    if (!self) return;
    if (self->dialogPopup_) self->dialogPopup_->remove();
    self->dialog_ = nullptr;
    if (self->environment_.setTabNavigationBarDisabled) self->environment_.setTabNavigationBarDisabled(false);
    if (self->environment_.setConnectDeviceButtonVisible) self->environment_.setConnectDeviceButtonVisible(true);
    if (self->environment_.setWorkflowRunning) self->environment_.setWorkflowRunning(false);
    self->cubit_->onCompleted();
  };
  if (const auto least = button.buttonAction ? minimumWindowContentFor(*button.buttonAction) : std::nullopt) {
    const QSize content = window()->size();
    // One short side is enough: a content of 1400 x 640 passes the width of 1280 but fails the
    // height of 649. The warning then names the outer window size, which is what the user can
    // adjust.
    if (content.width() < least->width() || content.height() < least->height()) {
      // Not completed: the warning's answer ends the button's run.
      if (environment_.setWorkflowRunning) environment_.setWorkflowRunning(false);
      showWarning(screenSizeTooSmallWarning(*texts_, windowSizeFor(*least)));
      return;
    }
  }
  QWidget* view = nullptr;
  try {
    view = environment_.workflowView ? environment_.workflowView(button, state, closed) : nullptr;
  } catch (const std::exception& e) {
    // A workflow that cannot be built (a profile lacking what it needs) must not leave the device
    // view locked: the run ends with the general warning.
    logging::LoggerFactoryInstance::getLogger<DeviceFeaturesWidget>()->error("Workflow view could not be built: {Error}",
                                                                            {std::string(e.what())});
    if (environment_.setWorkflowRunning) environment_.setWorkflowRunning(false);
    // Its OK button answers cancel, so the run ends through onCanceled once the user has read it.
    showWarning(somethingWentWrongWarning(*texts_));
    return;
  }
  if (!view) {
    // Nothing to open for this action: the run ends here.
    if (environment_.setWorkflowRunning) environment_.setWorkflowRunning(false);
    cubit_->onCompleted();
    return;
  }
  // The shell is locked only once a view exists, so the earlier exits have no tab bar or connect
  // button to restore.
  if (environment_.setTabNavigationBarDisabled) environment_.setTabNavigationBarDisabled(true);
  if (environment_.setConnectDeviceButtonVisible) environment_.setConnectDeviceButtonVisible(false);
  // The dialog needs a window it fits in for as long as it is there, whichever way it leaves.
  holdWindowMinimum(view, {769, 769}, windowManagerOfLocator());
  // Set before the popup shows, so that react leaves the tab bar alone from here on.
  dialog_ = view;
  placed(dialogPopup_).show(view);
}

}  // namespace halvex::ui
