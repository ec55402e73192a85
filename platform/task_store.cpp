/*
 * Keeps tasks as JSON files, each with an XDG autostart entry, and runs and supervises their
 * programs. run() opens a generation and calls startRun(), which spawns the program and records
 * its pid and start time in a .run file; when the program ends, onRunEnded() may wait and call
 * startRun() again. The generations live in this process under a mutex, while the .run file lets
 * runningInstance() also find a program that an earlier process started. stop() raises the
 * generation before it signals the program, so that no restart follows.
 */
#include "platform/task_store.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/process_spawn.h"
#include "platform/win32_errors.h"
#include "platform/xdg_dirs.h"

namespace halvex::platform {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kNotFound = 0x80070002;
constexpr uint32_t kInvalidArgument = 0x80070057;
constexpr auto kStopGrace = std::chrono::seconds(5);

fs::path taskFile(const std::string& folderName, const std::string& taskName) {
  return TaskStore::folderPath(folderName) / (escapeFileName(taskName) + ".json");
}
fs::path runFile(const std::string& folderName, const std::string& taskName) {
  return TaskStore::folderPath(folderName) / (escapeFileName(taskName) + ".run");
}

// Streams need not set errno when they fail, so a zero errno is reported as EIO.
uint32_t ioError() { return hresultFromWin32(win32ErrorFromErrno(errno != 0 ? errno : EIO)); }

// Replaces the file as a whole, so a reader never sees half of it.
uint32_t writeWhole(const fs::path& file, const std::string& content) {
  // In the same folder as the target, since rename cannot cross file systems; the block below
  // closes the stream before the rename.
  const fs::path temp = file.string() + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!(out << content) || !out.flush()) return ioError();
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  return ec ? hresultFromWin32(win32ErrorFromErrno(ec.value())) : kSOk;
}

// A desktop-entry string value: one line, backslash and control characters escaped.
std::string desktopString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

bool hasControlCharacters(const std::string& text) {
  // Unsigned, since in a signed char the UTF-8 bytes from 0x80 on would be negative and count as
  // below 0x20.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

fs::path TaskStore::folderPath(const std::string& folderName) {
  return configHome() / "halvex" / "tasks" / escapeFileName(folderName);
}

fs::path TaskStore::autostartEntry(const std::string& folderName, const std::string& taskName) {
  return configHome() / "autostart" / ("halvex-" + escapeFileName(folderName) + "-" + escapeFileName(taskName) + ".desktop");
}

bool TaskStore::folderExists(const std::string& folderName) {
  std::error_code ec;
  return fs::is_directory(folderPath(folderName), ec);
}

uint32_t TaskStore::createFolder(const std::string& folderName) {
  std::error_code ec;
  // An existing folder is no error.
  fs::create_directories(folderPath(folderName), ec);
  return ec ? hresultFromWin32(win32ErrorFromErrno(ec.value())) : kSOk;
}

std::optional<TaskDefinition> TaskStore::getTask(const std::string& folderName, const std::string& taskName) {
  std::ifstream in(taskFile(folderName, taskName), std::ios::binary);
  if (!in) return std::nullopt;
  // With exceptions off, broken JSON gives a discarded value, which the object check turns away.
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  TaskDefinition task;
  task.author = json.value("author", "");
  task.description = json.value("description", "");
  task.applicationPath = json.value("applicationPath", "");
  task.userId = json.value("userId", "");
  // The fallbacks for keys the file lacks repeat the defaults of TaskDefinition; change both
  // together.
  task.enabled = json.value("enabled", true);
  task.logonDelaySeconds = json.value("logonDelaySeconds", 10);
  task.restartCount = json.value("restartCount", 3);
  task.restartIntervalSeconds = json.value("restartIntervalSeconds", 3600);
  return task;
}

std::string TaskStore::desktopExec(const std::string& program) {
  // Inside double quotes the Exec rules escape ", `, $ and \; '%' starts a field code.
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The second layer of escaping, for the value as a whole, must come after the quoting: /a$b
  // becomes "/a\$b" above and "/a\\$b" here.
  return desktopString(quoted);
}

uint32_t TaskStore::saveTask(const std::string& folderName, const std::string& taskName, const TaskDefinition& task) {
  // A relative path would run whatever the current folder holds at logon.
  if (task.applicationPath.empty() || task.applicationPath.front() != '/' || hasControlCharacters(task.applicationPath)) {
    return kInvalidArgument;
  }
  if (!folderExists(folderName)) return kNotFound;
  nlohmann::json json = {{"author", task.author},
                         {"description", task.description},
                         {"applicationPath", task.applicationPath},
                         {"userId", task.userId},
                         {"enabled", task.enabled},
                         {"logonDelaySeconds", task.logonDelaySeconds},
                         {"restartCount", task.restartCount},
                         {"restartIntervalSeconds", task.restartIntervalSeconds}};
  // The definition goes first: if it cannot be written, the autostart entry is left as it was.
  if (uint32_t result = writeWhole(taskFile(folderName, taskName), json.dump(2)); result != kSOk) return result;

  const fs::path entry = autostartEntry(folderName, taskName);
  std::error_code ec;
  // The error is not looked at here, as writeWhole() fails when the folder is missing.
  fs::create_directories(entry.parent_path(), ec);
  const char* enabled = task.enabled ? "true" : "false";
  std::string content = "[Desktop Entry]\nType=Application\n";
  content += "Name=" + desktopString(taskName) + "\n";
  content += "Comment=" + desktopString(task.description) + "\n";
  content += "Exec=" + desktopExec(task.applicationPath) + "\n";
  content += "NoDisplay=true\n";
  // A disabled task keeps its entry; Hidden=true makes the desktop treat it as absent.
  content += std::string("Hidden=") + (task.enabled ? "false" : "true") + "\n";
  content += std::string("X-GNOME-Autostart-enabled=") + enabled + "\n";
  content += "X-GNOME-Autostart-Delay=" + std::to_string(task.logonDelaySeconds) + "\n";
  return writeWhole(entry, content);
}

// Does not end a running instance. Afterwards stop() finds no definition and returns kNotFound, so
// it has to be called first if the program is to end too.
uint32_t TaskStore::deleteTask(const std::string& folderName, const std::string& taskName) {
  std::error_code ec;
  // remove() returns false without an error when there was no file, which is the kNotFound case.
  if (!fs::remove(taskFile(folderName, taskName), ec)) return ec ? ioError() : kNotFound;
  fs::remove(autostartEntry(folderName, taskName), ec);
  fs::remove(runFile(folderName, taskName), ec);
  return kSOk;
}

std::optional<pid_t> TaskStore::runningInstance(const std::string& folderName, const std::string& taskName) {
  std::ifstream in(runFile(folderName, taskName));
  // A missing .run file also parses to a discarded value and so means no instance.
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto pid = static_cast<pid_t>(json.value("pid", 0));
  // Zero is refused below because processStartTime() returns 0 for a process that is gone, and two
  // zeros would match.
  const auto startTime = json.value("startTime", uint64_t{0});
  // The recorded process, not another one that got its number since.
  if (pid <= 0 || startTime == 0 || processStartTime(pid) != startTime || !processAlive(pid)) return std::nullopt;
  return pid;
}

namespace {

// Each start of a task opens a new generation; stopping it ends the generation, so that the
// restart of a run that was stopped (or replaced) does not happen. Both are never destroyed: a
// detached reaper thread may still look at them while the process runs its exit handlers.
std::mutex& supervisionMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::map<std::string, uint64_t>& generations() {
  static auto* map = new std::map<std::string, uint64_t>;
  return *map;
}
// The separator keeps folder "ab" with task "c" apart from folder "a" with task "bc".
std::string supervisionKey(const std::string& folderName, const std::string& taskName) {
  return folderName + '\n' + taskName;
}
// An unknown key is created with 0, which matches no run, as run() hands out numbers from 1 on.
bool currentGeneration(const std::string& key, uint64_t generation) {
  std::lock_guard lock(supervisionMutex());
  return generations()[key] == generation;
}

// Declared early because startRun() and onRunEnded() lead to each other through the exit callback.
uint32_t startRun(const std::string& folderName, const std::string& taskName, uint64_t generation, int restartsDone);

// Called on the reaper thread of the run's process.
void onRunEnded(const std::string& folderName, const std::string& taskName, uint64_t generation, int restartsDone,
                ProcessExit exit) {
  const bool failed = exit.status != 0 || exit.exitCode != 0;
  const auto task = TaskStore::getTask(folderName, taskName);
  // The definition is read anew, so changes made during the run count. With restartCount 3, runs
  // that end with restartsDone 0, 1 or 2 are followed by another and the one with 3 is not: four
  // runs at most.
  if (!failed || !task || !task->enabled || restartsDone >= task->restartCount) return;
  const std::string key = supervisionKey(folderName, taskName);
  // Blocks just this run's reaper thread; a negative interval counts as no wait.
  std::this_thread::sleep_for(std::chrono::seconds(std::max(0, task->restartIntervalSeconds)));
  // Checked after the wait, since stop() or a new run() may have come in the meantime.
  if (!currentGeneration(key, generation) || TaskStore::runningInstance(folderName, taskName)) return;
  // Keeps the generation, so a later stop() still ends the chain. If the spawn fails, no callback
  // follows and the chain ends here.
  startRun(folderName, taskName, generation, restartsDone + 1);
}

uint32_t startRun(const std::string& folderName, const std::string& taskName, uint64_t generation, int restartsDone) {
  const auto task = TaskStore::getTask(folderName, taskName);
  if (!task) return kNotFound;
  pid_t pid = 0;
  // Captures copies, as the callback runs on another thread after this call may have returned.
  auto onExit = [folderName, taskName, generation, restartsDone](ProcessExit exit) {
    onRunEnded(folderName, taskName, generation, restartsDone, exit);
  };
  if (uint32_t error = spawnProcess(task->applicationPath, {}, std::nullopt, pid, onExit); error != kErrorSuccess) {
    return hresultFromWin32(error);
  }
  // If the program has already ended and been reaped, the start time is 0 and runningInstance()
  // turns the record away.
  nlohmann::json record = {{"pid", pid}, {"startTime", processStartTime(pid)}};
  return writeWhole(runFile(folderName, taskName), record.dump());
}

}  // namespace

uint32_t TaskStore::run(const std::string& folderName, const std::string& taskName) {
  const auto task = getTask(folderName, taskName);
  if (!task) return kNotFound;
  // Comes before the generation is raised, so that an ignored call leaves the restarts of the
  // running instance in force.
  if (runningInstance(folderName, taskName)) return kSOk;  // a new instance is ignored
  uint64_t generation = 0;
  {
    std::lock_guard lock(supervisionMutex());
    // Also cancels a restart of an earlier run that is still waiting out its interval.
    generation = ++generations()[supervisionKey(folderName, taskName)];
  }
  return startRun(folderName, taskName, generation, 0);
}

uint32_t TaskStore::stop(const std::string& folderName, const std::string& taskName) {
  if (!getTask(folderName, taskName)) return kNotFound;
  {
    std::lock_guard lock(supervisionMutex());
    // Must come before the signal: an end by SIGTERM counts as a failure (exit code 143), and the
    // reaper thread would restart the program under a generation still current. It is raised even
    // when nothing runs, to cancel a waiting restart.
    ++generations()[supervisionKey(folderName, taskName)];
  }
  if (auto pid = runningInstance(folderName, taskName)) {
    kill(*pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    // Polls /proc instead of waiting on the pid, as the program may be no child of this process,
    // and a child is reaped by its own thread.
    while (processAlive(*pid) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (processAlive(*pid)) kill(*pid, SIGKILL);
  }
  std::error_code ec;
  // The result does not matter: a file left behind fails the start time check of
  // runningInstance().
  fs::remove(runFile(folderName, taskName), ec);
  return kSOk;
}

}  // namespace halvex::platform
