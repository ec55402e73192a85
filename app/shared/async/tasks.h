#pragma once
#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

#include <QEventLoop>

#include <QCoro/QCoroTask>
#include <QTimer>

#include "shared/async/completer.h"
#include "shared/async/post.h"

#include "shared/async/uncaught.h"

namespace halvex {

// Starts work that nobody awaits; a failure is reported to the uncaught-error handler rather than
// lost. QCoro tasks run eagerly, so the work has begun when this returns.
template <typename T>
void fireAndForget(QCoro::Task<T> task) {
  [](QCoro::Task<T> t) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      reportUncaughtError(std::current_exception());
    }
  }(std::move(task));
}

// Resumes after at least the given time, on the event loop of the awaiting worker. A precise
// timer: Qt's default coarse timers may fire 5 % early, too early for the bus's quiet times.
inline QCoro::Task<void> delay(std::chrono::milliseconds duration) {
  Completer<void> elapsed;
  QTimer::singleShot(duration, Qt::PreciseTimer, currentThreadContext(), [elapsed]() mutable { elapsed.complete(); });
  co_await elapsed.future();
}

// Runs a nested event loop until the task completes; returns its value or rethrows its error.
// For programs' edges and tests only: inside the application, await instead.
template <typename T>
T blockOn(QCoro::Task<T> task) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
  // Parameters, not captures: a coroutine lambda's captures die with the temporary closure.
  auto runner = [](QCoro::Task<T> t, QEventLoop& l, bool& finished, std::exception_ptr& err,
                   decltype(result)& out) -> QCoro::Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
      } else {
        out.emplace(co_await std::move(t));
      }
    } catch (...) {
      err = std::current_exception();
    }
    finished = true;
    l.quit();
  };
  auto running = runner(std::move(task), loop, done, error, result);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace halvex
