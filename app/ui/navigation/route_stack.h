#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/async/completer.h"
#include "shared/async/stream.h"

namespace halvex::ui {

// A route's arguments, in the fixed order the route's table names.
using RouteArguments = std::vector<std::any>;

struct Route {
  std::uint64_t id = 0;
  std::string name;
  RouteArguments arguments;
  // Asked before a back action pops the route; false keeps it.
  std::function<bool()> canPop;
};

// Told of every push and pop, in the order they happen.
class NavigatorObserver {
public:
  virtual ~NavigatorObserver() = default;
  virtual void didPush(const Route& route, const Route* previous) = 0;
  virtual void didPop(const Route& route, const Route* previous) = 0;
};

// One tab's navigation stack, widget-free: the navigator view shows its top route and keeps a
// page per route. The stack outlives any view that shows it, so a rebuilt view keeps the stack.
class RouteStack {
public:
  enum class ChangeKind { push, pop, replace };
  struct Change {
    ChangeKind kind;
    Route route;  // the pushed or popped route
  };

  explicit RouteStack(std::string debugLabel);
  ~RouteStack();

  const std::string& debugLabel() const { return debugLabel_; }
  const std::vector<Route>& routes() const { return routes_; }
  const Route* top() const { return routes_.empty() ? nullptr : &routes_.back(); }
  std::vector<std::string> routeNames() const;

  // An unnamed route is refused (logged, nothing pushed); its future completes at once.
  // The future completes when the route leaves the stack.
  Future<void> pushNamed(const std::string& name, RouteArguments arguments = {});
  // Replaces the top route (the replaced one counts as popped).
  Future<void> pushReplacementNamed(const std::string& name, RouteArguments arguments = {});
  bool canPop() const { return routes_.size() > 1; }
  // Pops the top route unless it is the first one; false when nothing was popped.
  bool pop();
  // Pops like a back action: the route's own veto and the showing view's guard are asked first.
  bool maybePop();
  // The view that shows the stack may keep its page from a back action (a page in the middle of
  // device communication); the owner clears its own guard only.
  void setPopGuard(const void* owner, std::function<bool()> guard);
  void clearPopGuard(const void* owner);
  // Pops until the top route has that name (or only the first route is left).
  void popUntilNamed(const std::string& name);

  void addObserver(NavigatorObserver* observer);
  void removeObserver(NavigatorObserver* observer);
  Stream<Change> changes() const { return changes_.stream(); }

private:
  Future<void> push(Route route, bool replace);
  void popTop();

  std::string debugLabel_;
  std::vector<Route> routes_;
  std::vector<std::pair<std::uint64_t, Completer<void>>> popped_;
  std::vector<NavigatorObserver*> observers_;
  BroadcastSubject<Change> changes_;
  std::uint64_t nextId_ = 1;
  const void* popGuardOwner_ = nullptr;
  std::function<bool()> popGuard_;
};

}  // namespace halvex::ui
