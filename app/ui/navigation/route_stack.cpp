/*
 * Holds the routes of one navigation stack and reports each change in two ways: direct calls to
 * the observers, then an event on the change stream. Pushes and replacements run through push,
 * pops through popTop, so the order of these reports is set in those two places. Each route's id
 * links it to a completer in popped_, which completes the future its pusher holds once the route
 * has gone.
 */
#include "ui/navigation/route_stack.h"

#include <algorithm>

#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui {

RouteStack::RouteStack(std::string debugLabel) : debugLabel_(std::move(debugLabel)) {
  Route first{nextId_++, "/", {}, {}};
  routes_.push_back(first);
  popped_.emplace_back(first.id, Completer<void>());
}

// Futures of routes still on the stack complete here, so that nobody waits for a pop that can no
// longer come.
RouteStack::~RouteStack() {
  for (auto& [id, completer] : popped_) {
    if (!completer.isCompleted()) completer.complete();
  }
  changes_.close();
}

std::vector<std::string> RouteStack::routeNames() const {
  std::vector<std::string> names;
  for (const auto& route : routes_) names.push_back(route.name);
  return names;
}

Future<void> RouteStack::pushNamed(const std::string& name, RouteArguments arguments) {
  return push(Route{0, name, std::move(arguments), {}}, false);
}

Future<void> RouteStack::pushReplacementNamed(const std::string& name, RouteArguments arguments) {
  return push(Route{0, name, std::move(arguments), {}}, true);
}

Future<void> RouteStack::push(Route route, bool replace) {
  if (route.name.empty()) {
    logging::LoggerFactoryInstance::getLoggerByName("NavigatorScope")->warning("Anonymous route called.");
    Completer<void> refused;
    refused.complete();
    return refused.future();
  }
  // Callers pass id 0; the real one comes from a growing counter, so two routes with the same name
  // still find their own completers.
  route.id = nextId_++;
  Completer<void> completer;
  popped_.emplace_back(route.id, completer);
  // popTop skips the canPop check, so even the first route can be replaced: with just "/" on the
  // stack it becomes empty for a moment, and didPush then gets a null previous route.
  if (replace && !routes_.empty()) popTop();
  const Route* previous = top();
  // A copy is needed because push_back may reallocate routes_ and leave the pointer dangling.
  std::optional<Route> previousCopy = previous ? std::optional<Route>(*previous) : std::nullopt;
  routes_.push_back(route);
  // Iterates over a copy, so an observer may add or remove observers during the call.
  for (auto* observer : std::vector<NavigatorObserver*>(observers_)) {
    observer->didPush(route, previousCopy ? &*previousCopy : nullptr);
  }
  changes_.add(Change{replace ? ChangeKind::replace : ChangeKind::push, route});
  return completer.future();
}

bool RouteStack::pop() {
  if (!canPop()) return false;
  popTop();
  return true;
}

bool RouteStack::maybePop() {
  if (!canPop()) return false;
  if (routes_.back().canPop && !routes_.back().canPop()) return false;
  if (popGuard_ && !popGuard_()) return false;
  return pop();
}

void RouteStack::setPopGuard(const void* owner, std::function<bool()> guard) {
  popGuardOwner_ = owner;
  popGuard_ = std::move(guard);
}

void RouteStack::clearPopGuard(const void* owner) {
  if (popGuardOwner_ != owner) return;
  popGuardOwner_ = nullptr;
  popGuard_ = nullptr;
}

// Asks neither the route's veto nor the guard. An unknown name empties the stack down to its first
// route.
void RouteStack::popUntilNamed(const std::string& name) {
  while (canPop() && routes_.back().name != name) popTop();
}

void RouteStack::popTop() {
  Route route = routes_.back();
  routes_.pop_back();
  const Route* previous = top();
  for (auto* observer : std::vector<NavigatorObserver*>(observers_)) observer->didPop(route, previous);
  changes_.add(Change{ChangeKind::pop, route});
  auto it = std::find_if(popped_.begin(), popped_.end(), [&](const auto& entry) { return entry.first == route.id; });
  if (it != popped_.end()) {
    auto completer = it->second;
    // The entry is erased before completing, so code that reacts to the future by pushing or
    // popping cannot invalidate the iterator.
    popped_.erase(it);
    completer.complete();
  }
}

void RouteStack::addObserver(NavigatorObserver* observer) { observers_.push_back(observer); }

void RouteStack::removeObserver(NavigatorObserver* observer) { std::erase(observers_, observer); }

}  // namespace halvex::ui
