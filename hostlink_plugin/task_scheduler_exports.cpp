// The background agent's logon task, kept in the task store.
#include <string>

#include "hostlink_plugin/hostlink_exports.h"
#include "hostlink_plugin/native_log.h"
#include "platform/system_info.h"
#include "platform/task_store.h"
#include "platform/utf16.h"
#include "platform/win32_errors.h"

namespace {

using halvex::hostlink_native::hex;
using halvex::hostlink_native::NativeLogger;
using halvex::hostlink_native::signedHex;
using halvex::platform::TaskStore;
using halvex::platform::utf16ToUtf8;

// Both are Win32 codes in HRESULT form: the low 16 bits hold the code, 2 for file not found and
// 0x57 (87) for an invalid parameter.
constexpr uint32_t kNotFound = 0x80070002;
constexpr uint32_t kInvalidArgument = 0x80070057;

// The logger is built on the first call, so it does not depend on the order in which static
// objects are initialised.
const NativeLogger& taskLogger() {
  static const NativeLogger logger("NATIVE::TaskSchedulerApi");
  return logger;
}

void info(const std::string& text) { taskLogger().log(halvex::hostlink_native::kInfo, text); }

// Runs one step; a failure is logged with the step's name and ends the export with its HRESULT.
struct Steps {
  uint32_t result = halvex::platform::kSOk;
  bool ok() const { return result == halvex::platform::kSOk; }
  // Only a failure writes result, so a later success does not clear an earlier error. The return
  // value covers all steps so far: after one failure it stays false even when hr is kSOk.
  bool step(const char* name, uint32_t hr) {
    if (hr != halvex::platform::kSOk) {
      taskLogger().log(halvex::hostlink_native::kError, std::string(name) + " failed with HR=" + signedHex(hr));
      result = hr;
    }
    return ok();
  }
};

// Logs the result unsigned, while Steps logs it signed. A missing task therefore appears as
// "-7ff8fffe" in the step's line and as "80070002" in this one.
uint32_t finish(const char* exportName, uint32_t result) {
  info(std::string(exportName) + " - returns " + hex(result));
  return result;
}

// Returns 0 only when both the folder and the task exist, which is what the callers test for. A
// missing folder ends the check early, so just one failure is logged.
uint32_t requireTask(Steps& steps, const std::string& folder, const std::string& task) {
  if (!steps.step("GetFolder", TaskStore::folderExists(folder) ? 0 : kNotFound)) return steps.result;
  steps.step("GetRegisteredTask::GetTask", TaskStore::getTask(folder, task) ? 0 : kNotFound);
  return steps.result;
}

// Only the path and the user vary. Registering again therefore puts the other fields back to these
// values, apart from enabled, which the caller may carry over.
halvex::platform::TaskDefinition definition(const std::string& applicationPath, const std::string& userId) {
  halvex::platform::TaskDefinition task;
  task.author = "Halvex AG";
  task.description = "This Task ensures the Halvex Ovrella can upload data in the background";
  task.applicationPath = applicationPath;
  task.userId = userId;
  task.enabled = true;
  task.logonDelaySeconds = 10;
  task.restartCount = 3;
  task.restartIntervalSeconds = 3600;
  return task;
}

}  // namespace

HOSTLINK_EXPORT uint32_t TaskSchedulerRegister(const char16_t* folderName, const char16_t* taskName,
                                               const char16_t* applicationPath) {
  const std::string folder = utf16ToUtf8(folderName), task = utf16ToUtf8(taskName), path = utf16ToUtf8(applicationPath);
  info("TaskSchedulerRegister - FolderName=" + folder + ", TaskName=" + task + ", ApplicationPath=" + path);
  if (folderName == nullptr || taskName == nullptr || applicationPath == nullptr) {
    return finish("TaskSchedulerRegister", kInvalidArgument);
  }
  Steps steps;
  // createFolder runs only when the folder is missing, because && stops at the first false
  // operand.
  if (!TaskStore::folderExists(folder) && !steps.step("GetOrCreateFolder", TaskStore::createFolder(folder))) {
    return finish("TaskSchedulerRegister", steps.result);
  }
  const std::string user = halvex::platform::accountName();
  // Without an account name there is no user to register the task for. This exit bypasses Steps,
  // so only the closing line is logged, and a folder created above stays.
  if (user.empty()) return finish("TaskSchedulerRegister", halvex::platform::hresultFromWin32(halvex::platform::kErrorAccessDenied));
  auto fresh = definition(path, user);
  // Both branches save the same fresh definition, and differ in the enabled flag and in the step
  // name logged. A task switched off through TaskSchedulerEnable thus stays off when it is
  // registered again with a new path.
  if (auto existing = TaskStore::getTask(folder, task)) {
    info("TaskSchedulerRegisterAppLaunchOnUserLogon - register updated task");
    // An update keeps the enabled state the task had.
    fresh.enabled = existing->enabled;
    steps.step("RegisterUpdatedTaskDefinition", TaskStore::saveTask(folder, task, fresh));
  } else {
    info("TaskSchedulerRegisterAppLaunchOnUserLogon - register new task");
    steps.step("RegisterTaskDefinition", TaskStore::saveTask(folder, task, fresh));
  }
  return finish("TaskSchedulerRegister", steps.result);
}

HOSTLINK_EXPORT uint32_t TaskSchedulerEnable(const char16_t* folderName, const char16_t* taskName, uint32_t enable) {
  const std::string folder = utf16ToUtf8(folderName), task = utf16ToUtf8(taskName);
  info("TaskSchedulerEnable - FolderName=" + folder + ", TaskName=" + task + ", Enable=" +
       std::to_string(static_cast<int32_t>(enable)));
  Steps steps;
  if (requireTask(steps, folder, task) == 0) {
    // The stored definition is loaded, changed in one field and saved whole, so path, user and
    // timing are kept.
    auto definition = *TaskStore::getTask(folder, task);
    definition.enabled = enable != 0;
    steps.step("EnableRegisteredTask::Enabled", TaskStore::saveTask(folder, task, definition));
  }
  return finish("TaskSchedulerEnable", steps.result);
}

HOSTLINK_EXPORT uint32_t TaskSchedulerStart(const char16_t* folderName, const char16_t* taskName) {
  const std::string folder = utf16ToUtf8(folderName), task = utf16ToUtf8(taskName);
  info("TaskSchedulerStart - FolderName=" + folder + ", TaskName=" + task);
  Steps steps;
  // A missing folder or task gives kNotFound, and run is not called.
  if (requireTask(steps, folder, task) == 0) steps.step("StartRegisteredTask:Run", TaskStore::run(folder, task));
  return finish("TaskSchedulerStart", steps.result);
}

// Unlike TaskSchedulerStart, this returns success when the folder is missing. A missing task in an
// existing folder is still logged and returned as kNotFound.
HOSTLINK_EXPORT uint32_t TaskSchedulerStop(const char16_t* folderName, const char16_t* taskName) {
  const std::string folder = utf16ToUtf8(folderName), task = utf16ToUtf8(taskName);
  info("TaskSchedulerStop - FolderName=" + folder + ", TaskName=" + task);
  Steps steps;
  // A missing folder means nothing runs.
  if (TaskStore::folderExists(folder) &&
      steps.step("GetRegisteredTask::GetTask", TaskStore::getTask(folder, task) ? 0 : kNotFound)) {
    steps.step("StopRegisteredTask:Stop", TaskStore::stop(folder, task));
  }
  return finish("TaskSchedulerStop", steps.result);
}

HOSTLINK_EXPORT uint32_t TaskSchedulerUnregister(const char16_t* folderName, const char16_t* taskName) {
  const std::string folder = utf16ToUtf8(folderName), task = utf16ToUtf8(taskName);
  info("TaskSchedulerUnregister - FolderName=" + folder + ", TaskName=" + task);
  Steps steps;
  // A missing folder or task counts as already unregistered, so repeating the call returns 0 and
  // logs no failed step.
  if (TaskStore::folderExists(folder) && TaskStore::getTask(folder, task)) {
    steps.step("DeleteRegisteredTask::DeleteTask", TaskStore::deleteTask(folder, task));
  }
  return finish("TaskSchedulerUnregister", steps.result);
}
