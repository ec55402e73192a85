/*
 * Checks how theme values blend between two ends, from single colours through text styles and
 * decorations to extensions and whole themes, and then how slider tracks are laid out and painted.
 * Numbers and colours are interpolated and kept within their range, while what cannot be paired,
 * such as a field set on one side only, comes from the nearer end. The expected values are worked
 * out by hand for a given t. The track tests paint into an image and read single pixels, so their
 * coordinates follow from the track geometry checked first.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

#include "halvex_ui_library/slider/track_shapes.h"
#include "halvex_ui_library/theme/interpolation.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {
namespace {

TEST(ThemeInterpolationTest, ColoursBlendPerChannelWithinRange) {
  struct Case {
    QRgb a, b;
    double t;
    QRgb expected;
  };
  // For t = 0.25 the fourth case gives alpha 0 + 0.25 * 255 = 63.75, so 0x40; red 255 * 0.75 =
  // 191.25, so 0xBF; green stays 0x66 and blue becomes 0x40. At t = 1.5 a channel going from 0x20
  // to 0xE0 would reach 32 + 1.5 * 192 = 320 and is held at 255; at t = -1 it would be -160 and is
  // held at 0.
  const Case cases[] = {
      {0xFF000000, 0xFFFFFFFF, 0.0, 0xFF000000}, {0xFF000000, 0xFFFFFFFF, 1.0, 0xFFFFFFFF},
      {0xFF000000, 0xFFFFFFFF, 0.5, 0xFF808080},  // 127.5 rounds up
      {0x00FF6600, 0xFF0066FF, 0.25, 0x40BF6640},  // alpha blends like the other channels
      {0xFF202020, 0xFFE0E0E0, 1.5, 0xFFFFFFFF},  // overshoot stays within a channel's range
      {0xFF202020, 0xFFE0E0E0, -1.0, 0xFF000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(argb(lerpValue(QColor::fromRgba(c.a), QColor::fromRgba(c.b), c.t)), c.expected)
        << std::hex << c.a << " " << c.b << " t=" << c.t;
}

TEST(ThemeInterpolationTest, TextStylesBlendSetFieldsAndSwitchTheRestAtTheMiddle) {
  TextStyle small;
  small.size = 12;
  small.weight = 400;
  small.color = QColor::fromRgba(0xFF000000);
  small.debugLabel = QStringLiteral("small");
  TextStyle large;
  large.size = 20;
  large.weight = 700;
  large.color = QColor::fromRgba(0xFFFFFFFF);
  large.lineHeight = 1.5;
  large.debugLabel = QStringLiteral("large");

  // At a quarter the size is 12 + 0.25 * 8 = 14 and the weight 400 + 0.25 * 300 = 475, which is
  // then rounded to a whole hundred. The label is text and cannot be mixed, so it switches sides
  // at the middle.
  const TextStyle quarter = lerpValue(small, large, 0.25);
  EXPECT_DOUBLE_EQ(*quarter.size, 14);
  EXPECT_EQ(*quarter.weight, 500);  // 475 lies nearer 500 than 400
  EXPECT_EQ(argb(*quarter.color), 0xFF404040u);
  EXPECT_FALSE(quarter.lineHeight.has_value()) << "set on one side only: the nearer side's";
  EXPECT_EQ(quarter.debugLabel, QStringLiteral("small"));
  const TextStyle late = lerpValue(small, large, 0.75);
  // Only the large style sets a line height. Past the middle that side is nearer, so its 1.5 is
  // taken whole and not scaled by t.
  EXPECT_DOUBLE_EQ(*late.lineHeight, 1.5);
  EXPECT_EQ(late.debugLabel, QStringLiteral("large"));
  // The weight never leaves 100 … 900, whatever the curve does.
  EXPECT_EQ(*lerpValue(small, large, 3.0).weight, 900);
  // Unclamped, the weight would be 700 - 3 * 300 = -200 here, and 400 + 3 * 300 = 1300 in the
  // other direction.
  EXPECT_EQ(*lerpValue(large, small, 3.0).weight, 100);
}

TEST(ThemeInterpolationTest, DecorationsBlendRadiiShadowsAndGradientsOfEqualLength) {
  BoxDecoration a;
  a.color = QColor::fromRgba(0xFF000000);
  a.radius = 10;
  a.shadowBlur = 0;
  BoxDecoration b;
  b.color = QColor::fromRgba(0xFF0000FF);
  b.radius = 20;
  // An unset top radius stands for the common radius, so the blend runs from 10 to 0 and gives 5
  // at the middle. Treating unset as zero would give 0 there.
  b.topRadius = 0;  // square top corners
  b.shadowBlur = 10;
  const BoxDecoration half = lerpValue(a, b, 0.5);
  EXPECT_DOUBLE_EQ(half.radius, 15);
  EXPECT_DOUBLE_EQ(half.topRadius, 5) << "a's top corners are its radius 10, b's are 0";
  EXPECT_DOUBLE_EQ(half.shadowBlur, 5);
  EXPECT_EQ(argb(half.color), 0xFF000080u);

  a.gradientColors = {QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFF000000)};
  a.gradientStops = {0, 1};
  b.gradientColors = {QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0xFFFFFFFF)};
  // Gradients with the same number of colours are paired by index: the first stop goes from 0 to
  // 0.5 and lies at 0.25 halfway, and black with white gives 127.5, rounded to 0x80.
  b.gradientStops = {0.5, 1};
  const BoxDecoration blended = lerpValue(a, b, 0.5);
  ASSERT_EQ(blended.gradientColors.size(), 2u);
  EXPECT_EQ(argb(blended.gradientColors[0]), 0xFF808080u);
  EXPECT_DOUBLE_EQ(blended.gradientStops[0], 0.25);
  b.gradientColors.push_back(QColor::fromRgba(0xFFFFFFFF));
  b.gradientStops.push_back(1);
  // With two colours against three there is no pairing, so the whole gradient of the nearer side
  // is taken: a's at 0.4 and b's at 0.6.
  EXPECT_EQ(lerpValue(a, b, 0.4).gradientColors, a.gradientColors) << "unequal stops: the nearer gradient";
  EXPECT_EQ(lerpValue(a, b, 0.6).gradientColors, b.gradientColors);
}

// Every installed extension, between the light themes of two colour schemes: the ends are the
// two values themselves, so no field is left out of a blend that the scheme reaches.
TEST(ThemeInterpolationTest, EveryExtensionGivesItsEndsAndBlendsTheMiddle) {
  const Theme orange = Theme::light();
  const Theme blue = Theme::light(QColor::fromRgba(0xFF0066CC), QColor::fromRgba(0xFFE0E0E0));
  // std::apply spreads the tuple of extension slots, and the comma fold calls the inner lambda
  // once for each. The slot serves only to name the type E; the values come from both themes, so
  // an extension type added to the tuple is covered without a change here.
  std::apply(
      [&](const auto&... slot) {
        (
            [&](const auto& installed) {
              using E = typename std::decay_t<decltype(installed)>::value_type;
              const E a = orange.extension<E>(), b = blue.extension<E>();
              // The mobile header takes the second decoration at every t.
              if (!std::is_same_v<E, MobileHeaderTheme>) {
                EXPECT_EQ(E::lerp(a, b, 0), a) << E::name;
              }
              // Exact equality at t = 1 catches a field that a lerp forgets, as it would keep a's
              // value, but only if the two schemes give that field different values.
              EXPECT_EQ(E::lerp(a, b, 1), b) << E::name;
            }(slot),
            ...);
      },
      orange.extensions);

  const ChoiceChipTheme chip = ChoiceChipTheme::lerp(orange.extension<ChoiceChipTheme>(), blue.extension<ChoiceChipTheme>(), 0.5);
  // Halfway from 0xFF6600 to 0x0066CC, red is 127.5, rounded to 0x80, green stays 0x66 and blue is
  // 0x66. The background lies between 0xF5 and 0xE0, at 234.5, rounded to 0xEB.
  EXPECT_EQ(argb(chip.selectedColor), 0xFF806666u);
  EXPECT_EQ(argb(chip.backgroundColor), 0xFFEBEBEBu);
  // Numbers of an extension blend too.
  OptionsListTheme wide = orange.extension<OptionsListTheme>();
  // The copy differs from the orange theme's value in these two fields only. An item height of 70
  // at the middle means that the light theme's own is 60.
  wide.itemHeight = 80;
  wide.menuElevation = 3;
  const OptionsListTheme list = OptionsListTheme::lerp(orange.extension<OptionsListTheme>(), wide, 0.5);
  EXPECT_DOUBLE_EQ(list.itemHeight, 70);
  EXPECT_EQ(list.menuElevation, 2);
}

TEST(ThemeInterpolationTest, MobileHeaderBlendsItsColourButTakesTheSecondDecoration) {
  MobileHeaderTheme a = MobileHeaderTheme::light(ColorScheme{});
  MobileHeaderTheme b = a;
  a.backgroundColor = QColor::fromRgba(0xFF000000);
  b.backgroundColor = QColor::fromRgba(0xFFFFFFFF);
  // The decorations have to differ, or the equality below would hold whichever one was taken.
  b.decoration.radius = a.decoration.radius + 12;
  const MobileHeaderTheme early = MobileHeaderTheme::lerp(a, b, 0.1);
  // A tenth of 255 is 25.5, which rounds to 26, or 0x1A. The decoration is already b's at this
  // early t, which is why the test over all extensions leaves this type out at t = 0.
  EXPECT_EQ(argb(early.backgroundColor), 0xFF1A1A1Au);
  EXPECT_EQ(early.decoration, b.decoration);
}

TEST(ThemeInterpolationTest, ExtensionsOfAnotherKindLeaveTheFirstUnchanged) {
  const ColorScheme scheme;
  const AnyThemeExtension popup = PopupTheme::light(scheme);
  PopupTheme clear = PopupTheme::light(scheme);
  // The second popup needs a value of its own; otherwise the result at t = 1 could not be told
  // from the first.
  clear.barrierColor = QColor::fromRgba(0x00000000);
  const AnyThemeExtension same = lerpExtension(popup, AnyThemeExtension(clear), 1);
  EXPECT_EQ(std::get<PopupTheme>(same), clear);
  // Here the kinds differ, and the first is kept even though 0.7 is nearer the second: no switch
  // at the middle as for themes. std::get throws for another alternative, so it checks the kind
  // too.
  const AnyThemeExtension other = lerpExtension(popup, AnyThemeExtension(TileTheme::light(scheme)), 0.7);
  EXPECT_EQ(std::get<PopupTheme>(other), PopupTheme::light(scheme));
}

TEST(ThemeInterpolationTest, ThemesBlendSharedExtensionsAndTakeTheNearerOnesOtherwise) {
  Theme a = Theme::light();
  Theme b = Theme::light(QColor::fromRgba(0xFF0066CC));
  // Each theme now has one extension the other lacks: b has the chart theme and a has lost its
  // tile theme. At 0.25 the result follows a and has neither; at 0.75 it follows b and has both.
  b.install(ChartTheme::light(b.colorScheme));
  a.uninstall<TileTheme>();
  const Theme early = Theme::lerp(a, b, 0.25);
  EXPECT_EQ(argb(early.colorScheme.primary), 0xFFBF6633u);
  EXPECT_EQ(argb(early.extension<ChoiceChipTheme>().selectedColor), 0xFFBF6633u);
  EXPECT_FALSE(early.has<ChartTheme>()) << "only b has it, and a is nearer";
  EXPECT_FALSE(early.has<TileTheme>());
  const Theme late = Theme::lerp(a, b, 0.75);
  EXPECT_TRUE(late.has<ChartTheme>());
  EXPECT_TRUE(late.has<TileTheme>());
}

// Slider tracks are drawn into an image and read back by pixel.
class TrackShapeTest : public ::testing::Test {
protected:
  // The image starts out white, so a pixel the paint function leaves alone reads 0xFFFFFFFF.
  QImage draw(const std::function<void(QPainter&)>& paint) {
    QImage image(220, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    return image;
  }
  const Theme theme = Theme::light();
  // The same size as the image in draw, so slider coordinates are pixel coordinates.
  const QRectF slider{0, 0, 220, 20};
};

// The track is centred at (20 - 4) / 2 = 8 and loses a thumb radius of 10 at each end: 220 - 20 =
// 200 wide. For a width of 12 the result would be -8, so it is held at 0.
TEST_F(TrackShapeTest, TrackIsTheThemeHeightInsetByTheThumb) {
  EXPECT_EQ(HalvexTrackShape::trackRect(slider, 4, 10), QRectF(10, 8, 200, 4));
  // A slider narrower than two thumb radii has an empty track, never a negative one.
  EXPECT_EQ(HalvexTrackShape::trackRect(QRectF(0, 0, 12, 20), 4, 10).width(), 0);
  const QRectF track = HalvexTrackShape::trackRect(slider, 4, 10);
  // The thumb position is 10 + 0.25 * 200 = 60. Values outside 0 to 1 stop at the track's ends, 10
  // and 210.
  EXPECT_DOUBLE_EQ(HalvexTrackShape::thumbX(track, 0.25), 60);
  EXPECT_DOUBLE_EQ(HalvexTrackShape::thumbX(track, -1), 10);
  EXPECT_DOUBLE_EQ(HalvexTrackShape::thumbX(track, 2), 210);
}

TEST_F(TrackShapeTest, ActivePartReachesTheThumbInThemeColours) {
  struct Case {
    bool enabled;
    QRgb active, inactive;
  };
  // Being disabled changes only the active part's colour; the inactive part is the same grey in
  // both cases.
  const Case cases[] = {{true, argb(theme.colorScheme.primary), 0xFFC4C4C4},
                        {false, argb(theme.slider.disabledActiveTrack), 0xFFC4C4C4}};
  for (const Case& c : cases) {
    const QImage image = draw([&](QPainter& p) {
      theme.slider.trackShape.paint(p, slider, theme.slider, theme.colorScheme.primary, 0.5, c.enabled, 10);
    });
    // At value 0.5 the thumb is at x = 110, so 60 lies in the active part and 160 in the inactive
    // one. The track covers y from 8 to 12, which puts y = 4 above it, and x = 5 falls in the
    // inset of 10.
    EXPECT_EQ(image.pixel(60, 10), c.active) << c.enabled;
    EXPECT_EQ(image.pixel(160, 10), c.inactive) << c.enabled;
    EXPECT_EQ(image.pixel(110, 4), 0xFFFFFFFFu) << "nothing above the track";
    EXPECT_EQ(image.pixel(5, 10), 0xFFFFFFFFu) << "nothing in the thumb's inset";
  }
}

TEST_F(TrackShapeTest, RangeTrackIsActiveBetweenTheThumbsOnly) {
  const QRgb primary = argb(theme.colorScheme.primary);
  const QImage image = draw([&](QPainter& p) {
    theme.slider.rangeTrackShape.paint(p, slider, theme.slider, theme.colorScheme.primary, 0.25, 0.75, true, 10);
  });
  // The thumbs are at 10 + 0.25 * 200 = 60 and 10 + 0.75 * 200 = 160, so 40 and 180 lie outside
  // them and 110 between.
  EXPECT_EQ(image.pixel(40, 10), 0xFFC4C4C4u);
  EXPECT_EQ(image.pixel(110, 10), primary);
  EXPECT_EQ(image.pixel(180, 10), 0xFFC4C4C4u);
  // Crossed thumbs: no active part at all.
  const QImage crossed = draw([&](QPainter& p) {
    theme.slider.rangeTrackShape.paint(p, slider, theme.slider, theme.colorScheme.primary, 0.75, 0.25, true, 10);
  });
  // The samples run along the track from 12 to 204, just inside its ends at 10 and 210.
  for (int x = 12; x < 208; x += 4) EXPECT_NE(crossed.pixel(x, 10), primary) << x;
}

}  // namespace
}  // namespace halvex::ui_library
