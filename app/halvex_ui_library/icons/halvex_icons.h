#pragma once
#include <QColor>
#include <QImage>
#include <QRectF>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace halvex::logging {
class Logger;
}

namespace halvex::ui_library {

// A pictogram of the icon set, identified by its code point.
using Glyph = char32_t;

// The icon set: one SVG per glyph name under <assets>/icons, drawn in one colour.
class HalvexIcons {
public:
  struct Entry {
    const char* name;
    Glyph codePoint;
  };

  static constexpr Glyph bluetooth = 0xE901, close = 0xE902, downArrow = 0xE90A, leftArrow = 0xE913,
                         rightArrow = 0xE917, search = 0xE918, upArrow = 0xE91A, discover = 0xE946,
                         list = 0xE959, ok = 0xE96A, unavailable = 0xE9A3, burger = 0xE9AF,
                         filledCircleCheckmarkLight = 0xE9A9, attention = 0xE92D;

  // Every glyph, in table order.
  static const std::vector<Entry>& table();
  // The glyph whose name equals the text exactly; none for an unknown or absent name.
  static std::optional<Glyph> iconDataFromValue(std::optional<std::string_view> name);
  static std::optional<std::string> nameOf(Glyph glyph);

  // Draws a glyph filling `area`. An unknown glyph or a missing picture is logged as an error
  // and drawn as a visible placeholder (a crossed box).
  static void paint(QPainter& painter, const QRectF& area, Glyph glyph, const QColor& color);
  static void paintNamed(QPainter& painter, const QRectF& area, std::string_view name, const QColor& color);
  // The glyph as an image of size × size logical pixels at the given device pixel ratio.
  static QImage render(Glyph glyph, int size, const QColor& color, qreal devicePixelRatio = 1.0);
  // True when the glyph has a drawing (known code point with its picture).
  static bool hasPicture(Glyph glyph);

  // Where the pictures are read from (default: the delivered assets' "icons" folder).
  static void setIconFolder(std::optional<std::filesystem::path> folder);
  static std::filesystem::path iconFolder();
  // Where unknown names and missing pictures are reported (default: the "HalvexIcons" logger).
  static void setLogger(std::shared_ptr<const logging::Logger> logger);
};

}  // namespace halvex::ui_library
