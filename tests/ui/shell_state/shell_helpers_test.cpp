/*
 * Checks the shell's free-standing rules by value: width classes, padding, column counts, tile
 * placement, asset paths, UTF-8 length limits, translation fallback and number validation. These
 * are mostly plain functions from input to result, so the tests need neither widgets nor an event
 * loop. Where a rule has limits, a table holds the values on both sides of them, and the trace
 * names the failing row.
 */
#include <gtest/gtest.h>

#include "l10n/app_localizations_delegate.h"
#include "ui/helpers/layout_rules.h"
#include "ui/services/error_state.h"
#include "ui/services/translated_string_extension.h"
#include "ui/text_input_formatters/utf8_length_limiting_formatter.h"

namespace halvex::ui {
namespace {

TEST(LayoutRulesTest, WidthClassesAndPagePaddingAtTheirEdges) {
  struct Row {
    double width;
    WidthClass type;
    double padding;
  };
  // Each class is tested at its last and next width, such as 480 and 481. The padding of 168 at
  // 2000 equals (2000 - 1664) / 2; at 1700 the same sum gives only 18, and the padding stays at
  // 32.
  const Row rows[] = {{480, WidthClass::mobile, 16},          {481, WidthClass::tablet, 32},
                      {768, WidthClass::tablet, 32},          {769, WidthClass::tabletLandscape, 32},
                      {1024, WidthClass::desktop, 32},        {1663, WidthClass::desktop, 32},
                      {1664, WidthClass::desktopLarge, 32},   {1700, WidthClass::desktopLarge, 32},
                      {2000, WidthClass::desktopLarge, 168}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.width);
    EXPECT_EQ(ui_library::screenTypeOf(row.width), row.type);
    EXPECT_EQ(responsiveHorizontalPadding(row.width), row.padding);
  }
}

TEST(LayoutRulesTest, ColumnCountsFallBackToNarrowerClasses) {
  const std::map<WidthClass, int> deviceView = {
      {WidthClass::mobile, 1}, {WidthClass::tablet, 1}, {WidthClass::tabletLandscape, 2}, {WidthClass::desktop, 3}};
  // There is no entry for desktopLarge, so the next narrower one, desktop with 3, is used. The
  // search does not go to wider classes: below, a tablet entry does not help mobile, which gets 1
  // just as an empty map does.
  EXPECT_EQ(columnCount(deviceView, WidthClass::desktopLarge), 3);
  EXPECT_EQ(columnCount(deviceView, WidthClass::tabletLandscape), 2);
  EXPECT_EQ(columnCount({{WidthClass::mobile, 1}}, WidthClass::desktop), 1);
  EXPECT_EQ(columnCount({}, WidthClass::tablet), 1);
  // An entry under desktopLarge is not consulted here: the 5 is ignored and the result is the
  // default of 1.
  EXPECT_EQ(columnCount({{WidthClass::desktopLarge, 5}}, WidthClass::desktopLarge), 1);
  EXPECT_EQ(columnCount({{WidthClass::tablet, 2}}, WidthClass::mobile), 1);
}

TEST(LayoutRulesTest, StaggeredTilesTakeTheHighestFreePlace) {
  // Three columns of 100 with gaps of 10: a tall tile, two short ones, then a wide one.
  const auto placed = staggeredPlacements({{1, 100}, {1, 20}, {1, 30}, {2, 10}, {1, 5}}, 3, 320, 10, 4);
  ASSERT_EQ(placed.size(), 5u);
  EXPECT_EQ(placed[1].x, 110);
  EXPECT_EQ(placed[2].x, 220);
  EXPECT_EQ(placed[3].column, 1);  // columns 1-2 are free from 34 on, columns 0-1 only from 104
  EXPECT_EQ(placed[3].y, 34);
  EXPECT_EQ(placed[3].width, 210);
  // The wide tile ends at 34 + 10 = 44, which frees columns 1 and 2 from 48 on and column 0 only
  // from 104. Of the two equal columns the left one is taken.
  EXPECT_EQ(placed[4].column, 1);
  EXPECT_EQ(placed[4].y, 48);
}

TEST(LayoutRulesTest, AssetsForLogoAndGatewayPictures) {
  EXPECT_EQ(configuredLogoAsset("halvex", true), "assets/header_logos/halvex_mobile_header_logo.svg");
  EXPECT_EQ(configuredLogoAsset("halvex", false), "assets/header_logos/halvex_responsive_header_logo.svg");
  const std::string folder = "packages/halvex_ui_library/assets/images/";
  // Without a known gateway kind the picture of the wireless model is used; the next two lines
  // pass a kind and get that kind's own files.
  EXPECT_EQ(bleGatewayImageAsset(BleGatewaySituation::onNfcTag, std::nullopt), folder + "lyr-wireless-nfc-on-tag.svg");
  EXPECT_EQ(bleGatewayImageAsset(BleGatewaySituation::switchOn, BleGatewayKind::lyrBtNfc), folder + "lyr-bt-nfc.png");
  EXPECT_EQ(bleGatewayImageAsset(BleGatewaySituation::onNfcTag, BleGatewayKind::lyrBtNfc),
            folder + "lyr-bt-nfc-on-nfc-tag.svg");
}

TEST(Utf8LengthLimitingFormatterTest, CutsWholeCharactersByTheirUtf8Length) {
  struct Row {
    const char* name;
    int limit;
    TextEditingValue oldValue, newValue, expected;
  };
  // "äöabcdef" takes 10 bytes (two two-byte letters); "ghi" would exceed the limit.
  const Row rows[] = {
      {"cut at the limit", 10, {"äöabcde", 7, 7}, {"äöabcdefghi", 11, 11}, {"äöabcdef", 8, 8}},
      {"a full text does not grow", 10, {"äöabcdef", 3, 5}, {"äöabcdefg", 9, 9}, {"äöabcdef", 3, 5}},
      {"an emoji sequence stays whole", 4, {"", 0, 0}, {"ab\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 3, 3}, {"ab", 2, 2}},
      {"a combining mark stays with its letter", 3, {"", 0, 0}, {"ae\xCC\x81", 3, 3}, {"a", 1, 1}},
      {"no limit", 0, {"", 0, 0}, {"a very long text indeed", 5, 5}, {"a very long text indeed", 5, 5}},
      {"within the limit unchanged", 10, {"ab", 2, 2}, {"abc", 3, 3}, {"abc", 3, 3}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The limit counts bytes, but the cut falls between whole characters. The emoji sequence takes
    // 11 bytes and does not fit behind "ab" in 4. The accented letter takes 1 + 2 bytes, so after
    // "a" it exceeds 3 and goes entirely, although a bare "e" would fit. If the old text already
    // fills the limit, the old value comes back with its positions 3 and 5. A limit of 0 switches
    // the check off.
    EXPECT_EQ(Utf8LengthLimitingFormatter(row.limit).formatEditUpdate(row.oldValue, row.newValue), row.expected);
  }
}

TEST(TranslatedStringTest, FallsBackToEnglish) {
  // The texts are matched to languages by position: English is the second, German the fourth and
  // Chinese the last. Italian and Portuguese are left empty, so both fall back to "Flow".
  TranslatedString text{std::nullopt, "Flow", std::nullopt, "Durchfluss", std::nullopt, std::nullopt, std::nullopt, "流量"};
  EXPECT_EQ(translate(text, *l10n::lookupAppLocalizations(l10n::Locale::parse("it"))), "Flow");
  EXPECT_EQ(translate(text, *l10n::lookupAppLocalizations(l10n::Locale::parse("zh"))), "流量");
  EXPECT_EQ(translateToLanguage(text, "de"), "Durchfluss");
  EXPECT_EQ(translateToLanguage(text, "pt"), "Flow");
}

TEST(NumberInputTest, EmptyZeroAndTooLargeAreRefusedWithTheirMessages) {
  auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  struct Row {
    const char* input;
    std::optional<ErrorState> error;
    const char* message;
  };
  const Row rows[] = {{"", ErrorState::emptyValue, "Enter a value."},
                      {"0", ErrorState::minValueExceeded, "Minimum value is 1."},
                      {"1001", ErrorState::maxValueExceeded, "Maximum value is 1000."},
                      {"99999999999999999999999", ErrorState::maxValueExceeded, "Maximum value is 1000."},
                      {"7", std::nullopt, ""},
                      {"1000", std::nullopt, ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    // The accepted range is 1 to the given maximum, both included. Digits too many for an integer
    // type count as too large, so they get the same message as 1001.
    const auto error = validateNumberInput(row.input, 1000);
    EXPECT_EQ(error, row.error);
    if (error) {
      // The maximum is passed again because the message quotes it; the minimum of 1 needs no
      // argument.
      EXPECT_EQ(errorMessage(*error, *texts, 1000), row.message);
    }
  }
}

}  // namespace
}  // namespace halvex::ui
