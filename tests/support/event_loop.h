#pragma once
#include <chrono>
#include <functional>

#include <QCoro/QCoroTask>

#include "shared/async/tasks.h"

namespace halvex::test {

// Runs the event loop until the task completes and returns its value (rethrowing its error).
template <typename T>
T runTask(QCoro::Task<T> task) {
  return blockOn(std::move(task));
}

// Processes events until pred() holds or the timeout passes; returns pred().
bool processEventsUntil(const std::function<bool()>& pred,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Processes the events already queued (and those they queue), without waiting.
void drainEvents();

}  // namespace halvex::test
