#pragma once
#include <memory>
#include <optional>

#include "application/cloud_communication/authentication_service.h"
#include "ui/navigation/navigator_view.h"
#include "ui/navigation/route_stack.h"
#include "ui/screen_layout/navigation_cubit.h"

namespace halvex::ui {

// Adds the sign-in and registration routes to a tab: the tab navigation is locked while "/login"
// is open, and a signed-in user closes "/login" routes on top (a registration above stays).
class AuthenticationNavigator final : public NavigatorObserver {
public:
  AuthenticationNavigator(RouteStack& stack, std::shared_ptr<NavigationCubit> navigation,
                          Stream<std::optional<cloud::HalvexCloudUserDto>> users);
  ~AuthenticationNavigator() override;
  AuthenticationNavigator(const AuthenticationNavigator&) = delete;
  AuthenticationNavigator& operator=(const AuthenticationNavigator&) = delete;

  void didPush(const Route& route, const Route* previous) override;
  void didPop(const Route& route, const Route* previous) override;

  // The routes "/login" and "/register" first, then the tab's own.
  static RouteBuilder routes(RouteBuilder login, RouteBuilder registration, RouteBuilder tab);

private:
  RouteStack& stack_;
  std::shared_ptr<NavigationCubit> navigation_;
  Subscription users_;
};

}  // namespace halvex::ui
