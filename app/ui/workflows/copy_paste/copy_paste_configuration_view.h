/*
 * Declares the copy-paste screens in two layers: copyPasteScreen builds one from a state and a set
 * of callbacks, and the view connects those callbacks to a cubit that it shares with its creator.
 */
#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/workflows/copy_paste/copy_paste_configuration_cubit.h"
#include "ui/workflows/mid/workflow_screen_parts.h"

namespace halvex::ui::workflows {
// A forward declaration is enough for the shared_ptr member; the full type is needed where the
// popup is created.
class ViewPopup;
}

namespace halvex::copy_paste {

struct CopyPasteActions {
  std::function<void(const DisplayParameter&, bool)> onSelectionChanged;
  std::function<void(const DisplayParameter&, const std::string&)> onPropertyChanged;
  std::function<void()> onContinue, onRevert, onWrite, onBack, onFinish;
  // When empty, the writing screen shows a progress or error message instead.
  std::function<QWidget*(const CopyPasteConfigurationState&)> writeFlow;  // the device view's, when there is one
  units::UnitSettings unitSettings{};  // the user's units, in which the cards show and take numbers
};

QWidget* copyPasteScreen(const ui_library::Theme& theme, const l10n::AppLocalizations& t,
                         const CopyPasteConfigurationState& state, const CopyPasteActions& actions);

class CopyPasteConfigurationView : public ui::workflow_parts::StateView {
public:
  // `close` runs on finish and when the user leaves from the select screen, there after the cancel
  // event is submitted.
  CopyPasteConfigurationView(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                             std::shared_ptr<CopyPasteConfigurationCubit> cubit, std::function<void()> close,
                             std::function<QWidget*(const CopyPasteConfigurationState&)> writeFlow = {},
                             QWidget* parent = nullptr);

  const std::shared_ptr<CopyPasteConfigurationCubit>& cubit() const { return cubit_; }

private:
  std::shared_ptr<CopyPasteConfigurationCubit> cubit_;
  std::shared_ptr<ui::workflows::ViewPopup> popup_;  // the discard question
};

}  // namespace halvex::copy_paste
