#pragma once
#include <QColor>

#include <array>
#include <vector>

namespace halvex::ui_library {

// A colour with ten shades keyed 50, 100, 200 … 900; its own value is shade 500.
struct ColorSwatch {
  QColor value;
  std::array<QColor, 10> shades;  // 50, 100, 200, 300, 400, 500, 600, 700, 800, 900

  QColor shade(int key) const;  // key one of 50, 100, …, 900; any other key gives the value
  bool operator==(const ColorSwatch&) const = default;
};

namespace palette {
inline const QColor primary = QColor::fromRgba(0xFFFF6600);
inline const QColor surface = QColor::fromRgba(0xFFF5F5F5);
inline const QColor grey = QColor::fromRgba(0xFF787878);
inline const QColor lightGrey = QColor::fromRgba(0xFFC4C4C4);
inline const QColor black = QColor::fromRgba(0xFF000000);
inline const QColor white = QColor::fromRgba(0xFFFFFFFF);
inline const QColor shadow = QColor::fromRgba(0x19000000);
inline const QColor transparent = QColor::fromRgba(0x00000000);
}  // namespace palette

// Colour functions of the theme: lightness steps in HSL.
class HalvexColors {
public:
  // Hue, saturation and alpha kept; lightness clamped to 0..1; channels rounded.
  static QColor adaptLightness(const QColor& color, double delta);
  static ColorSwatch getMaterialColor(const QColor& color);
  // Six stops for horizontal gradients: lighter, lighter, colour, colour, darker, darker.
  static std::vector<QColor> getGradientColors(const QColor& color);
};

// The four fixed semantic swatches.
struct SemanticColors {
  ColorSwatch warning;
  ColorSwatch info;
  ColorSwatch success;
  ColorSwatch error;

  static const SemanticColors& light();
  bool operator==(const SemanticColors&) const = default;
};

inline QRgb argb(const QColor& c) { return c.rgba(); }

}  // namespace halvex::ui_library
