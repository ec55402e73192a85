#pragma once
#include "halvex_ui_library/theme/colors.h"

namespace halvex::ui_library {

struct ColorScheme {
  QColor primary = palette::primary;
  QColor onPrimary = palette::white;
  QColor secondary = palette::black;
  QColor onSecondary = palette::white;
  QColor error = QColor::fromRgba(0xFFA40606);
  QColor onError = palette::white;
  QColor surface = palette::surface;
  QColor onSurface = palette::black;
  QColor shadow = palette::shadow;

  static ColorScheme light(const QColor& primary, const QColor& surface) {
    ColorScheme scheme;
    scheme.primary = primary;
    scheme.surface = surface;
    scheme.error = SemanticColors::light().error.value;
    return scheme;
  }
  bool operator==(const ColorScheme&) const = default;
};

// A filled, rounded box with at most one soft shadow.
struct BoxDecoration {
  QColor color = palette::transparent;
  double radius = 0;               // all corners
  double topRadius = -1;           // when >= 0, the top corners take this radius instead
  QColor shadowColor = palette::transparent;
  double shadowBlur = 0;
  std::vector<QColor> gradientColors;  // horizontal gradient, when given
  std::vector<double> gradientStops;
  double gradientBeginX = 0;           // fractional offsets of the gradient's ends (-1 .. 1)
  double gradientEndX = 1;

  bool operator==(const BoxDecoration&) const = default;
};

}  // namespace halvex::ui_library
