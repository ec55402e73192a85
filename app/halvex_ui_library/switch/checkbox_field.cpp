/*
 * Provides a hand-painted checkbox, alone or in a row with a label that can be tapped too. Box and
 * label share one callback and both pass it the value that would come next; neither changes the
 * stored value, so the mark moves only when the owner calls setValue. Without a callback the box
 * reports itself disabled to the theme and taps report nothing. Links in the label go to a
 * separate handler.
 */
#include "halvex_ui_library/switch/checkbox_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "halvex_ui_library/icons/halvex_icons.h"

namespace halvex::ui_library {
namespace {

// The label: a tap toggles the field.
class TappableLabel : public QLabel {
public:
  TappableLabel(std::function<void()> onTap, QWidget* parent) : QLabel(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
      // Set even when no handler is installed, so a tapped link still leaves the mark alone.
      linkTapped_ = true;
      if (onLink_) onLink_(link);
    });
  }
  void setOnLink(std::function<void(const QString&)> onLink) { onLink_ = std::move(onLink); }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Cleared first because the base handler below can emit linkActivated before it returns, which
    // sets the flag again.
    linkTapped_ = false;
    QLabel::mouseReleaseEvent(event);
    // A tap on a link opens it and leaves the mark as it is.
    if (linkTapped_) return;
    // Dragging off the label or selecting text in it does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !hasSelectedText())
      onTap_();
  }

private:
  std::function<void()> onTap_;
  std::function<void(const QString&)> onLink_;
  bool linkTapped_ = false;
};

}  // namespace

HalvexCheckbox::HalvexCheckbox(const Theme& theme, std::optional<bool> value, std::function<void(bool)> onChanged,
                               QWidget* parent)
    : QWidget(parent), look_(theme.checkbox), value_(value), onChanged_(std::move(onChanged)) {
  setFixedSize(18, 18);
  setAttribute(Qt::WA_Hover);
  if (onChanged_) setCursor(Qt::PointingHandCursor);
}

void HalvexCheckbox::setValue(std::optional<bool> value) {
  // An empty optional differs from false here, so going from mixed to unchecked repaints.
  if (value_ == value) return;
  value_ = value;
  update();
}

ControlStates HalvexCheckbox::states() const {
  ControlStates s;
  s.disabled = !onChanged_;
  // Mixed counts as selected, so the theme is asked for the same colours as for true.
  s.selected = value_.value_or(true);
  s.hovered = hovered_;
  return s;
}

QColor HalvexCheckbox::fillColor() const { return look_.fill(states()); }
QColor HalvexCheckbox::outlineColor() const { return look_.outline(states()); }

void HalvexCheckbox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(outlineColor(), look_.outlineWidth));
  painter.setBrush(fillColor());
  painter.drawRoundedRect(QRectF(1, 1, 16, 16), look_.radius, look_.radius);
  painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (!value_) painter.drawLine(QPointF(5, 9), QPointF(13, 9));
  else if (*value_) painter.drawPolyline(QPolygonF({QPointF(4.5, 9), QPointF(7.5, 12), QPointF(13.5, 6)}));
}

void HalvexCheckbox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onChanged_ && rect().contains(event->position().toPoint()))
    onChanged_(nextValue());
}

void HalvexCheckbox::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void HalvexCheckbox::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

CheckboxField::CheckboxField(const Theme& theme, bool value, std::function<void(bool)> onChanged, CheckboxFieldLabel label,
                             QWidget* parent)
    : QWidget(parent), box_(new HalvexCheckbox(theme, value, onChanged, this)) {
  HalvexCheckbox* box = box_;
  // The next value is read at the moment of the tap, so it follows any setValue made since. Box
  // and label are both children of the field, so the captured pointer stays valid while the label
  // takes taps.
  auto* tappable = new TappableLabel([onChanged, box] { if (onChanged) onChanged(box->nextValue()); }, this);
  label_ = tappable;
  const TextStyle style = theme.extension<InputFieldTheme>().checkboxLabelStyle;
  tappable->setFont(style.font());
  QPalette p = tappable->palette();
  p.setColor(QPalette::WindowText, style.resolvedColor());
  tappable->setPalette(p);
  tappable->setWordWrap(true);
  if (label.richText) {
    tappable->setTextFormat(Qt::RichText);
    // Rich text paragraphs carry their own margins: keep the first line level with the box.
    tappable->setText(QStringLiteral("<div style=\"margin:0\">%1</div>").arg(*label.richText));
    // With this on, QLabel would open links itself instead of emitting linkActivated.
    tappable->setOpenExternalLinks(false);
  } else {
    // QLabel's default format detects markup by itself; this one shows tags as typed.
    tappable->setTextFormat(Qt::PlainText);
    tappable->setText(label.text.value_or(QString()));
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // Keeps the box beside the first line when the label wraps.
  row->addWidget(box_, 0, Qt::AlignTop);
  tappable->setContentsMargins(0, 0, 0, 0);
  tappable->setIndent(0);
  row->addWidget(tappable, 1);
}

// For rich text this includes the wrapping div added by the constructor.
QString CheckboxField::shownLabel() const { return static_cast<QLabel*>(label_)->text(); }

void CheckboxField::setOnLinkActivated(std::function<void(const QString&)> onLink) {
  // Valid because the constructor stores nothing but a TappableLabel in label_.
  auto* label = static_cast<TappableLabel*>(label_);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  label->setOnLink(std::move(onLink));
}

}  // namespace halvex::ui_library
