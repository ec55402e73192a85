#pragma once
#include <string>

#include <QCoro/QCoroTask>

namespace halvex::hostlink {

// The background agent's logon task through the plug-in. A non-zero HRESULT (any, also other
// success codes) becomes Win32Exception "<export> failed" with the HRESULT read unsigned.
class WindowsTaskScheduler {
public:
  virtual ~WindowsTaskScheduler() = default;
  virtual QCoro::Task<void> registerTask(std::string folderName, std::string taskName, std::string applicationPath);
  virtual QCoro::Task<void> enableTask(std::string folderName, std::string taskName, bool enable);
  virtual QCoro::Task<void> startTask(std::string folderName, std::string taskName);
  virtual QCoro::Task<void> stopTask(std::string folderName, std::string taskName);
};

}  // namespace halvex::hostlink
