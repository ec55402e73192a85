#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include "hostlink/windows_task_scheduler.h"

namespace halvex {

// The application's scheduled-task service: the plug-in's Win32Exception becomes
// TaskSchedulerException (root cause kept); other failures, such as a library that cannot be
// loaded, pass unchanged.
class WindowsTaskScheduler {
public:
  explicit WindowsTaskScheduler(std::shared_ptr<hostlink::WindowsTaskScheduler> scheduler =
                                    std::make_shared<hostlink::WindowsTaskScheduler>())
      : scheduler_(std::move(scheduler)) {}
  virtual ~WindowsTaskScheduler() = default;

  QCoro::Task<void> registerTask(std::string folderName, std::string taskName, std::string applicationPath);
  QCoro::Task<void> enableTask(std::string folderName, std::string taskName, bool enable);
  QCoro::Task<void> startTask(std::string folderName, std::string taskName);
  QCoro::Task<void> stopTask(std::string folderName, std::string taskName);

private:
  std::shared_ptr<hostlink::WindowsTaskScheduler> scheduler_;
};

}  // namespace halvex
