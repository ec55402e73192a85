#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "ui/workflows/frame/single_write_workflow_cubit.h"
#include "ui/workflows/frame/single_write_workflow_widget.h"

namespace halvex::ui::workflows {

// True when the device view's configuration holds the enable value of the profile's PoE
// configuration for its switching data point; off without a PoE model or configuration.
bool isPoeEnabled(const DeviceViewAccess& access);

// The dialog's title: the profile's title of the step performed now (the given title stands
// without a PoE configuration; no title keeps the view out of a dialog).
std::optional<QString> poeActivationTitle(const DeviceViewAccess& access, const l10n::AppLocalizations& texts,
                                          std::optional<QString> given);

// "<PoE parameter's title>: <its option>" as the device view holds it now ("Power over Ethernet:
// On"); none without a PoE model or a read value.
std::optional<QString> poeStateText(const DeviceViewAccess& access, const l10n::AppLocalizations& texts);

// Switches PoE to the opposite of what the device view shows, whichever PoE button opened it.
class PoeActivationCubit final : public SingleWriteWorkflowCubit {
public:
  PoeActivationCubit(std::shared_ptr<DeviceViewAccess> access, std::shared_ptr<cloud::LogSearchEventsService> logSearch = nullptr);
  bool poeEnabled() const { return poeEnabled_; }
  const std::optional<PoeActivationWorkflowUiModel>& poeModel() const { return model_; }
  // The step performed now: disabling when PoE was on.
  std::optional<PoeActivationStepUiModel> step() const;
  void onPoeActivation();

private:
  PoeActivationCubit(std::shared_ptr<DeviceViewAccess> access, bool enabled,
                     std::shared_ptr<cloud::LogSearchEventsService> logSearch);
  bool poeEnabled_;
  std::optional<PoeActivationWorkflowUiModel> model_;
};

class PoeActivationWidget final : public SingleWriteWorkflowWidget {
  Q_OBJECT
public:
  PoeActivationWidget(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                      std::shared_ptr<DeviceViewAccess> access, std::optional<QString> title, std::function<void()> onClosed,
                      std::shared_ptr<cloud::LogSearchEventsService> logSearch = nullptr, QWidget* parent = nullptr);
  // Asks before the write: "Proceed" writes, "Cancel" only closes the question.
  void askToProceed();

protected:
  QWidget* firstScreenBody() override;
  std::vector<FooterButton> firstScreenButtons() override;
  WriteFlowRequest writeRequest() override;
  QWidget* successScreenBody() override;

private:
  PoeActivationCubit* typed_;
};

}  // namespace halvex::ui::workflows
