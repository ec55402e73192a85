#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>

#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "tests/support/recording_logger.h"

namespace halvex::ui_library {
namespace {

int opaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128;
  return count;
}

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
  EXPECT_EQ(HalvexIcons::table().size(), 124u);
}

TEST(IconsTest, EveryGlyphHasItsOwnDrawing) {
  std::set<Glyph> seen;
  for (const auto& e : HalvexIcons::table()) {
    EXPECT_TRUE(seen.insert(e.codePoint).second) << "code point used twice: " << e.name;
    EXPECT_TRUE(std::filesystem::exists(HalvexIcons::iconFolder() / (std::string(e.name) + ".svg"))) << e.name;
    const QImage image = HalvexIcons::render(e.codePoint, 36, Qt::black);
    EXPECT_GT(opaquePixels(image), 20) << e.name << " draws (almost) nothing";
  }
}

TEST(IconsTest, DrawnInTheAskedColourWithCutOuts) {
  const QImage check = HalvexIcons::render(HalvexIcons::filledCircleCheckmarkLight, 48, QColor(0x6A, 0xC2, 0x59));
  // The disc is green; the check mark inside it is cut out (transparent), like a font glyph.
  EXPECT_EQ(QColor(check.pixel(10, 24)).rgb() & 0xFFFFFF, 0x6AC259u);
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
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  HalvexIcons::paintNamed(painter, QRectF(2, 2, 36, 36), "noSuchIcon", Qt::black);
  painter.end();
  EXPECT_GT(opaquePixels(canvas), 20);
  HalvexIcons::render(0xF123, 24, Qt::red);  // reported once, not on every repaint
  EXPECT_EQ(logger->texts(logging::LogLevel::error),
            (std::vector<std::string>{"Unknown icon f123", "Unknown icon name noSuchIcon"}));
  HalvexIcons::setLogger(nullptr);
}

TEST(IconsTest, IconWidgetIsTwoLargerThanItsGlyph) {
  HalvexIcon icon(HalvexIcons::search, 24);
  EXPECT_EQ(icon.size(), QSize(26, 26));
  icon.setIconSize(36);
  EXPECT_EQ(icon.size(), QSize(38, 38));
}

}  // namespace
}  // namespace halvex::ui_library
