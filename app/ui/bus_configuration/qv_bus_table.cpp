/*
 * Supplies the measurements and shared pieces of the bus tables, and the scrolling that follows a
 * run. Widths are measured from sample texts in the theme's fonts, so header and rows line up when
 * they use the same functions. The scroll animation keeps no state here: it is a named child of
 * the scroll area, found again by that name on the next call.
 */
#include "ui/bus_configuration/qv_bus_table.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui::qv_bus_table {

using ui_library::StyledText;

int serialWidth(const ui_library::Theme& theme, int padding) {
  const QFontMetrics metrics(theme.textTheme.bodyMedium.font());
  // The 8 and the padding are added before the lower bound applies: a text 150 wide without
  // padding gives 158 and so 200, one 230 wide gives 238.
  return std::max(200, metrics.horizontalAdvance(QStringLiteral("12345-12345-123-123")) + 8 + padding);
}

int addressWidth(const ui_library::Theme& theme, const QString& header) {
  const QFontMetrics metrics(theme.textTheme.titleSmall.font());
  return std::max(metrics.horizontalAdvance(header), metrics.horizontalAdvance(QStringLiteral("QV16"))) + 4;
}

QWidget* makeColumnDivider() {
  auto* line = new QWidget;
  line->setObjectName("columnDivider");
  line->setFixedSize(1, 24);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, QColor(0xDD, 0xDD, 0xDD));
  line->setPalette(p);
  return line;
}

QWidget* makeHeader(const ui_library::Theme& theme, const QString& serialNumber, int serialWidth,
                    const QString& deviceType, const QString& address, QWidget* trailing) {
  auto* header = new QWidget;
  header->setObjectName("qvBusTableHeader");
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kSpacing);
  row->addSpacing(kSymbolWidth);
  auto* serial = new StyledText(serialNumber, theme.textTheme.titleSmall);
  serial->setFixedWidth(serialWidth);
  row->addWidget(serial);
  auto* divider = makeColumnDivider();
  divider->setVisible(false);
  QSizePolicy kept = divider->sizePolicy();
  // The header's divider stays invisible but keeps its place, so the titles after it stand above
  // the same columns as in the rows.
  kept.setRetainSizeWhenHidden(true);
  divider->setSizePolicy(kept);
  row->addWidget(divider);
  row->addWidget(new StyledText(deviceType, theme.textTheme.titleSmall), 1);
  auto* addressTitle = new StyledText(address, theme.textTheme.titleSmall);
  addressTitle->setFixedWidth(addressWidth(theme, address));
  row->addWidget(addressTitle);
  if (trailing) row->addWidget(trailing);
  return header;
}

void scrollRowIntoView(QScrollArea* scroll, QWidget* row) {
  if (!scroll || !row || !scroll->widget()) return;
  auto* bar = scroll->verticalScrollBar();
  const int rowTop = row->mapTo(scroll->widget(), QPoint(0, 0)).y();
  // Puts the row's middle at the viewport's middle: a row at 400, 40 high, in a viewport of 300
  // gives 400 + 20 - 150 = 270. Rows near either end are clamped to the bar's range.
  const int target =
      std::clamp(rowTop + row->height() / 2 - scroll->viewport()->height() / 2, bar->minimum(), bar->maximum());
  auto* running = scroll->findChild<QPropertyAnimation*>("rowScroll");
  if (running && running->endValue().toInt() == target) return;
  if (!running && bar->value() == target) return;
  // An animation towards another row must go first, or two would move the same bar. Deleting null
  // is harmless.
  delete running;
  auto* animation = new QPropertyAnimation(bar, "value", scroll);
  animation->setObjectName("rowScroll");
  animation->setDuration(500);
  animation->setEasingCurve(QEasingCurve::InOutCubic);
  animation->setEndValue(target);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace halvex::ui::qv_bus_table
