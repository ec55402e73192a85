#pragma once
#include <QScrollArea>
#include <QWidget>

#include <map>
#include <vector>

#include "ui/helpers/layout_rules.h"

namespace halvex::ui {

// One tile of the grid and the columns it spans per width class (a missing class reads the
// nearest narrower one, else 1).
struct ResponsiveGridItem {
  QWidget* widget = nullptr;
  std::map<WidthClass, int> spans;
};

// A staggered grid whose column count follows the window's width class: each tile keeps its own
// height and, in item order, takes the highest free place across the columns it spans. The grid
// is at most 1664 wide, centred, in a vertically scrolling view.
class ResponsiveGridLayout final : public QScrollArea {
  Q_OBJECT
public:
  static constexpr int kMaxWidth = 1664;
  ResponsiveGridLayout(std::vector<ResponsiveGridItem> items, std::map<WidthClass, int> columns, double columnGap,
                       double rowGap, QWidget* parent = nullptr);
  int columns() const { return columns_; }
  // Where the tiles lie inside the scrolled content.
  QRect gridRect() const { return gridRect_; }
  QRect tileGeometry(std::size_t index) const { return items_.at(index).widget->geometry(); }

protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void relayout();

  std::vector<ResponsiveGridItem> items_;
  std::map<WidthClass, int> columnMap_;
  double columnGap_, rowGap_;
  QWidget* content_;
  int columns_ = 1;
  QRect gridRect_;
  bool layingOut_ = false;
};

}  // namespace halvex::ui
