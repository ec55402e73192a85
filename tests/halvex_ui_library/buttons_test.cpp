/*
 * Checks the button widgets in three ways: by the look they compute for a set of states, by pixels
 * read back after painting, and by mouse events that should or should not run the callback.
 * Widgets are shown at a fixed size before pixels or geometry are read, which makes the expected
 * coordinates exact. Colours are compared as ARGB numbers taken from the light theme.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "halvex_ui_library/buttons/halvex_close_button.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/primary_destructive_button.h"
#include "halvex_ui_library/buttons/primary_icon_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/buttons/secondary_destructive_button.h"
#include "halvex_ui_library/buttons/secondary_icon_button.h"
#include "halvex_ui_library/buttons/text_button.h"
#include "tests/halvex_ui_library/ui_test_support.h"

namespace halvex::ui_library {
namespace {

using namespace testing;

// A nullptr for onPressed becomes an empty std::function, which is how the tests build a button
// without a callback.
ButtonOptions labelled(QString text, std::function<void()> onPressed, bool disabled = false) {
  ButtonOptions o;
  o.text = std::move(text);
  o.onPressed = std::move(onPressed);
  o.isDisabled = disabled;
  return o;
}

TEST(ButtonsTest, DisabledByFlagOrMissingCallbackLooksAndActsTheSame) {
  const Theme theme = Theme::light();
  int presses = 0;
  PrimaryButton flagged(theme, labelled("Save", [&] { ++presses; }, true));
  PrimaryButton withoutCallback(theme, labelled("Save", nullptr));
  for (PrimaryButton* b : {&flagged, &withoutCallback}) {
    showAt(b, 120);
    // Qt does not pass mouse clicks to a disabled widget, so the counter must stay at 0 for both
    // buttons.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(argb(b->currentLook().background), 0xFFC4C4C4u);
    // Confirms that the computed grey is really painted. QColor::rgb() reports full opacity, so
    // the comparison ignores alpha.
    EXPECT_EQ(QColor(pixelAt(b, {60, 18})).rgb(), QColor(0xC4, 0xC4, 0xC4).rgb());
  }
  EXPECT_EQ(presses, 0);
}

TEST(ButtonsTest, PrimaryButtonThroughRestHoverPress) {
  const Theme theme = Theme::light();
  int presses = 0;
  PrimaryButton button(theme, labelled("Save", [&] { ++presses; }));
  showAt(&button, 120);
  EXPECT_EQ(argb(button.currentLook().background), 0xFF000000u);
  hover(&button);
  EXPECT_EQ(argb(button.currentLook().background), 0xFFFF6600u);
  // Press and release are sent separately so that the pressed look can be read in between. The
  // pointer stays over the button, and after the release the callback has run once.
  QTest::mousePress(&button, Qt::LeftButton);
  EXPECT_EQ(argb(button.currentLook().background), argb(HalvexColors::getMaterialColor(palette::primary).shade(600)));
  // The point (4, 18) lies left of the label, which starts at 16, so it shows plain background.
  EXPECT_EQ(QColor(pixelAt(&button, {4, 18})).rgb(), button.currentLook().background.rgb());
  EXPECT_EQ(argb(button.currentLook().foreground), 0xFFFFFFFFu);
  QTest::mouseRelease(&button, Qt::LeftButton);
  EXPECT_EQ(presses, 1);
  unhover(&button);
  EXPECT_EQ(argb(button.currentLook().background), 0xFF000000u);
}

TEST(ButtonsTest, ContentRowGeometry) {
  const Theme theme = Theme::light();
  ButtonOptions glyphAndLabel = labelled("Upload", [] {});
  glyphAndLabel.icon = HalvexIcons::iconDataFromValue("upload");
  PrimaryButton withGlyph(theme, glyphAndLabel);
  showAt(&withGlyph, 200);
  // A 32-pixel glyph in a 36-pixel high button leaves (36 - 32) / 2 = 2 above it. With a glyph the
  // left padding is 4 and the label follows after another 4, at 40; without one the label starts
  // at 16.
  EXPECT_EQ(withGlyph.glyphRect(), QRectF(4, 2, 32, 32));
  EXPECT_EQ(withGlyph.labelRect().left(), 4 + 32 + 4);

  PrimaryButton labelOnly(theme, labelled("Upload", [] {}));
  showAt(&labelOnly, 200);
  EXPECT_TRUE(labelOnly.glyphRect().isEmpty());
  EXPECT_EQ(labelOnly.labelRect().left(), 16);
  EXPECT_EQ(labelOnly.height(), 36);

  ButtonOptions busy = labelled("Upload", [] {}, true);
  auto* indicator = new QLabel("…");
  indicator->setFixedSize(20, 20);
  busy.leading = indicator;
  PrimaryButton withLeading(theme, busy);
  showAt(&withLeading, 200);
  // A leading widget keeps the wide padding of 16 and adds no gap of its own, so the label starts
  // right at its edge: 16 + 20 = 36.
  EXPECT_EQ(indicator->geometry().left(), 16);
  EXPECT_EQ(withLeading.labelRect().left(), 16 + 20);
  // The width hint holds padding, content and label; a narrow button elides its label.
  EXPECT_GT(labelOnly.sizeHint().width(), 16 + 16);
}

TEST(ButtonsTest, LooksByStateTable) {
  const Theme theme = Theme::light();
  struct Case {
    const char* what;
    HalvexButton* button;
    bool disabled, pressed, hovered;
    QRgb background, foreground, border;
  };
  PrimaryDestructiveButton destructive(theme, labelled("Delete", [] {}));
  SecondaryDestructiveButton secondaryDestructive(theme, labelled("Delete", [] {}));
  SecondaryButton secondary(theme, labelled("Back", [] {}));
  HalvexTextButton text(theme, labelled("Settings", [] {}));
  SecondaryIconButton tinted(theme, labelled("", [] {}), QColor::fromRgba(0xFF437FA3));
  // Alpha 0 means that nothing is visible for that part: no fill or no outline.
  const QRgb clear = 0x00000000;
  // The rows also fix which state wins. "destructive pressed" sets both pressed and hovered and
  // must give the pressed colour 0xFF7D0004, not the hover colour 0xFFB02823. The tinted icon
  // button keeps its own colour even when disabled, where the other secondary buttons turn their
  // content grey, and on hover changes just its border.
  const Case cases[] = {
      {"destructive disabled", &destructive, true, false, false, 0xFFC4C4C4, 0xFFFFFFFF, 0xFFB02823},
      {"destructive hovered", &destructive, false, false, true, 0xFFB02823, 0xFFFFFFFF, clear},
      {"destructive pressed", &destructive, false, true, true, 0xFF7D0004, 0xFFFFFFFF, clear},
      {"secondary destructive disabled", &secondaryDestructive, true, false, false, clear, 0xFFC4C4C4, 0xFFBD4C44},
      {"secondary destructive rest", &secondaryDestructive, false, false, false, clear, 0xFFA40606, 0xFFA40606},
      {"secondary destructive hovered", &secondaryDestructive, false, false, true, clear, 0xFFB02823, 0xFFB02823},
      {"secondary rest", &secondary, false, false, false, clear, 0xFF000000, 0xFF000000},
      {"secondary hovered", &secondary, false, false, true, clear, 0xFF000000, 0xFFFF6600},
      {"secondary disabled", &secondary, true, false, false, clear, 0xFFC4C4C4, 0xFFC4C4C4},
      {"text pressed", &text, false, true, false, clear, 0xFF7D0004, clear},
      {"text hovered", &text, false, false, true, clear, 0xFFFF6600, clear},
      {"icon disabled keeps colour", &tinted, true, false, false, clear, 0xFF437FA3, 0xFF437FA3},
      {"icon hovered", &tinted, false, false, true, clear, 0xFF437FA3, 0xFFFF6600},
  };
  for (const Case& c : cases) {
    // The states are passed in directly, so look() can be tested without showing the widgets or
    // sending them events.
    ControlStates s;
    s.disabled = c.disabled;
    s.pressed = c.pressed;
    s.hovered = c.hovered;
    const ButtonLook look = c.button->look(s);
    EXPECT_EQ(argb(look.background), c.background) << c.what;
    EXPECT_EQ(argb(look.foreground), c.foreground) << c.what;
    EXPECT_EQ(argb(look.border), c.border) << c.what;
  }
}

TEST(ButtonsTest, IconButtonsAreRoundAndTheCloseButtonNeedsOnlyItsCallback) {
  const Theme theme = Theme::light();
  ButtonOptions o;
  o.icon = HalvexIcons::discover;
  // An empty lambda still counts as a callback, so the button stays enabled and shows its normal
  // black fill.
  o.onPressed = [] {};
  PrimaryIconButton round(theme, o);
  EXPECT_EQ(round.size(), QSize(36, 36));
  // The 24-pixel glyph is centred in 36 pixels: (36 - 24) / 2 = 6 on each side.
  EXPECT_EQ(round.glyphRect(), QRectF(6, 6, 24, 24));
  showAt(&round, 36, 36);
  // The circle has radius 18 around (18, 18). The point (1, 1) is about 24 away and so outside it,
  // while (18, 2) is 16 away, inside the circle and above the glyph, which starts at y = 6.
  EXPECT_NE(QColor(pixelAt(&round, {1, 1})).rgb(), QColor(Qt::black).rgb());  // outside the circle
  EXPECT_EQ(QColor(pixelAt(&round, {18, 2})).rgb(), QColor(Qt::black).rgb());

  int closes = 0;
  HalvexCloseButton close(theme, [&] { ++closes; });
  showAt(&close, 36, 36);
  QTest::mouseClick(&close, Qt::LeftButton);
  EXPECT_EQ(closes, 1);
  // The caller passes no icon, so the button must have filled in this glyph itself.
  EXPECT_EQ(close.options().icon, std::optional<Glyph>(0xE902));
  HalvexCloseButton inert(theme, nullptr);
  EXPECT_FALSE(inert.isEnabled());
}

}  // namespace
}  // namespace halvex::ui_library
