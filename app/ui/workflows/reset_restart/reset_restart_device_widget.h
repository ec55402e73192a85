#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "ui/workflows/frame/single_write_workflow_cubit.h"
#include "ui/workflows/frame/single_write_workflow_widget.h"

namespace halvex::ui::workflows {

// Resets the device's configuration or restarts it: one value the UI profile names is written.
class ResetRestartDeviceCubit final : public SingleWriteWorkflowCubit {
public:
  // `action` is the feature button's: resetConfiguration, else a restart.
  ResetRestartDeviceCubit(std::shared_ptr<DeviceViewAccess> access, ButtonAction action,
                          std::shared_ptr<cloud::LogSearchEventsService> logSearch = nullptr);
  bool isReset() const { return isReset_; }
  // The profile's data point and value; none when the profile has no such configuration.
  std::optional<DisplayParameter> parameter() const;
  std::optional<int64_t> value() const;
  void onResetRestartDevice();

private:
  bool isReset_;
};

// `onClosed` closes the view; only Finish goes on home as well (`setReturnHome`): the device is
// restarting. Every other way out leaves the device view as it was.
class ResetRestartDeviceWidget final : public SingleWriteWorkflowWidget {
  Q_OBJECT
public:
  ResetRestartDeviceWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                           std::shared_ptr<DeviceViewAccess> access, ButtonAction action, std::optional<QString> title,
                           std::function<void()> onClosed,
                           std::shared_ptr<cloud::LogSearchEventsService> logSearch = nullptr, QWidget* parent = nullptr);

protected:
  QWidget* firstScreenBody() override;
  std::vector<FooterButton> firstScreenButtons() override;
  WriteFlowRequest writeRequest() override;
  QWidget* successScreenBody() override;
  void completeWorkflow() override { leaveToHome(); }

private:
  ResetRestartDeviceCubit* typed_;
};

}  // namespace halvex::ui::workflows
