#pragma once
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/overlays/halvex_popup.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/async/stream.h"
#include "ui/authentication/authentication_cubit.h"

namespace halvex::ui_library {
class HalvexButton;
}

namespace halvex::ui {

// Who is signed in, with "Log out" (asking first when queued reports would be deleted); the
// sign-in section while nobody is signed in. Sign-out problems and forced sign-outs are toasts.
class UserAccountCard final : public QWidget {
  Q_OBJECT
public:
  using SectionFactory = std::function<QWidget*()>;
  UserAccountCard(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                  std::shared_ptr<AuthenticationCubit> authentication, SectionFactory signInSection,
                  QWidget* parent = nullptr);
  ~UserAccountCard() override;
  ui_library::HalvexButton* logoutButton() const { return logout_; }
  ui_library::HalvexPopup* popup() const { return popup_.get(); }
  ui_library::HalvexToast& toast();

private:
  void rebuild(const AuthenticationState& state);
  void react(const AuthenticationState& previous, const AuthenticationState& state);
  void showLogoutDialog(int pendingReports);

  ui_library::Theme theme_;
  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::shared_ptr<AuthenticationCubit> authentication_;
  SectionFactory signInSection_;
  QWidget* content_ = nullptr;
  ui_library::HalvexButton* logout_ = nullptr;
  std::unique_ptr<ui_library::HalvexPopup> popup_;
  std::unique_ptr<ui_library::HalvexToast> toast_;
  AuthenticationState shown_;
  bool built_ = false;
  Subscription states_;
};

}  // namespace halvex::ui
