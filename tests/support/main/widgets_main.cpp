// The main of test folders that show screens (set(HALVEX_TEST_WIDGETS ON) in their tests.cmake):
// widgets need a QApplication (offscreen in CI).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
