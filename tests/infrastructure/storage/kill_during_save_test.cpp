#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include <QProcess>

#include "infrastructure/storage/local_settings.h"
#include "infrastructure/storage/secure_local_settings.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace halvex::storage {
namespace {

namespace fs = std::filesystem;
using test::runTask;

bool saveInProgress(const fs::path& folder, const std::string& fileName) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("." + fileName + ".tmp")) return true;
  return false;
}

// A process killed while it saves a settings file (SIGKILL: no clean-up of any kind) must leave
// every committed value readable: the key saved before it ran, and its last completed save.
// Half the kills wait for the moment a save is being written, half come at a random time after the
// process has completed a save.
// One file a case, so that the two run side by side.
class KillDuringSaveTest : public ::testing::TestWithParam<bool> {};

TEST_P(KillDuringSaveTest, NothingCommittedIsLost) {
  constexpr int kKills = 30;
  {
    const bool secure = GetParam();
    test::TempHome home;
    auto paths = std::make_shared<StoragePathProviderLinux>("", "Ovrella");
    const std::string fileName = secure ? "secure_local_storage.dat" : "local_storage.dat";
    const fs::path folder = home.dataHome() / "Halvex" / "Ovrella";
    auto read = [&](const std::string& key) {
      if (secure) return runTask(SecureLocalSettingsFactory::create(paths)->tryGetString(key));
      return runTask(runTask(LocalSettingsFactory::create(paths))->tryGetString(key));
    };
    if (secure)
      runTask(SecureLocalSettingsFactory::create(paths)->setString("fixed", "kept"));
    else
      runTask(runTask(LocalSettingsFactory::create(paths))->setString("fixed", "kept"));

    std::mt19937 random(12345);
    long committed = -1;
    int killedWhileWriting = 0;
    for (int round = 0; round < kKills; ++round) {
      SCOPED_TRACE(round);
      QProcess saver;
      saver.start(SETTINGS_SAVER_PATH, {secure ? "secure" : "clear", QString::number(committed + 1)});
      ASSERT_TRUE(saver.waitForStarted(10000));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      if (round % 2 == 0) {
        while (!saveInProgress(folder, fileName) && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::microseconds(200));  // a save lasts milliseconds
        killedWhileWriting += saveInProgress(folder, fileName);
      } else {
        // After the first completed save, at a random moment of the next ones.
        saver.waitForReadyRead(20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 50));
      }
      ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
      ASSERT_TRUE(saver.waitForFinished(10000));
      for (const auto& line : saver.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) committed = std::max(committed, line.toLong());

      EXPECT_EQ(read("fixed"), "kept");
      auto counter = read("counter");
      if (committed < 0) continue;
      ASSERT_TRUE(counter.has_value());
      // The save that was under way may have completed before the kill, never more.
      const long stored = std::stol(counter->substr(0, counter->find(':')));
      EXPECT_GE(stored, committed);
      EXPECT_LE(stored, committed + 1);
      EXPECT_EQ(counter->size(), counter->find(':') + 1 + 64 * 1024);
      committed = stored;
    }
    EXPECT_GE(committed, 1);
    EXPECT_GE(killedWhileWriting, kKills / 4);
    // The next save clears what killed writers left behind.
    if (secure)
      runTask(SecureLocalSettingsFactory::create(paths)->setString("fixed", "kept"));
    else
      runTask(runTask(LocalSettingsFactory::create(paths))->setString("fixed", "kept"));
    EXPECT_FALSE(saveInProgress(folder, fileName));
  }
}

INSTANTIATE_TEST_SUITE_P(EitherFile, KillDuringSaveTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "secure" : "clear"; });

}  // namespace
}  // namespace halvex::storage
