// Test programs run on a Qt core application so that coroutines, ports and timers have an event
// loop; the core needs no GUI, and a test that would need one fails here.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
