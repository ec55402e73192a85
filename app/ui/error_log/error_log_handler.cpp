/*
 * Publishes error logs as numbered events on a broadcast stream. A report either arrives complete
 * through reportErrorLog() or is gathered by showLogOnErrors(), which asks the debug setting,
 * waits, and reads the log text and file path; both end in publish(). That coroutine can outlive
 * the handler, so it works on local copies and checks a shared flag before it uses the object
 * again.
 */
#include "ui/error_log/error_log_handler.h"

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/use_cases/log_to_files_use_case.h"

namespace halvex::ui {

std::string ErrorLogData::toString() const {
  return "ErrorLogData(logsOnErrorLogScreen: " + logsOnErrorLogScreen + ", path: " + path + ")";
}

ErrorLogHandlerImpl::ErrorLogHandlerImpl(std::shared_ptr<settings::DebugSettingsService> debugSettings,
                                         std::shared_ptr<logging::LogToFilesUseCase> logToFiles,
                                         std::chrono::milliseconds wait)
    : debugSettings_(std::move(debugSettings)), logToFiles_(std::move(logToFiles)), wait_(wait) {}

// Running coroutines hold their own reference to this flag, so they can still read it after the
// handler is gone.
ErrorLogHandlerImpl::~ErrorLogHandlerImpl() { *alive_ = false; }

void ErrorLogHandlerImpl::reportErrorLog(std::string title, std::string log) {
  publish(std::move(title), std::move(log), "");
}

void ErrorLogHandlerImpl::publish(std::string title, std::string log, std::string path) {
  // The counter rises before use, so the first report has id 1, and two reports with the same text
  // compare unequal.
  subject_.add(ErrorLogData{++lastId_, std::move(title), std::move(log), std::move(path)});
}

QCoro::Task<void> ErrorLogHandlerImpl::showLogOnErrors() {
  auto alive = alive_;
  if (!debugSettings_ || !logToFiles_) co_return;
  // Local copies keep both services alive across the suspensions below, even if the handler is
  // destroyed meanwhile.
  auto settings = debugSettings_;
  auto files = logToFiles_;
  auto asking = settings->getShowLogOnErrors();
  const bool show = co_await std::move(asking);
  if (!show || !*alive) co_return;
  // The failure's own lines are written by the log worker shortly after it.
  co_await delay(wait_);
  if (!*alive) co_return;
  auto reading = files->readLogFile();
  std::string log = co_await std::move(reading);
  auto locating = files->getFilePath();
  std::string path = co_await std::move(locating);
  // The two reads before this use only locals, so one check after them is enough before publish()
  // touches the members.
  if (*alive) publish("", std::move(log), std::move(path));
}

void addErrorLogHandler(ioc::ServiceCollection& services) {
  services.addSingletonFactoryWithDependencies<ErrorLogHandler>([](ioc::ServiceProvider& locator) {
    try {
      return std::make_shared<ErrorLogHandlerImpl>(locator.get<settings::DebugSettingsService>(),
                                                   locator.get<logging::LogToFilesUseCase>());
    } catch (const std::exception&) {
      // A locator without logging or settings (screens on their own): reports only.
      return std::make_shared<ErrorLogHandlerImpl>();
    }
  });
}

std::function<void()> showLogOnErrorsFromLocator() {
  // Asked first, so that serviceLocator() is only called when a locator exists. Callers must test
  // the returned function, which may be empty.
  if (!ioc::hasServiceLocator()) return nullptr;
  auto locator = ioc::serviceLocator();
  if (!locator->isRegistered<ErrorLogHandler>()) return nullptr;
  auto handler = locator->get<ErrorLogHandler>();
  // The returned function shares ownership of the handler, so it can be stored and called later.
  return [handler] { fireAndForget(handler->showLogOnErrors()); };
}

}  // namespace halvex::ui
