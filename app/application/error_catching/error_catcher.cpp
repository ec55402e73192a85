#include "application/error_catching/error_catcher.h"

#include <QString>
#include <QtGlobal>

#include "application/error_catching/rendering_error_hook.h"
#include "application/app_shell/app_shell.h"
#include "shared/async/handler_slot.h"
#include "shared/async/post.h"
#include "shared/async/tasks.h"
#include "shared/async/uncaught.h"
#include "shared/base/stack_trace.h"
#include "shared/exceptions/halvex_exception.h"
#include "shared/exceptions/thrown.h"

namespace halvex::error_catching {
namespace {

constexpr const char* kPlatformHookMessage = "unhandled error caught in platform error hook";
constexpr const char* kGuardedBodyMessage = "guarded function body threw an unhandled object";

QtMessageHandler gPreviousMessageHandler = nullptr;
HandlerSlot<std::function<void(const std::string&)>> gOnCriticalMessage;
thread_local bool tInMessageHook = false;

// A HalvexError is taken as it is; anything else becomes an UncategorizedError around it.
std::exception_ptr mapToHalvexError(const std::exception_ptr& object, const std::string& message) {
  if (isThrownOfType<HalvexError>(object)) return object;
  return std::make_exception_ptr(UncategorizedError(message, object));
}

std::string trimEnd(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// Hooks may fire on any worker; reporting runs on the main one.
void onMainWorker(QObject* mainContext, std::function<void()> fn) {
  if (isMainWorker()) {
    fn();
  } else {
    postTo(mainContext, std::move(fn));
  }
}

void messageHook(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  auto onCritical = gOnCriticalMessage.get();
  if ((type == QtCriticalMsg || type == QtFatalMsg) && !tInMessageHook && onCritical) {
    tInMessageHook = true;  // reporting may log, and logging must not come back here
    onCritical(text.toStdString());
    tInMessageHook = false;
  }
  if (gPreviousMessageHandler != nullptr) gPreviousMessageHandler(type, context, text);
}

}  // namespace

QCoro::Task<void> ErrorCatcher::initializeErrorCatching() {
  // Native error hook registration: nothing to register on this platform.
  QObject* mainContext = currentThreadContext();
  auto reporter = reporter_;

  setRenderingErrorHandler([reporter, mainContext](const std::string& description, std::exception_ptr error,
                                                   const std::string& stackTrace) {
    onMainWorker(mainContext, [reporter, description, error, stackTrace] {
      fireAndForget(
          reporter->reportError(std::make_exception_ptr(RenderingError(trimEnd(description), error)), stackTrace));
    });
  });

  startup::appShell().ensureInitialized();
  setUncaughtErrorHandler([reporter, mainContext](std::exception_ptr error) {
    const std::string stackTrace = currentStackTrace();
    onMainWorker(mainContext, [reporter, error, stackTrace] {
      fireAndForget(reporter->reportError(mapToHalvexError(error, kPlatformHookMessage), stackTrace));
    });
    // Not handled here: the platform's own default handling (the console line) happens as well.
    std::fprintf(stderr, "Uncaught error: %s\n", describeException(error).c_str());
  });

  // Qt reports its own failures (painting, layout, platform plug-in) as critical or fatal messages.
  gOnCriticalMessage.set([](const std::string& text) { reportRenderingFailure(text, nullptr, currentStackTrace()); });
  QtMessageHandler previous = qInstallMessageHandler(messageHook);
  if (previous != messageHook) gPreviousMessageHandler = previous;
  co_return;
}

QCoro::Task<void> ErrorCatcher::runGuarded(std::function<QCoro::Task<void>()> body) {
  std::exception_ptr failure;
  std::string stackTrace;
  try {
    co_await body();
  } catch (...) {
    failure = std::current_exception();
    stackTrace = currentStackTrace();
  }
  if (!failure) co_return;
  if (!isThrownOfType<UnrecoverableError>(failure)) failure = std::make_exception_ptr(UnrecoverableError(kGuardedBodyMessage, failure));
  co_await reporter_->reportError(failure, stackTrace);
}

void uninstallErrorCatching() {
  setUncaughtErrorHandler(nullptr);
  setRenderingErrorHandler(nullptr);
  // The hook goes first, so no message arrives while its callback is cleared.
  qInstallMessageHandler(gPreviousMessageHandler);
  gPreviousMessageHandler = nullptr;
  gOnCriticalMessage.set(nullptr);
}

}  // namespace halvex::error_catching
