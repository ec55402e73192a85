/*
 * Shows a message in a speech bubble for a short time after a tap, and cuts long one-line text
 * while offering the full text that way. A tap makes HalvexTooltip create a TooltipBubble, hand it
 * to its overlay with a placement function and start a timer that hides it.
 * TextWithTooltipOnOverflow wraps its text in such a tooltip only while the text is too wide, and
 * rebuilds its child when that changes. Bubble size, outline and painting share the same padding
 * and pointer height, so they must change together.
 */
#include "halvex_ui_library/tooltip/halvex_tooltip.h"

#include <QMouseEvent>
#include <QPainter>

#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/helpers/text_utils.h"
#include "halvex_ui_library/overlays/halvex_overlay.h"
#include "halvex_ui_library/overlays/overlay_timers.h"

namespace halvex::ui_library {
namespace {
constexpr int padding = 8, pointerHeight = 9, verticalOffset = 24;
}

// The pointer reaches 9 below the given rectangle, so the caller has to leave that room. united()
// merges both shapes into one outline; as separate overlapping parts they would be subject to the
// odd-even rule.
QPainterPath halvexTooltipBorder(const QRectF& r) {
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  path.addRoundedRect(r, 10, 10);
  QPainterPath pointer;
  pointer.moveTo(r.center().x() - 5, r.bottom());
  pointer.lineTo(r.center().x(), r.bottom() + pointerHeight);
  pointer.lineTo(r.center().x() + 5, r.bottom());
  pointer.closeSubpath();
  return path.united(pointer);
}

// The 16 taken off is the padding on both sides, so the bubble stays within 360 or the window: a
// window of 1000 gives lines of 344, one of 300 gives 284.
double tooltipMaxLineWidth(double windowWidth) { return std::min(windowWidth, 360.0) - 16; }

TooltipBubble::TooltipBubble(const Theme& theme, QString message, double windowWidth, QWidget* parent)
    : QWidget(parent), look_(theme.extension<CustomTooltipTheme>()) {
  setObjectName("tooltipBubble");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Wrapped once, for the window width at creation; a later resize does not wrap the message
  // again.
  lines_ = splitTextByMaxWidth(look_.textStyle.font(), message, tooltipMaxLineWidth(windowWidth));
}

QSize TooltipBubble::sizeHint() const {
  const QStringList lines = lines_.split(QLatin1Char('\n'));
  double width = 0;
  for (const QString& line : lines) width = std::max(width, textWidth(line, look_.textStyle));
  const double height = QFontMetricsF(look_.textStyle.font()).lineSpacing() * lines.size();
  // With a widest line of 100.3 and two lines of 20, the result is 101 + 16 = 117 wide and 40 + 16
  // + 9 = 65 high. Rounding up keeps the last glyph from being cut or wrapped.
  return {static_cast<int>(std::ceil(width)) + 2 * padding, static_cast<int>(std::ceil(height)) + 2 * padding + pointerHeight};
}

void TooltipBubble::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bubble(0, 0, width(), height() - pointerHeight);
  painter.fillPath(halvexTooltipBorder(bubble), look_.backgroundColor);
  drawStyledText(painter, bubble.adjusted(padding, padding, -padding, -padding), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 lines_, look_.textStyle);
}

HalvexTooltip::HalvexTooltip(const Theme& theme, HalvexTooltipType, QString message, QWidget* child, QWidget* parent)
    : QWidget(parent), theme_(theme), message_(std::move(message)), child_(child) {
  child_->setParent(this);
  // Lets the mouse pass through the child, so that the release arrives at this widget.
  child_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setCursor(Qt::PointingHandCursor);
}

HalvexTooltip::~HalvexTooltip() { hideBubble(); }

TooltipBubble* HalvexTooltip::bubble() const {
  return overlay_ ? static_cast<TooltipBubble*>(overlay_->entry()) : nullptr;
}

QSize HalvexTooltip::sizeHint() const { return child_->sizeHint(); }
QSize HalvexTooltip::minimumSizeHint() const { return child_->minimumSizeHint(); }

void HalvexTooltip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  child_->setGeometry(rect());
}

void HalvexTooltip::showBubble() {
  if (!overlay_) overlay_ = std::make_unique<HalvexOverlay>(this);
  auto* bubble = new TooltipBubble(theme_, message_, window()->width());
  // The callbacks below may run after this widget is gone; the guarded pointer then reads as null.
  QPointer<HalvexTooltip> self(this);
  overlay_->show(bubble, [self, bubble](const QSize& window, QWidget*) {
    const QSize size = bubble->sizeHint();
    if (!self) return QRect(QPoint(), size);
    const QPoint anchor = self->mapTo(self->window(), QPoint(self->width() / 2, 0));
    // Above the child when it fits, else below it.
    int top = anchor.y() - verticalOffset + 12 - size.height();
    // For a bubble 65 high, an anchor at 100 gives a top of 23. At 50 it gives -27, so a child 20
    // high gets the bubble at 50 + 20 + 12 = 82.
    if (top < 0) top = anchor.y() + self->height() + verticalOffset - 12;
    // Centred on the child but kept inside the window. The inner max keeps the upper limit from
    // going below 0 when the bubble is wider than the window, which std::clamp does not allow.
    const int left = std::clamp(anchor.x() - size.width() / 2, 0, std::max(0, window.width() - size.width()));
    return QRect(left, top, size.width(), size.height());
  });
  // A second tap restarts the 1.5 seconds. Without this the first timer would hide the new bubble
  // early: taps at 0 and 1000 ms would end at 1500 instead of 2500.
  if (cancelHide_) cancelHide_();
  cancelHide_ = OverlayTimers::current().start(std::chrono::milliseconds(1500), [self] {
    if (self) self->hideBubble();
  });
}

void HalvexTooltip::hideBubble() {
  if (cancelHide_) {
    // Emptied before the call, so a nested hideBubble() finds nothing left to cancel. The timer's
    // own callback also comes through here, so cancelling must work from inside it.
    auto cancel = std::move(cancelHide_);
    cancelHide_ = nullptr;
    cancel();
  }
  if (overlay_) overlay_->remove();
}

void HalvexTooltip::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the widget before release shows nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) showBubble();
}

TextWithTooltipOnOverflow::TextWithTooltipOnOverflow(const Theme& theme, QString text, TextStyle style,
                                                     Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), theme_(theme), text_(std::move(text)), style_(std::move(style)), alignment_(alignment) {
  if (!style_.size) style_.size = 14;
  rebuild();
}

void TextWithTooltipOnOverflow::setText(const QString& text) {
  text_ = text;
  rebuild();
}

// The half pixel absorbs rounding: text of 100.4 fits a width of 100, text of 100.6 does not.
bool TextWithTooltipOnOverflow::isOverflowing() const { return textWidth(text_, style_) > width() + 0.5; }

QSize TextWithTooltipOnOverflow::sizeHint() const {
  return {static_cast<int>(std::ceil(textWidth(text_, style_))), static_cast<int>(std::ceil(textHeight(style_)))};
}

// A minimum width of 0 lets a layout squeeze the text, which is what brings the tooltip into use.
QSize TextWithTooltipOnOverflow::minimumSizeHint() const { return {0, static_cast<int>(std::ceil(textHeight(style_)))}; }

void TextWithTooltipOnOverflow::rebuild() {
  // Also deletes the text inside a tooltip and closes its open bubble. tooltip_ points to the same
  // object as shown_, so it is cleared at once.
  delete shown_;
  tooltip_ = nullptr;
  auto* text = new StyledText(text_, style_, 1, alignment_);
  if (width() > 0 && isOverflowing()) {
    tooltip_ = new HalvexTooltip(theme_, HalvexTooltipType::data, text_, text, this);
    shown_ = tooltip_;
  } else {
    text->setParent(this);
    shown_ = text;
  }
  shown_->setGeometry(rect());
  // A child added to an already visible parent stays hidden until shown.
  shown_->show();
  updateGeometry();
}

void TextWithTooltipOnOverflow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wantsTooltip = isOverflowing();
  // Rebuilds only when the text starts or stops fitting; otherwise the child, and any open bubble,
  // is kept and just resized.
  if (wantsTooltip != (tooltip_ != nullptr)) rebuild();
  else shown_->setGeometry(rect());
}

}  // namespace halvex::ui_library
