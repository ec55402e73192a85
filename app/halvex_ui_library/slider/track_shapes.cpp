/*
 * Paints the bar of a slider in coloured segments, for one thumb or two. Both paint functions go
 * the same way: the slider rectangle gives the track, the values become x positions on it, and the
 * stretches between those positions are filled. Neighbouring segments share an x position, so they
 * meet without gap or overlap.
 */
#include "halvex_ui_library/slider/track_shapes.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {
namespace {

// A segment of the track; only the ends that are ends of the whole track are rounded.
void paintSegment(QPainter& painter, const QRectF& segment, const QRectF& track, const QColor& color) {
  if (segment.width() <= 0) return;
  const double r = track.height() / 2;
  QPainterPath rounded;
  // Clipping against the outline of the whole track rounds a segment only where it reaches an
  // outer end, even if the segment is narrower than the radius.
  rounded.addRoundedRect(track, r, r);
  QPainterPath part;
  part.addRect(segment);
  painter.fillPath(rounded.intersected(part), color);
}

}  // namespace

TrackColors trackColors(const SliderTheme& theme, const QColor& activeColor, bool enabled) {
  if (!enabled) return {theme.disabledActiveTrack, theme.disabledInactiveTrack};
  return {activeColor, theme.inactiveTrack};
}

QRectF HalvexTrackShape::trackRect(const QRectF& slider, double trackHeight, double thumbRadius) {
  // Capped at half the slider's width so the inset cannot make the track's width negative: width
  // 30 with radius 20 gives inset 15 and width 0.
  const double inset = std::min(thumbRadius, slider.width() / 2);
  const double height = std::min(trackHeight, slider.height());
  return {slider.left() + inset, slider.center().y() - height / 2, slider.width() - 2 * inset, height};
}

double HalvexTrackShape::thumbX(const QRectF& track, double value) {
  // On a track starting at 10 with width 180, a value of 0.25 gives 10 + 45 = 55.
  return track.left() + std::clamp(value, 0.0, 1.0) * track.width();
}

void HalvexTrackShape::paint(QPainter& painter, const QRectF& slider, const SliderTheme& theme,
                             const QColor& activeColor, double value, bool enabled, double thumbRadius) {
  const QRectF track = trackRect(slider, theme.trackHeight, thumbRadius);
  const TrackColors colors = trackColors(theme, activeColor, enabled);
  const double x = thumbX(track, value);
  // Save and restore keep the antialiasing hint from reaching the caller's later drawing.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  paintSegment(painter, QRectF(track.left(), track.top(), x - track.left(), track.height()), track, colors.active);
  paintSegment(painter, QRectF(x, track.top(), track.right() - x, track.height()), track, colors.inactive);
  painter.restore();
}

void HalvexRangeSliderTrackShape::paint(QPainter& painter, const QRectF& slider, const SliderTheme& theme,
                                        const QColor& activeColor, double start, double end, bool enabled,
                                        double thumbRadius) {
  const QRectF track = HalvexTrackShape::trackRect(slider, theme.trackHeight, thumbRadius);
  const TrackColors colors = trackColors(theme, activeColor, enabled);
  const double from = HalvexTrackShape::thumbX(track, start);
  // Start 0.8 and end 0.3 on a track from 0 to 100 give 80 for both, so the last segment begins at
  // 80 and does not overlap the first.
  const double to = std::max(from, HalvexTrackShape::thumbX(track, end));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  paintSegment(painter, QRectF(track.left(), track.top(), from - track.left(), track.height()), track, colors.inactive);
  paintSegment(painter, QRectF(from, track.top(), to - from, track.height()), track, colors.active);
  paintSegment(painter, QRectF(to, track.top(), track.right() - to, track.height()), track, colors.inactive);
  painter.restore();
}

}  // namespace halvex::ui_library
