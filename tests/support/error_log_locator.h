#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "infrastructure/storage/local_settings.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "support/debug_settings_on_file.h"
#include "support/event_loop.h"
#include "ui/error_log/error_log_handler.h"

namespace halvex::test {

// The global locator with the settings file of the test's TempHome, the real debug settings over
// it and the program's error log handler, found by the flows as the program's flows find it.
// The handler is wrapped so that a test knows when a call has finished, shown or not.
class ErrorLogLocator {
public:
  ErrorLogLocator() {
    ioc::ServiceCollection services;
    services.addSingletonFactory<storage::StoragePathProvider>(
        [] { return std::make_shared<storage::StoragePathProviderLinux>("", "Ovrella"); });
    storage::addLocalSettingsAsync(services);
    settings::addSettingsRepository(services);
    services.addSingletonFactory<settings::DebugSettingsService>([] { return debugSettingsOnFile(); });
    services.addSingletonFactoryWithDependencies<ui::ErrorLogHandler>([this](ioc::ServiceProvider& locator) {
      auto handler = std::make_shared<Watched>(std::make_shared<ui::ErrorLogHandlerImpl>(
          locator.get<settings::DebugSettingsService>(), std::make_shared<NoLogSwitch>(), std::chrono::milliseconds(10)));
      watched_ = handler;
      return handler;
    });
    ioc::setServiceLocator(services.buildServiceLocator());
    shownSubscription_ = ioc::serviceLocator()->get<ui::ErrorLogHandler>()->errorLogStream().listen(
        [this](const ui::ErrorLogData&) { ++shown; });
  }
  ~ErrorLogLocator() {
    shownSubscription_.cancel();
    ioc::setServiceLocator(nullptr);
  }

  // Debug mode and file logging on, and the option as given.
  void setShowLogOnErrors(bool on) {
    auto debug = ioc::serviceLocator()->get<settings::DebugSettingsService>();
    runTask(debug->setDebugMode(true));
    runTask(debug->setLogToFiles(true));
    runTask(debug->setShowLogOnErrors(on));
  }
  // Waits until `calls` calls of the handler have finished.
  bool callsFinished(int calls) const {
    return processEventsUntil([&] { return watched_->finished >= calls; }, std::chrono::seconds(5));
  }
  int calls() const { return watched_->calls; }
  // Meets a failure with the option off, then on (`failOnce` makes it and waits for the failed
  // state): the handler is asked each time and shows the log only when the option is on.
  void expectShownOnlyWhenAsked(const std::function<void()>& failOnce) {
    const struct {
      bool option;
      int shownAfter;
    } cases[] = {{false, 0}, {true, 1}};
    int asked = calls();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.option ? "option on" : "option off");
      setShowLogOnErrors(c.option);
      failOnce();
      ASSERT_TRUE(callsFinished(++asked));
      EXPECT_EQ(shown, c.shownAfter);
    }
  }

  int shown = 0;

private:
  class Watched final : public ui::ErrorLogHandler, public std::enable_shared_from_this<Watched> {
  public:
    explicit Watched(std::shared_ptr<ui::ErrorLogHandler> inner) : inner_(std::move(inner)) {}
    void reportErrorLog(std::string title, std::string log) override { inner_->reportErrorLog(title, log); }
    QCoro::Task<void> showLogOnErrors() override {
      auto self = shared_from_this();
      ++calls;
      auto inner = inner_;
      co_await inner->showLogOnErrors();
      ++finished;
    }
    Stream<ui::ErrorLogData> errorLogStream() override { return inner_->errorLogStream(); }
    int calls = 0, finished = 0;

  private:
    std::shared_ptr<ui::ErrorLogHandler> inner_;
  };

  std::shared_ptr<Watched> watched_;
  Subscription shownSubscription_;
};

}  // namespace halvex::test
