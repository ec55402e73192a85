#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "support/event_loop.h"

#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/text_utils.h"
#include "halvex_ui_library/layouts/dashed_line.h"
#include "halvex_ui_library/layouts/horizontally_centered_layout.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {
namespace {

TEST(ScreenTypeTest, WidthClassBoundaries) {
  const std::pair<double, ScreenType> cases[] = {
      {0, ScreenType::mobile},           {480.9, ScreenType::mobile},          {481, ScreenType::tablet},
      {768.9, ScreenType::tablet},       {769, ScreenType::tabletLandscape},   {1023.9, ScreenType::tabletLandscape},
      {1024, ScreenType::desktop},       {1663.9, ScreenType::desktop},        {1664, ScreenType::desktopLarge},
  };
  for (const auto& [width, expected] : cases) EXPECT_EQ(screenTypeOf(width), expected) << width;
  EXPECT_TRUE(isMobileOrTablet(768.9));
  EXPECT_FALSE(isMobileOrTablet(769));
  for (ScreenType type : allScreenTypes) EXPECT_EQ(screenTypeOf(typicalWidth(type)), type);
}

TEST(LayoutUtilitiesTest, CentredChildWidthAndDashes) {
  EXPECT_EQ(HorizontallyCenteredLayout::childWidth(3000, 3000), 1664);
  EXPECT_EQ(HorizontallyCenteredLayout::childWidth(400, 400), 400);
  EXPECT_EQ(HorizontallyCenteredLayout::childWidth(1200, 1200), 800);
  EXPECT_EQ(DashedLine::dashStarts(20), (std::vector<double>{0, 16}));
  EXPECT_TRUE(DashedLine::dashStarts(7).empty());
  const auto many = DashedLine::dashStarts(100);
  ASSERT_EQ(many.size(), 12u);
  EXPECT_DOUBLE_EQ(many.back() + 4, 100);
}

// In a scroll area lower than its content, the centred column keeps the height its content needs
// and the area scrolls; when the content grows, the scroll range grows with it. (Before, the
// column was squashed to the area's height and its cards to slivers.)
TEST(LayoutUtilitiesTest, CentredColumnScrollsInsteadOfShrinking) {
  struct Case {
    int windowWidth;
    int cards;
  };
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
  EXPECT_EQ(splitTextByMaxWidth(font, QStringLiteral("Supercalifragilistic"), 10), QStringLiteral("Supercalifragilistic"));
  const QString text = QStringLiteral("one two three four five six");
  // The joining blanks are not measured: a line whose words add up to exactly the width still fits.
  const double words = metrics.horizontalAdvance(QStringLiteral("one two")) + metrics.horizontalAdvance(QStringLiteral("three"));
  const QString wrapped = splitTextByMaxWidth(font, text, words);
  EXPECT_TRUE(wrapped.startsWith(QStringLiteral("one two three\n"))) << wrapped.toStdString();
  EXPECT_EQ(QString(wrapped).replace(QLatin1Char('\n'), QLatin1Char(' ')), text);
  EXPECT_GE(wrapped.count(QLatin1Char('\n')), 1);
}

}  // namespace
}  // namespace halvex::ui_library
