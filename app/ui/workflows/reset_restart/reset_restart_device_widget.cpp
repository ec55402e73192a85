/*
 * Writes a single value from the UI profile that either resets the device's configuration or
 * restarts it. The button action given at construction decides between the two and stays fixed, so
 * the warning, the data point and the value belong to the same operation. The first screen shows
 * the warning, and its button starts the write through the cubit without a further question.
 * Finishing the workflow leaves to the home view.
 */
#include "ui/workflows/reset_restart/reset_restart_device_widget.h"

#include "ui/common/common_widgets.h"
#include "ui/workflows/frame/workflow_ids.h"
#include "ui/workflows/frame/workflow_screens.h"

namespace halvex::ui::workflows {

// Every action other than resetConfiguration is treated as a restart. The action is compared twice
// because the base class needs its workflow id before isReset_ is initialised.
ResetRestartDeviceCubit::ResetRestartDeviceCubit(std::shared_ptr<DeviceViewAccess> access, ButtonAction action,
                                                 std::shared_ptr<cloud::LogSearchEventsService> logSearch)
    : SingleWriteWorkflowCubit(access,
                               action == ButtonAction::resetConfiguration ? workflow_id::configurationReset
                                                                          : workflow_id::restartDevice,
                               std::move(logSearch)),
      isReset_(action == ButtonAction::resetConfiguration) {}

// Empty in two cases: the profile lacks the configuration, or the configuration is there but names
// no parameter.
std::optional<DisplayParameter> ResetRestartDeviceCubit::parameter() const {
  const auto& configurations = deviceView()->device()->uiProfile().configurations();
  if (isReset_) return configurations.resetConfiguration ? configurations.resetConfiguration->resetConfigurationParameter : std::nullopt;
  return configurations.restartDeviceConfiguration ? configurations.restartDeviceConfiguration->restartDeviceParameter
                                                   : std::nullopt;
}

// Branches on isReset_ just as parameter() does, so a reset value is never paired with the restart
// parameter.
std::optional<int64_t> ResetRestartDeviceCubit::value() const {
  const auto& configurations = deviceView()->device()->uiProfile().configurations();
  if (isReset_) return configurations.resetConfiguration ? configurations.resetConfiguration->resetConfigurationValue : std::nullopt;
  return configurations.restartDeviceConfiguration ? configurations.restartDeviceConfiguration->restartDeviceValue
                                                   : std::nullopt;
}

void ResetRestartDeviceCubit::onResetRestartDevice() {
  const auto displayParameter = parameter();
  const auto written = value();
  // Both halves are needed. If either is missing, no write starts and the first screen stays as it
  // is.
  if (!displayParameter || !written) return;
  startWrite(numberChange(*deviceView()->device()->deviceProfile(), displayParameter->name, *written));
}

ResetRestartDeviceWidget::ResetRestartDeviceWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                                   std::shared_ptr<DeviceViewAccess> access, ButtonAction action,
                                                   std::optional<QString> title, std::function<void()> onClosed,
                                                   std::shared_ptr<cloud::LogSearchEventsService> logSearch, QWidget* parent)
    : SingleWriteWorkflowWidget(theme, texts, std::make_unique<ResetRestartDeviceCubit>(access, action, std::move(logSearch)),
                                std::move(title), std::move(onClosed), parent) {
  setObjectName("resetRestartDevice");
  // Valid because the base class was given exactly this cubit type and owns it; typed_ is only a
  // typed view of it.
  typed_ = static_cast<ResetRestartDeviceCubit*>(&cubit());
  // Must follow the assignment of typed_, which the screen overrides dereference.
  start();
}

QWidget* ResetRestartDeviceWidget::firstScreenBody() {
  const auto warning = typed_->isReset() ? texts_.resetDeviceWarning() : texts_.restartDeviceWarning();
  return cautionCard(theme_, qtext(texts_.caution()), qtext(warning), false);
}

std::vector<FooterButton> ResetRestartDeviceWidget::firstScreenButtons() {
  // The label is a text shared with the firmware update. A press goes straight to the write, so
  // the caution card is the only warning before it.
  return {{qtext(texts_.bleFirmwareUpdateContinueUpdateButtonText()), [this] { typed_->onResetRestartDevice(); }, true,
           true, "continue"}};
}

WriteFlowRequest ResetRestartDeviceWidget::writeRequest() {
  // The changes are taken from the cubit's state when the request is built, and the workflow id is
  // the one chosen at construction.
  const auto& access = *typed_->deviceView();
  // No read-back: the device restarts.
  return {access.device(), access.deviceConfiguration(), typed_->state().deviceConfigurationChanges, frame()->isDialog(),
          typed_->workflowId(), nullptr, true};
}

QWidget* ResetRestartDeviceWidget::successScreenBody() {
  return new WorkflowCompletedWidget(theme_, texts_, qtext(texts_.resetRestartDeviceSuccessTitle()),
                                     qtext(texts_.resetRestartDeviceSuccessMessage()), true);
}

}  // namespace halvex::ui::workflows
