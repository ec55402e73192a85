#pragma once
#include <functional>

namespace halvex::ui {

// Ends the process at once with exit code 0, without clean-up (the version check's "exit" and a
// declined licence agreement). Tests install a handler that records the call instead.
void exitApp();
// nullptr restores the real exit.
void setExitAppHandler(std::function<void()> handler);

}  // namespace halvex::ui
