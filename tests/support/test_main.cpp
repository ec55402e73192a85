// Test programs run on a Qt application so that coroutines, ports and timers have an event loop.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);  // offscreen in CI; screens need a QApplication
  return RUN_ALL_TESTS();
}
