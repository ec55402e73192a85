/*
 * Ends the process, or calls the installed handler in its place.
 */
#include "ui/common/exit_app.h"

#include <unistd.h>

#include <cstdio>

namespace halvex::ui {
namespace {
std::function<void()>& handler() {
  static std::function<void()> installed;
  return installed;
}
}  // namespace

void exitApp() {
  if (handler()) {
    handler()();
    return;
  }
  // _exit does not flush stdio buffers, so pending output of all open streams is written first.
  std::fflush(nullptr);
  ::_exit(0);
}

void setExitAppHandler(std::function<void()> h) { handler() = std::move(h); }

}  // namespace halvex::ui
