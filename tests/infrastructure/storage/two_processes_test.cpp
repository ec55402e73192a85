/*
 * Starts two writer processes on one settings file at the same time and checks that the final JSON
 * holds the keys of both, so that neither process's saves overwrite the other's.
 */
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QProcess>

#include "support/temp_home.h"

namespace halvex::storage {
namespace {

// The desktop program and the background agent write the same settings file at the same time.
TEST(TwoProcessesTest, ConcurrentWritersOfDifferentKeysLoseNothing) {
  // Comes before the processes start, because they inherit this process's environment and find the
  // temporary home through it.
  test::TempHome home;
  constexpr int kKeys = 40;
  QProcess first, second;
  first.start(SETTINGS_WRITER_PATH, {"desktop_", QString::number(kKeys)});
  second.start(SETTINGS_WRITER_PATH, {"agent_", QString::number(kKeys)});
  ASSERT_TRUE(first.waitForFinished(-1));
  ASSERT_TRUE(second.waitForFinished(-1));
  ASSERT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
  ASSERT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

  std::ifstream in(home.dataHome() / "Halvex" / "Ovrella" / "local_storage.dat");
  auto map = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(map.size(), 2u * kKeys);
  for (int i = 0; i < kKeys; ++i) {
    // An absent key gives "" and so fails here.
    EXPECT_EQ(map.value("desktop_" + std::to_string(i), ""), "desktop_");
    EXPECT_EQ(map.value("agent_" + std::to_string(i), ""), "agent_");
  }
}

}  // namespace
}  // namespace halvex::storage
