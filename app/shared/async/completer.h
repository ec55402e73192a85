#pragma once
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include <QPointer>

#include "shared/async/post.h"

namespace halvex {

namespace detail {
template <typename T>
using StoredValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct CompleterState {
  std::mutex mutex;
  std::optional<StoredValue<T>> value;
  std::exception_ptr error;
  bool completed = false;
  struct Waiter {
    std::coroutine_handle<> handle;
    QPointer<QObject> context;
  };
  std::vector<Waiter> waiters;
};
}  // namespace detail

class CompleterAlreadyCompleted : public std::logic_error {
public:
  CompleterAlreadyCompleted() : std::logic_error("Future already completed") {}
};

// The awaitable side of a Completer. Copyable; any number of coroutines may await it, each is
// resumed on the event loop of the thread it awaited on, never inside complete().
template <typename T>
class Future {
public:
  explicit Future(std::shared_ptr<detail::CompleterState<T>> state) : state_(std::move(state)) {}

  bool isCompleted() const {
    std::lock_guard lock(state_->mutex);
    return state_->completed;
  }

  bool await_ready() const noexcept {
    std::lock_guard lock(state_->mutex);
    return state_->completed;
  }
  bool await_suspend(std::coroutine_handle<> handle) {
    std::lock_guard lock(state_->mutex);
    if (state_->completed) return false;
    state_->waiters.push_back({handle, QPointer<QObject>(currentThreadContext())});
    return true;
  }
  T await_resume() const {
    std::lock_guard lock(state_->mutex);
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return *state_->value;
  }

private:
  std::shared_ptr<detail::CompleterState<T>> state_;
};

// A one-shot result made elsewhere: complete() or completeError() exactly once, from any thread.
template <typename T = void>
class Completer {
public:
  Completer() : state_(std::make_shared<detail::CompleterState<T>>()) {}

  template <typename U = T>
    requires(!std::is_void_v<U>)
  void complete(U value) {
    finish([&](auto& s) { s.value.emplace(std::move(value)); });
  }
  template <typename U = T>
    requires std::is_void_v<U>
  void complete() {
    finish([](auto& s) { s.value.emplace(); });
  }
  void completeError(std::exception_ptr error) {
    finish([&](auto& s) { s.error = std::move(error); });
  }
  template <typename E>
  void completeError(E error) {
    completeError(std::make_exception_ptr(std::move(error)));
  }

  bool isCompleted() const {
    std::lock_guard lock(state_->mutex);
    return state_->completed;
  }
  Future<T> future() const { return Future<T>(state_); }

private:
  template <typename Set>
  void finish(Set set) {
    std::vector<typename detail::CompleterState<T>::Waiter> waiters;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->completed) throw CompleterAlreadyCompleted();
      set(*state_);
      state_->completed = true;
      waiters.swap(state_->waiters);
    }
    for (auto& waiter : waiters) {
      // A waiter whose thread is gone cannot be resumed; its frame is leaked rather than
      // resumed on the wrong thread.
      if (waiter.context) postTo(waiter.context, [h = waiter.handle] { h.resume(); });
    }
  }

  std::shared_ptr<detail::CompleterState<T>> state_;
};

}  // namespace halvex
