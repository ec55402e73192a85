#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostlink_plugin/hostlink_exports.h"
#include "native_ports_fixture.h"
#include "platform/process_spawn.h"
#include "platform/task_store.h"
#include "platform/utf16.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace {

using namespace halvex;
using platform::TaskStore;

constexpr char16_t kFolder[] = u"Halvex";
constexpr char16_t kTask[] = u"Halvex Ovrella Agent HOST\\user";

class TaskSchedulerExportsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(InitRuntimeApiDL(NativePorts::runtimeApi()), 0);
    std::filesystem::create_directories(home.root() / "config");
  }
  // Stops an agent that a failed test left running, while the temporary home still exists; the
  // result does not matter when there is no such task.
  void TearDown() override { TaskSchedulerStop(kFolder, kTask); }

  // The log lines of one export call, once they have arrived.
  std::vector<std::string> logged(const std::function<uint32_t()>& call, uint32_t& result) {
    test::drainEvents();  // lines of earlier calls are still on their way
    log.clear();
    result = call();
    // An export's "returns" line is its last, so its arrival means that the lines before it are
    // there too. If it does not come in time, the lines received so far are returned and the
    // caller's comparison fails.
    test::processEventsUntil([&] {
      return !log.lines.empty() && log.lines.back().second.find(" - returns ") != std::string::npos;
    });
    return log.texts();
  }

  // A missing entry reads as an empty string, so the searches for a setting then fail instead of
  // throwing.
  std::string autostart() const {
    std::ifstream in(TaskStore::autostartEntry("Halvex", platform::utf16ToUtf8(kTask)));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Appears once a started agent runs, which makes it the sign that a process really came up.
  std::filesystem::path pidFile() const { return home.root() / "config" / "agent_stand_in.pid"; }

  test::TempHome home;
  test::LogRecords log;
  const std::u16string agent = platform::utf8ToUtf16(AGENT_STAND_IN);
};

TEST_F(TaskSchedulerExportsTest, RegisterEnableStartStopUnregister) {
  // Starts as non-zero so that the 0 checked below must come from the call.
  uint32_t hr = 1;
  const std::string task = platform::utf16ToUtf8(kTask);
  EXPECT_EQ(logged([&] { return TaskSchedulerRegister(kFolder, kTask, agent.c_str()); }, hr),
            (std::vector<std::string>{"TaskSchedulerRegister - FolderName=Halvex, TaskName=" + task +
                                          ", ApplicationPath=" + AGENT_STAND_IN,
                                      "TaskSchedulerRegisterAppLaunchOnUserLogon - register new task",
                                      "TaskSchedulerRegister - returns 0"}));
  EXPECT_EQ(hr, 0u);
  for (auto& category : log.categories) EXPECT_EQ(category, "NATIVE::TaskSchedulerApi");
  auto stored = TaskStore::getTask("Halvex", task);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->enabled);
  EXPECT_EQ(stored->author, "Halvex AG");
  EXPECT_EQ(stored->description, "This Task ensures the Halvex Ovrella can upload data in the background");
  EXPECT_NE(autostart().find("X-GNOME-Autostart-enabled=true"), std::string::npos);
  EXPECT_NE(autostart().find("X-GNOME-Autostart-Delay=10"), std::string::npos);

  // Registering again updates and stays enabled; once disabled, an update keeps it disabled.
  EXPECT_EQ(logged([&] { return TaskSchedulerRegister(kFolder, kTask, agent.c_str()); }, hr).at(1),
            "TaskSchedulerRegisterAppLaunchOnUserLogon - register updated task");
  EXPECT_TRUE(TaskStore::getTask("Halvex", task)->enabled);
  EXPECT_EQ(logged([&] { return TaskSchedulerEnable(kFolder, kTask, 0); }, hr).front(),
            "TaskSchedulerEnable - FolderName=Halvex, TaskName=" + task + ", Enable=0");
  EXPECT_EQ(hr, 0u);
  EXPECT_NE(autostart().find("Hidden=true"), std::string::npos);
  // Called without logged(), so its lines are still queued afterwards; the next logged() drains
  // and clears them before it makes its own call.
  TaskSchedulerRegister(kFolder, kTask, agent.c_str());
  EXPECT_FALSE(TaskStore::getTask("Halvex", task)->enabled);
  // Enabling takes a non-zero value as true: 7 is logged unchanged and turns the task back on.
  EXPECT_EQ(logged([&] { return TaskSchedulerEnable(kFolder, kTask, 7); }, hr).front(),
            "TaskSchedulerEnable - FolderName=Halvex, TaskName=" + task + ", Enable=7");
  EXPECT_TRUE(TaskStore::getTask("Halvex", task)->enabled);

  // Start runs the agent; a second start while it runs starts no other instance.
  EXPECT_EQ(TaskSchedulerStart(kFolder, kTask), 0u);
  ASSERT_TRUE(test::processEventsUntil([&] { return std::filesystem::exists(pidFile()); }));
  auto running = TaskStore::runningInstance("Halvex", task);
  ASSERT_TRUE(running);
  // With the file removed, an agent started a second time would write it again, which the check
  // after the stop would notice.
  std::filesystem::remove(pidFile());
  EXPECT_EQ(TaskSchedulerStart(kFolder, kTask), 0u);
  EXPECT_EQ(TaskStore::runningInstance("Halvex", task), running);

  EXPECT_EQ(logged([&] { return TaskSchedulerStop(kFolder, kTask); }, hr),
            (std::vector<std::string>{"TaskSchedulerStop - FolderName=Halvex, TaskName=" + task,
                                      "TaskSchedulerStop - returns 0"}));
  EXPECT_FALSE(TaskStore::runningInstance("Halvex", task));
  // The store forgets the instance as soon as Stop returns, whereas the process may need a moment
  // to end, so its end is polled.
  EXPECT_TRUE(test::processEventsUntil([&] { return !platform::processAlive(*running); })) << "the agent ended";
  EXPECT_FALSE(std::filesystem::exists(pidFile())) << "no second instance was started";

  EXPECT_EQ(TaskSchedulerUnregister(kFolder, kTask), 0u);
  EXPECT_FALSE(TaskStore::getTask("Halvex", task));
  EXPECT_FALSE(std::filesystem::exists(TaskStore::autostartEntry("Halvex", task)));
  EXPECT_TRUE(TaskStore::folderExists("Halvex")) << "the folder stays";
}

TEST_F(TaskSchedulerExportsTest, MissingFolderOrTask) {
  uint32_t hr = 0;
  // With no folder there is nothing to stop or remove, so both report success. Start and Enable
  // need the task itself and fail with 0x80070002, the HRESULT form of Win32 error 2.
  EXPECT_EQ(TaskSchedulerStop(u"Nobody", kTask), 0u);
  EXPECT_EQ(TaskSchedulerUnregister(u"Nobody", kTask), 0u);
  EXPECT_EQ(TaskSchedulerStart(u"Nobody", kTask), 0x80070002u);
  EXPECT_EQ(TaskSchedulerEnable(u"Nobody", kTask, 1), 0x80070002u);

  // Registering another task creates the folder, so from here on the folder is found and only the
  // task is missing.
  ASSERT_EQ(TaskSchedulerRegister(kFolder, u"Other", agent.c_str()), 0u);
  // The helper's line prints the HRESULT as signed hexadecimal: 0x80070002 is negative as a 32-bit
  // integer, and 0x100000000 - 0x80070002 = 0x7ff8fffe gives "-7ff8fffe". The closing line prints
  // the same value unsigned.
  EXPECT_EQ(logged([&] { return TaskSchedulerStart(kFolder, kTask); }, hr),
            (std::vector<std::string>{"TaskSchedulerStart - FolderName=Halvex, TaskName=" + platform::utf16ToUtf8(kTask),
                                      "GetRegisteredTask::GetTask failed with HR=-7ff8fffe",
                                      "TaskSchedulerStart - returns 80070002"}));
  EXPECT_EQ(hr, 0x80070002u);
  EXPECT_EQ(log.lines.at(1).first, 400);
  // Unlike with a missing folder, Stop now fails, while Unregister still counts a missing task as
  // done.
  EXPECT_EQ(TaskSchedulerStop(kFolder, kTask), 0x80070002u);
  EXPECT_EQ(TaskSchedulerUnregister(kFolder, kTask), 0u);
}

TEST_F(TaskSchedulerExportsTest, RelativeProgramPathIsRefused) {
  // 0x80070057 wraps Win32 error 87 (0x57), an invalid argument. The path is refused before
  // anything is stored.
  EXPECT_EQ(TaskSchedulerRegister(kFolder, kTask, u"SyncAgent"), 0x80070057u);
  EXPECT_FALSE(TaskStore::getTask("Halvex", platform::utf16ToUtf8(kTask)));
}

TEST(TaskStoreTest, AutostartExecRunsExactlyTheProgram) {
  struct Case {
    std::string path;
    std::string exec;
  };
  // Two layers of escaping apply. Inside the quotes, $, backquote, quote and backslash get a
  // backslash, and then the entry's string rules double every backslash. So $ ends up behind two
  // backslashes, and one backslash becomes two and then four. A percent sign is doubled instead,
  // because a single one would start a field code.
  for (const Case& c : {Case{"/opt/halvex/SyncAgent", "\"/opt/halvex/SyncAgent\""},
                        Case{"/opt/my apps/Sync Agent", "\"/opt/my apps/Sync Agent\""},
                        Case{"/opt/$HOME/`id`/a\"b", "\"/opt/\\\\$HOME/\\\\`id\\\\`/a\\\\\"b\""},
                        Case{"/opt/a\\b/50%", "\"/opt/a\\\\\\\\b/50%%\""}}) {
    EXPECT_EQ(TaskStore::desktopExec(c.path), c.exec) << c.path;
  }
}

}  // namespace
