// Entry point of the application library, called by the host after it created the Qt application.
#include <QCoro/QCoroTask>

#include "application/app_entry.h"

extern "C" __attribute__((visibility("default"))) int HalvexAppMain(int argc, char** argv) {
  return halvex::app::startApplication(argc, argv);
}
