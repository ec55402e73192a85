#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvex::logging {
class Logger;
}

namespace halvex::ui_library {

inline constexpr const char* textFontFamily = "HalvexTextFont";

// A text style; unset fields are inherited from the surrounding style.
struct TextStyle {
  std::optional<double> size;
  std::optional<int> weight;         // 100..900
  std::optional<double> lineHeight;  // multiple of the size
  std::optional<QColor> color;
  std::optional<double> letterSpacing;
  QString debugLabel;

  TextStyle withColor(const QColor& c) const;
  TextStyle withSize(double s) const;
  // Fills unset fields from the given style.
  TextStyle mergedOver(const TextStyle& base) const;
  // Fully resolved against the readable default (14 regular black): an empty style never ends
  // up in one of the oversized placeholder styles.
  TextStyle resolved() const;

  QFont font() const;         // pixel size and weight of the resolved style
  QColor resolvedColor() const;
  double lineHeightPixels() const;

  bool operator==(const TextStyle&) const = default;
};

// The fifteen named styles of one colouring.
struct TextTheme {
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelMedium, labelSmall;
  // Unused placeholders with oversized fonts: no component refers to them.
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle labelLarge;

  bool operator==(const TextTheme&) const = default;
};

class HalvexTextTheme {
public:
  static const TextTheme& black();
  static const TextTheme& white();
  static TextTheme colored(const QColor& color);
};

// Maps "HalvexTextFont" to Inter (Debian fonts-inter) as fontconfig knows it; safe to call more
// than once. Returns false when there is no Inter face: text then falls back to the default
// family, and that is logged once on the "HalvexTextFont" logger.
bool registerHalvexTextFont();
// The same over the given installed families, telling `logger` when Inter is not among them.
bool registerHalvexTextFont(const QStringList& installedFamilies, const logging::Logger& logger);

}  // namespace halvex::ui_library
