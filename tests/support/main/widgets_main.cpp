// The main of test folders that show screens (set(HALVEX_TEST_WIDGETS ON) in their tests.cmake):
// widgets need a QApplication (offscreen in CI).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include <unistd.h>

#include <QApplication>

#include "support/main/settle_logging.h"

namespace {

// A test run for one window size (a name ending in "/<width>x<height>", as the drive's roads are)
// gets an offscreen screen of that size, so that what the program does with the screen's size
// (the window's minimum, a dialog's height) is what a user of such a screen sees. Gives the
// configuration file, which the platform has read once the application is made; none: no file.
std::string offscreenScreenOfTheTestsSize() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform == nullptr || std::string(platform) != "offscreen") return {};
  const std::string filter = ::testing::GTEST_FLAG(filter);
  std::smatch size;
  if (!std::regex_search(filter, size, std::regex("/([0-9]{3,4})x([0-9]{3,4})$"))) return {};
  char path[] = "/tmp/halvex_screen_XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return {};
  ::close(fd);
  std::ofstream(path) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": )" << size[1] << R"(, "height": )"
                      << size[2] << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  ::setenv("QT_QPA_PLATFORM", (std::string("offscreen:configfile=") + path).c_str(), 1);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests, as the build does, needs no screen.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const std::string screenFile = offscreenScreenOfTheTestsSize();
  QApplication application(argc, argv);
  if (!screenFile.empty()) {
    // Read by now; a road's second half, started from here, makes its own.
    std::remove(screenFile.c_str());
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  const int result = RUN_ALL_TESTS();
  halvex::test::settleLogging();
  return result;
}
