/*
 * Builds a row that unfolds a white body with an editor and a confirm button. A tap on the row or
 * the button calls setExpanded, which animates the body's maximum height from what is shown now to
 * the target. The animation's finished handler then lifts that limit and hides a closed body.
 */
#include "halvex_ui_library/expandable/expandable.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"

namespace halvex::ui_library {
namespace {

class WhiteBox : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette::white);
  }
};

}  // namespace

Expandable::Expandable(const Theme& theme, ExpandableOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  const ExpandableTheme look = theme.extension<ExpandableTheme>();
  valueColor_ = options_.highlight ? theme.colorScheme.primary : theme.textTheme.bodyLarge.resolvedColor();
  indicator_ = new HalvexIcon(HalvexIcons::downArrow, look.iconSize, look.iconColor);
  ListItemOptions row;
  row.leading = options_.leading;
  row.title = options_.title;
  row.afterTitle = options_.afterTitle;
  row.trailingText = options_.value;
  row.trailingTextStyle = theme.textTheme.bodyLarge.withColor(valueColor_);
  row.trailingIcon = indicator_;
  row.padding = QMargins(16, 0, 4 + 16, 0);
  row.minimumHeight = false;
  row.onTap = [this] { setExpanded(!expanded_); };
  header_ = new ListItem(theme, row, this);
  header_->setMinimumHeight(60);
  header_->setObjectName("galleryTarget");
  body_ = new WhiteBox(this);
  auto* bodyRow = new QHBoxLayout(body_);
  bodyRow->setContentsMargins(16 + 16, 0, 16 + 16, 8);
  bodyRow->setSpacing(16);
  if (options_.editor) {
    options_.editor->setParent(body_);
    bodyRow->addWidget(options_.editor, 1);
  }
  confirm_ = new TappableIcon(HalvexIcons::ok, 32, theme.colorScheme.secondary, [this] {
    // Submitted before folding; without a text controller the text is empty.
    if (options_.onSubmit) options_.onSubmit(options_.textController ? options_.textController->text() : QString());
    setExpanded(false);
  }, body_);
  confirm_->setObjectName("confirmButton");
  bodyRow->addWidget(confirm_, 0, Qt::AlignVCenter);
  body_->hide();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header_);
  column->addWidget(body_);
  sizeAnimation_ = new QVariantAnimation(this);
  sizeAnimation_->setDuration(200);
  // The ease-in curve of the engine's expansion rows: cubic (0.42, 0) (1, 1).
  QEasingCurve easeIn(QEasingCurve::BezierSpline);
  easeIn.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
  sizeAnimation_->setEasingCurve(easeIn);
  connect(sizeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& height) {
    // Only the limit moves; the layout then squeezes the body beneath it, and adjustSize makes the
    // whole widget follow.
    body_->setMaximumHeight(height.toInt());
    updateGeometry();
    adjustSize();
  });
  connect(sizeAnimation_, &QVariantAnimation::finished, this, [this] {
    // Lifting the limit lets an open body grow later. stop() does not send finished, so a run that
    // is interrupted leaves this to the one that follows.
    body_->setMaximumHeight(QWIDGETSIZE_MAX);
    body_->setVisible(expanded_);
    updateGeometry();
    adjustSize();
  });
}

Glyph Expandable::indicatorGlyph() const { return expanded_ ? HalvexIcons::upArrow : HalvexIcons::downArrow; }

QColor Expandable::valueColor() const { return valueColor_; }

// Reversed when 40 of 80 are shown, the body runs from 40 to 0. A call with the present state
// starts no run.
void Expandable::setExpanded(bool expanded) {
  // From the height shown now, so that reversing halfway does not jump.
  const int from = body_->isVisible() ? body_->height() : 0;
  const bool changed = expanded != expanded_;
  expanded_ = expanded;
  sizeAnimation_->stop();
  if (changed) {
    // Set before the body is shown, so that opening starts at 0 and does not flash at full height.
    body_->setMaximumHeight(from);
    body_->setVisible(true);
    sizeAnimation_->setStartValue(from);
    sizeAnimation_->setEndValue(expanded_ ? body_->sizeHint().height() : 0);
    sizeAnimation_->start();
  }
  indicator_->setIcon(indicatorGlyph());
  // Comes after the body is made visible, since a hidden field cannot take the focus at once.
  if (expanded_ && options_.textController) {
    options_.textController->setFocus();
    options_.textController->selectAll();  // typing replaces the value
  }
  updateGeometry();
  adjustSize();
}

}  // namespace halvex::ui_library
