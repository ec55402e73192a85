#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/workflows/mid/mid_activation_cubit.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "ui/workflows/mid/workflow_screen_parts.h"

namespace halvex::mid {

// What the MID activation screens call.
struct MidActivationActions {
  std::function<void(const DisplayParameter&, const std::string&)> onPropertyChanged;
  std::function<void()> onContinue, onToggleTerms, onBack, onFinish, onGenerateReport;
  // The embedded write or read flow of the device view, when there is one.
  std::function<QWidget*(const MidActivationState&)> deviceFlow;
  units::UnitSettings unitSettings{};  // the user's units, in which the cards show and take numbers
};

QWidget* midActivationScreen(const ui_library::Theme& theme, const l10n::AppLocalizations& t, const MidActivationState& state,
                             const MidActivationActions& actions);

// The MID activation workflow's page: its screens follow the state holder. "Generate report"
// closes it and then runs `afterReportAsked`.
class MidActivationView : public ui::workflow_parts::StateView {
public:
  MidActivationView(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                    std::shared_ptr<MidActivationCubit> cubit, std::function<void()> close,
                    std::function<QWidget*(const MidActivationState&)> deviceFlow = {},
                    std::function<void()> afterReportAsked = {}, QWidget* parent = nullptr);

  const std::shared_ptr<MidActivationCubit>& cubit() const { return cubit_; }

private:
  std::shared_ptr<MidActivationCubit> cubit_;
  ui::workflows::ViewPopup questions_;
};

}  // namespace halvex::mid
