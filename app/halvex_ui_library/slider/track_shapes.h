#pragma once
// Slider tracks of the rounded-rectangle kind, installed by the slider theme. No screen shows a
// slider today; the shapes are here so that one drawn later looks like the rest of the program.
#include <QColor>
#include <QRectF>

class QPainter;

namespace halvex::ui_library {

struct SliderTheme;

// Colours of one track drawing, resolved from the slider theme and the enabled state.
struct TrackColors {
  QColor active, inactive;
};
TrackColors trackColors(const SliderTheme& theme, const QColor& activeColor, bool enabled);

// The track of a single-value slider: a bar of the theme's height, centred vertically, inset by
// the thumb radius at both ends so a thumb at either end stays inside the slider. The part from
// the start to the thumb is active; the outer ends are fully rounded, the meeting point is square.
struct HalvexTrackShape {
  static QRectF trackRect(const QRectF& slider, double trackHeight, double thumbRadius);
  // The thumb's centre for a value in [0, 1] (clamped).
  static double thumbX(const QRectF& track, double value);
  static void paint(QPainter& painter, const QRectF& slider, const SliderTheme& theme, const QColor& activeColor,
                    double value, bool enabled, double thumbRadius = 0);
  bool operator==(const HalvexTrackShape&) const = default;
};

// The track of a range slider: active between the two thumbs, inactive outside them. Values are
// clamped to [0, 1]; a start past the end is drawn as an empty active part at the start.
struct HalvexRangeSliderTrackShape {
  static void paint(QPainter& painter, const QRectF& slider, const SliderTheme& theme, const QColor& activeColor,
                    double start, double end, bool enabled, double thumbRadius = 0);
  bool operator==(const HalvexRangeSliderTrackShape&) const = default;
};

}  // namespace halvex::ui_library
