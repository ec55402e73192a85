#pragma once
#include <string>

#include <QCoro/QCoroTask>

namespace halvex {

struct WindowSize {
  double width = 0;
  double height = 0;
};

class WindowManagerEventListener {
public:
  virtual ~WindowManagerEventListener() = default;
  virtual void onWindowClose() = 0;
};

// The program's window for screens and start-up: title, minimum size, outer size, minimise and
// restore, and the notice that the window closes. Sizes are logical pixels, truncated to integers.
class WindowManager {
public:
  virtual ~WindowManager() = default;
  virtual QCoro::Task<void> setTitle(std::string title) = 0;
  virtual QCoro::Task<void> setMinimumSize(WindowSize size) = 0;
  virtual WindowSize getWindowSize(WindowSize clientSize) = 0;
  virtual QCoro::Task<void> minimize() = 0;
  virtual QCoro::Task<void> restore() = 0;
  virtual QCoro::Task<bool> isMinimized() = 0;
  virtual void addListener(WindowManagerEventListener* listener) = 0;
  virtual void removeListener(WindowManagerEventListener* listener) = 0;
};

}  // namespace halvex
