/*
 * Supplies the blends that lerpFields picks by field type, from plain numbers up to whole text
 * styles and box decorations. The compound blends are put together from the simple ones, field by
 * field. What cannot be blended, such as an optional set on one side only, is taken whole from the
 * nearer value and so switches at the midpoint.
 */
#include "halvex_ui_library/theme/interpolation.h"

#include <algorithm>
#include <cmath>

namespace halvex::ui_library {
namespace {

// The midpoint belongs to the second value: t = 0.5 already gives b.
template <class T>
const T& nearer(const T& a, const T& b, double t) {
  return t < 0.5 ? a : b;
}

template <class T>
std::optional<T> lerpOptional(const std::optional<T>& a, const std::optional<T>& b, double t) {
  if (a && b) return lerpValue(*a, *b, t);
  return nearer(a, b, t);
}

// The clamp matters for t outside 0 to 1: from 0 to 255 at t = 1.1 the sum is 280.5, and QColor
// accepts channels only up to 255.
int channel(int a, int b, double t) {
  return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255);
}

}  // namespace

double lerpValue(double a, double b, double t) { return a + (b - a) * t; }

int lerpValue(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

QColor lerpValue(const QColor& a, const QColor& b, double t) {
  // The ends are the colours themselves, in the colour model they were given in.
  if (t == 0) return a;
  if (t == 1) return b;
  return QColor(channel(a.red(), b.red(), t), channel(a.green(), b.green(), t), channel(a.blue(), b.blue(), t),
                channel(a.alpha(), b.alpha(), t));
}

ColorSwatch lerpValue(const ColorSwatch& a, const ColorSwatch& b, double t) {
  ColorSwatch result;
  result.value = lerpValue(a.value, b.value, t);
  for (std::size_t i = 0; i < result.shades.size(); ++i) result.shades[i] = lerpValue(a.shades[i], b.shades[i], t);
  return result;
}

TextStyle lerpValue(const TextStyle& a, const TextStyle& b, double t) {
  TextStyle result;
  result.size = lerpOptional(a.size, b.size, t);
  result.lineHeight = lerpOptional(a.lineHeight, b.lineHeight, t);
  result.letterSpacing = lerpOptional(a.letterSpacing, b.letterSpacing, t);
  result.color = lerpOptional(a.color, b.color, t);
  // Rounds to whole hundreds: 400 towards 700 at t = 0.4 is 520 and gives 500, while t = 0.5 is
  // 550 and gives 600. Overshoot stops at 100 and 900.
  if (a.weight && b.weight)
    result.weight = std::clamp(static_cast<int>(std::lround((*a.weight + (*b.weight - *a.weight) * t) / 100.0)) * 100,
                               100, 900);
  else
    result.weight = nearer(a.weight, b.weight, t);
  result.debugLabel = nearer(a.debugLabel, b.debugLabel, t);
  return result;
}

BoxDecoration lerpValue(const BoxDecoration& a, const BoxDecoration& b, double t) {
  // Starting from the nearer value leaves its whole gradient, stops and ends included, in place
  // when the counts below differ.
  BoxDecoration result = nearer(a, b, t);
  result.color = lerpValue(a.color, b.color, t);
  // An overshooting t could turn a radius negative. For the top radius, blended next, that would
  // also change its meaning to "as the other corners".
  result.radius = std::max(0.0, lerpValue(a.radius, b.radius, t));
  // A top radius below zero means "as the other corners": blend what each value really draws.
  if (a.topRadius >= 0 || b.topRadius >= 0)
    result.topRadius = std::max(0.0, lerpValue(a.topRadius >= 0 ? a.topRadius : a.radius,
                                               b.topRadius >= 0 ? b.topRadius : b.radius, t));
  result.shadowColor = lerpValue(a.shadowColor, b.shadowColor, t);
  result.shadowBlur = std::max(0.0, lerpValue(a.shadowBlur, b.shadowBlur, t));
  // Both counts must match, since the loops index a and b by the size of the copy.
  if (a.gradientColors.size() == b.gradientColors.size() && a.gradientStops.size() == b.gradientStops.size()) {
    for (std::size_t i = 0; i < result.gradientColors.size(); ++i)
      result.gradientColors[i] = lerpValue(a.gradientColors[i], b.gradientColors[i], t);
    for (std::size_t i = 0; i < result.gradientStops.size(); ++i)
      result.gradientStops[i] = lerpValue(a.gradientStops[i], b.gradientStops[i], t);
    result.gradientBeginX = lerpValue(a.gradientBeginX, b.gradientBeginX, t);
    result.gradientEndX = lerpValue(a.gradientEndX, b.gradientEndX, t);
  }
  return result;
}

}  // namespace halvex::ui_library
