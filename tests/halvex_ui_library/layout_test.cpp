/*
 * Checks the width classes, the layout helpers and the text wrapping of the UI library with real
 * widgets and fonts. Expected positions follow from fixed child heights, zeroed margins and a set
 * spacing. The scrolling case lets the event loop settle, then grows a card and waits for the
 * scroll range to follow. The text cases measure their limits with the font they pass to the
 * wrapping functions, so they do not rest on one font's pixel sizes.
 */
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "support/event_loop.h"

#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/text_utils.h"
#include "halvex_ui_library/layouts/dashed_line.h"
#include "halvex_ui_library/layouts/horizontally_centered_layout.h"
#include "halvex_ui_library/layouts/structural_wrappers.h"
#include "halvex_ui_library/theme/theme.h"
#include "tests/halvex_ui_library/ui_test_support.h"

namespace halvex::ui_library {
namespace {

TEST(ScreenTypeTest, WidthClassBoundaries) {
  // The lower bound belongs to the class and fractions count: 480.9 is still mobile, 481 is
  // already tablet.
  const std::pair<double, ScreenType> cases[] = {
      {0, ScreenType::mobile},           {480.9, ScreenType::mobile},          {481, ScreenType::tablet},
      {768.9, ScreenType::tablet},       {769, ScreenType::tabletLandscape},   {1023.9, ScreenType::tabletLandscape},
      {1024, ScreenType::desktop},       {1663.9, ScreenType::desktop},        {1664, ScreenType::desktopLarge},
  };
  for (const auto& [width, expected] : cases) EXPECT_EQ(screenTypeOf(width), expected) << width;
  EXPECT_TRUE(isMobileOrTablet(768.9));
  EXPECT_FALSE(isMobileOrTablet(769));
  // A typical width has to fall inside its own class, so going from type to width and back gives
  // the same type.
  for (ScreenType type : allScreenTypes) EXPECT_EQ(screenTypeOf(typicalWidth(type)), type);
}

TEST(LayoutUtilitiesTest, CentredChildWidthAndDashes) {
  EXPECT_EQ(HorizontallyCenteredLayout::childWidth(3000, 3000), 1664);
  EXPECT_EQ(HorizontallyCenteredLayout::childWidth(400, 400), 400);
  EXPECT_EQ(HorizontallyCenteredLayout::childWidth(1200, 1200), 800);
  // A dash is 4 long and the last one ends at the full width: for 20 the starts are 0 and 16, as
  // 16 + 4 = 20. A width of 7 cannot hold two such dashes, and none is expected.
  EXPECT_EQ(DashedLine::dashStarts(20), (std::vector<double>{0, 16}));
  EXPECT_TRUE(DashedLine::dashStarts(7).empty());
  const auto many = DashedLine::dashStarts(100);
  ASSERT_EQ(many.size(), 12u);
  EXPECT_DOUBLE_EQ(many.back() + 4, 100);
}

QWidget* fixedBox(int height) {
  auto* box = new QWidget;
  box->setFixedHeight(height);
  return box;
}

TEST(LayoutUtilitiesTest, OptionalChildAndConditionalParent) {
  QWidget column;
  auto* layout = new QVBoxLayout(&column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->addWidget(fixedBox(40));
  layout->addWidget(new OptionalWidget(nullptr));
  auto* after = fixedBox(40);
  layout->addWidget(after);
  layout->addStretch();
  testing::showAt(&column, 200, 300);
  // 40 for the first box plus one spacing of 10. If the empty OptionalWidget counted as a layout
  // item, a second spacing would put this at 60.
  EXPECT_EQ(after->y(), 50) << "no room, nor a gap, for the missing child";
  OptionalWidget present(fixedBox(30));
  EXPECT_EQ(present.sizeHint().height(), 30);

  const auto inCard = [](QWidget* child) {
    auto* card = new QWidget;
    card->setObjectName("card");
    (new QVBoxLayout(card))->addWidget(child);
    return card;
  };
  ConditionalParentWidget wrapped(fixedBox(20), true, inCard);
  EXPECT_EQ(wrapped.shown()->objectName(), QStringLiteral("card"));
  EXPECT_TRUE(wrapped.shown()->isAncestorOf(wrapped.child()));
  ConditionalParentWidget plain(fixedBox(20), false, inCard);
  EXPECT_EQ(plain.shown(), plain.child());
  EXPECT_EQ(plain.child()->parentWidget(), &plain);
}

// In a scroll area lower than its content, the centred column keeps the height its content needs
// and the area scrolls; when the content grows, the scroll range grows with it. (Before, the
// column was squashed to the area's height and its cards to slivers.)
TEST(LayoutUtilitiesTest, CentredColumnScrollsInsteadOfShrinking) {
  struct Case {
    int windowWidth;
    int cards;
  };
  // The cards alone need 6 * 150 = 900 or 3 * 150 = 450, more than the window's height of 400, so
  // there is something to scroll in each case.
  for (const Case c : {Case{1366, 6}, Case{400, 6}, Case{1920, 3}}) {
    QWidget window;
    auto* column = new QWidget;
    auto* cards = new QVBoxLayout(column);
    std::vector<QWidget*> boxes;
    for (int i = 0; i < c.cards; ++i) {
      auto* card = new QWidget;
      card->setMinimumHeight(150);
      cards->addWidget(card);
      boxes.push_back(card);
    }
    auto* scroll = new QScrollArea;
    // A resizable scroll area fits its widget to the viewport, but not below the widget's minimum
    // size hint, so the centred layout has to report the column's full need there.
    scroll->setWidgetResizable(true);
    scroll->setWidget(new HorizontallyCenteredLayout(column));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    window.resize(c.windowWidth, 400);
    window.show();
    test::drainEvents();
    for (QWidget* card : boxes) EXPECT_GE(card->height(), 150) << c.windowWidth;
    const int range = scroll->verticalScrollBar()->maximum();
    EXPECT_GE(range, column->minimumSizeHint().height() - scroll->viewport()->height() - 1) << c.windowWidth;
    EXPECT_GT(range, 0) << c.windowWidth;

    boxes.back()->setMinimumHeight(500);
    // The card's minimum grows from 150 to 500, so the range should rise by about 350; 340 leaves
    // a little slack. The new layout comes through posted events, hence the wait.
    EXPECT_TRUE(test::processEventsUntil([&] { return scroll->verticalScrollBar()->maximum() >= range + 340; },
                                         std::chrono::seconds(2)))
        << c.windowWidth << ": the scroll range stays " << scroll->verticalScrollBar()->maximum();
    EXPECT_GE(boxes.back()->height(), 500) << c.windowWidth;
  }
}

TEST(LayoutUtilitiesTest, WordWrapByWidth) {
  const QFont font = HalvexTextTheme::black().bodyLarge.font();
  const QFontMetricsF metrics(font);
  EXPECT_EQ(splitTextByMaxWidth(font, QString(), 100), QString());
  // A word is not split, even when it is wider than the limit.
  EXPECT_EQ(splitTextByMaxWidth(font, QStringLiteral("Supercalifragilistic"), 10), QStringLiteral("Supercalifragilistic"));
  const QString text = QStringLiteral("one two three four five six");
  // The joining blanks are not measured: a line whose words add up to exactly the width still fits.
  const double words = metrics.horizontalAdvance(QStringLiteral("one two")) + metrics.horizontalAdvance(QStringLiteral("three"));
  const QString wrapped = splitTextByMaxWidth(font, text, words);
  EXPECT_TRUE(wrapped.startsWith(QStringLiteral("one two three\n"))) << wrapped.toStdString();
  // A break takes the place of one blank, so putting the blanks back restores the text.
  EXPECT_EQ(QString(wrapped).replace(QLatin1Char('\n'), QLatin1Char(' ')), text);
  EXPECT_GE(wrapped.count(QLatin1Char('\n')), 1);
}

// A text with paragraphs ("\r\n\r\n") wraps each paragraph to the width: no line ends early where
// the break used to be measured as a blank, and the last allowed line carries the ellipsis.
TEST(LayoutUtilitiesTest, ElidedLinesKeepTheTextsOwnLineBreaks) {
  const QFont font = HalvexTextTheme::black().bodyLarge.font();
  const QString text = QStringLiteral("The firmware must be updated.\r\n\r\nThis will take a few minutes.");
  const QFontMetricsF metrics(font);
  // The cast drops the fraction of a pixel, so the 2 added keep the longer sentence within the
  // width.
  const int wide = static_cast<int>(std::max(metrics.horizontalAdvance(QStringLiteral("The firmware must be updated.")),
                                             metrics.horizontalAdvance(QStringLiteral("This will take a few minutes."))))
                   + 2;
  EXPECT_EQ(elidedLines(font, text, wide, 10),
            QStringLiteral("The firmware must be updated.\n\nThis will take a few minutes."));
  // The text needs three lines, the empty one included, so a limit of 2 has to cut it.
  const QString two = elidedLines(font, text, wide, 2);
  EXPECT_EQ(two.count(QLatin1Char('\n')), 1) << two.toStdString();
  EXPECT_TRUE(two.endsWith(QChar(0x2026))) << two.toStdString();
}

}  // namespace
}  // namespace halvex::ui_library
