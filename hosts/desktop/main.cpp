// Desktop host: creates the Qt application, loads the application library from the "data" folder
// beside the executable by file name, hands it the command line and runs the event loop.
#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {
using AppMain = int (*)(int, char**);
}

int main(int argc, char** argv) {
  QApplication application(argc, argv);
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
  if (int rc = entry(argc, argv); rc != 0) return rc;
  return QApplication::exec();
}
