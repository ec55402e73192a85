/*
 * Builds the named text styles, fills the gaps in partial ones and turns a style into a QFont.
 * Partial styles pass through resolved, which completes them from one default, before a font,
 * colour or line height is read from them. Fonts are requested under an alias family name, so
 * registerHalvexTextFont has to run for the alias to lead to Inter.
 */
#include "halvex_ui_library/theme/text_style.h"

#include <QFontDatabase>

#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui_library {
namespace {

// Sets letter spacing to an explicit 0, so a style made here does not inherit spacing when merged
// over another.
TextStyle style(double size, int weight, double height, const QColor& color, const QString& label = {}) {
  TextStyle s;
  s.size = size;
  s.weight = weight;
  s.lineHeight = height;
  s.color = color;
  s.letterSpacing = 0.0;
  s.debugLabel = label;
  return s;
}

// Must set all five optional fields, because font, resolvedColor and lineHeightPixels dereference
// the resolved style without checking.
const TextStyle& readableDefault() {
  static const TextStyle base = style(14, 400, 1.5, QColor::fromRgba(0xFF000000));
  return base;
}

}  // namespace

TextStyle TextStyle::withColor(const QColor& c) const {
  TextStyle s = *this;
  s.color = c;
  return s;
}

TextStyle TextStyle::withSize(double value) const {
  TextStyle s = *this;
  s.size = value;
  return s;
}

// The style's own fields win and the base only fills the gaps. The debug label is not merged and
// stays that of this style.
TextStyle TextStyle::mergedOver(const TextStyle& base) const {
  TextStyle s = *this;
  if (!s.size) s.size = base.size;
  if (!s.weight) s.weight = base.weight;
  if (!s.lineHeight) s.lineHeight = base.lineHeight;
  if (!s.color) s.color = base.color;
  if (!s.letterSpacing) s.letterSpacing = base.letterSpacing;
  return s;
}

TextStyle TextStyle::resolved() const { return mergedOver(readableDefault()); }

QFont TextStyle::font() const {
  const TextStyle r = resolved();
  QFont f(textFontFamily);
  // QFont needs a pixel size above zero, so 0.2 rounds to 0 and is raised to 1.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(*r.size))));
  f.setWeight(static_cast<QFont::Weight>(*r.weight));
  f.setLetterSpacing(QFont::AbsoluteSpacing, *r.letterSpacing);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QColor TextStyle::resolvedColor() const { return *resolved().color; }

double TextStyle::lineHeightPixels() const {
  const TextStyle r = resolved();
  // The line height is a factor, so size 14 with 1.5 gives 21 pixels.
  return *r.size * *r.lineHeight;
}

TextTheme HalvexTextTheme::colored(const QColor& c) {
  const QString unused = QStringLiteral("TBD, should not used");
  TextTheme t;
  t.titleLarge = style(20, 700, 1.25, c);
  t.titleMedium = style(20, 400, 1.25, c);
  t.titleSmall = style(16, 700, 1.25, c);
  t.bodyLarge = style(16, 400, 1.25, c);
  t.bodyMedium = style(14, 700, 1.5, c);
  t.bodySmall = style(14, 400, 1.5, c);
  t.labelMedium = style(10, 700, 1.33, c);
  t.labelSmall = style(10, 400, 1.33, c);
  // From here on the styles carry the label, which withColor, withSize and mergedOver keep in
  // their copies, so a placeholder remains recognisable.
  t.displayLarge = style(57999999, 400, 1.12, c, unused);
  t.displayMedium = style(45999999, 400, 1.16, c, unused);
  t.displaySmall = style(369999999, 400, 1.22, c, unused);
  t.headlineLarge = style(329999999, 400, 1.25, c, unused);
  t.headlineMedium = style(289999999, 400, 1.29, c, unused);
  t.headlineSmall = style(249999999, 400, 1.33, c, unused);
  t.labelLarge = style(14999999, 500, 1.43, c, unused);
  return t;
}

const TextTheme& HalvexTextTheme::black() {
  static const TextTheme theme = colored(QColor::fromRgba(0xFF000000));
  return theme;
}

const TextTheme& HalvexTextTheme::white() {
  static const TextTheme theme = colored(QColor::fromRgba(0xFFFFFFFF));
  return theme;
}

namespace {
constexpr std::string_view textFontLogger = "HalvexTextFont";
}

bool registerHalvexTextFont(const QStringList& installedFamilies, const logging::Logger& logger) {
  const QString inter = QStringLiteral("Inter");
  // The substitution is entered even when Inter is missing; the result and the warning depend on
  // the given family list alone.
  QFont::insertSubstitution(QString::fromLatin1(textFontFamily), inter);
  const bool found = installedFamilies.contains(inter, Qt::CaseInsensitive);
  if (!found)
    logger.warning("The text font {Family} is not installed (Debian package fonts-inter); text shows in the default family",
                   {inter.toStdString()});
  return found;
}

// QFontDatabase needs a running QGuiApplication, so the first call must come after it is created.
bool registerHalvexTextFont() {
  // Once: the font set does not change while the program runs, and the warning is said once.
  static const bool registered = registerHalvexTextFont(
      QFontDatabase::families(), *logging::LoggerFactoryInstance::getLoggerByName(std::string(textFontLogger)));
  return registered;
}

}  // namespace halvex::ui_library
