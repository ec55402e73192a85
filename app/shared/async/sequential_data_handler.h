#pragma once
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <QCoro/QCoroTask>

#include "shared/async/completer.h"

namespace halvex {

// Runs queued work strictly one piece after another, in the order queued. A piece that fails
// fails only its own caller; the next piece still runs. Main worker only.
class SequentialDataHandler {
public:
  template <typename R>
  QCoro::Task<R> process(std::function<QCoro::Task<R>()> work) {
    std::optional<Future<void>> previous = last_;
    Completer<void> done;
    last_ = done.future();
    if (previous) co_await *previous;  // never fails: every piece completes its signal normally
    std::exception_ptr failure;
    if constexpr (std::is_void_v<R>) {
      try {
        auto running = work();
        co_await std::move(running);
      } catch (...) {
        failure = std::current_exception();
      }
      done.complete();
      if (failure) std::rethrow_exception(failure);
    } else {
      std::optional<R> result;
      try {
        auto running = work();
        result.emplace(co_await std::move(running));
      } catch (...) {
        failure = std::current_exception();
      }
      done.complete();
      if (failure) std::rethrow_exception(failure);
      co_return std::move(*result);
    }
  }

private:
  std::optional<Future<void>> last_;
};

}  // namespace halvex
