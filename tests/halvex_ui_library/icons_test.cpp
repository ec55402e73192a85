/*
 * Checks the icon set from name to pixels: names resolve to code points, glyphs have an SVG file
 * and draw something visible, and the names used in the delivered UI profiles resolve as well.
 * Unknown names and glyphs must fall back to something visible and be logged once. Drawings are
 * judged by counting pixels, not by comparing images. The logger is set on HalvexIcons as a whole,
 * so a test that installs a recording one removes it again at its end.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/icons/profile_icons.h"
#include "shared/assets/assets_directory.h"
#include "tests/support/recording_logger.h"

namespace halvex::ui_library {
namespace {

// Counts pixels more than half opaque, so faint antialiased edges do not make an empty drawing
// look filled.
int opaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128;
  return count;
}

// The lookup is exact: a capital letter, a trailing space, an empty name and no name at all give
// no glyph.
TEST(IconsTest, LookupByNameAndCodePoint) {
  struct Case {
    std::optional<std::string_view> name;
    std::optional<Glyph> expected;
  };
  const Case cases[] = {
      {"energy", 0xE90C},   {"close", 0xE902},    {"rs485", 0xEA07},    {"unhide", 0xE991},
      {"Energy", std::nullopt}, {"energy ", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HalvexIcons::iconDataFromValue(c.name), c.expected) << (c.name ? std::string(*c.name) : "<none>");
  EXPECT_EQ(HalvexIcons::nameOf(0xE9A9), "filledCircleCheckmarkLight");
  EXPECT_EQ(HalvexIcons::nameOf(0xF000), std::nullopt);
  // Pins the table size, so adding or removing a glyph means updating this number.
  EXPECT_EQ(HalvexIcons::table().size(), 124u);
}

TEST(IconsTest, EveryGlyphHasItsOwnDrawing) {
  std::set<Glyph> seen;
  for (const auto& e : HalvexIcons::table()) {
    // insert reports false in second when the code point is already in the set, which exposes a
    // duplicate.
    EXPECT_TRUE(seen.insert(e.codePoint).second) << "code point used twice: " << e.name;
    EXPECT_TRUE(std::filesystem::exists(HalvexIcons::iconFolder() / (std::string(e.name) + ".svg"))) << e.name;
    const QImage image = HalvexIcons::render(e.codePoint, 36, Qt::black);
    EXPECT_GT(opaquePixels(image), 20) << e.name << " draws (almost) nothing";
  }
}

// Read from the delivered profiles themselves, so that a new profile or button is covered too.
std::set<std::string> iconNamesOfDeliveredUiProfiles() {
  std::set<std::string> names;
  // Captures the value after "icon:", which must come first on its line apart from spaces. Quotes
  // and a trailing comment are left out: icon: "energy" # main gives energy, and a line without a
  // value adds nothing.
  const std::regex iconLine(R"(^\s*icon:\s*["']?([^"'\s#]+))");
  for (const auto& file : std::filesystem::directory_iterator(assetsDirectory() / "profiles" / "ui_profiles")) {
    if (file.path().extension() != ".yaml") continue;
    std::ifstream in(file.path());
    for (std::string line; std::getline(in, line);)
      if (std::smatch m; std::regex_search(line, m, iconLine)) names.insert(m[1]);
  }
  return names;
}

TEST(IconsTest, EveryIconNameOfTheDeliveredUiProfilesHasAFittingDrawing) {
  const auto names = iconNamesOfDeliveredUiProfiles();
  // Without this check, an empty result would let the loop below pass without testing anything.
  ASSERT_FALSE(names.empty());
  for (const auto& name : names) {
    const auto glyph = HalvexIcons::iconDataFromValue(name);
    // Fatal, because the glyph is dereferenced in the lines that follow.
    ASSERT_TRUE(glyph) << name;
    EXPECT_NE(*glyph, HalvexIcons::list) << name << " would look like an unnamed button";
    EXPECT_GT(opaquePixels(HalvexIcons::render(*glyph, 36, Qt::black)), 20) << name;
  }
  // A profile name borrowing a glyph of the table keeps the table's name (and so its drawing);
  // one with a drawing of its own has a code point no table glyph uses.
  EXPECT_EQ(HalvexIcons::nameOf(*HalvexIcons::iconDataFromValue("show_chart")), "trend");
  std::set<Glyph> tableGlyphs;
  for (const auto& e : HalvexIcons::table()) tableGlyphs.insert(e.codePoint);
  std::set<Glyph> ownGlyphs;
  for (const auto& e : profileIconNames()) {
    // Names that borrow a table glyph, as show_chart borrows trend, may share a code point, so
    // only the remaining ones are checked for uniqueness and a file of their own.
    if (tableGlyphs.count(e.codePoint)) continue;
    EXPECT_TRUE(ownGlyphs.insert(e.codePoint).second) << "code point used twice: " << e.name;
    EXPECT_TRUE(std::filesystem::exists(HalvexIcons::iconFolder() / (std::string(e.name) + ".svg"))) << e.name;
  }
}

TEST(IconsTest, UnknownProfileIconFallsBackAndIsLoggedOnce) {
  auto logger = std::make_shared<test::RecordingLogger>("HalvexIcons");
  HalvexIcons::setLogger(logger);
  // A missing name is a normal case: it takes the fallback without a log entry, as the single
  // expected error below confirms.
  EXPECT_EQ(profileIconOrDefault(std::nullopt, HalvexIcons::list), HalvexIcons::list);
  EXPECT_EQ(profileIconOrDefault("show_chart", HalvexIcons::list), *HalvexIcons::iconDataFromValue("trend"));
  EXPECT_EQ(profileIconOrDefault("Show_chart", HalvexIcons::list), HalvexIcons::list);
  EXPECT_EQ(profileIconOrDefault("Show_chart", HalvexIcons::list), HalvexIcons::list);
  EXPECT_EQ(logger->texts(logging::LogLevel::error), (std::vector<std::string>{"Unknown icon name Show_chart"}));
  // The logger setting outlives the test, so it is reset to keep later tests from writing to this
  // recorder.
  HalvexIcons::setLogger(nullptr);
}

TEST(IconsTest, DrawnInTheAskedColourWithCutOuts) {
  const QImage check = HalvexIcons::render(HalvexIcons::filledCircleCheckmarkLight, 48, QColor(0x6A, 0xC2, 0x59));
  // The disc is green; the check mark inside it is cut out (transparent), like a font glyph.
  EXPECT_EQ(QColor(check.pixel(10, 24)).rgb() & 0xFFFFFF, 0x6AC259u);
  // Scans part of one row through the disc, columns 14 to 33, for nearly transparent pixels. One
  // is enough, so small changes to the check mark's shape do not break the test.
  int holes = 0;
  for (int x = 14; x < 34; ++x) holes += qAlpha(check.pixel(x, 26)) < 60;
  EXPECT_GT(holes, 0);
}

TEST(IconsTest, UnknownGlyphIsLoggedAndDrawnAsPlaceholder) {
  auto logger = std::make_shared<test::RecordingLogger>("HalvexIcons");
  HalvexIcons::setLogger(logger);
  const QImage placeholder = HalvexIcons::render(0xF123, 36, Qt::black);
  EXPECT_GT(opaquePixels(placeholder), 20);  // visible, not empty
  QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined contents; starting fully transparent means that the opaque pixels
  // counted below come from the placeholder.
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  HalvexIcons::paintNamed(painter, QRectF(2, 2, 36, 36), "noSuchIcon", Qt::black);
  painter.end();
  EXPECT_GT(opaquePixels(canvas), 20);
  // Size and colour differ from the first call, yet no second entry may appear: the glyph alone
  // decides whether it was already reported.
  HalvexIcons::render(0xF123, 24, Qt::red);  // reported once, not on every repaint
  EXPECT_EQ(logger->texts(logging::LogLevel::error),
            (std::vector<std::string>{"Unknown icon f123", "Unknown icon name noSuchIcon"}));
  HalvexIcons::setLogger(nullptr);
}

// The margin must also follow a later size change: 24 gives 26, and 36 gives 38.
TEST(IconsTest, IconWidgetIsTwoLargerThanItsGlyph) {
  HalvexIcon icon(HalvexIcons::search, 24);
  EXPECT_EQ(icon.size(), QSize(26, 26));
  icon.setIconSize(36);
  EXPECT_EQ(icon.size(), QSize(38, 38));
}

}  // namespace
}  // namespace halvex::ui_library
