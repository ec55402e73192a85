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

// Processes events until pred() holds or the timeout passes; returns pred(). A timeout of 5 s or
// more is a deadline for something that must happen, not a wait that nothing does: it is stretched
// by HALVEX_TEST_DEADLINE_SCALE (default 4), since a sanitized run on a loaded machine can be that
// much slower, and a wait that succeeds ends when it does anyway.
bool processEventsUntil(const std::function<bool()>& pred,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Processes the events already queued (and those they queue), without waiting.
void drainEvents();

}  // namespace halvex::test
