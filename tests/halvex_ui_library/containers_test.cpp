/*
 * Exercises the container widgets of the UI library: list rows, a fitting scroll area, cards,
 * expandables, step and spinner indicators, info boxes and tooltips. A test typically builds the
 * widget with the light theme, lays it out through showAt or by hand, sends mouse events and reads
 * the result back through accessors. Colours are compared as ARGB numbers, so the alpha byte
 * counts too. Animations are put at an exact time with setCurrentTime and overlay timers are
 * advanced by hand, so the expected values do not depend on how fast the test runs; the spinner
 * test alone waits in real time. Where a step changes geometry, events are processed before it is
 * measured.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QScrollArea>

#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/expandable/expandable.h"
#include "halvex_ui_library/helpers/fitting_scroll_area.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/helpers/value_cross_fade.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/info_box/info_box.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "halvex_ui_library/progress_indicators/step_progress_indicator.h"
#include "halvex_ui_library/tooltip/halvex_tooltip.h"
#include "tests/halvex_ui_library/manual_overlay_timers.h"
#include "tests/halvex_ui_library/ui_test_support.h"

namespace halvex::ui_library {
namespace {

using namespace testing;

// The split follows how far the two lengths lie apart: 20 against 16 counts as equal, while 20
// against 10 or 5 against 10 gives the room to the longer side. Two empty texts are equally long
// and still yield main, so zero lengths need their own answer.
TEST(ListItemTest, SplitByTextLengths) {
  EXPECT_EQ(listItemSplit(20, 16), ListItemSplit::equal);
  EXPECT_EQ(listItemSplit(20, 10), ListItemSplit::main);
  EXPECT_EQ(listItemSplit(5, 10), ListItemSplit::trailing);
  EXPECT_EQ(listItemSplit(0, 0), ListItemSplit::main);
}

TEST(ListItemTest, TitleLinesHoverFramesAndIcons) {
  const Theme theme = Theme::light();
  ListItemOptions withSubtitle;
  withSubtitle.title = QStringLiteral("Title");
  withSubtitle.subtitle = QStringLiteral("Sub");
  ListItemOptions emptySubtitle = withSubtitle;
  // An empty subtitle counts as no subtitle: the title may then wrap, whereas beside a real
  // subtitle it is held to one line.
  emptySubtitle.subtitle = QString();
  ListItem a(theme, withSubtitle), b(theme, emptySubtitle);
  EXPECT_FALSE(a.titleText()->hasHeightForWidth());  // one line
  EXPECT_TRUE(b.titleText()->hasHeightForWidth());   // up to two lines

  ListItemOptions inert;
  inert.title = QStringLiteral("No tap");
  ListItem noTap(theme, inert);
  showAt(&noTap, 300);
  hover(&noTap);
  EXPECT_FALSE(noTap.isHovered());
  EXPECT_EQ(noTap.cursor().shape(), Qt::ArrowCursor);
  int taps = 0;
  // The same options with a handler added. Hovering takes effect only once there is something to
  // tap, which is why noTap above keeps its arrow cursor and reports no hover.
  inert.onTap = [&] { ++taps; };
  ListItem tappable(theme, inert);
  showAt(&tappable, 300);
  hover(&tappable);
  EXPECT_TRUE(tappable.isHovered());
  QTest::mouseClick(&tappable, Qt::LeftButton);
  EXPECT_EQ(taps, 1);

  ListItemOptions framed;
  framed.title = QStringLiteral("Warning");
  framed.type = ListItemType::warning;
  framed.position = ListItemPosition::standalone;
  ListItem warning(theme, framed);
  // The frame is optional, so it must be asserted before its colour and width are read. A
  // standalone warning row has one, while the same row in the middle of a list has none.
  ASSERT_TRUE(warning.frame().has_value());
  EXPECT_EQ(argb(warning.frame()->first), 0xFFE0A715u);
  EXPECT_EQ(warning.frame()->second, 2);
  framed.position = ListItemPosition::middleOfList;
  EXPECT_FALSE(ListItem(theme, framed).frame().has_value());

  // The leading icon, made without a colour, is enlarged from 24 to 36 by the row; the trailing
  // icon with its own colour keeps its 24. Both are read through the original pointers, so the row
  // has to work on these very objects and not on replacements.
  auto* plain = new HalvexIcon(HalvexIcons::list, 24);
  auto* coloured = new HalvexIcon(HalvexIcons::list, 24, QColor(Qt::red));
  ListItemOptions icons;
  icons.leading = plain;
  icons.trailingIcon = coloured;
  ListItem withIcons(theme, icons);
  EXPECT_EQ(plain->iconSize(), 36);
  EXPECT_EQ(coloured->iconSize(), 24);
}

// A serial number is never cut: in a row too narrow for it beside the title it goes under the title.
TEST(ListItemTest, AWholeTrailingTextMovesUnderTheTitleWhenTheRowIsNarrow) {
  const Theme theme = Theme::light();
  ListItemOptions options;
  options.leading = new HalvexIcon(HalvexIcons::list, 36);
  options.title = QStringLiteral("QV1 Simulated actuator");
  options.trailingText = QStringLiteral("12233-45678-090-012");
  options.trailingTextWhole = true;
  options.position = ListItemPosition::standalone;
  ListItem row(theme, options);
  // One row goes through all three widths, so the last pass proves that the serial number returns
  // beside the title after having been moved under it.
  for (const auto& [width, under] : {std::pair{1000, false}, std::pair{360, true}, std::pair{1000, false}}) {
    SCOPED_TRACE(width);
    showAt(&row, width);
    QApplication::processEvents();
    EXPECT_EQ(row.isTrailingTextUnderTitle(), under);
    EXPECT_FALSE(row.titleText()->isElided()) << row.titleText()->shownText().toStdString();
    int shownSerials = 0;
    for (auto* text : row.findChildren<StyledText*>()) {
      // The row may hold several text widgets with the same serial number, one for each place.
      // Visibility is asked relative to the row, and the count below demands that exactly one of
      // them shows.
      if (text->text() != *options.trailingText || !text->isVisibleTo(&row)) continue;
      ++shownSerials;
      EXPECT_FALSE(text->isElided());
      // A label can be clipped by its geometry without reporting an elision, so the width is
      // checked as well.
      EXPECT_GE(text->width(), text->sizeHint().width());
    }
    EXPECT_EQ(shownSerials, 1);
  }
}

// A fitting scroll area in a page that scrolls: it takes its content's whole height, also when the
// content grows, and the page follows in the same turn (the content is never shown cut meanwhile).
TEST(FittingScrollAreaTest, InAScrollingPageItTakesItsContentsHeightAsItGrows) {
  QScrollArea page;
  page.setWidgetResizable(true);
  auto* column = new QWidget;
  auto* columnLayout = new QVBoxLayout(column);
  auto* area = new FittingScrollArea;
  auto* content = new QWidget;
  auto* rows = new QVBoxLayout(content);
  // Rows have a fixed height of 60, so three need at least 180 and six at least 360. The latter
  // exceeds the page height of 200, which is what forces the page itself to scroll at the end.
  const auto addRow = [rows] {
    auto* row = new QWidget;
    row->setFixedHeight(60);
    rows->addWidget(row);
  };
  for (int i = 0; i < 3; ++i) addRow();
  area->setWidget(content);
  columnLayout->addWidget(area);
  columnLayout->addStretch();
  page.setWidget(column);
  // The widget goes through its normal show and layout handling without a window appearing on the
  // screen.
  page.setAttribute(Qt::WA_DontShowOnScreen);
  page.resize(300, 200);
  page.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
  EXPECT_GE(area->height(), content->sizeHint().height());

  for (int i = 0; i < 3; ++i) addRow();
  // Just two passes are granted here against five for the first layout, so a height that settles
  // late fails the test.
  for (int i = 0; i < 2; ++i) QApplication::processEvents();
  EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "the grown content scrolls inside the page";
  EXPECT_GE(area->height(), content->sizeHint().height());
  EXPECT_GT(page.verticalScrollBar()->maximum(), 0);

  // Alone in a short window it scrolls rather than squeezing its rows.
  FittingScrollArea alone;
  // The minimum height of 600 cannot fit into 200, and with no page around it the area has to
  // scroll by itself.
  auto* tall = new QWidget;
  tall->setMinimumHeight(600);
  alone.setWidget(tall);
  alone.setAttribute(Qt::WA_DontShowOnScreen);
  alone.resize(300, 200);
  alone.show();
  QApplication::processEvents();
  EXPECT_GT(alone.verticalScrollBar()->maximum(), 0);
}

TEST(CardTest, TypeColoursAndLabeledCheckbox) {
  const Theme theme = Theme::light();
  const std::pair<HalvexCardType, QRgb> cases[] = {
      {HalvexCardType::primary, 0xFFFF6600}, {HalvexCardType::secondary, 0xFF000000}, {HalvexCardType::success, 0xFF6AC259},
      {HalvexCardType::warning, 0xFFE0A715}, {HalvexCardType::error, 0xFFA40606},     {HalvexCardType::info, 0xFF437FA3}};
  for (const auto& [type, colour] : cases) EXPECT_EQ(argb(cardTypeColor(theme, type)), colour);
  std::vector<bool> changes;
  // Without a checked state the box starts mixed, and a click on it reports true; the card below
  // starts checked and reports false. Both append to the same vector, so the expected order is
  // that of the clicks.
  LabeledCard mixed(theme, QStringLiteral("Devices"), new QWidget, nullptr, std::nullopt, [&](bool v) { changes.push_back(v); });
  showAt(&mixed, 300);
  QTest::mouseClick(mixed.checkbox(), Qt::LeftButton);
  LabeledCard checked(theme, QStringLiteral("Devices"), new QWidget, nullptr, true, [&](bool v) { changes.push_back(v); });
  showAt(&checked, 300);
  QTest::mouseClick(checked.checkbox(), Qt::LeftButton);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  auto* trailing = new QWidget;
  // An empty label creates no label widget even though a trailing widget is given, and without a
  // state and a callback there is no checkbox. Callers have to expect null from both accessors.
  LabeledCard onlyTrailing(theme, QString(), new QWidget, trailing);
  EXPECT_EQ(onlyTrailing.labelWidget(), nullptr);
  EXPECT_EQ(onlyTrailing.checkbox(), nullptr);
}

TEST(ExpandableTest, ExpandSelectSubmitAndCollapse) {
  const Theme theme = Theme::light();
  std::vector<QString> submitted;
  auto* editor = new QLineEdit(QStringLiteral("Upper floor"));
  ExpandableOptions o;
  o.title = QStringLiteral("Name");
  o.value = QStringLiteral("Upper floor");
  o.editor = editor;
  // The editor serves twice: as the body and as the source of the text. Through the second role
  // the expandable can select the text on opening and hand its current content to onSubmit.
  o.textController = editor;
  o.onSubmit = [&](const QString& t) { submitted.push_back(t); };
  Expandable expandable(theme, o);
  showAt(&expandable, 400);
  EXPECT_FALSE(expandable.isExpanded());
  EXPECT_EQ(expandable.indicatorGlyph(), HalvexIcons::downArrow);
  QTest::mouseClick(expandable.header(), Qt::LeftButton);
  EXPECT_TRUE(expandable.isExpanded());
  EXPECT_EQ(expandable.indicatorGlyph(), HalvexIcons::upArrow);
  // Opening selects the whole text, so typing replaces the old value.
  EXPECT_EQ(editor->selectedText(), QStringLiteral("Upper floor"));
  editor->setText(QStringLiteral("Lower floor"));
  QTest::mouseClick(expandable.header(), Qt::LeftButton);  // collapsing does not submit
  EXPECT_TRUE(submitted.empty());
  EXPECT_EQ(editor->text(), QStringLiteral("Lower floor"));
  QTest::mouseClick(expandable.header(), Qt::LeftButton);
  // Confirming submits what the editor holds now, including the edit made before the collapse, and
  // closes the body by itself.
  QTest::mouseClick(expandable.confirmButton(), Qt::LeftButton);
  EXPECT_EQ(submitted, (std::vector<QString>{"Lower floor"}));
  EXPECT_FALSE(expandable.isExpanded());
  o.highlight = true;
  // A widget can have only one parent, so this second expandable gets an editor of its own. It
  // also has no text controller, which must be accepted.
  o.editor = new QLineEdit;
  o.textController = nullptr;
  EXPECT_EQ(argb(Expandable(theme, o).valueColor()), 0xFFFF6600u);
}

TEST(ExpandableTest, BodyOpensAndClosesOverTwoHundredMillisecondsEasingIn) {
  const Theme theme = Theme::light();
  ExpandableOptions o;
  o.title = QStringLiteral("Name");
  o.editor = new QLineEdit(QStringLiteral("Upper floor"));
  Expandable expandable(theme, o);
  showAt(&expandable, 400);
  // The natural height of the body is read while it is still closed; it is the height the
  // animation has to reach.
  const int full = expandable.body()->sizeHint().height();
  ASSERT_GT(full, 0);
  QVariantAnimation* size = expandable.sizeAnimation();
  QTest::mouseClick(expandable.header(), Qt::LeftButton);
  ASSERT_EQ(size->state(), QAbstractAnimation::Running);
  EXPECT_EQ(size->duration(), 200);
  EXPECT_TRUE(expandable.body()->isVisible());
  // Opening limits the maximum height of the body, starting at 0. Setting the time directly gives
  // the height for that moment without waiting.
  size->setCurrentTime(0);
  EXPECT_EQ(expandable.body()->maximumHeight(), 0);
  size->setCurrentTime(100);
  // Easing in: slower at first, so less than half the height at half the time.
  EXPECT_GT(expandable.body()->maximumHeight(), 0);
  EXPECT_LT(expandable.body()->maximumHeight(), full / 2);
  size->setCurrentTime(200);
  EXPECT_EQ(size->state(), QAbstractAnimation::Stopped);
  // Reaching the end releases the height, but the layout applies it only when events are
  // processed.
  QApplication::processEvents();
  EXPECT_EQ(expandable.body()->height(), full);

  QTest::mouseClick(expandable.header(), Qt::LeftButton);
  EXPECT_FALSE(expandable.isExpanded());
  // Closing counts its time from 0 to 200 as well rather than running the opening backwards: at
  // 150 the body is still shown, and the end at 200 hides it.
  size->setCurrentTime(150);
  EXPECT_TRUE(expandable.body()->isVisible()) << "shown while it closes";
  size->setCurrentTime(200);
  EXPECT_FALSE(expandable.body()->isVisible());
}

TEST(StepProgressTest, MarksTable) {
  using T = StepType;
  struct Case {
    int n, c;
    std::vector<StepMark> marks;
    bool dashed;
  };
  // The current step counts from 0, while the marks carry numbers from 1. Five steps are reduced
  // to three marks: 1, 2 and 5 at the start, 1, 4 and 5 at the end, with the last connector dashed
  // for the gap. On the last of three or five steps every mark is previous, but on the last of two
  // it stays current.
  const Case cases[] = {
      {2, 0, {{1, T::current}, {2, T::next}}, false},
      {2, 1, {{1, T::previous}, {2, T::current}}, false},
      {3, 1, {{1, T::previous}, {2, T::current}, {3, T::next}}, false},
      {3, 2, {{1, T::previous}, {2, T::previous}, {3, T::previous}}, false},
      {5, 0, {{1, T::current}, {2, T::next}, {5, T::next}}, true},
      {5, 4, {{1, T::previous}, {4, T::previous}, {5, T::previous}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mobileStepMarks(c.n, c.c), c.marks) << c.n << "/" << c.c;
    EXPECT_EQ(lastConnectorDashed(c.n), c.dashed);
  }
  const Theme theme = Theme::light();
  MobileStepProgressIndicator indicator(theme, {QStringLiteral("Intro"), QStringLiteral("Update"), QStringLiteral("Done")}, 1);
  EXPECT_EQ(indicator.currentName(), QStringLiteral("Update"));
}

TEST(SpinnerTest, SizeArcAndTurning) {
  const Theme theme = Theme::light();
  HalvexSpinner unlaid(theme, false);
  EXPECT_EQ(unlaid.side(), 80);
  HalvexSpinner boxed(theme, true);
  // The spinner is square and takes the smaller side, so a space of 50 by 120 gives 50. One that
  // was never laid out answers with its default of 80.
  showAt(&boxed, 50, 120);
  EXPECT_EQ(boxed.side(), 50);
  EXPECT_DOUBLE_EQ(boxed.arcRadius(), 17);
  EXPECT_TRUE(boxed.isTurning());
  boxed.setAnimate(false);
  EXPECT_FALSE(boxed.isTurning());
  const double stoppedAt = boxed.turn();
  // Waiting runs the event loop, so an animation that had not really stopped would change the turn
  // here.
  QTest::qWait(30);
  EXPECT_EQ(boxed.turn(), stoppedAt);
  EXPECT_FALSE(unlaid.isTurning());
  EXPECT_EQ(unlaid.turn(), 0);
}

TEST(InfoBoxTest, OverflowTooltipCardHeightAndUnit) {
  // Declared before the widgets so that it is destroyed after them. Advancing it by 1500 ms below
  // closes the bubble without a real wait.
  ManualOverlayTimers timers;
  const Theme theme = Theme::light();
  QWidget window;
  auto* tile = InfoBoxGridTile::text(theme, QStringLiteral("Air volume"), QStringLiteral("1234567.891234 m³/h"), std::nullopt,
                                     std::nullopt, &window);
  tile->setGeometry(0, 0, 120, 140);
  showAt(&window, 300, 300);
  tile->setGeometry(0, 100, 120, 140);
  QApplication::processEvents();
  EXPECT_GE(tile->card()->height(), 93);
  auto* value = tile->content()->value();
  ASSERT_TRUE(value->isOverflowing());
  // The tooltip exists only for a value that does not fit; the short value further down must have
  // none.
  ASSERT_NE(value->tooltip(), nullptr);
  QTest::mouseClick(value->tooltip(), Qt::LeftButton);
  ASSERT_NE(value->tooltip()->bubble(), nullptr);
  EXPECT_EQ(value->tooltip()->bubble()->lines(), QStringLiteral("1234567.891234 m³/h"));
  timers.advance(std::chrono::milliseconds(1500));
  EXPECT_EQ(value->tooltip()->bubble(), nullptr);

  auto* fits = InfoBoxGridTile::text(theme, QStringLiteral("Air"), QStringLiteral("42"), QStringLiteral("m³/h"), 300, &window);
  fits->setGeometry(130, 0, 160, 140);
  fits->show();
  QApplication::processEvents();
  EXPECT_EQ(fits->content()->value()->tooltip(), nullptr);
  ASSERT_NE(fits->content()->secondary(), nullptr);
  // The unit sits below the value, at least 12 px from its bottom edge.
  EXPECT_GE(fits->content()->secondary()->y() - (fits->content()->value()->y() + fits->content()->value()->height()), 12);
  fits->content()->setValue(QStringLiteral("42"));
  EXPECT_FALSE(fits->content()->isFading());
  fits->content()->setValue(QStringLiteral("43"));
  EXPECT_TRUE(fits->content()->isFading());

  InfoBoxListTile noUnit(theme, QStringLiteral("Supply air"), QStringLiteral("21.5"));
  EXPECT_EQ(noUnit.unit(), nullptr);
  EXPECT_EQ(noUnit.height(), 60);
  EXPECT_TRUE(noUnit.label()->hasHeightForWidth());  // up to two lines
}

// A widget without an opacity effect counts as fully opaque, since the effect is removed once a
// fade has ended.
double opacityOf(QWidget* w) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}

TEST(InfoBoxTest, ChangedValuesCrossFadeOverTheGivenTime) {
  const Theme theme = Theme::light();
  InfoBoxListTile tile(theme, QStringLiteral("Supply air"), QStringLiteral("21.5"), QStringLiteral("°C"), 300);
  showAt(&tile, 400);
  tile.setValue(QStringLiteral("21.5"));
  EXPECT_FALSE(tile.isFading()) << "the same value does not animate";
  tile.setValue(QStringLiteral("22.0"));
  ASSERT_TRUE(tile.isFading());
  QVariantAnimation* fade = tile.crossFade()->animation();
  EXPECT_EQ(fade->duration(), 300);
  QLabel* old = tile.crossFade()->outgoing();
  ASSERT_NE(old, nullptr) << "the old value stays on screen while it fades out";
  EXPECT_TRUE(old->isVisible());
  // Half of the 300 ms: the new value has risen to 0.5 and the old one has fallen to 0.5. The
  // value label carries the new text from the start, and the old text lives on in the separate
  // outgoing label.
  fade->setCurrentTime(150);
  EXPECT_NEAR(opacityOf(tile.value()), 0.5, 1e-9);
  EXPECT_NEAR(opacityOf(old), 0.5, 1e-9);
  EXPECT_EQ(tile.value()->text(), QStringLiteral("22.0"));
  fade->setCurrentTime(300);
  EXPECT_FALSE(tile.isFading());
  // The end of the fade has to clear both the outgoing label and the effect; otherwise each change
  // would leave something behind.
  EXPECT_EQ(tile.crossFade()->outgoing(), nullptr);
  EXPECT_EQ(tile.value()->graphicsEffect(), nullptr);

  // Without a duration the value is replaced at once.
  InfoBoxListTile plain(theme, QStringLiteral("Supply air"), QStringLiteral("21.5"));
  showAt(&plain, 400);
  plain.setValue(QStringLiteral("22.0"));
  EXPECT_FALSE(plain.isFading());
  EXPECT_EQ(plain.value()->text(), QStringLiteral("22.0"));
}

TEST(TooltipTest, LineWidthAndBubbleShape) {
  // The line width is the available width less 16, up to a limit of 344: 300 gives 284, 360 gives
  // 344, and 1200 is held at 344.
  EXPECT_EQ(tooltipMaxLineWidth(300), 284);
  EXPECT_EQ(tooltipMaxLineWidth(360), 344);
  EXPECT_EQ(tooltipMaxLineWidth(1200), 344);
  // The body ends at y 40 and the pointer reaches 9 px further, to 49. At y 47 the centre is
  // therefore inside the shape, while a point 10 px to the left is not.
  const QPainterPath shape = halvexTooltipBorder(QRectF(0, 0, 100, 40));
  EXPECT_TRUE(shape.contains(QPointF(50, 47)));   // inside the pointer
  EXPECT_FALSE(shape.contains(QPointF(40, 47)));  // beside it
  EXPECT_NEAR(shape.boundingRect().bottom(), 49, 0.01);
  const Theme theme = Theme::light();
  TooltipBubble bubble(theme, QString(QStringLiteral("word ")).repeated(60).trimmed(), 300);
  const QFontMetricsF metrics(theme.extension<CustomTooltipTheme>().textStyle.font());
  // The lines are measured with the tooltip font of the theme, since another font would give other
  // widths. The extra pixel allows for rounding.
  for (const QString& line : bubble.lines().split(QLatin1Char('\n'))) EXPECT_LE(metrics.horizontalAdvance(line), 284 + 1);
  // Eighty letters without a space offer no place to break, so the text stays on one line.
  TooltipBubble oneWord(theme, QString(80, QLatin1Char('x')), 300);
  EXPECT_FALSE(oneWord.lines().contains(QLatin1Char('\n')));
}

}  // namespace
}  // namespace halvex::ui_library
