#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Our stand-in for the Task Scheduler's logon task: a task store under the user's config folder
// ($XDG_CONFIG_HOME/halvex/tasks/<folder>/<task>.json) and, for the start at logon, an XDG
// autostart entry. Running a task starts its program (no arguments) from this process; stopping it
// ends the running instance. Results are HRESULTs (0x80070002 for a missing folder or task).
namespace halvex::platform {

struct TaskDefinition {
  std::string author;
  std::string description;
  std::string applicationPath;  // absolute
  std::string userId;
  bool enabled = true;
  int logonDelaySeconds = 10;
  // A run that ends in failure (non-zero exit or a signal) is started again after the interval,
  // at most this many times per start.
  int restartCount = 3;
  int restartIntervalSeconds = 3600;
};

class TaskStore {
public:
  static std::filesystem::path folderPath(const std::string& folderName);
  static std::filesystem::path autostartEntry(const std::string& folderName, const std::string& taskName);

  static bool folderExists(const std::string& folderName);
  static uint32_t createFolder(const std::string& folderName);
  static std::optional<TaskDefinition> getTask(const std::string& folderName, const std::string& taskName);
  // Writes the definition (new or replacing) and its autostart entry.
  static uint32_t saveTask(const std::string& folderName, const std::string& taskName, const TaskDefinition& task);
  static uint32_t deleteTask(const std::string& folderName, const std::string& taskName);
  // Starts the program unless an instance started from the store still runs (then nothing). While
  // this process lives, a failed run is restarted as the task's restart settings say.
  static uint32_t run(const std::string& folderName, const std::string& taskName);
  // Ends the running instance, if any: asks it to end, and forces it after a grace time. A stopped
  // run is not restarted.
  static uint32_t stop(const std::string& folderName, const std::string& taskName);
  static std::optional<pid_t> runningInstance(const std::string& folderName, const std::string& taskName);

  // The Exec value of a desktop entry that runs exactly this program, whatever its path holds.
  static std::string desktopExec(const std::string& program);
};

}  // namespace halvex::platform
