/*
 * Forwards the task operations to exports of the plug-in. Each method converts its texts to
 * UTF-16, looks up the export by name, calls it and hands the result to check. Nothing is awaited,
 * so the export blocks the thread that runs the coroutine.
 */
#include "hostlink/windows_task_scheduler.h"

#include "hostlink/plugin_library.h"
#include "platform/utf16.h"

namespace halvex::hostlink {

namespace {

using ThreeTexts = uint32_t (*)(const char16_t*, const char16_t*, const char16_t*);
using TwoTexts = uint32_t (*)(const char16_t*, const char16_t*);
using TwoTextsAndFlag = uint32_t (*)(const char16_t*, const char16_t*, uint32_t);

// Asks for the export on each call and keeps nothing here. F must match the export's real
// signature, as the call is made through that type.
template <typename F>
F bound(const char* name) {
  return pluginNativeApi().function<F>(name);
}

// A result of 1 from "TaskSchedulerStop" gives the text "TaskSchedulerStop failed - ErrorCode=1".
void check(const char* exportName, uint32_t hresult) {
  if (hresult != 0) throw Win32Exception(std::string(exportName) + " failed", hresult);
}

}  // namespace

QCoro::Task<void> WindowsTaskScheduler::registerTask(std::string folderName, std::string taskName,
                                                     std::string applicationPath) {
  // Named locals keep the converted texts alive while the export reads them through c_str().
  const auto folder = platform::utf8ToUtf16(folderName), task = platform::utf8ToUtf16(taskName),
             path = platform::utf8ToUtf16(applicationPath);
  check("TaskSchedulerRegister", bound<ThreeTexts>("TaskSchedulerRegister")(folder.c_str(), task.c_str(), path.c_str()));
  // Makes the body a coroutine, so an exception from check is kept in the task and reaches the
  // caller on co_await.
  co_return;
}

QCoro::Task<void> WindowsTaskScheduler::enableTask(std::string folderName, std::string taskName, bool enable) {
  const auto folder = platform::utf8ToUtf16(folderName), task = platform::utf8ToUtf16(taskName);
  check("TaskSchedulerEnable", bound<TwoTextsAndFlag>("TaskSchedulerEnable")(folder.c_str(), task.c_str(), enable ? 1 : 0));
  co_return;
}

QCoro::Task<void> WindowsTaskScheduler::startTask(std::string folderName, std::string taskName) {
  const auto folder = platform::utf8ToUtf16(folderName), task = platform::utf8ToUtf16(taskName);
  check("TaskSchedulerStart", bound<TwoTexts>("TaskSchedulerStart")(folder.c_str(), task.c_str()));
  co_return;
}

QCoro::Task<void> WindowsTaskScheduler::stopTask(std::string folderName, std::string taskName) {
  const auto folder = platform::utf8ToUtf16(folderName), task = platform::utf8ToUtf16(taskName);
  check("TaskSchedulerStop", bound<TwoTexts>("TaskSchedulerStop")(folder.c_str(), task.c_str()));
  co_return;
}

}  // namespace halvex::hostlink
