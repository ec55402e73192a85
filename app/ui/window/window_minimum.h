#pragma once
#include <QObject>

#include <memory>

#include "shared/platform/window_manager.h"

namespace halvex::ui {

// The main screen's own least window size.
inline constexpr WindowSize kMainScreenMinimumSize{360, 200};

// Raises the window's least size to `minimum` for as long as `owner` (a dialog) lives. Once it is
// gone, however it went (its close, a replacing popup, the screen under it leaving), the least size
// of the newest hold still alive returns, or the main screen's own when none is left. The window
// manager keeps every least size within the screen.
void holdWindowMinimum(QObject* owner, WindowSize minimum, std::shared_ptr<WindowManager> windows);

// The window manager of the service locator, or none (tests without a window).
std::shared_ptr<WindowManager> windowManagerOfLocator();

}  // namespace halvex::ui
