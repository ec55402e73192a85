#pragma once
#include <QScrollArea>

#include <map>
#include <optional>
#include <vector>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

struct HalvexTableColumn {
  QString key;
  QWidget* header = nullptr;
};
struct HalvexTableRow {
  std::map<QString, QWidget*> cells;  // by column key; missing keys leave the cell empty
};
struct HalvexTableData {
  std::vector<HalvexTableColumn> columns;
  std::vector<HalvexTableRow> rows;
};

// Rows of caller-made cells under column headers, with an optional title and action above,
// scrolling both ways when larger than its space.
class HalvexTable : public QScrollArea {
  Q_OBJECT
public:
  HalvexTable(const Theme& theme, HalvexTableData data, double rowHeight, std::optional<QString> title = std::nullopt,
              QWidget* headerAction = nullptr, QWidget* parent = nullptr);
  QWidget* grid() const { return grid_; }
  // The element shown in a cell (nullptr for an empty cell).
  QWidget* cellAt(int row, int column) const;
  bool isFramed() const { return framed_; }
  QSize sizeHint() const override;

private:
  QWidget* grid_ = nullptr;
  std::vector<std::vector<QWidget*>> cells_;
  bool framed_ = false;
};

}  // namespace halvex::ui_library
