#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "shared/platform/window_manager.h"

namespace halvex::test {

// The program's window as screens ask things of it: every minimum size asked for, in order; the
// outer size is the content size with the frame of `frameOf` (none when not given).
class RecordingWindowManager final : public WindowManager {
public:
  QCoro::Task<void> setTitle(std::string) override { co_return; }
  QCoro::Task<void> setMinimumSize(WindowSize size) override {
    minimumSizes.push_back({static_cast<int>(size.width), static_cast<int>(size.height)});
    co_return;
  }
  WindowSize getWindowSize(WindowSize clientSize) override {
    if (!frameOf) return clientSize;
    const auto [width, height] = frameOf();
    return {clientSize.width + width, clientSize.height + height};
  }
  QCoro::Task<void> minimize() override { co_return; }
  QCoro::Task<void> restore() override { co_return; }
  QCoro::Task<bool> isMinimized() override { co_return false; }
  void addListener(WindowManagerEventListener*) override {}
  void removeListener(WindowManagerEventListener*) override {}

  std::vector<std::pair<int, int>> minimumSizes;
  std::function<std::pair<int, int>()> frameOf;
};

}  // namespace halvex::test
