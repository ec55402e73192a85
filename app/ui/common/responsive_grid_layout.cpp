/*
 * Lays tiles out in a staggered grid inside a scroll area, computing the geometry by hand instead
 * of using a Qt layout. Construction, a resize of the view and a tile's layout request all lead to
 * relayout(), which measures each tile at its spanned width, asks staggeredPlacements for the
 * positions, then moves the tiles and sizes the content. Items, measured tiles and placements are
 * matched by index, so they must stay in the same order.
 */
#include "ui/common/responsive_grid_layout.h"

#include <QEvent>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "ui/common/common_widgets.h"

namespace halvex::ui {

ResponsiveGridLayout::ResponsiveGridLayout(std::vector<ResponsiveGridItem> items, std::map<WidthClass, int> columns,
                                           double columnGap, double rowGap, QWidget* parent)
    : QScrollArea(parent),
      items_(std::move(items)),
      columnMap_(std::move(columns)),
      columnGap_(columnGap),
      rowGap_(rowGap),
      content_(new QWidget) {
  setObjectName("responsiveGridLayout");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  for (auto& item : items_) {
    item.widget->setParent(content_);
    // A tile that changes its size hint (new content) moves the tiles below it.
    item.widget->installEventFilter(this);
  }
  setWidget(content_);
  relayout();
}

void ResponsiveGridLayout::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  relayout();
}

bool ResponsiveGridLayout::eventFilter(QObject* watched, QEvent* event) {
  // A request that arrives while relayout() is moving tiles is ignored, so the pass cannot start
  // itself again.
  if (event->type() == QEvent::LayoutRequest && !layingOut_) relayout();
  return QScrollArea::eventFilter(watched, event);
}

void ResponsiveGridLayout::relayout() {
  layingOut_ = true;
  const WidthClass type = ui_library::screenTypeOf(windowWidthOf(this));
  // At least one column: the division below needs it, and so does the clamp of the spans, whose
  // upper bound may not fall below 1.
  columns_ = std::max(1, columnCount(columnMap_, type));
  const int available = viewport()->width();
  const int gridWidth = std::min(available, kMaxWidth);
  const int left = std::max(0, (available - gridWidth) / 2);
  // A grid 1000 wide with 3 columns and a gap of 20 gives (1000 - 40) / 3 = 320 a column; a tile
  // spanning 2 is then 320 * 2 + 20 = 660 wide, as it also covers the gap between them.
  const double columnWidth = (gridWidth - columnGap_ * (columns_ - 1)) / columns_;
  std::vector<GridTile> tiles;
  tiles.reserve(items_.size());
  for (const auto& item : items_) {
    const int span = std::clamp(columnCount(item.spans, type), 1, columns_);
    const int width = static_cast<int>(std::floor(columnWidth * span + columnGap_ * (span - 1)));
    QWidget* w = item.widget;
    const int height = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    tiles.push_back({span, static_cast<double>(std::max(0, height))});
  }
  const auto placements = staggeredPlacements(tiles, columns_, gridWidth, columnGap_, rowGap_);
  int bottom = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& p = placements[i];
    const int height = static_cast<int>(tiles[i].height);
    items_[i].widget->setGeometry(left + static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)),
                                  static_cast<int>(std::floor(p.width)), height);
    bottom = std::max(bottom, static_cast<int>(std::lround(p.y)) + height);
  }
  gridRect_ = QRect(left, 0, gridWidth, bottom);
  content_->resize(available, bottom);
  layingOut_ = false;
}

}  // namespace halvex::ui
