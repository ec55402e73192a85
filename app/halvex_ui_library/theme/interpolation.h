#pragma once
// Interpolation of theme values, field by field, for animated changes between two themes.
// t = 0 gives the first value, t = 1 the second; values of t outside [0, 1] (overshooting curves)
// extrapolate numbers but keep colour channels within their range.
#include "halvex_ui_library/theme/color_scheme.h"
#include "halvex_ui_library/theme/text_style.h"

namespace halvex::ui_library {

double lerpValue(double a, double b, double t);
int lerpValue(int a, int b, double t);
// Per channel, alpha included.
QColor lerpValue(const QColor& a, const QColor& b, double t);
ColorSwatch lerpValue(const ColorSwatch& a, const ColorSwatch& b, double t);
// Sizes, spacing, line height and colour blend when both styles set them, else the nearer
// style's field is taken; the weight blends in steps of 100.
TextStyle lerpValue(const TextStyle& a, const TextStyle& b, double t);
// Colours, radii and blur blend; a gradient blends stop by stop when both have as many stops,
// else the nearer one is taken.
BoxDecoration lerpValue(const BoxDecoration& a, const BoxDecoration& b, double t);

// A copy of `a` whose listed fields are blended towards `b`.
template <class T, class... Fields>
T lerpFields(const T& a, const T& b, double t, Fields... fields) {
  T result = a;
  ((result.*fields = lerpValue(a.*fields, b.*fields, t)), ...);
  return result;
}

}  // namespace halvex::ui_library
