#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "ui/workflows/frame/single_write_workflow_cubit.h"
#include "ui/workflows/frame/single_write_workflow_widget.h"

namespace halvex::ui::workflows {

// Switches the device's NFC interface off for good: the profile's value (and its restart value,
// where configured) written with up to three attempts.
class DisableNfcCubit final : public SingleWriteWorkflowCubit {
public:
  DisableNfcCubit(std::shared_ptr<DeviceViewAccess> access, std::shared_ptr<cloud::LogSearchEventsService> logSearch = nullptr);
  const std::optional<DisableNfcConfiguration>& configuration() const { return configuration_; }
  void onDisableNfc();
  // The write the write flow runs in place of its own.
  // Each attempt ends with the connection's disconnect-after-write step.
  QCoro::Task<WriteResult> writeOperation(std::shared_ptr<DeviceServices> services, HalvexDevicePtr device,
                                          std::shared_ptr<DeviceConnector> connector);

private:
  std::optional<DisableNfcConfiguration> configuration_;
  DeviceConfiguration starting_;
};

class DisableNfcWidget final : public SingleWriteWorkflowWidget {
  Q_OBJECT
public:
  DisableNfcWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                   std::shared_ptr<DeviceViewAccess> access, std::optional<QString> title, std::function<void()> onClosed,
                   std::shared_ptr<cloud::LogSearchEventsService> logSearch = nullptr, QWidget* parent = nullptr);
  // Over NFC or BLE the device is given up once the write succeeded: the workflow leaves to the
  // home screen (`setReturnHome`).
  void askToProceed();

protected:
  QWidget* firstScreenBody() override;
  std::vector<FooterButton> firstScreenButtons() override;
  WriteFlowRequest writeRequest() override;
  QWidget* successScreenBody() override { return nullptr; }
  bool hasSuccessScreen() const override { return false; }
  void leaveAfterWrite() override;

private:
  DisableNfcCubit* typed_;
};

}  // namespace halvex::ui::workflows
