#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QProcess>
#include <QProcessEnvironment>

#include "support/event_loop.h"

namespace halvex {
namespace {

namespace fs = std::filesystem;

std::string readLogFiles(const fs::path& root) {
  std::string text;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename().string().rfind("corvan_", 0) != 0) continue;
    std::ifstream in(it->path());
    text.append(std::istreambuf_iterator<char>(in), {});
  }
  return text;
}

// The delivered program, started as a user would, with its own home: it runs the whole start-up
// without hardware or cloud and writes the start-up to its daily log file.
TEST(DesktopProgramTest, StartsUpAndLogsEveryStep) {
  const fs::path home = fs::temp_directory_path() / ("halvex_desktop_" + std::to_string(::getpid()));
  fs::create_directories(home);
  QProcess program;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("HOME", QString::fromStdString(home.string()));
  environment.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
  environment.insert("XDG_CACHE_HOME", QString::fromStdString((home / "cache").string()));
  environment.insert("CORVAN_CLOUD_ENABLED", "false");
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(QString(HALVEX_BINARY_DIR) + "/hosts/HalvexOvrella", {});
  ASSERT_TRUE(program.waitForStarted(10000));

  std::string log;
  const bool completed = test::processEventsUntil(
      [&] {
        log = readLogFiles(home / "data");
        return log.find("Completed App Initialization") != std::string::npos;
      },
      std::chrono::seconds(30));
  const QByteArray output = program.readAll();
  program.terminate();
  program.waitForFinished(10000);
  fs::remove_all(home);

  ASSERT_TRUE(completed) << log << "\n--- program output ---\n" << output.toStdString();
  size_t from = 0;
  // The file is switched on by the debug settings, so it begins with the start line.
  for (const char* line : {" : main : Starting Halvex Ovrella ", "Initializing database...",
                           "Initializing platform...", "Scheduling jobs...", "Completed App Initialization"}) {
    const auto at = log.find(line, from);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    from = at;
  }
  EXPECT_EQ(log.find(" : CRITICAL : "), std::string::npos) << log;
  EXPECT_EQ(log.find(" : ERROR : "), std::string::npos) << log;
}

}  // namespace
}  // namespace halvex
