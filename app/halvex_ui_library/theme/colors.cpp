/*
 * Derives lighter and darker variants of a colour and holds the fixed semantic swatches. A derived
 * colour goes from RGB to HSL, has its lightness shifted and clamped, and comes back as rounded
 * 8-bit RGB with its alpha unchanged. Material swatches and gradients are both built on that one
 * step, while the semantic swatches are listed literally and created once on first use.
 */
#include "halvex_ui_library/theme/colors.h"

#include <algorithm>
#include <cmath>

namespace halvex::ui_library {
namespace {

// Position i here names shades[i] of a swatch, so both must keep the same order; index 5 is key
// 500.
constexpr std::array<int, 10> shadeKeys{50, 100, 200, 300, 400, 500, 600, 700, 800, 900};

struct Hsl {
  double h, s, l;
};

Hsl toHsl(const QColor& c) {
  const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
  const double maxV = std::max({r, g, b}), minV = std::min({r, g, b});
  const double delta = maxV - minV;
  double hue = 0;
  if (delta != 0) {
    if (maxV == r) hue = 60 * std::fmod((g - b) / delta, 6.0);
    else if (maxV == g) hue = 60 * ((b - r) / delta + 2);
    else hue = 60 * ((r - g) / delta + 4);
  }
  // With red the largest channel and blue above green the hue comes out negative, and fromHsl
  // would put it in the wrong sector.
  if (hue < 0) hue += 360;
  const double lightness = (maxV + minV) / 2;
  // Black and white would divide by zero here, so they get saturation 0.
  const double saturation = lightness == 1.0 || lightness == 0.0 ? 0.0 : delta / (1 - std::abs(2 * lightness - 1));
  return {hue, std::clamp(saturation, 0.0, 1.0), lightness};
}

QColor fromHsl(const Hsl& hsl, int alpha) {
  // For 0xFFFF6600 the hue is 24, the saturation 1 and the lightness 0.5. That gives chroma 1,
  // secondary 0.4 and match 0, hence channels 255, 102 and 0 again.
  const double chroma = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
  const double secondary = chroma * (1 - std::abs(std::fmod(hsl.h / 60, 2.0) - 1));
  const double match = hsl.l - chroma / 2;
  double r = 0, g = 0, b = 0;
  if (hsl.h < 60) { r = chroma; g = secondary; }
  else if (hsl.h < 120) { r = secondary; g = chroma; }
  else if (hsl.h < 180) { g = chroma; b = secondary; }
  else if (hsl.h < 240) { g = secondary; b = chroma; }
  else if (hsl.h < 300) { r = secondary; b = chroma; }
  else { r = chroma; b = secondary; }
  auto channel = [&](double v) { return std::clamp(static_cast<int>(std::lround((v + match) * 255)), 0, 255); };
  return QColor(channel(r), channel(g), channel(b), alpha);
}

ColorSwatch swatch(std::array<QRgb, 10> values) {
  ColorSwatch s;
  for (std::size_t i = 0; i < values.size(); ++i) s.shades[i] = QColor::fromRgba(values[i]);
  s.value = s.shades[5];
  return s;
}

}  // namespace

QColor ColorSwatch::shade(int key) const {
  for (std::size_t i = 0; i < shadeKeys.size(); ++i)
    if (shadeKeys[i] == key) return shades[i];
  return value;
}

QColor HalvexColors::adaptLightness(const QColor& color, double delta) {
  Hsl hsl = toHsl(color);
  hsl.l = std::clamp(hsl.l + delta, 0.0, 1.0);
  return fromHsl(hsl, color.alpha());
}

ColorSwatch HalvexColors::getMaterialColor(const QColor& color) {
  static constexpr std::array<double, 10> deltas{0.5, 0.4, 0.3, 0.2, 0.1, 0.0, -0.1, -0.2, -0.3, -0.4};
  ColorSwatch s;
  s.value = color;
  // Each shade is shifted from the given colour, not from its neighbour, so a lightness of 0.75
  // reaches the clamp at keys 50, 100 and 200 and all three are white. Index 5 takes the colour
  // itself, free of conversion rounding.
  for (std::size_t i = 0; i < deltas.size(); ++i) s.shades[i] = i == 5 ? color : adaptLightness(color, deltas[i]);
  return s;
}

std::vector<QColor> HalvexColors::getGradientColors(const QColor& color) {
  // This colour has its own fixed tints, which differ from the formula: the lighter one has green
  // 134, where the shift below would give 127.
  if (color.rgba() == 0xFFFF6600) {
    const QColor light = QColor::fromRgba(0xFFFF8629), dark = QColor::fromRgba(0xFFEA5D00);
    return {light, light, color, color, dark, dark};
  }
  const QColor light = adaptLightness(color, 0.08039215686274515);
  const QColor dark = adaptLightness(color, -0.041176470588235314);
  return {light, light, color, color, dark, dark};
}

const SemanticColors& SemanticColors::light() {
  static const SemanticColors colors{
      swatch({0xFFFFFCE6, 0xFFFFF5BA, 0xFFFFEB91, 0xFFFADA66, 0xFFEDC13B, 0xFFE0A715, 0xFFBA8207, 0xFF946000,
              0xFF6E4400, 0xFF472A00}),
      swatch({0xFFD5E0E3, 0xFFC9D3D6, 0xFFB3C3C9, 0xFF8AADBD, 0xFF6495B0, 0xFF437FA3, 0xFF2D5C7D, 0xFF1B3C57,
              0xFF0D1F30, 0xFF04070C}),
      swatch({0xFFF5FFF0, 0xFFEBF5E6, 0xFFDEE8DA, 0xFFB6DBAB, 0xFF90CF80, 0xFF6AC259, 0xFF4C9C40, 0xFF32752A,
              0xFF1C4F19, 0xFF0D290C}),
      swatch({0xFFE3D0CC, 0xFFD69B92, 0xFFC97269, 0xFFBD4C44, 0xFFB02823, 0xFFA40606, 0xFF7D0004, 0xFF570006,
              0xFF300005, 0xFF0A0001}),
  };
  return colors;
}

}  // namespace halvex::ui_library
