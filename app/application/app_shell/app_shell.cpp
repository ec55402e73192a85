/*
 * Holds the one process-wide shell, which starts headless and does nothing until setAppShell
 * replaces it.
 */
#include "application/app_shell/app_shell.h"

namespace halvex::startup {
namespace {

class HeadlessAppShell final : public AppShell {
public:
  void ensureInitialized() override {}
  void deferFirstFrame() override {}
  void allowFirstFrame() override {}
  void runUnrecoverableStateApp() override {}
  void runRootApp(const AppColors&) override {}
};

std::shared_ptr<AppShell>& installed() {
  static std::shared_ptr<AppShell> shell = std::make_shared<HeadlessAppShell>();
  return shell;
}

}  // namespace

// The reference owns nothing: a later setAppShell can destroy the shell behind it, so fetch it
// anew for each use.
AppShell& appShell() { return *installed(); }

void setAppShell(std::shared_ptr<AppShell> shell) {
  installed() = shell ? std::move(shell) : std::make_shared<HeadlessAppShell>();
}

}  // namespace halvex::startup
