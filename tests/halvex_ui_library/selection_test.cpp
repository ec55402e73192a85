/*
 * Drives the search bar, switch, checkbox field and choice chip with synthetic clicks and key
 * presses, then compares what their callbacks report with what they show. Animations are moved by
 * hand with setCurrentTime, so no check waits for real time. Callbacks append to locals captured
 * by reference, which are declared before the widgets and so outlive them. A recurring rule is
 * that a control reports the value it wants and goes on showing the one it was given.
 */
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>

#include "halvex_ui_library/search_bar/halvex_search_bar.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "halvex_ui_library/switch/halvex_choice_chip.h"
#include "halvex_ui_library/switch/halvex_switch.h"
#include "tests/halvex_ui_library/ui_test_support.h"

namespace halvex::ui_library {
namespace {

using namespace testing;

TEST(SearchBarTest, EveryEditAndTheClearButtonReportTheText) {
  const Theme theme = Theme::light();
  std::vector<QString> texts;
  SearchBarOptions o;
  o.hintText = QStringLiteral("Search");
  // Each key press is one edit, so typing "ab" reports the whole text twice, first "a" and then
  // "ab", and not the single new character.
  o.onChanged = [&](const QString& t) { texts.push_back(t); };
  HalvexSearchBar bar(theme, o);
  showAt(&bar, 400);
  QTest::keyClicks(bar.field()->lineEdit(), QStringLiteral("ab"));
  EXPECT_EQ(texts, (std::vector<QString>{"a", "ab"}));
  QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
  EXPECT_EQ(texts, (std::vector<QString>{"a", "ab", ""}));
  EXPECT_TRUE(bar.field()->text().isEmpty());
  // With the text now empty, the clear button must still be visible and keep a width; it does not
  // come and go with the text.
  EXPECT_GT(bar.clearButton()->width(), 0);
  EXPECT_TRUE(bar.clearButton()->isVisible());
}

TEST(SearchBarTest, CollapsibleFormOpensEmptyAndHidesItsLineOnMobile) {
  const Theme theme = Theme::light();
  std::vector<QString> texts;
  SearchBarOptions o;
  o.alwaysExpanded = false;
  o.onChanged = [&](const QString& t) { texts.push_back(t); };
  QWidget window;
  // The window is the parent and deletes the bar. No layout is set here, so the bar gets its size
  // from the explicit resize below.
  auto* bar = new HalvexSearchBar(theme, o, &window);
  showAt(&window, 800, 200);
  bar->resize(800, bar->sizeHint().height());
  EXPECT_FALSE(bar->isOpen());
  EXPECT_EQ(bar->dividerOpacity(), 1.0);
  QTest::mouseClick(bar->openButton(), Qt::LeftButton);
  EXPECT_TRUE(bar->isOpen());
  QTest::keyClicks(bar->field()->lineEdit(), QStringLiteral("x"));
  QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(bar->isOpen());
  // Closing reports an empty text although the field still holds "x". A listener that filters by
  // the reported text therefore drops its filter on close, while the field itself is emptied only
  // by the next opening.
  EXPECT_EQ(texts, (std::vector<QString>{"x", ""}));
  EXPECT_EQ(bar->field()->text(), QStringLiteral("x"));  // kept until opened again
  QTest::mouseClick(bar->openButton(), Qt::LeftButton);
  EXPECT_TRUE(bar->field()->text().isEmpty());
  QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
  // Closed at once after opening: the line never began to fade, so it stays.
  EXPECT_NE(bar->dividerAnimation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(bar->dividerOpacity(), 1.0);
  window.resize(480, 200);
  // Only the window is resized, not the bar, and the bar is closed, so the narrower window alone
  // turns the line's target from 1 to 0. The target changes at once; the drawn opacity gets there
  // when the animation ends at 300 ms.
  EXPECT_EQ(bar->dividerTargetOpacity(), 0.0);
  bar->dividerAnimation()->setCurrentTime(300);
  EXPECT_EQ(bar->dividerOpacity(), 0.0);
}

// A widget without an opacity effect counts as fully opaque. qobject_cast also gives null for a
// null pointer or another kind of effect, so both cases end in 1.0.
double opacityOf(QWidget* w) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
  return effect ? effect->opacity() : 1.0;
}

TEST(SearchBarTest, RowsCrossFadeAndTheDividerFollowsInThreeHundredMilliseconds) {
  const Theme theme = Theme::light();
  SearchBarOptions o;
  o.alwaysExpanded = false;
  auto* leading = new QLabel(QStringLiteral("Devices"));
  o.leading = leading;
  QWidget window;
  auto* bar = new HalvexSearchBar(theme, o, &window);
  showAt(&window, 800, 200);
  bar->resize(800, bar->sizeHint().height());
  ASSERT_EQ(bar->dividerOpacity(), 1.0);

  QTest::mouseClick(bar->openButton(), Qt::LeftButton);
  QVariantAnimation* fade = bar->switchAnimation();
  ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
  EXPECT_EQ(fade->duration(), 300);
  // Halfway the incoming row, easing in, and the outgoing one, easing out, are both at a quarter.
  fade->setCurrentTime(150);
  EXPECT_TRUE(bar->field()->isVisible());
  EXPECT_TRUE(leading->isVisible());
  // A quarter at half time is what a quadratic curve gives: 0.5 * 0.5 = 0.25 for the incoming row,
  // and the same for what is left of the outgoing one. Linear fades would both read 0.5 here.
  EXPECT_NEAR(opacityOf(bar->field()), 0.25, 1e-9);
  EXPECT_NEAR(opacityOf(bar->closeButton()), 0.25, 1e-9);
  EXPECT_NEAR(opacityOf(leading), 0.25, 1e-9);
  EXPECT_NEAR(opacityOf(bar->openButton()), 0.25, 1e-9);
  fade->setCurrentTime(300);
  EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
  EXPECT_EQ(bar->field()->graphicsEffect(), nullptr) << "a row at rest is drawn directly";
  // The outgoing row is hidden only when the fade ends; at 150 ms it was still visible.
  EXPECT_FALSE(leading->isVisible());
  EXPECT_FALSE(bar->openButton()->isVisible());

  // The divider fades out linearly while the bar is open.
  QVariantAnimation* divider = bar->dividerAnimation();
  // The divider has its own animation, still running after the row fade has been moved to its end.
  // Its curve is linear, so 150 of 300 ms leaves 0.5.
  ASSERT_EQ(divider->state(), QAbstractAnimation::Running);
  divider->setCurrentTime(150);
  EXPECT_NEAR(bar->dividerOpacity(), 0.5, 1e-9);
  divider->setCurrentTime(300);
  EXPECT_EQ(bar->dividerOpacity(), 0.0);

  // Closing again before the fade ends swaps the roles of the rows.
  QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
  // The closing fade is a fifth of the way through when the bar is opened again. The same
  // animation object then serves the new direction, and its end must leave the field shown and the
  // open button hidden, not the other way round.
  fade->setCurrentTime(60);
  QTest::mouseClick(bar->openButton(), Qt::LeftButton);
  EXPECT_TRUE(bar->isOpen());
  fade->setCurrentTime(300);
  EXPECT_TRUE(bar->field()->isVisible());
  EXPECT_FALSE(bar->openButton()->isVisible());
}

TEST(SelectionControlsTest, SwitchAndCheckbox) {
  const Theme theme = Theme::light();
  std::vector<bool> changes;
  HalvexSwitch on(theme, true, [&](bool v) { changes.push_back(v); });
  showAt(&on, 52, 32);
  QTest::mouseClick(&on, Qt::LeftButton);
  EXPECT_EQ(changes, (std::vector<bool>{false}));
  // The click reported false, yet the track keeps the colour of the on state: the switch does not
  // flip itself, its owner has to pass the new value back.
  EXPECT_EQ(argb(on.trackColor()), 0xFFFF6600u);
  // A null callback makes the switch disabled: the track and thumb turn grey although its value is
  // still true.
  HalvexSwitch inert(theme, true, nullptr);
  showAt(&inert, 52, 32);
  QTest::mouseClick(&inert, Qt::LeftButton);
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(argb(inert.trackColor()), 0xFFC4C4C4u);
  EXPECT_EQ(argb(inert.thumbColor()), 0xFF787878u);

  changes.clear();
  CheckboxFieldLabel label;
  label.text = QStringLiteral("Newsletter");
  CheckboxField field(theme, true, [&](bool v) { changes.push_back(v); }, label);
  showAt(&field, 300);
  QTest::mouseClick(field.label(), Qt::LeftButton);
  QTest::mouseClick(field.checkbox(), Qt::LeftButton);
  // The label and the box both act as the click target. Each click reports false because the field
  // still holds the true it was built with; had the first click flipped it, the second would
  // report true.
  EXPECT_EQ(changes, (std::vector<bool>{false, false}));
  CheckboxFieldLabel both;
  both.text = QStringLiteral("plain");
  // When both texts are set, the rich one is shown and the plain one is ignored.
  both.richText = QStringLiteral("I accept the <a href=\"t\">terms</a>");
  CheckboxField rich(theme, false, [](bool) {}, both);
  EXPECT_TRUE(rich.shownLabel().contains(QStringLiteral("terms")));
  EXPECT_FALSE(rich.shownLabel().contains(QStringLiteral("plain")));
  // An empty optional is the mixed state, and the value that follows it is true.
  HalvexCheckbox mixed(theme, std::nullopt, [&](bool v) { changes.push_back(v); });
  EXPECT_TRUE(mixed.nextValue());
}

TEST(SelectionControlsTest, ChoiceChipLooksWhileHoveredAndPressed) {
  const Theme theme = Theme::light();
  int taps = 0;
  HalvexChoiceChip selected(theme, QStringLiteral("Valves"), true, [&] { ++taps; });
  HalvexChoiceChip plain(theme, QStringLiteral("Valves"), false, [&] { ++taps; });
  showAt(&selected, selected.sizeHint().width());
  showAt(&plain, plain.sizeHint().width());
  struct Expect {
    QRgb background, border, text;
  };
  // The expectations run inside this lambda, so a failure points at the same line for every state;
  // the text passed in tells which state it was.
  auto check = [](const HalvexChoiceChip& chip, Expect e, const char* what) {
    const ChipLook l = chip.currentLook();
    EXPECT_EQ(argb(l.background), e.background) << what;
    EXPECT_EQ(argb(l.border), e.border) << what;
    EXPECT_EQ(argb(l.text.resolvedColor()), e.text) << what;
  };
  check(plain, {0xFFF5F5F5, 0xFF000000, 0xFF000000}, "rest");
  // Hovering changes the border alone. The press that follows also swaps the fill to orange and
  // the text to white, the look a selected chip has at rest.
  hover(&plain);
  check(plain, {0xFFF5F5F5, 0xFFFF6600, 0xFF000000}, "hovered");
  QTest::mousePress(&plain, Qt::LeftButton);
  check(plain, {0xFFFF6600, 0xFFFF6600, 0xFFFFFFFF}, "pressed");
  QTest::mouseRelease(&plain, Qt::LeftButton);
  check(selected, {0xFFFF6600, 0xFFFF6600, 0xFFFFFFFF}, "selected");
  QTest::mousePress(&selected, Qt::LeftButton);
  // Pressing a selected chip previews the unselected fill and text, but the border stays orange
  // and does not return to the black of a plain chip at rest.
  check(selected, {0xFFF5F5F5, 0xFFFF6600, 0xFF000000}, "selected and pressed");
  QTest::mouseRelease(&selected, Qt::LeftButton);
  // One tap per completed press and release on each chip, and the selected chip reports its tap
  // like the plain one.
  EXPECT_EQ(taps, 2);
}

}  // namespace
}  // namespace halvex::ui_library
