#pragma once
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "shared/async/completer.h"
#include "shared/async/tasks.h"

namespace halvex::ui {

namespace detail {
template <typename T>
struct BoundedState {
  Completer<std::optional<T>> completer;
  bool done = false;
  void finish(std::optional<T> value) {
    if (done) return;
    done = true;
    completer.complete(std::move(value));
  }
};

template <typename T>
QCoro::Task<void> runBounded(QCoro::Task<T> task, std::shared_ptr<BoundedState<T>> state) {
  std::optional<T> value;
  try {
    value.emplace(co_await std::move(task));
  } catch (...) {
    // A failure raised instead of returned counts like a missing answer.
  }
  state->finish(std::move(value));
}
}  // namespace detail

// The operation's result, or none when it failed by raising or did not end within the limit;
// the operation itself goes on to its end unseen.
template <typename T>
QCoro::Task<std::optional<T>> boundedBusOperation(QCoro::Task<T> task, std::chrono::milliseconds limit) {
  auto state = std::make_shared<detail::BoundedState<T>>();
  QTimer::singleShot(limit, [state] { state->finish(std::nullopt); });
  fireAndForget(detail::runBounded(std::move(task), state));
  auto future = state->completer.future();
  std::optional<T> result = co_await future;
  co_return result;
}

}  // namespace halvex::ui
