/*
 * Paints cards and lays out their content. PlainCard and HalvexCard both go through paintCard(),
 * passing a box 3 px inside the widget so that the shadow has room to show. HalvexCard takes its
 * border colour from its type, while LabeledCard stacks a label row on a PlainCard with the
 * theme's border. The painting widgets keep their own copy of the theme, so a repaint does not
 * depend on the caller's object.
 */
#include "halvex_ui_library/cards/halvex_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "halvex_ui_library/helpers/painting.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/switch/checkbox_field.h"

namespace halvex::ui_library {
namespace {

// The standard card around one child.
class PlainCard : public QWidget {
public:
  PlainCard(const Theme& theme, QWidget* child, QWidget* parent) : QWidget(parent), theme_(theme) {
    auto* layout = new QVBoxLayout(this);
    // The box starts 3 px in, so 4 puts the child 1 px inside its edge.
    layout->setContentsMargins(4, 4, 4, 4);
    if (child) layout->addWidget(child);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintCard(painter, QRectF(rect()).adjusted(3, 3, -3, -3), theme_, theme_.card.borderColor, theme_.card.borderWidth);
  }

private:
  Theme theme_;
};

}  // namespace

QColor cardTypeColor(const Theme& theme, HalvexCardType type) {
  const SemanticColors semantic = theme.semanticColors();
  switch (type) {
    case HalvexCardType::primary: return theme.colorScheme.primary;
    case HalvexCardType::secondary: return theme.colorScheme.secondary;
    case HalvexCardType::success: return semantic.success.value;
    case HalvexCardType::warning: return semantic.warning.value;
    case HalvexCardType::error: return semantic.error.value;
    case HalvexCardType::info: return semantic.info.value;
  }
  // Reached only for a value outside the enumerators, since each of them returns above.
  return theme.colorScheme.primary;
}

void paintCard(QPainter& painter, const QRectF& box, const Theme& theme, const QColor& border, double borderWidth) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  drawSoftShadow(painter, box, theme.card.radius, theme.card.shadowColor, theme.card.elevation * 1.2, QPointF(0, 2));
  painter.setPen(QPen(border, borderWidth));
  painter.setBrush(theme.card.color);
  // The pen is centred on its path, so moving in by half its width keeps the border inside the
  // box: a width of 2 insets by 1.
  const double inset = borderWidth / 2;
  painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), theme.card.radius, theme.card.radius);
  painter.restore();
}

HalvexCard::HalvexCard(const Theme& theme, QWidget* child, HalvexCardType type, QWidget* parent)
    : QWidget(parent), theme_(theme), type_(type) {
  auto* layout = new QVBoxLayout(this);
  // 3 px to the box plus the 2-wide frame, so the child does not cover the frame.
  layout->setContentsMargins(5, 5, 5, 5);
  if (child) layout->addWidget(child);
}

void HalvexCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintCard(painter, QRectF(rect()).adjusted(3, 3, -3, -3), theme_, borderColor(), 2);
}

LabeledCard::LabeledCard(const Theme& theme, QString label, QWidget* child, QWidget* trailing,
                         std::optional<bool> checkboxValue, std::function<void(bool)> onCheckboxChanged, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  // The callback decides whether there is a checkbox: without it checkboxValue is ignored and
  // checkbox() returns null.
  if (onCheckboxChanged) {
    row->setContentsMargins(16, 0, 0, 0);
    checkbox_ = new HalvexCheckbox(theme, checkboxValue, onCheckboxChanged, this);
    row->addWidget(checkbox_);
    row->addSpacing(8);
  } else {
    row->setContentsMargins(12, 0, 0, 12);
  }
  if (!label.isEmpty()) {
    label_ = new StyledText(label, theme.textTheme.titleSmall, 2, Qt::AlignLeft | Qt::AlignVCenter, this);
    // With a trailing element the label takes the spare width and pushes it to the right edge;
    // without one the stretch below keeps the label left.
    row->addWidget(label_, trailing ? 1 : 0);
  }
  if (trailing) {
    if (label.isEmpty()) row->addStretch(1);
    row->addWidget(trailing);
  } else {
    row->addStretch(1);
  }
  column->addLayout(row);
  column->addWidget(new PlainCard(theme, child, this));
}

}  // namespace halvex::ui_library
