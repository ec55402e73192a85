#pragma once
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "application/profiles/dynamic_ui_engine/guided_workflow_mappers.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/device_features/device_features_cubit.h"

namespace halvex {
class UrlLauncher;
}

namespace halvex::ui {

// The warning popup a state asks for: its texts and what each button does besides closing.
struct FeatureWarning {
  enum class Answer { cancel, retry, enableCloudAndRetry, completed, requestAccess, dismiss };
  struct Button {
    QString text;
    Answer answer;
    std::string place;  // the place a cancel is reported with
  };
  QString title;
  QString text;
  std::vector<Button> buttons;
};
// The first flag of the state that asks for a warning, in the panel's order; none for none
// (sign-in and navigation are no warnings).
std::optional<FeatureWarning> featureWarningFor(const DeviceFeaturesState& state, const l10n::AppLocalizations& texts);

// The buttons of one section, as the panel shows them.
std::vector<ButtonPropertyUiModel> featureButtonsOf(const SectionUiModel& section, bool cloudSupported);

// The warning of a configuration text that could not be written; it only closes.
FeatureWarning configurationNotSavedWarning(const l10n::AppLocalizations& texts);

// The least window content size the workflow of an action needs; none when any size does.
std::optional<QSize> minimumWindowContentFor(ButtonAction action);
// The warning for a window below that size; `windowSize` is the window size that gives it.
FeatureWarning screenSizeTooSmallWarning(const l10n::AppLocalizations& texts, QSize windowSize);

// The role documentation page for the interface language, and what "Request" of the unauthorized
// warning runs: that page opened in the browser, in the language the program speaks then.
std::string roleDocumentationAddress(const std::string& languageCode);
std::function<void()> roleDocumentationOpener(std::shared_ptr<UrlLauncher> launcher,
                                              std::shared_ptr<const l10n::AppLocalizations> texts);

// The panel's warning dialog; `onAnswer` gets the pressed button.
QWidget* featureWarningDialog(const ui_library::Theme& theme, const FeatureWarning& warning,
                              std::function<void(const FeatureWarning::Button&)> onAnswer);

// What the panel needs around it: the shell, what each action opens, and the saving of the
// configuration text. Workflow views come from the areas that build them.
struct FeaturesPanelEnvironment {
  bool cloudSupported = true;
  std::function<void(bool)> setTabNavigationBarDisabled;
  std::function<void(bool)> setConnectDeviceButtonVisible;
  // The view the dialog holds for a button whose checks passed; nullptr: nothing opens.
  std::function<QWidget*(const ButtonPropertyUiModel&, const DeviceFeaturesState&, std::function<void()> close)> workflowView;
  // Saves the configuration text; false when it could not be written (no folder chosen is no failure).
  std::function<QCoro::Task<bool>()> sendConfiguration;
  std::function<void(std::function<void()> afterClosed)> openLogin;
  std::function<void(bool)> setCloudConnectionEnabled;
  std::function<void()> requestAccess;                           // the role documentation page
  std::vector<ConfiguredWorkflowUiModel> configuredWorkflows;
  std::function<void(bool)> setWorkflowRunning;                  // the device view pauses its live values
};

// The features panel: a labelled card per section with one tile per button. A tap runs the
// button's checks; the warnings and the workflow dialog follow the state.
class DeviceFeaturesWidget final : public QWidget {
  Q_OBJECT
public:
  DeviceFeaturesWidget(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                       std::shared_ptr<DeviceFeaturesCubit> cubit, std::vector<SectionUiModel> sections,
                       FeaturesPanelEnvironment environment, QWidget* parent = nullptr);
  ~DeviceFeaturesWidget() override;
  // Presses a button as a tap on its tile does.
  void press(const ButtonPropertyUiModel& button);
  QWidget* dialog() const { return dialog_; }
  const std::shared_ptr<DeviceFeaturesCubit>& cubit() const { return cubit_; }

private:
  void rebuild();
  void react(const DeviceFeaturesState& state);
  void answer(const FeatureWarning::Button& button);
  void showWarning(const FeatureWarning& warning);
  ui_library::HalvexPopup& placed(std::unique_ptr<ui_library::HalvexPopup>& popup);
  // The outer window size that gives the window content size `content`.
  QSize windowSizeFor(QSize content) const;
  void openWorkflow(const ButtonPropertyUiModel& button, const DeviceFeaturesState& state);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<DeviceFeaturesCubit> cubit_;
  std::vector<SectionUiModel> sections_;
  FeaturesPanelEnvironment environment_;
  Subscription subscription_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  std::unique_ptr<ui_library::HalvexPopup> dialogPopup_;
  QPointer<QWidget> dialog_;
  QPointer<QWidget> tiles_;
  std::optional<ButtonPropertyUiModel> shownButton_;
  bool shownLoader_ = false;
};

}  // namespace halvex::ui
