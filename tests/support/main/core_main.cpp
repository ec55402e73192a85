// Test programs run on a Qt core application so that coroutines, ports and timers have an event
// loop; the core needs no GUI, and a test that would need one fails here.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/main/settle_logging.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  const int result = RUN_ALL_TESTS();
  halvex::test::settleLogging();
  return result;
}
