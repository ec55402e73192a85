/*
 * Gives buttons their shared behaviour: enabling, hover tracking, click handling, content geometry
 * and painting. The current states go to the subclass's look, whose colours and border paintEvent
 * then applies. The label rectangle serves the size hints, the painting and the elision test
 * alike, so a change to the padding reaches them together. Whether a button is enabled follows
 * from its options, so the two must be kept in step.
 */
#include "halvex_ui_library/buttons/halvex_button.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include "halvex_ui_library/helpers/painting.h"

namespace halvex::ui_library {
namespace {
constexpr double glyphSize = 32, buttonHeight = 36;
}

HalvexButton::HalvexButton(const Theme& theme, ButtonOptions options, QWidget* parent)
    : QAbstractButton(parent), theme_(theme), options_(std::move(options)) {
  setText(options_.text);
  setEnabled(!isButtonDisabled());
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The button takes ownership here, but placement waits for resizeEvent: the paddings are
  // virtual, and a constructor would not reach a subclass's values.
  if (options_.leading) options_.leading->setParent(this);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Checked again because calling an empty std::function would throw.
    if (!isButtonDisabled()) options_.onPressed();
  });
}

void HalvexButton::replaceAction(std::function<void()> onPressed) {
  options_.onPressed = std::move(onPressed);
  // An empty action disables the button, and a new one enables it again unless isDisabled is set.
  setEnabled(!isButtonDisabled());
  update();
}

// Several flags can be true at once, so each look decides which one takes precedence.
ControlStates HalvexButton::states() const {
  ControlStates s;
  s.disabled = isButtonDisabled();
  s.pressed = isDown();
  s.hovered = hovered_;
  s.focused = hasFocus();
  return s;
}

// With the default paddings, content starts at 4 with a glyph and at 4 + 12 = 16 without one.
double HalvexButton::contentStart() const {
  return startPadding() + (options_.icon ? 0 : labelGap());
}

// Returns an empty rectangle when there is no glyph, which paintEvent tests before drawing.
QRectF HalvexButton::glyphRect() const {
  if (isIconButton()) return QRectF((width() - 24) / 2.0, (QWidget::height() - 24) / 2.0, 24, 24);
  if (!options_.icon) return {};
  return QRectF(startPadding(), (QWidget::height() - glyphSize) / 2, glyphSize, glyphSize);
}

// With default paddings, a glyph and a text, the label starts at 4 + 32 + 4 = 40; a 100 wide
// button leaves it 100 - 16 - 40 = 44. The width never goes below 0.
QRectF HalvexButton::labelRect() const {
  double x = contentStart();
  if (options_.icon) x += glyphSize + (options_.text.isEmpty() ? 0 : 4);
  else if (options_.leading) x += options_.leading->sizeHint().width();
  return QRectF(x, 0, std::max(0.0, width() - endPadding() - x), QWidget::height());
}

QSize HalvexButton::sizeHint() const {
  if (isIconButton()) return {36, 36};
  const TextStyle style = theme_.textTheme.titleSmall;
  // Only the left edge is used, and that does not depend on the current width, so the hint holds
  // before the first resize.
  const QRectF label = labelRect();
  return {static_cast<int>(std::ceil(label.left() + textWidth(options_.text, style) + endPadding())),
          static_cast<int>(buttonHeight)};
}

QSize HalvexButton::minimumSizeHint() const {
  if (isIconButton()) return {36, 36};
  // Leaves no room for the label, which may be elided away entirely: 40 + 16 = 56 with a glyph and
  // text at default paddings.
  return {static_cast<int>(labelRect().left() + endPadding()), static_cast<int>(buttonHeight)};
}

void HalvexButton::placeLeading() {
  // A glyph takes the leading widget's place, so the widget is then left where it is.
  if (!options_.leading || options_.icon) return;
  const QSize s = options_.leading->sizeHint();
  options_.leading->setGeometry(static_cast<int>(contentStart()), (QWidget::height() - s.height()) / 2, s.width(),
                                s.height());
}

void HalvexButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  placeLeading();
}

void HalvexButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HalvexButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void HalvexButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ButtonLook l = currentLook();
  // The pen is centred on the outline, so the box shrinks by half the border on each side to keep
  // the stroke inside the widget.
  const QRectF box = QRectF(rect()).adjusted(l.borderWidth / 2, l.borderWidth / 2, -l.borderWidth / 2,
                                             -l.borderWidth / 2);
  // Capped at half the shorter side, so a radius of 30 on a 36 high box becomes 18.
  const double radius = std::min(cornerRadius(), std::min(box.width(), box.height()) / 2);
  painter.setPen(l.borderWidth > 0 ? QPen(l.border, l.borderWidth) : Qt::NoPen);
  painter.setBrush(l.background);
  painter.drawRoundedRect(box, radius, radius);
  if (const QRectF glyph = glyphRect(); !glyph.isEmpty() && options_.icon)
    HalvexIcons::paint(painter, glyph, *options_.icon, l.foreground);
  if (!isIconButton())
    drawStyledText(painter, labelRect(), Qt::AlignLeft | Qt::AlignVCenter, options_.text,
                   theme_.textTheme.titleSmall.withColor(l.foreground));
}

bool HalvexButton::isLabelElided() const {
  // Half a pixel is rounding of the fractional advance.
  return !isIconButton() && textWidth(options_.text, theme_.textTheme.titleSmall) > labelRect().width() + 0.5;
}

}  // namespace halvex::ui_library
