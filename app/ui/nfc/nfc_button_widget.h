#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "ui/nfc/nfc_button_cubit.h"

namespace halvex::ui_library {
class HalvexButton;
}

namespace halvex::ui {

// "NFC is disabled": "Settings" runs `onSettings` (the dialog stays), "Cancel" runs `onCancel`.
ui_library::HalvexDialog* makeNfcOffDialog(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                           const std::string& appName, std::function<void()> onSettings,
                                           std::function<void()> onCancel);

// The "NFC" button: shown while the platform has NFC at all; a press with NFC on runs `onReady`,
// with NFC off it shows the NFC-off dialog.
class NfcButtonWidget final : public QWidget {
  Q_OBJECT
public:
  NfcButtonWidget(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts, bool isPrimary,
                  bool isDisabled, std::function<void()> onReady, std::shared_ptr<NfcButtonCubit> cubit = nullptr,
                  QWidget* parent = nullptr);
  ~NfcButtonWidget() override;

  ui_library::HalvexButton* button() const { return button_; }
  NfcButtonCubit& cubit() const { return *cubit_; }
  bool isShowingDialog() const { return popup_ && popup_->isShown(); }

private:
  void onState(const NfcButtonState& state);
  ui_library::HalvexPopup& popup();

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::function<void()> onReady_;
  std::shared_ptr<NfcButtonCubit> cubit_;
  ui_library::HalvexButton* button_;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  NfcAvailability shownFor_;
  Subscription subscription_;
};

}  // namespace halvex::ui
