// Desktop host: one instance per executable and user session (a second start shows the running
// window and ends; one that finds a copy that does not answer says so and waits for it to end), a splash until the first frame, then the application library from the "data"
// folder beside the executable, handed the command line, on the event loop.
#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <exception>
#include <filesystem>
#include <string>

#include "hosts/desktop/instance_channel.h"
#include "hosts/desktop/splash_screen.h"
#include "platform/single_instance.h"

namespace {
using AppMain = int (*)(int, char**);
using EventHandlerFailed = void (*)(int);
using WaitForRunningCopy = int (*)(int (*)());
// The exit codes of HALVEX_FIND_RUNNING_COPY when a copy runs: it answered, or it did not.
constexpr int kRunningCopyFound = 3;
constexpr int kSilentCopyFound = 4;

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

constexpr QRect kInitialWindow{10, 10, 1366, 768};

// Milliseconds since this process started (its start time from /proc).
double processMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  std::FILE* stat = std::fopen("/proc/self/stat", "r");
  unsigned long long startTicks = 0;
  if (stat != nullptr) {
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    buffer[n] = '\0';
    // Field 22 (starttime) follows the command name's closing parenthesis.
    const char* p = std::strrchr(buffer, ')');
    for (int field = 2; p != nullptr && field < 22; ++field) p = std::strchr(p + 1, ' ');
    if (p != nullptr) startTicks = std::strtoull(p + 1, nullptr, 10);
  }
  const double started = static_cast<double>(startTicks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - started;
}

// The program's window, once the application has made it.
QWidget* mainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "halvexMainWindow") return widget;
  }
  return nullptr;
}

void raiseMainWindow() {
  QWidget* window = mainWindow();
  if (window == nullptr) return;
  // A window still held back for the splash stays hidden; it shows with its first frame.
  if (window->isVisible() || window->isMinimized()) {
    // Back from the task bar as it was: a maximised window stays maximised.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
  }
  std::fprintf(stderr, "HalvexOvrella: a second start asked to show this window\n");
}

// A second start found the lock held but no answer; asked again while its window waits: 1 once
// this start holds the lock (the other copy ended), 2 when the other copy answered after all.
std::string gInstance;
QString gChannelPath;
int takeOverFromSilentCopy() {
  const auto lock = halvex::platform::acquireInstanceLock(gInstance);
  if (lock.result == halvex::platform::InstanceLock::Result::acquired) return 1;
  if (halvex::host::InstanceChannel::askToRaise(gChannelPath, 300)) return 2;
  return 0;
}

void* loadApplicationLibrary() {
  const QString library = QDir(QCoreApplication::applicationDirPath()).filePath("data/libapp.so");
  void* handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) std::fprintf(stderr, "Cannot load the application library %s: %s\n", qPrintable(library), dlerror());
  return handle;
}
}  // namespace

int main(int argc, char** argv) {
  // The lock comes before the display: a second start needs none to find the first.
  std::error_code unreadable;
  const std::string executable = std::filesystem::read_symlink("/proc/self/exe", unreadable).string();
  gInstance = halvex::platform::instanceName(executable, "HalvexOvrella");
  gChannelPath = halvex::host::InstanceChannel::socketPath(gInstance);
  // HALVEX_FIND_RUNNING_COPY: only tell whether a copy runs (exit 3: its window was asked to show;
  // 4: it did not answer) or not (0), and start nothing; scripts/run asks before its stand-ins.
  const bool onlyFind = qEnvironmentVariableIsSet("HALVEX_FIND_RUNNING_COPY");
  const auto lock = halvex::platform::acquireInstanceLock(gInstance);
  bool silentCopy = false;
  if (lock.result == halvex::platform::InstanceLock::Result::anotherInstance) {
    if (halvex::host::InstanceChannel::askToRaise(gChannelPath)) {
      std::fprintf(stderr, "HalvexOvrella is already running: its window was asked to show\n");
      return onlyFind ? kRunningCopyFound : 0;
    }
    std::fprintf(stderr, "HalvexOvrella is already running but did not answer\n");
    if (onlyFind) return kSilentCopyFound;
    silentCopy = true;
  } else if (lock.result == halvex::platform::InstanceLock::Result::failed) {
    std::fprintf(stderr, "Cannot take the single-instance lock: %s\n", lock.error.c_str());
    return 1;
  }
  if (onlyFind) return 0;

  HostApplication application(argc, argv);
  QApplication::setApplicationName("Halvex Ovrella");
  void* handle = nullptr;
  if (silentCopy) {
    // A window says so, and this start goes on once that copy is gone.
    handle = loadApplicationLibrary();
    if (handle == nullptr) return 1;
    auto wait = reinterpret_cast<WaitForRunningCopy>(dlsym(handle, "HalvexAppWaitForRunningCopy"));
    if (wait == nullptr || wait(takeOverFromSilentCopy) != 1) return 0;
    std::fprintf(stderr, "HalvexOvrella: the copy that did not answer has ended; this one starts\n");
  }
  halvex::host::InstanceChannel channel;
  if (!channel.listen(gChannelPath, raiseMainWindow)) {
    // Not fatal: the lock still keeps a second copy out, it just cannot show this window.
    std::fprintf(stderr, "HalvexOvrella: a second start cannot reach this one (%s)\n", qPrintable(gChannelPath));
  }

  QRect owner = kInitialWindow;
  if (QScreen* screen = QGuiApplication::primaryScreen()) owner = owner.intersected(screen->availableGeometry());
  halvex::host::SplashScreen splash(":/halvex/splash.svg", owner);
  splash.show();
  // For the start-up benchmark: report the time to the first frame and end there.
  const bool exitAfterFirstFrame = qEnvironmentVariableIsSet("HALVEX_EXIT_AFTER_FIRST_FRAME");
  halvex::host::FirstFrameWatcher firstFrame(&splash, [&splash, exitAfterFirstFrame] {
    splash.startCloseTimer();
    if (exitAfterFirstFrame) {
      std::fprintf(stderr, "HalvexOvrella: first frame after %.1f ms\n", processMilliseconds());
      QApplication::exit(0);
    }
  });

  if (handle == nullptr) handle = loadApplicationLibrary();
  if (handle == nullptr) return 1;
  auto entry = reinterpret_cast<AppMain>(dlsym(handle, "HalvexAppMain"));
  if (entry == nullptr) {
    std::fprintf(stderr, "The application library has no entry point HalvexAppMain\n");
    return 1;
  }
  application.onFailure = reinterpret_cast<EventHandlerFailed>(dlsym(handle, "HalvexAppEventHandlerFailed"));
  if (int rc = entry(argc, argv); rc != 0) return rc;
  return QApplication::exec();
}
