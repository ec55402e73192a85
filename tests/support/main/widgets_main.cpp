// The main of test folders that show screens (set(HALVEX_TEST_WIDGETS ON) in their tests.cmake):
// widgets need a QApplication (offscreen in CI).
#include <gtest/gtest.h>

#include <QApplication>

#include "support/main/settle_logging.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests, as the build does, needs no screen.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  const int result = RUN_ALL_TESTS();
  halvex::test::settleLogging();
  return result;
}
