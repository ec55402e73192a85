#include "infrastructure/platform/windows_task_scheduler.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "hostlink/plugin_library.h"
#include "hostlink/win32_exception.h"
#include "infrastructure/platform/hostlink_exception.h"
#include "platform/process_spawn.h"
#include "platform/task_store.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace halvex {
namespace {

using platform::TaskStore;

class WindowsTaskSchedulerTest : public ::testing::Test {
protected:
  void SetUp() override { std::filesystem::create_directories(home.root() / "config"); }
  // Runs even after a failed ASSERT, so a started agent does not outlive its test.
  void TearDown() override { TaskStore::stop("Halvex", "Agent"); }
  test::TempHome home;
  WindowsTaskScheduler scheduler;
};

TEST_F(WindowsTaskSchedulerTest, TheAgentControlSequence) {
  test::runTask(scheduler.registerTask("Halvex", "Agent", AGENT_STAND_IN));
  test::runTask(scheduler.enableTask("Halvex", "Agent", false));
  EXPECT_FALSE(TaskStore::getTask("Halvex", "Agent")->enabled);
  test::runTask(scheduler.enableTask("Halvex", "Agent", true));
  EXPECT_TRUE(TaskStore::getTask("Halvex", "Agent")->enabled);

  test::runTask(scheduler.startTask("Halvex", "Agent"));
  const auto pidFile = home.root() / "config" / "agent_stand_in.pid";
  ASSERT_TRUE(test::processEventsUntil([&] { return std::filesystem::exists(pidFile); })) << "the agent runs";
  // Taken while the agent runs, because the check after stopTask needs the pid of the process that
  // was there.
  const auto pid = TaskStore::runningInstance("Halvex", "Agent");
  ASSERT_TRUE(pid);

  test::runTask(scheduler.stopTask("Halvex", "Agent"));
  EXPECT_TRUE(test::processEventsUntil([&] { return !platform::processAlive(*pid); }));
  test::runTask(scheduler.enableTask("Halvex", "Agent", false));
  EXPECT_FALSE(TaskStore::getTask("Halvex", "Agent")->enabled);
}

TEST_F(WindowsTaskSchedulerTest, FailedExportBecomesTaskSchedulerExceptionWithTheHresult) {
  try {
    test::runTask(scheduler.startTask("Halvex", "Missing"));
    FAIL();
  } catch (const TaskSchedulerException& e) {
    EXPECT_FALSE(e.message());
    try {
      std::rethrow_exception(e.rootCause());
    } catch (const hostlink::Win32Exception& cause) {
      EXPECT_EQ(cause.message(), "TaskSchedulerStart failed");
      // 0x80070002, the HRESULT form of Win32 error 2, file not found.
      EXPECT_EQ(cause.errorCode(), 2147942402);
    }
  }
}

TEST_F(WindowsTaskSchedulerTest, MissingLibraryPassesUnchanged) {
  // The name outlasts this test, so the last line puts the real one back for later ones.
  hostlink::pluginNativeApi().useFileNameForTesting("libhostlink_plugin_missing.so");
  EXPECT_THROW(test::runTask(scheduler.registerTask("Halvex", "Agent", AGENT_STAND_IN)), hostlink::LibraryLoadError);
  hostlink::pluginNativeApi().useFileNameForTesting(hostlink::kPluginFileName);
}

}  // namespace
}  // namespace halvex
