/*
 * Pins the concrete values of the light theme and of what is derived from it: the colour swatch
 * and gradient, the extension themes, the text scale and the font registration. Most checks are
 * tables of expected colours or sizes, so a changed default shows up as one named row. Primary and
 * surface flow from the colour scheme into the extensions, and an extension that is not installed
 * is still answered with a fallback value. The registration test sets a font substitution that
 * belongs to the whole application and outlasts the test.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "halvex_ui_library/theme/theme.h"
#include "tests/support/recording_logger.h"

namespace halvex::ui_library {
namespace {

TEST(ThemeTest, LightThemeDefaultsAndInstalledExtensions) {
  const Theme theme = Theme::light();
  EXPECT_EQ(argb(theme.colorScheme.primary), 0xFFFF6600u);
  EXPECT_EQ(argb(theme.colorScheme.surface), 0xFFF5F5F5u);
  EXPECT_EQ(argb(theme.colorScheme.error), 0xFFA40606u);
  EXPECT_EQ(argb(theme.divider.color), 0xFFF5F5F5u);
  EXPECT_EQ(argb(theme.disabledColor), 0xFFC4C4C4u);
  EXPECT_EQ(theme.fontFamily, QStringLiteral("HalvexTextFont"));
  const std::vector<std::string> expected{
      "InputFieldTheme", "ToastTheme", "PopupTheme", "BreadcrumbTheme", "SemanticColors", "ParagraphTheme",
      "ExpandableTheme", "OptionsListTheme", "LinearProgressIndicatorTheme", "StepProgressIndicatorTheme",
      "ChoiceChipTheme", "FileDropZoneTheme", "PrimaryDestructiveButtonTheme", "SecondaryDestructiveButtonTheme",
      "InfoBoxTheme", "InfoBoxListTileTheme", "ModalTheme", "HeaderTheme", "DesktopHeaderNavigationActionsTheme",
      "TabletHeaderNavigationActionsTheme", "PopupMenuPrimaryTileTheme", "PopupMenuTileTheme", "WebViewTheme",
      "CustomTooltipTheme", "AutofillInputTheme", "ListItemThemeExtension", "TileTheme", "MobileHeaderTheme"};
  // The vectors are compared element by element, so the order of the names counts as well as the
  // set. An extension newly installed by default has to be added here at its place.
  EXPECT_EQ(theme.extensionNames(), expected);
  EXPECT_FALSE(theme.has<ChartTheme>());
  EXPECT_FALSE(theme.has<TableTheme>());
}

TEST(ThemeTest, MaterialSwatchByLightnessSteps) {
  struct Case {
    QRgb color;
    int shade;
    QRgb expected;
  };
  // 0xFFFF6600 has lightness 0.5: shade 50 clamps to white.
  const Case cases[] = {
      {0xFFFF6600, 50, 0xFFFFFFFF}, {0xFFFF6600, 500, 0xFFFF6600}, {0xFFFF6600, 400, 0xFFFF8533},
      {0xFFFF6600, 600, 0xFFCC5200}, {0xFFFF6600, 900, 0xFF331400},
      // lightness 0.6 and more: shades 50 and 100 are white.
      {0xFFFF8533, 50, 0xFFFFFFFF}, {0xFFFF8533, 100, 0xFFFFFFFF},
      {0xFF000000, 50, 0xFF808080},
  };
  for (const Case& c : cases) {
    const ColorSwatch swatch = HalvexColors::getMaterialColor(QColor::fromRgba(c.color));
    EXPECT_EQ(argb(swatch.shade(c.shade)), c.expected) << std::hex << c.color << " shade " << std::dec << c.shade;
  }
  const ColorSwatch clear = HalvexColors::getMaterialColor(QColor::fromRgba(0x00336699));
  // Shades keep the alpha of their source, so a fully transparent colour gives only transparent
  // shades.
  for (const QColor& shade : clear.shades) EXPECT_EQ(shade.alpha(), 0);
}

TEST(ThemeTest, GradientColorsFixedOnlyForTheDefaultPrimary) {
  // The default primary gets a fixed list of six colours, with the primary itself at index 2. The
  // match is on the full colour including alpha, as the half transparent variant below shows.
  const auto fixed = HalvexColors::getGradientColors(QColor::fromRgba(0xFFFF6600));
  ASSERT_EQ(fixed.size(), 6u);
  EXPECT_EQ(argb(fixed[0]), 0xFFFF8629u);
  EXPECT_EQ(argb(fixed[2]), 0xFFFF6600u);
  EXPECT_EQ(argb(fixed[5]), 0xFFEA5D00u);
  // The same colour with another alpha is computed, keeping its alpha.
  const auto computed = HalvexColors::getGradientColors(QColor::fromRgba(0x80FF6600));
  EXPECT_EQ(computed[0].alpha(), 0x80);
  EXPECT_NE(argb(computed[0]), 0x80FF8629u);
  // The offset is that of the fixed list: 0xFF8629 has lightness (255 + 41) / 510 = 0.5804 against
  // 0.5 for 0xFF6600. The tolerance leaves room for rounding to 8 bits per channel.
  EXPECT_NEAR(computed[0].lightnessF() - computed[2].lightnessF(), 0.0804, 0.005);
  EXPECT_NEAR(computed[2].lightnessF() - computed[4].lightnessF(), 0.0412, 0.005);
  const auto blue = HalvexColors::getGradientColors(QColor::fromRgba(0xFF2060C0));
  // For another primary only the order is pinned: lighter before index 2 and darker after it.
  EXPECT_GT(blue[0].lightnessF(), blue[2].lightnessF());
  EXPECT_LT(blue[4].lightnessF(), blue[2].lightnessF());
  const MobileHeaderTheme header = MobileHeaderTheme::light(ColorScheme::light(QColor::fromRgba(0xFF2060C0), palette::surface));
  // The mobile header must take its gradient from the same function, so that it follows the
  // primary.
  EXPECT_EQ(header.decoration.gradientColors, blue);
}

TEST(ThemeTest, DerivedExtensionValues) {
  struct Case {
    const char* what;
    QColor actual;
    QRgb expected;
  };
  const Theme theme = Theme::light();
  const auto toast = theme.extension<ToastTheme>();
  const auto options = theme.extension<OptionsListTheme>();
  const auto chip = theme.extension<ChoiceChipTheme>();
  // The disabled variant is derived from the installed theme: selected and unselected colours and
  // the label all become the same grey, while size and weight stay, as the last two checks of this
  // test show.
  const auto desktopDisabled = theme.extension<DesktopHeaderNavigationActionsTheme>().toDisabledTheme();
  const Theme blue = Theme::light(QColor::fromRgba(0xFF2060C0));
  // The arguments are disabled, selected and hovered, in that order; other states keep their
  // defaults.
  auto states = [](bool disabled, bool selected, bool hovered) {
    ControlStates s;
    s.disabled = disabled;
    s.selected = selected;
    s.hovered = hovered;
    return s;
  };
  // The rows with several states pin which one wins. For the checkbox outline selected beats
  // hovered, for the radio fill hovered beats selected, and for the switch track disabled beats
  // selected.
  const Case cases[] = {
      {"error toast background", toast.errorBackgroundColor, 0xFFBD4C44},
      {"error toast accent", toast.errorAccentColor, 0xFFA40606},
      {"warning toast background", toast.warningBackgroundColor, 0xFFFADA66},
      {"warning toast accent", toast.warningAccentColor, 0xFFE0A715},
      {"error toast title", toast.lightTitleStyle.resolvedColor(), 0xFFFFFFFF},
      {"options hovered text", options.hoveredTextStyle.resolvedColor(), 0xFFFFFFFF},
      {"options hover band", options.hoverColor, 0xFFFF6600},
      {"options selected text", options.selectedTextStyle.resolvedColor(), 0xFFFF6600},
      {"chip background", chip.backgroundColor, 0xFFF5F5F5},
      {"disabled selected", desktopDisabled.selectedColor, 0xFFC4C4C4},
      {"disabled unselected", desktopDisabled.unselectedColor, 0xFFC4C4C4},
      {"disabled label", desktopDisabled.selectedLabelStyle.resolvedColor(), 0xFFC4C4C4},
      {"other primary reaches extensions", blue.extension<HeaderTheme>().accentColor, 0xFF2060C0},
      {"checkbox hovered outline", theme.checkbox.outline(states(false, false, true)), argb(theme.primarySwatch.shade(400))},
      {"checkbox hovered and selected", theme.checkbox.outline(states(false, true, true)), 0xFFFF6600},
      {"radio hovered and selected", theme.radio.fill(states(false, true, true)),
       argb(theme.primarySwatch.shade(400))},
      {"switch track on", theme.switchTheme.track(states(false, true, false)), 0xFFFF6600},
      {"switch track disabled", theme.switchTheme.track(states(true, true, false)), 0xFFC4C4C4},
  };
  for (const Case& c : cases) EXPECT_EQ(argb(c.actual), c.expected) << c.what;
  EXPECT_EQ(desktopDisabled.selectedLabelStyle.size, 20.0);
  EXPECT_EQ(desktopDisabled.unselectedLabelStyle.weight, 400);
}

TEST(ThemeTest, MissingExtensionsFallBack) {
  Theme theme = Theme::light();
  // With nothing installed, extension() still returns a usable value for every type asked for
  // below, so widgets need no check before reading one.
  theme.uninstallAll();
  EXPECT_TRUE(theme.extensionNames().empty());
  const auto input = theme.extension<InputFieldTheme>();
  EXPECT_EQ(argb(input.hintColor), 0xFF9E9E9Eu);
  EXPECT_EQ(input.suffixIconSize, 32);
  const auto toast = theme.extension<ToastTheme>();
  // The fallback differs from the installed theme, whose error background is 0xBD4C44 and only its
  // accent 0xA40606.
  EXPECT_EQ(argb(toast.errorBackgroundColor), 0xFFA40606u);  // backgrounds equal the accents
  EXPECT_EQ(argb(theme.extension<PrimaryDestructiveButtonTheme>().hoveredShadowColor), 0xFFC4C4C4u);
  // The chart and table themes are not part of the light theme, so callers get these fallback
  // values until they install their own.
  EXPECT_EQ(argb(theme.extension<ChartTheme>().borderColor), 0xFFC4C4C4u);
  EXPECT_EQ(argb(theme.extension<TableTheme>().backgroundColor), 0xFFFFFFFFu);
  EXPECT_EQ(argb(theme.semanticColors().warning.value), 0xFFE0A715u);
}

TEST(TypographyTest, ScaleAndColourings) {
  struct Case {
    const char* name;
    TextStyle style;
    double size;
    int weight;
    double height;
  };
  const TextTheme& t = HalvexTextTheme::black();
  const Case cases[] = {
      {"titleLarge", t.titleLarge, 20, 700, 1.25}, {"titleMedium", t.titleMedium, 20, 400, 1.25},
      {"titleSmall", t.titleSmall, 16, 700, 1.25}, {"bodyLarge", t.bodyLarge, 16, 400, 1.25},
      {"bodyMedium", t.bodyMedium, 14, 700, 1.5},  {"bodySmall", t.bodySmall, 14, 400, 1.5},
      {"labelMedium", t.labelMedium, 10, 700, 1.33}, {"labelSmall", t.labelSmall, 10, 400, 1.33},
  };
  for (const Case& c : cases) {
    // The style's fields are optionals. An unset one never equals a number, so these comparisons
    // also fail for a field that was left out.
    EXPECT_EQ(c.style.size, c.size) << c.name;
    EXPECT_EQ(c.style.weight, c.weight) << c.name;
    EXPECT_EQ(c.style.lineHeight, c.height) << c.name;
    EXPECT_EQ(c.style.letterSpacing, 0.0) << c.name;
    EXPECT_EQ(c.style.font().family(), QStringLiteral("HalvexTextFont")) << c.name;
  }
  const TextTheme coloured = HalvexTextTheme::colored(QColor::fromRgba(0xFFFF6600));
  EXPECT_EQ(argb(coloured.bodyLarge.resolvedColor()), 0xFFFF6600u);
  // Setting the colour back to black must give a style equal to the black one: the coloured and
  // white variants may differ in colour and in nothing else.
  EXPECT_EQ(coloured.bodyLarge.withColor(Qt::black), t.bodyLarge);
  EXPECT_EQ(HalvexTextTheme::white().titleSmall.withColor(Qt::black), t.titleSmall);
  EXPECT_EQ(t.displayLarge.size, 57999999.0);
  EXPECT_EQ(t.displayLarge.debugLabel, QStringLiteral("TBD, should not used"));
}

TEST(TypographyTest, TheTextFontComesFromFontconfigAndItsAbsenceIsSaid) {
  test::RecordingLogger logger("HalvexTextFont");
  // The list stands in for the families fontconfig knows, so both outcomes can be tested whatever
  // fonts the machine has. Success logs nothing; a list without Inter returns false and logs
  // exactly one warning that names it.
  EXPECT_TRUE(registerHalvexTextFont({QStringLiteral("DejaVu Sans"), QStringLiteral("Inter")}, logger));
  EXPECT_TRUE(logger.texts().empty());
  EXPECT_FALSE(registerHalvexTextFont({QStringLiteral("DejaVu Sans")}, logger));
  // An assertion and not an expectation, because the next line reads element 0 and must not run on
  // an empty list.
  ASSERT_EQ(logger.texts(logging::LogLevel::warning).size(), 1u);
  EXPECT_NE(logger.texts(logging::LogLevel::warning)[0].find("Inter"), std::string::npos);
  // The substitution is in place even though the last registration failed. Lower case on both
  // sides keeps the check independent of how the name is stored.
  EXPECT_EQ(QFont::substitute(QStringLiteral("HalvexTextFont")).toLower(), QStringLiteral("inter"));
  // Here the packaged font is installed and fontconfig knows it.
  EXPECT_EQ(registerHalvexTextFont(), QFontDatabase::families().contains(QStringLiteral("Inter")));
}

TEST(TypographyTest, EmptyStyleResolvesToReadableDefault) {
  // An empty style (a missing extension) inherits the readable default, never a placeholder.
  const TextStyle empty;
  // The defaults are filled in when the style is resolved: 14 pixels, weight 400 and opaque black.
  // The style's own fields stay unset.
  EXPECT_EQ(empty.font().pixelSize(), 14);
  EXPECT_EQ(empty.resolved().weight, 400);
  EXPECT_EQ(argb(empty.resolvedColor()), 0xFF000000u);
  // Setting only the colour must not count as setting the rest, so the size still comes from the
  // default.
  EXPECT_EQ(TextStyle{}.withColor(Qt::red).font().pixelSize(), 14);
}

}  // namespace
}  // namespace halvex::ui_library
