#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/workflows/mid/workflow_screen_parts.h"
#include "ui/workflows/trivex/trivex_commissioning_cubit.h"

namespace halvex::ui::workflows {
class ViewPopup;
}

namespace halvex::trivex {

struct TrivexActions {
  // The card's title and the chosen application.
  std::function<void(const TrivexApplicationSelectionConfigurationUiModel&, const TrivexApplicationUiModel&)> onApplication;
  std::function<void(const DisplayParameter&, const std::string&)> onPropertyChanged;
  std::function<void()> onConfigureAll, onWrite, onBack, onFinish;
  std::function<QWidget*(const TrivexCommissioningState&)> deviceFlow;  // the device view's read or write flow
  units::UnitSettings unitSettings{};  // the user's units, in which the cards show and take numbers
};

QWidget* trivexScreen(const ui_library::Theme& theme, const l10n::AppLocalizations& t, const TrivexCommissioningState& state,
                      const TrivexActions& actions);

class TrivexCommissioningView : public ui::workflow_parts::StateView {
public:
  TrivexCommissioningView(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                          std::shared_ptr<TrivexCommissioningCubit> cubit, std::function<void()> close,
                          std::function<QWidget*(const TrivexCommissioningState&)> deviceFlow = {}, QWidget* parent = nullptr);
  const std::shared_ptr<TrivexCommissioningCubit>& cubit() const { return cubit_; }

private:
  std::shared_ptr<TrivexCommissioningCubit> cubit_;
  std::shared_ptr<ui::workflows::ViewPopup> popup_;  // the warning and discard questions
};

}  // namespace halvex::trivex
