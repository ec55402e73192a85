/*
 * Forwards the scheduled-task calls to the plug-in's scheduler, each wrapped in translated(), so
 * that callers deal with the application's exception type instead of the plug-in's.
 */
#include "infrastructure/platform/windows_task_scheduler.h"

#include "hostlink/win32_exception.h"
#include "infrastructure/platform/hostlink_exception.h"

namespace halvex {

namespace {
// Awaits the package call, turning its Win32Exception into TaskSchedulerException.
QCoro::Task<void> translated(QCoro::Task<void> call) {
  try {
    // Awaited inside the try because a coroutine's exception surfaces at the co_await, not where
    // the task was created.
    co_await std::move(call);
  } catch (const hostlink::Win32Exception&) {
    // current_exception() keeps the original object as the root cause, so its error details are
    // not lost.
    throw TaskSchedulerException(std::current_exception());
  }
}
}  // namespace

QCoro::Task<void> WindowsTaskScheduler::registerTask(std::string folderName, std::string taskName,
                                                     std::string applicationPath) {
  co_await translated(scheduler_->registerTask(std::move(folderName), std::move(taskName), std::move(applicationPath)));
}

QCoro::Task<void> WindowsTaskScheduler::enableTask(std::string folderName, std::string taskName, bool enable) {
  co_await translated(scheduler_->enableTask(std::move(folderName), std::move(taskName), enable));
}

QCoro::Task<void> WindowsTaskScheduler::startTask(std::string folderName, std::string taskName) {
  co_await translated(scheduler_->startTask(std::move(folderName), std::move(taskName)));
}

QCoro::Task<void> WindowsTaskScheduler::stopTask(std::string folderName, std::string taskName) {
  co_await translated(scheduler_->stopTask(std::move(folderName), std::move(taskName)));
}

}  // namespace halvex
