/*
 * Declares the view of the ownership workflow together with the function that builds its screens.
 * Screen building is kept apart from the cubit: ownershipScreen() sees only a state and the
 * callbacks in OwnershipActions, and the view binds those callbacks to its cubit.
 */
#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations_delegate.h"
#include "ui/workflows/mid/workflow_screen_parts.h"
#include "ui/workflows/ownership/manage_digital_ownership_cubit.h"

namespace halvex::ownership {

struct OwnershipActions {
  std::function<void(ClaimTransfer)> onOption;
  std::function<void(const std::string&)> onOwnerId;
  std::function<void(bool)> onWithData;
  std::function<void()> onContinue, onBack, onFinish;
  // When empty, ownershipScreen() shows its own progress or error message while the device is
  // read.
  std::function<QWidget*(const ManageDigitalOwnershipState&)> readFlow;  // the device view's, when there is one
};

// True when the transfer screen already shows the new state: only the typed receiver changed.
bool onlyTheReceiverChanged(const ManageDigitalOwnershipState& before, const ManageDigitalOwnershipState& after);

// Returns a newly built widget on each call and keeps nothing between calls.
QWidget* ownershipScreen(const ui_library::Theme& theme, const l10n::AppLocalizations& t,
                         const ManageDigitalOwnershipState& state, const OwnershipActions& actions);

class ManageDigitalOwnershipView : public ui::workflow_parts::StateView {
public:
  ManageDigitalOwnershipView(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                             std::shared_ptr<ManageDigitalOwnershipCubit> cubit, std::function<void()> close,
                             std::function<QWidget*(const ManageDigitalOwnershipState&)> readFlow = {},
                             QWidget* parent = nullptr);
  const std::shared_ptr<ManageDigitalOwnershipCubit>& cubit() const { return cubit_; }

private:
  // Shared ownership keeps the cubit alive for the callbacks, which refer to it by plain pointer.
  std::shared_ptr<ManageDigitalOwnershipCubit> cubit_;
};

}  // namespace halvex::ownership
