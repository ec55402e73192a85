#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

namespace halvex::ui {

// The size the window opens at where the screen has room for it.
inline constexpr QSize kPreferredWindowSize{1366, 768};

// What the desktop adds around the client area before the window is shown (the frame is known
// only then): a caption and thin borders, at least as much as common window managers draw.
inline constexpr QMargins kFrameAllowance{8, 32, 8, 8};

struct WindowPlacement {
  QRect geometry;  // the client area
  bool maximized = false;
};

// Where the window opens: at the preferred size, centred on the screen's free area, when it fits
// there with its frame; else maximised, so that no edge, caption or dialog button is off the screen.
WindowPlacement startPlacement(const QRect& available, QSize preferred = kPreferredWindowSize,
                               QMargins frame = kFrameAllowance);

}  // namespace halvex::ui
