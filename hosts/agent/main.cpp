// Background host: no window. Takes the single-instance lock, loads the application library from
// the "data" folder beside the executable and runs the agent's entry on the event loop.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "platform/single_instance.h"

namespace {
using AgentMain = int (*)(int, char**);
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName("SyncAgent");

  const auto name = halvex::platform::instanceName(QCoreApplication::applicationFilePath().toStdString(), "Sync_Agent");
  const auto lock = halvex::platform::acquireInstanceLock(name);
  if (lock.result == halvex::platform::InstanceLock::Result::anotherInstance) return 0;
  if (lock.result == halvex::platform::InstanceLock::Result::failed) {
    // Without the lock two agents could answer the same command.
    std::fprintf(stderr, "Cannot take the single-instance lock: %s\n", lock.error.c_str());
    return 1;
  }

  const QString library = QDir(QCoreApplication::applicationDirPath()).filePath("data/libapp.so");
  void* handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "Cannot load the application library %s: %s\n", qPrintable(library), dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<AgentMain>(dlsym(handle, "HalvexSyncAgentMain"));
  if (entry == nullptr) {
    std::fprintf(stderr, "The application library has no entry point HalvexSyncAgentMain\n");
    return 1;
  }
  if (int rc = entry(argc, argv); rc != 0) return rc;
  return QCoreApplication::exec();
}
