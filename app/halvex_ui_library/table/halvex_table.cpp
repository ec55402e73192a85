/*
 * Arranges widgets supplied by the caller in a grid with a heading row, inside a scroll area. The
 * constructor does the building in one pass: it fills the grid, records the cells by row and
 * column, wraps the grid in a box when a title or an action is given, and hands the finished
 * content to the scroll area. Afterwards cellAt and sizeHint only read what was built. TableGrid
 * and FramedBox paint just the backgrounds and dividers, and the layouts place the child widgets
 * on top.
 */
#include "halvex_ui_library/table/halvex_table.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "halvex_ui_library/helpers/styled_text.h"

namespace halvex::ui_library {
namespace {

constexpr int headingHeight = 56, columnSpacing = 56, horizontalMargin = 24;

// The grid on its rounded background with a line under the heading and under each row.
class TableGrid : public QWidget {
public:
  TableGrid(QColor background, int rows, double rowHeight, QWidget* parent)
      : QWidget(parent), background_(std::move(background)), rows_(rows), rowHeight_(rowHeight) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    const QColor divider = QColor::fromRgba(0x1F000000);
    // Each line takes the last pixel of the band above it. With three rows of height 40 the lines
    // start at y 55, 95 and 135, so the last row, ending at 176, has no line below it.
    for (int i = 0; i < rows_; ++i)
      painter.fillRect(QRectF(0, headingHeight + i * rowHeight_ - 1, width(), 1), divider);
  }

private:
  QColor background_;
  int rows_;
  double rowHeight_;
};

// The box around the grid when a title or an action is given.
class FramedBox : public QWidget {
public:
  explicit FramedBox(QColor background, QWidget* parent) : QWidget(parent), background_(std::move(background)) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
  }

private:
  QColor background_;
};

}  // namespace

HalvexTable::HalvexTable(const Theme& theme, HalvexTableData data, double rowHeight, std::optional<QString> title,
                         QWidget* headerAction, QWidget* parent)
    : QScrollArea(parent) {
  const TableTheme look = theme.extension<TableTheme>();
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Created without a parent; the box's or the content's layout adopts it further down.
  grid_ = new TableGrid(look.backgroundColor, static_cast<int>(data.rows.size()), rowHeight, nullptr);
  auto* layout = new QGridLayout(grid_);
  layout->setContentsMargins(horizontalMargin, 0, horizontalMargin, 0);
  layout->setHorizontalSpacing(columnSpacing);
  layout->setVerticalSpacing(0);
  layout->setRowMinimumHeight(0, headingHeight);
  for (std::size_t c = 0; c < data.columns.size(); ++c)
    if (QWidget* header = data.columns[c].header) layout->addWidget(header, 0, static_cast<int>(c));
  for (std::size_t r = 0; r < data.rows.size(); ++r) {
    // Grid row 0 belongs to the headings, so data row 0 goes to grid row 1.
    const int gridRow = static_cast<int>(r) + 1;
    layout->setRowMinimumHeight(gridRow, static_cast<int>(rowHeight));
    std::vector<QWidget*> rowCells;
    for (std::size_t c = 0; c < data.columns.size(); ++c) {
      auto found = data.rows[r].cells.find(data.columns[c].key);
      QWidget* cell = found == data.rows[r].cells.end() ? nullptr : found->second;
      if (cell) {
        cell->setMaximumHeight(static_cast<int>(rowHeight));
        layout->addWidget(cell, gridRow, static_cast<int>(c), Qt::AlignLeft | Qt::AlignVCenter);
      }
      // Missing cells are recorded as null, which keeps each row's list as long as the column list
      // and lets cellAt use the column index directly.
      rowCells.push_back(cell);
    }
    cells_.push_back(rowCells);
  }
  // Cells of other keys are never shown: nothing owns them but the caller's map.
  for (const HalvexTableRow& row : data.rows)
    for (const auto& [key, cell] : row.cells)
      if (cell && !cell->parent()) {
        // Adding a cell to the layout already gave it the grid as parent, so a cell without a
        // parent was not placed. It is handed to the grid to be deleted with it, and hidden so
        // that it does not appear at the grid's corner.
        cell->setParent(grid_);
        cell->hide();
      }

  framed_ = title.has_value() || headerAction != nullptr;
  if (title) {
    column->addWidget(new StyledText(*title, look.titleStyle, 1, Qt::AlignLeft | Qt::AlignVCenter, content));
    column->addSpacing(8);
  }
  if (framed_) {
    auto* box = new FramedBox(look.backgroundColor, content);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(24, 24, 24, 24);
    boxColumn->setSpacing(0);
    if (headerAction) boxColumn->addWidget(headerAction, 0, Qt::AlignRight);
    else boxColumn->addSpacing(0);
    boxColumn->addWidget(grid_);
    column->addWidget(box, 0, Qt::AlignLeft);
  } else {
    column->addWidget(grid_, 0, Qt::AlignLeft);
  }
  column->addStretch(1);
  // Comes last because QScrollArea expects the widget's layout to be in place before it takes the
  // widget over.
  setWidget(content);
}

QWidget* HalvexTable::cellAt(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(cells_.size())) return nullptr;
  if (column < 0 || column >= static_cast<int>(cells_[row].size())) return nullptr;
  return cells_[row][column];
}

QSize HalvexTable::sizeHint() const {
  // Qt's own hint for a scroll area is capped by the font height; this one asks for the full
  // content plus two pixels each way.
  const QSize content = widget()->sizeHint();
  return {content.width() + 2, content.height() + 2};
}

}  // namespace halvex::ui_library
