#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace halvex::startup {

// Colours the root screen runs with (ARGB).
struct AppColors {
  uint32_t primary = 0xFFFF6600;
  uint32_t secondary = 0xFFF5F5F5;
};

// The UI binding seen from the core: the program's one window, its first frame (held back while
// the splash shows) and the application that runs in it (title and sizes: WindowManager). The Qt implementation lives in ui/;
// without one (background agent, core tests) a headless shell that does nothing stands in.
class AppShell {
public:
  virtual ~AppShell() = default;
  virtual void ensureInitialized() = 0;
  // Holds back the first frame so the splash stays.
  virtual void deferFirstFrame() = 0;
  // Removes the splash: the window shows what runs in it.
  virtual void allowFirstFrame() = 0;
  // Replaces what runs in the window by the minimal error-needs-restart application.
  virtual void runUnrecoverableStateApp() = 0;
  // Replaces what runs in the window by the root screen.
  virtual void runRootApp(const AppColors& colors) = 0;
};

AppShell& appShell();
// Installs the shell of the running program; nullptr brings back the headless one.
void setAppShell(std::shared_ptr<AppShell> shell);

}  // namespace halvex::startup
