/*
 * Ties the "/login" route to the tab bar and to the user stream. As an observer of the route stack
 * it locks the tabs on a push of "/login" and unlocks them on its pop; a newly reported user pops
 * that route, which leads back through didPop.
 */
#include "ui/authentication/authentication_navigator.h"

namespace halvex::ui {

namespace {
constexpr const char* kLogin = "/login";
constexpr const char* kRegister = "/register";
}  // namespace

AuthenticationNavigator::AuthenticationNavigator(RouteStack& stack, std::shared_ptr<NavigationCubit> navigation,
                                                 Stream<std::optional<cloud::HalvexCloudUserDto>> users)
    : stack_(stack), navigation_(std::move(navigation)) {
  stack_.addObserver(this);
  std::optional<cloud::HalvexCloudUserDto> last;
  bool first = true;
  users_ = users.listen([this, last, first](const std::optional<cloud::HalvexCloudUserDto>& user) mutable {
    // The first event counts as a change even when it equals the empty initial value; a repeat of
    // the same user pops nothing.
    const bool changed = first || user != last;
    first = false;
    last = user;
    if (!changed || !user) return;
    // Stops at the first other route, or when a pop is refused, which would otherwise loop
    // forever.
    while (stack_.top() && stack_.top()->name == kLogin && stack_.pop()) {
    }
  });
}

AuthenticationNavigator::~AuthenticationNavigator() {
  users_.cancel();
  stack_.removeObserver(this);
}

void AuthenticationNavigator::didPush(const Route& route, const Route*) {
  if (route.name == kLogin && navigation_) navigation_->setTabNavigationBarDisabled(true);
}

void AuthenticationNavigator::didPop(const Route& route, const Route*) {
  if (route.name == kLogin && navigation_) navigation_->setTabNavigationBarDisabled(false);
}

RouteBuilder AuthenticationNavigator::routes(RouteBuilder login, RouteBuilder registration, RouteBuilder tab) {
  return [login = std::move(login), registration = std::move(registration), tab = std::move(tab)](
             const std::string& name, const RouteArguments& arguments) -> QWidget* {
    if (name == kLogin && login) return login(name, arguments);
    if (name == kRegister && registration) return registration(name, arguments);
    // A missing sign-in or registration builder also falls through to the tab's own.
    return tab ? tab(name, arguments) : nullptr;
  };
}

}  // namespace halvex::ui
