#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "shared/async/stream.h"

namespace halvex::ioc {
class ServiceCollection;
}
namespace halvex::settings {
class DebugSettingsService;
}
namespace halvex::logging {
class LogToFilesUseCase;
}

namespace halvex::ui {

// The log shown after an error when the debug option asks for it.
struct ErrorLogData {
  std::uint64_t id = 0;  // each report is new, even with the same text
  std::string title;
  std::string logsOnErrorLogScreen;  // the last lines of today's log file
  std::string path;                  // the full path of that file
  bool operator==(const ErrorLogData&) const = default;
  // "ErrorLogData(logsOnErrorLogScreen: ..., path: ...)"
  std::string toString() const;
};

// Where device screens report an error log for the main screen to show.
class ErrorLogHandler {
public:
  virtual ~ErrorLogHandler() = default;
  virtual void reportErrorLog(std::string title, std::string log) = 0;
  // After a device-link failure: when the debug settings ask for it, waits for the failure's own
  // lines to reach the file and publishes the end of today's log. Callers do not wait for it.
  virtual QCoro::Task<void> showLogOnErrors() = 0;
  // Listeners get the reports made after they listen.
  virtual Stream<ErrorLogData> errorLogStream() = 0;
};

class ErrorLogHandlerImpl final : public ErrorLogHandler {
public:
  // Without the settings and the log file nothing is shown on errors (screens on their own).
  ErrorLogHandlerImpl() = default;
  ErrorLogHandlerImpl(std::shared_ptr<settings::DebugSettingsService> debugSettings,
                      std::shared_ptr<logging::LogToFilesUseCase> logToFiles,
                      std::chrono::milliseconds wait = std::chrono::milliseconds(500));
  ~ErrorLogHandlerImpl() override;

  void reportErrorLog(std::string title, std::string log) override;
  QCoro::Task<void> showLogOnErrors() override;
  Stream<ErrorLogData> errorLogStream() override { return subject_.stream(); }

private:
  void publish(std::string title, std::string log, std::string path);

  std::shared_ptr<settings::DebugSettingsService> debugSettings_;
  std::shared_ptr<logging::LogToFilesUseCase> logToFiles_;
  std::chrono::milliseconds wait_{500};
  std::uint64_t lastId_ = 0;
  BroadcastSubject<ErrorLogData> subject_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void addErrorLogHandler(ioc::ServiceCollection& services);

// What a device flow calls after a failure: the locator's handler, not awaited; none when no
// handler is registered (screens on their own).
std::function<void()> showLogOnErrorsFromLocator();

}  // namespace halvex::ui
