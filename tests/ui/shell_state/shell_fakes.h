/*
 * Test doubles for the services that the shell talks to, working in memory without network,
 * browser or real window. The version checker and the maintenance service pass on what is put into
 * their public subjects, while the URL launcher and the window manager write down what they were
 * asked to do. The coroutine methods finish without suspending, so their effect is in place once
 * the body has run.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "application/cloud_communication/cloud_services.h"
#include "application/cloud_communication/maintenance_notification_service.h"
#include "shared/base/url_launcher.h"
#include "shared/platform/window_manager.h"

namespace halvex::test {

// The version check's two streams, fed by the test.
class FakeVersionChecker final : public cloud::VersionCheckerService {
public:
  QCoro::Task<void> checkForVersionUpdates() override { co_return; }
  Stream<cloud::AppVersionCheckerState> appVersionCheckerStateStream() override { return states.stream(); }
  Stream<cloud::AppVersionUpdateActions> appVersionUpdateActionsStream() override { return actions.stream(); }
  // This and the next two methods answer on the same stream that a test can feed directly, so
  // listeners cannot tell a call from an action added by hand.
  void updateApp() override { actions.add(cloud::AppVersionUpdateActions::update); }
  void exitApp() override { actions.add(cloud::AppVersionUpdateActions::exit); }
  void skipUpdate() override { actions.add(cloud::AppVersionUpdateActions::skip); }

  BroadcastSubject<cloud::AppVersionCheckerState> states;
  BroadcastSubject<cloud::AppVersionUpdateActions> actions;
};

class RecordingUrlLauncher final : public UrlLauncher {
public:
  QCoro::Task<bool> launch(std::string url) override {
    // The address is recorded whatever the answer is, so a launch that is set to fail still shows
    // up in the list.
    opened.push_back(url);
    co_return answer;
  }
  std::vector<std::string> opened;
  bool answer = true;
};

// The poller's reports, sent by the test.
class FakeMaintenanceService final : public cloud::MaintenanceNotificationService {
public:
  Subscription maintenanceNotificationStreamSubscription(
      std::function<void(const cloud::MaintenanceNotificationMessage&)> callback) override {
    return messages.stream().listen(std::move(callback));
  }
  QCoro::Task<void> initialize() override {
    ++initialized;
    co_return;
  }
  void dispose() override { ++disposed; }
  // Reaches the callbacks registered through the subscription method above, because both use the
  // same subject.
  void report(cloud::CloudStatus status, std::string url) {
    messages.add(cloud::MaintenanceNotification{status, std::move(url)});
  }

  BroadcastSubject<cloud::MaintenanceNotificationMessage> messages;
  int initialized = 0;
  int disposed = 0;
};

class RecordingWindowManager final : public WindowManager {
public:
  QCoro::Task<void> setTitle(std::string) override { co_return; }
  QCoro::Task<void> setMinimumSize(WindowSize) override { co_return; }
  WindowSize getWindowSize(WindowSize size) override { return size; }
  QCoro::Task<void> minimize() override {
    calls.push_back("minimize");
    co_return;
  }
  QCoro::Task<void> restore() override {
    calls.push_back("restore");
    co_return;
  }
  // Stays false even after minimize(); only the calls list tells what happened.
  QCoro::Task<bool> isMinimized() override { co_return false; }
  void addListener(WindowManagerEventListener* l) override { listeners.push_back(l); }
  // Drops every entry equal to the pointer, so a listener added twice is gone after one removal,
  // and an unknown one changes nothing.
  void removeListener(WindowManagerEventListener* l) override { std::erase(listeners, l); }

  std::vector<std::string> calls;
  std::vector<WindowManagerEventListener*> listeners;
};

}  // namespace halvex::test
