/*
 * Checks how a grid takes its column count from the width and where it places its tiles. Each test
 * fills a grid with tiles of known height, shows it in an off-screen window and compares
 * rectangles. Showing and resizing drain the event loop, so the layout has settled before any
 * geometry is read.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "support/event_loop.h"
#include "ui/common/responsive_grid_layout.h"

namespace halvex::ui {
namespace {

using ui_library::ScreenType;

// A tile as high as asked, at any width.
QWidget* tile(int height) {
  auto* w = new QWidget;
  auto* column = new QVBoxLayout(w);
  column->setContentsMargins(0, 0, 0, 0);
  column->addSpacing(height);
  return w;
}

// There is no entry for desktopLarge, the class that starts at 1664, yet the widths 1664 and 2000
// still expect the desktop's three columns rather than the mobile's one.
const std::map<ScreenType, int> kDeviceViewColumns = {
    {ScreenType::mobile, 1}, {ScreenType::tablet, 1}, {ScreenType::tabletLandscape, 2}, {ScreenType::desktop, 3}};

// The layout makes the window the grid's parent, so the grid lives exactly as long as this object
// and the tests need not delete it.
struct Shown {
  Shown(ResponsiveGridLayout* grid, int width) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(width, 900);
    window.show();
    test::drainEvents();
  }
  void resize(int width) {
    window.resize(width, 900);
    test::drainEvents();
  }
  QWidget window;
};

TEST(ResponsiveGridLayoutTest, ColumnsFollowTheWidthClassAndTheGridStaysAtMost1664WideCentred) {
  auto* grid = new ResponsiveGridLayout({{tile(40), {}}, {tile(40), {}}, {tile(40), {}}}, kDeviceViewColumns, 64, 4);
  Shown shown(grid, 400);
  struct Row {
    int width, columns, gridWidth, left;
  };
  // The widths sit on the edges: 768 still gives one column, 769 gives two and 1024 three. Past
  // 1664 the grid stops growing and the rest is split evenly, (2000 - 1664) / 2 = 168 on the left.
  for (const Row& row : {Row{400, 1, 400, 0}, Row{768, 1, 768, 0}, Row{769, 2, 769, 0}, Row{1024, 3, 1024, 0},
                         Row{1664, 3, 1664, 0}, Row{2000, 3, 1664, 168}}) {
    shown.resize(row.width);
    EXPECT_EQ(grid->columns(), row.columns) << row.width;
    EXPECT_EQ(grid->gridRect().width(), row.gridWidth) << row.width;
    EXPECT_EQ(grid->gridRect().left(), row.left) << row.width;
  }
  // Three columns of (1664 - 2 x 64) / 3 = 512, side by side.
  EXPECT_EQ(grid->tileGeometry(0), QRect(168, 0, 512, 40));
  EXPECT_EQ(grid->tileGeometry(1), QRect(168 + 512 + 64, 0, 512, 40));
  EXPECT_EQ(grid->tileGeometry(2), QRect(168 + 2 * (512 + 64), 0, 512, 40));
}

TEST(ResponsiveGridLayoutTest, EachTileTakesTheHighestFreePlaceAcrossItsColumns) {
  // Two columns of 300 at 664 wide with a gap of 64, rows 4 apart.
  auto* grid = new ResponsiveGridLayout({{tile(100), {}},
                                         {tile(50), {}},
                                         {tile(30), {}},
                                         {tile(20), {{ScreenType::mobile, 1}, {ScreenType::tabletLandscape, 2}}},
                                         {tile(10), {{ScreenType::mobile, 1}}}},
                                        {{ScreenType::mobile, 2}}, 64, 4);
  Shown shown(grid, 664);
  // The right column ends at 50, so the third tile starts at 54 and ends at 84, and the fourth
  // starts at 88 and ends at 108. The left column still ends at 100, so the fifth tile goes there,
  // at 104.
  EXPECT_EQ(grid->tileGeometry(0), QRect(0, 0, 300, 100));
  EXPECT_EQ(grid->tileGeometry(1), QRect(364, 0, 300, 50));
  EXPECT_EQ(grid->tileGeometry(2), QRect(364, 54, 300, 30)) << "below the shorter column";
  EXPECT_EQ(grid->tileGeometry(3), QRect(364, 88, 300, 20)) << "a span map without this class reads mobile";
  EXPECT_EQ(grid->tileGeometry(4), QRect(0, 104, 300, 10));
  shown.resize(900);  // tablet landscape: the fourth tile spans both columns below both
  // A tile over both columns takes their widths and the gap, 2 x 418 + 64 = 900. It starts 4 below
  // the longer column, which ends at 100, although the other one ends at 84.
  EXPECT_EQ(grid->tileGeometry(3).width(), 900);
  EXPECT_EQ(grid->tileGeometry(3).top(), 104);
}

}  // namespace
}  // namespace halvex::ui
