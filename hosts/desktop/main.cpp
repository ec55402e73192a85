// Desktop host: creates the Qt application, loads the application library from the "data" folder
// beside the executable by file name, hands it the command line and runs the event loop.
#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <exception>

namespace {
using AppMain = int (*)(int, char**);
using EventHandlerFailed = void (*)(int);

// Qt cannot carry an exception through its event loop: one that escapes an event handler is
// handed to the application's error catching here, and the event counts as not handled.
class HostApplication final : public QApplication {
public:
  using QApplication::QApplication;
  EventHandlerFailed onFailure = nullptr;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      const int type = event != nullptr ? static_cast<int>(event->type()) : 0;
      if (onFailure != nullptr) {
        onFailure(type);
      } else {
        std::fprintf(stderr, "Unhandled exception in an event handler (event type %d)\n", type);
      }
      return false;
    }
  }
};
}  // namespace

int main(int argc, char** argv) {
  HostApplication application(argc, argv);
  QApplication::setApplicationName("Halvex Ovrella");
  const QString library = QDir(QCoreApplication::applicationDirPath()).filePath("data/libapp.so");
  void* handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "Cannot load the application library %s: %s\n", qPrintable(library), dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<AppMain>(dlsym(handle, "HalvexAppMain"));
  if (entry == nullptr) {
    std::fprintf(stderr, "The application library has no entry point HalvexAppMain\n");
    return 1;
  }
  application.onFailure = reinterpret_cast<EventHandlerFailed>(dlsym(handle, "HalvexAppEventHandlerFailed"));
  if (int rc = entry(argc, argv); rc != 0) return rc;
  return QApplication::exec();
}
