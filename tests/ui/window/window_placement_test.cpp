#include "ui/window/window_placement.h"

#include <gtest/gtest.h>

namespace halvex::ui {
namespace {

// The window with its frame always lies on the screen's free area; it opens at its own size only
// where that fits, else maximised.
TEST(WindowPlacementTest, TheWindowOpensOnTheScreensFreeArea) {
  struct Case {
    const char* screen;
    QRect available;
    bool maximized;
  };
  const Case cases[] = {
      {"1920 x 1080, panel below", {0, 0, 1920, 1040}, false},
      {"1920 x 1080, panel above", {0, 40, 1920, 1040}, false},
      {"second screen to the right", {1920, 0, 2560, 1400}, false},
      {"1366 x 768, panel below", {0, 0, 1366, 728}, true},
      {"1366 x 768, no panel", {0, 0, 1366, 768}, true},
      {"1280 x 720", {0, 0, 1280, 680}, true},
      {"1024 x 600", {0, 0, 1024, 560}, true},
      {"400 x 800", {0, 0, 400, 800}, true},
  };
  for (const Case& c : cases) {
    const WindowPlacement placement = startPlacement(c.available);
    const QRect outer = placement.geometry.marginsAdded(kFrameAllowance);
    EXPECT_TRUE(c.available.contains(outer)) << c.screen;
    EXPECT_EQ(placement.maximized, c.maximized) << c.screen;
    if (!c.maximized) {
      EXPECT_EQ(placement.geometry.size(), kPreferredWindowSize) << c.screen;
      EXPECT_EQ(outer.center(), c.available.center()) << c.screen << ": centred";
    }
  }
}

}  // namespace
}  // namespace halvex::ui
