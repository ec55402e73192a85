/*
 * Builds the tiles that show a label with a value, and a two-part tile, from themed texts in box
 * layouts. Looks are read from the theme once, in the constructors, so a later theme change does
 * not reach an existing tile. Value changes go through setValue(), which starts the optional
 * cross-fade and then replaces the text. Child widgets and fades are owned through Qt parents.
 */
#include "halvex_ui_library/info_box/info_box.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/helpers/value_cross_fade.h"
#include "halvex_ui_library/tooltip/halvex_tooltip.h"

namespace halvex::ui_library {
namespace {

// A plain rounded background that other widgets are laid out in. It has no outline, so the fill
// reaches the edges of the widget.
class FilledBox : public QWidget {
public:
  FilledBox(QColor color, double radius, QWidget* parent) : QWidget(parent), color_(std::move(color)), radius_(radius) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }

private:
  QColor color_;
  double radius_;
};

}  // namespace

InfoBoxContent::InfoBoxContent(const Theme& theme, QString value, std::optional<QString> secondary,
                               std::optional<int> animationMs, QWidget* parent)
    : QWidget(parent) {
  const InfoBoxTheme look = theme.extension<InfoBoxTheme>();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 0, 16, 0);
  column->setSpacing(0);
  // This stretch and the one at the end share the spare height equally, which keeps the value and
  // its secondary line centred vertically.
  column->addStretch(1);
  value_ = new TextWithTooltipOnOverflow(theme, std::move(value), look.valueStyle, Qt::AlignCenter, this);
  column->addWidget(value_);
  // Without a duration fade_ stays null and value changes take effect at once.
  if (animationMs) fade_ = new ValueCrossFade(value_, *animationMs, this);
  if (secondary) {
    column->addSpacing(12);
    secondary_ = new StyledText(*secondary, look.descriptionStyle, 1, Qt::AlignCenter, this);
    column->addWidget(secondary_);
  }
  column->addStretch(1);
}

void InfoBoxContent::setValue(const QString& value) {
  // The value identifies the text: an unchanged one does not animate.
  if (value == value_->text()) return;
  // begin() takes its picture of the widget, so it has to run while the old text is still set.
  if (fade_) fade_->begin();
  value_->setText(value);
}

bool InfoBoxContent::isFading() const { return fade_ && fade_->isRunning(); }

// The content is created without a parent here; the tile's constructor adopts it.
InfoBoxGridTile* InfoBoxGridTile::text(const Theme& theme, QString label, QString value, std::optional<QString> secondary,
                                       std::optional<int> animationMs, QWidget* parent) {
  return new InfoBoxGridTile(theme, std::move(label),
                             new InfoBoxContent(theme, std::move(value), std::move(secondary), animationMs), parent);
}

InfoBoxGridTile::InfoBoxGridTile(const Theme& theme, QString label, InfoBoxContent* content, QWidget* parent)
    : QWidget(parent), content_(content) {
  const InfoBoxTheme look = theme.extension<InfoBoxTheme>();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* labelText = new StyledText(std::move(label), look.labelStyle, 1, Qt::AlignLeft | Qt::AlignVCenter, this);
  labelText->setContentsMargins(8, 0, 0, 0);
  auto* labelRow = new QHBoxLayout;
  labelRow->setContentsMargins(8, 0, 0, 0);
  labelRow->addWidget(labelText);
  column->addLayout(labelRow);
  card_ = new FilledBox(look.backgroundColor, 10, this);
  card_->setMinimumHeight(93);
  auto* inside = new QVBoxLayout(card_);
  inside->setContentsMargins(0, 16, 0, 16);
  // The tile takes over the content, which must not be null: it becomes a child of the card and is
  // deleted with it.
  content_->setParent(card_);
  inside->addWidget(content_);
  column->addWidget(card_);
}

InfoBoxListTile::InfoBoxListTile(const Theme& theme, QString label, QString value, std::optional<QString> unit,
                                 std::optional<int> animationMs, QWidget* parent)
    : QWidget(parent) {
  const InfoBoxListTileTheme look = theme.extension<InfoBoxListTileTheme>();
  background_ = look.backgroundColor;
  setFixedHeight(static_cast<int>(look.height));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(0);
  label_ = new StyledText(std::move(label), look.labelStyle, 2, Qt::AlignLeft | Qt::AlignVCenter, this);
  // The stretch factor gives the spare width to the label, pushing the value and unit to the right
  // edge.
  row->addWidget(label_, 1);
  row->addSpacing(8);
  value_ = new StyledText(std::move(value), look.valueStyle, 1, Qt::AlignRight | Qt::AlignVCenter, this);
  row->addWidget(value_);
  if (animationMs) fade_ = new ValueCrossFade(value_, *animationMs, this);
  if (unit) {
    row->addSpacing(8);
    unit_ = new StyledText(*unit, look.labelStyle, 1, Qt::AlignLeft | Qt::AlignVCenter, this);
    row->addWidget(unit_);
  }
}

void InfoBoxListTile::setValue(const QString& value) {
  // Setting the same text again must not start a fade, so it ends here.
  if (value == value_->text()) return;
  if (fade_) fade_->begin();
  value_->setText(value);
  // The width follows the new text, so this comes after setText(). It keeps the row from squeezing
  // the value below its preferred width when the label is long.
  value_->setMinimumWidth(value_->sizeHint().width());
}

// Without a duration there is no fade object, and the answer is false.
bool InfoBoxListTile::isFading() const { return fade_ && fade_->isRunning(); }

// A widget paints before its children, so this background lies behind the label, value and unit.
void InfoBoxListTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(background_);
  painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

HalvexTile::HalvexTile(const Theme& theme, QWidget* first, QWidget* second, QWidget* parent)
    : QWidget(parent), look_(theme.extension<TileTheme>()) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(12);
  inner_ = new FilledBox(look_.contentColor, 10, this);
  auto* innerLayout = new QVBoxLayout(inner_);
  innerLayout->setContentsMargins(12, 12, 12, 12);
  // Either element may be null. Without the first, the inner box is still there but empty; without
  // the second, it takes the whole row inside the margins. Elements that are given become children
  // of the tile or its inner box.
  if (first) innerLayout->addWidget(first);
  row->addWidget(inner_, 1);
  if (second) row->addWidget(second);
}

void HalvexTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The frame colour stays visible around the inner box, which covers the middle with its own
  // colour.
  painter.setBrush(look_.frameColor);
  painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

}  // namespace halvex::ui_library
