/*
 * Replaces the shell's outside services with objects that a caller steers and inspects. Screens
 * come in through the overridden methods, while the caller feeds the public subjects, presets
 * answers in fields and reads back counters and recorded calls. The classes do not know each
 * other, so a scenario that spans several of them, such as signing out and closing the USB
 * connection, has to be set up on each one.
 */
#pragma once
// Stand-ins of the services the shell's screens follow, for the gallery and the screen tests:
// each keeps what it is told and answers from fields the caller sets.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "application/cloud_communication/authentication_service.h"
#include "application/cloud_communication/cloud_services.h"
#include "application/cloud_communication/maintenance_notification_service.h"
#include "application/services/help_resources_service/help_resources_service.h"
#include "device_communication/connectivity/usb/qv_bus_addresser/qv_bus_addresser_handler.h"
#include "shared/base/url_launcher.h"
#include "shared/platform/window_manager.h"

namespace halvex::stand_ins {

// The version check's two streams, fed by the caller.
class VersionChecker final : public cloud::VersionCheckerService {
public:
  // Finds nothing by itself: a screen sees a result only when the caller adds one to `states`.
  QCoro::Task<void> checkForVersionUpdates() override { co_return; }
  Stream<cloud::AppVersionCheckerState> appVersionCheckerStateStream() override { return states.stream(); }
  Stream<cloud::AppVersionUpdateActions> appVersionUpdateActionsStream() override { return actions.stream(); }
  // The three choices only publish their action on one shared stream; no update is started and the
  // program does not exit.
  void updateApp() override { actions.add(cloud::AppVersionUpdateActions::update); }
  void exitApp() override { actions.add(cloud::AppVersionUpdateActions::exit); }
  void skipUpdate() override { actions.add(cloud::AppVersionUpdateActions::skip); }

  BroadcastSubject<cloud::AppVersionCheckerState> states;
  BroadcastSubject<cloud::AppVersionUpdateActions> actions;
};

// The base is written with its namespace because the plain name already means the class being
// declared.
class UrlLauncher final : public halvex::UrlLauncher {
public:
  QCoro::Task<bool> launch(std::string url) override {
    // Recorded before the answer is given, so launches answered with false are listed as well.
    opened.push_back(url);
    co_return answer;
  }
  // Independent of `answer`: an opener can be present while each launch still fails.
  bool hasOpener() const override { return openerInstalled; }
  std::vector<std::string> opened;
  bool answer = true;
  bool openerInstalled = true;
};

// The poller's reports, sent by the caller.
class MaintenanceService final : public cloud::MaintenanceNotificationService {
public:
  Subscription maintenanceNotificationStreamSubscription(
      std::function<void(const cloud::MaintenanceNotificationMessage&)> callback) override {
    // Listeners attach directly to the subject, so report() does not depend on initialize() having
    // run.
    return messages.stream().listen(std::move(callback));
  }
  QCoro::Task<void> initialize() override {
    ++initialized;
    co_return;
  }
  // Only counts; the subject stays open, and a report sent afterwards is still published.
  void dispose() override { ++disposed; }
  void report(cloud::CloudStatus status, std::string url) {
    messages.add(cloud::MaintenanceNotification{status, std::move(url)});
  }

  BroadcastSubject<cloud::MaintenanceNotificationMessage> messages;
  int initialized = 0;
  int disposed = 0;
};

// Only minimize() and restore() leave a trace in `calls`. No window state is modelled, so
// isMinimized() answers false even after minimize().
class WindowManager final : public halvex::WindowManager {
public:
  QCoro::Task<void> setTitle(std::string) override { co_return; }
  QCoro::Task<void> setMinimumSize(WindowSize) override { co_return; }
  // Hands back the size it was given, so the caller's own value decides the result.
  WindowSize getWindowSize(WindowSize size) override { return size; }
  QCoro::Task<void> minimize() override {
    calls.push_back("minimize");
    co_return;
  }
  QCoro::Task<void> restore() override {
    calls.push_back("restore");
    co_return;
  }
  QCoro::Task<bool> isMinimized() override { co_return false; }
  // The pointers are not owned, so a listener must remove itself before it is destroyed. Adding
  // one twice notifies it twice, while one removal drops both entries.
  void addListener(WindowManagerEventListener* l) override { listeners.push_back(l); }
  void removeListener(WindowManagerEventListener* l) override { std::erase(listeners, l); }
  void close() {
    // Walks a copy because a listener may remove itself inside the callback, which would
    // invalidate iteration over the member. With listeners A and B, B is still called after A
    // removes itself. It is also called if A removes B, so B must still exist then.
    for (auto* listener : std::vector<WindowManagerEventListener*>(listeners)) listener->onWindowClose();
  }

  std::vector<std::string> calls;
  std::vector<WindowManagerEventListener*> listeners;
};

// Signed in or out as the caller says.
class Authentication final : public cloud::AuthenticationService {
public:
  // Accepts any credentials but leaves `users` alone: the session starts only when the caller runs
  // signIn().
  QCoro::Task<Result<bool, cloud::AuthenticationError>> authenticate(std::string, std::string) override {
    co_return Result<bool, cloud::AuthenticationError>::success(true);
  }
  // Two optionals are nested here: the outer says whether the subject holds a value, the inner
  // whether a user is signed in. value_or() folds a missing outer value into signed out.
  QCoro::Task<bool> isAuthenticated() override { co_return users.valueOrNull().value_or(std::nullopt).has_value(); }
  QCoro::Task<void> revokeAuthentication() override {
    // Counts every call, including one made while nobody is signed in.
    ++revocations;
    users.add(std::nullopt);
    co_return;
  }
  QCoro::Task<std::optional<cloud::HalvexCloudUserDto>> getUser() override {
    co_return users.valueOrNull().value_or(std::nullopt);
  }
  Stream<std::optional<cloud::HalvexCloudUserDto>> userStream() override { return users.stream(); }
  void signIn() { users.add(cloud::HalvexCloudUserDto{"user-1", "Ina", "Staller", true, "en", "installer@example.com", {}}); }

  // Seeded with no user, so the object starts signed out.
  BehaviorSubject<std::optional<cloud::HalvexCloudUserDto>> users{std::nullopt};
  int revocations = 0;
};

class HelpResources final : public app_configuration::HelpResourcesService {
public:
  explicit HelpResources(std::set<app_configuration::HelpResourceType> available) : available_(std::move(available)) {}
  QCoro::Task<bool> launchHelpResource(app_configuration::HelpResourceType type) override {
    // Availability is not consulted: a resource outside the set is recorded too, and the result is
    // `opens`.
    launched.push_back(type);
    co_return opens;
  }
  QCoro::Task<bool> helpResourceAvailable(app_configuration::HelpResourceType type) override {
    co_return available_.count(type) > 0;
  }
  QCoro::Task<std::optional<std::string>> uriForHelpResource(app_configuration::HelpResourceType type) override {
    if (!available_.count(type)) co_return std::nullopt;
    // The address ends in the enum's number, so each type gets a distinct one; a type with value 2
    // ends in "resource-2".
    co_return "https://help.example/resource-" + std::to_string(static_cast<int>(type));
  }
  std::vector<app_configuration::HelpResourceType> launched;
  bool opens = true;

private:
  std::set<app_configuration::HelpResourceType> available_;
};

// Counts the closes of the USB connection.
class UsbConnection final : public usb::UsbConnectionCloser {
public:
  QCoro::Task<void> close() override {
    ++closes;
    co_return;
  }
  int closes = 0;
};

}  // namespace halvex::stand_ins
