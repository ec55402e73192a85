/*
 * Turns a glyph's code point into a tinted image by way of its name and an SVG file. paint() calls
 * render(), which takes the prepared drawing from picturesOf(); that reads the file on first use
 * and keeps the result, good or bad, in a cache. Names resolve through two lists, the main table
 * before the profile names. The folder, the logger, the cache and the set of reported problems are
 * shared by the whole process, and the setters that replace the folder or the logger also clear
 * what depended on the old one.
 */
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/icons/profile_icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <set>

#include "shared/assets/assets_directory.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui_library {
namespace {

// A static inside a function is created at its first call, so it can be used during the start-up
// of other source files without depending on their order. The cache, logger and report set below
// are held the same way.
std::optional<std::filesystem::path>& folderOverride() {
  static std::optional<std::filesystem::path> folder;
  return folder;
}

struct Pictures {
  QByteArray shape;   // the parts drawn in the glyph's colour
  QByteArray cutOut;  // parts cut out of the shape (white in the source drawing)
  bool valid = false;
};

// Failed loads are kept here too, as entries with valid still false. Only setIconFolder() empties
// it.
QHash<Glyph, Pictures>& pictureCache() {
  static QHash<Glyph, Pictures> cache;
  return cache;
}

std::shared_ptr<const logging::Logger>& loggerOverride() {
  static std::shared_ptr<const logging::Logger> logger;
  return logger;
}

std::set<std::string>& reported() {
  static std::set<std::string> lines;
  return lines;
}

// Each problem once: a missing picture would otherwise be reported on every repaint.
void reportOnce(const std::string& what, const std::string& detail) {
  // The text and its detail together form the key, so the same message is still logged for another
  // icon. insert() returns false in second when the key was there already.
  if (!reported().insert(what + detail).second) return;
  const auto logger = loggerOverride() ? loggerOverride() : logging::LoggerFactoryInstance::getLoggerByName("HalvexIcons");
  logger->error(what, {detail});
}

// The returned reference points into the cache, so use it up before another glyph is looked up: an
// insert can move the entries.
const Pictures& picturesOf(Glyph glyph) {
  auto& cache = pictureCache();
  if (auto it = cache.find(glyph); it != cache.end()) return *it;
  Pictures p;
  if (auto name = HalvexIcons::nameOf(glyph)) {
    QFile file(QString::fromStdString((HalvexIcons::iconFolder() / (*name + ".svg")).string()));
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray source = file.readAll();
      QByteArray shape = source, cutOut = source;
      // White parts become invisible here, leaving the shape alone. The match is on the exact
      // text, so a drawing that writes its white as "white" or "#ffffff" is not split.
      shape.replace("#FFFFFF", "none");
      // The order matters: black is hidden first, then white turns black. The other way round, the
      // white parts would become black and then vanish with the rest.
      cutOut.replace("#000000", "none").replace("#FFFFFF", "#000000");
      // Without any white the cut-out stays empty, which lets render() skip its second pass.
      // Validity is judged on the shape alone.
      p = {shape, source.contains("#FFFFFF") ? cutOut : QByteArray(), QSvgRenderer(shape).isValid()};
      if (!p.valid) reportOnce("Icon picture {Name} cannot be drawn", *name);
    } else {
      reportOnce("Icon picture {Name} is missing", *name);
    }
  } else {
    // The code point is reported in hexadecimal, so 0xE999 appears as e999.
    reportOnce("Unknown icon {CodePoint}", QString::number(glyph, 16).toStdString());
  }
  // Storing failures as well keeps a missing file from being opened again on every repaint. A file
  // added later is therefore seen only after setIconFolder() has cleared the cache.
  return *cache.insert(glyph, p);
}

void paintPlaceholder(QPainter& painter, const QRectF& area, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The line is a sixteenth of the width but at least 1: a 48 wide area gets 3, an 8 wide one gets
  // 1.
  QPen pen(color, std::max(1.0, area.width() / 16));
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const QRectF box = area.adjusted(area.width() * 0.15, area.height() * 0.15, -area.width() * 0.15,
                                   -area.height() * 0.15);
  painter.drawRect(box);
  painter.drawLine(box.topLeft(), box.bottomRight());
  painter.drawLine(box.topRight(), box.bottomLeft());
  painter.restore();
}

}  // namespace

// The name is also the file name: "close" is drawn from close.svg. A new entry therefore needs a
// picture of exactly that name in the icon folder, or the placeholder appears.
const std::vector<HalvexIcons::Entry>& HalvexIcons::table() {
  static const std::vector<Entry> entries{
    {"bluetooth", 0xE901},
    {"close", 0xE902},
    {"volume", 0xE904},
    {"converter", 0xE906},
    {"downArrow", 0xE90A},
    {"energy", 0xE90C},
    {"feedNotification", 0xE90D},
    {"leftArrow", 0xE913},
    {"rightArrow", 0xE917},
    {"search", 0xE918},
    {"settings", 0xE919},
    {"upArrow", 0xE91A},
    {"mechanical", 0xE920},
    {"upload", 0xE9A5},
    {"qvDevice", 0xE92A},
    {"attention", 0xE92D},
    {"barcode", 0xE92F},
    {"brightnessLight", 0xE932},
    {"building", 0xE933},
    {"tool", 0xE939},
    {"comprehensiveSupport", 0xE93D},
    {"configure", 0xE93F},
    {"delete", 0xE942},
    {"volumetricFlowWater", 0xE944},
    {"volumetricFlowAir", 0xE945},
    {"discover", 0xE946},
    {"power", 0xE94A},
    {"write", 0xE94C},
    {"reload", 0xE9C0},
    {"flow", 0xE950},
    {"health", 0xE952},
    {"help", 0xE954},
    {"list", 0xE959},
    {"ok", 0xE96A},
    {"notOK", 0xE96B},
    {"nfc", 0xE96C},
    {"pressure", 0xE972},
    {"printer", 0xE9A8},
    {"productInformation", 0xE974},
    {"version", 0xE975},
    {"questionMarkCircled", 0xE979},
    {"report", 0xE97C},
    {"sensor", 0xE980},
    {"temperature", 0xE98F},
    {"user", 0xE993},
    {"transfer", 0xE996},
    {"wifi", 0xE99B},
    {"drag", 0xE9AE},
    {"clipboard", 0xE9A0},
    {"slider", 0xE9A1},
    {"available", 0xE9A2},
    {"unavailable", 0xE9A3},
    {"usb", 0xE9A4},
    {"filledCircleCheckmarkLight", 0xE9A9},
    {"hide", 0xE9B1},
    {"unhide", 0xE991},
    {"filledTriangleExclamationLight", 0xE9C9},
    {"burger", 0xE9AF},
    {"manufacturing", 0xE9C2},
    {"cloud", 0xE903},
    {"learningModule", 0xE9D0},
    {"handsOn", 0xE9D1},
    {"tooltip", 0xE9D2},
    {"videoModule", 0xE9CF},
    {"reports", 0xE97D},
    {"copyPasteConfiguration", 0xE9CE},
    {"location", 0xE958},
    {"disableNfc", 0xE9C4},
    {"digitalServices", 0xE9CD},
    {"trend", 0xE995},
    {"meterActivation", 0xE95F},
    {"meterActivationReport", 0xE921},
    {"restart", 0xE969},
    {"communication", 0xE93C},
    {"poe", 0xE971},
    {"homeOffice", 0xE95D},
    {"failsafe", 0xE94B},
    {"overrideMode", 0xE967},
    {"newWorkEquipment", 0xE964},
    {"check", 0xE9D3},
    {"batteryCritical", 0xE9D8},
    {"batteryLow", 0xE9D9},
    {"battery20", 0xE9DA},
    {"battery25", 0xE9DB},
    {"battery30", 0xE9DC},
    {"battery35", 0xE9DD},
    {"battery40", 0xE9DE},
    {"battery45", 0xE9DF},
    {"battery50", 0xE9E1},
    {"battery55", 0xE9E2},
    {"battery60", 0xE9E3},
    {"battery65", 0xE9E4},
    {"battery70", 0xE9E5},
    {"battery75", 0xE9E6},
    {"battery80", 0xE9E7},
    {"battery85", 0xE9E8},
    {"battery90", 0xE9E9},
    {"battery95", 0xE9F1},
    {"batteryFull", 0xE9F2},
    {"batteryChargingCritical", 0xE9F3},
    {"batteryChargingLow", 0xE9F4},
    {"batteryCharging20", 0xE9F5},
    {"batteryCharging25", 0xE9F6},
    {"batteryCharging30", 0xE9F7},
    {"batteryCharging35", 0xE9F8},
    {"batteryCharging40", 0xE9F9},
    {"batteryCharging45", 0xE9FA},
    {"batteryCharging50", 0xE9FB},
    {"batteryCharging55", 0xE9FC},
    {"batteryCharging60", 0xE9FD},
    {"batteryCharging65", 0xE9FE},
    {"batteryCharging70", 0xE9FF},
    {"batteryCharging75", 0xEA00},
    {"batteryCharging80", 0xEA01},
    {"batteryCharging85", 0xEA02},
    {"batteryCharging90", 0xEA03},
    {"batteryCharging95", 0xEA04},
    {"batteryChargingFull", 0xEA05},
    {"angleCorrectionCurve", 0xE9C8},
    {"disablePoe", 0xE9D7},
    {"acdc", 0xE9D4},
    {"deviceReset", 0xE9D5},
    {"configurationReset", 0xE9D6},
    {"rs485", 0xEA07}  };
  return entries;
}

// The first eight names reuse code points of the main table and so share its drawings. The last
// five have code points of their own, so nameOf() finds them here and their files carry these
// names, such as send.svg.
const std::vector<HalvexIcons::Entry>& profileIconNames() {
  static const std::vector<HalvexIcons::Entry> entries{
    {"show_chart", 0xE995},          // trend
    {"content_copy", 0xE9CE},        // copyPasteConfiguration
    {"description", 0xE97C},         // report
    {"summarize", 0xE97D},           // reports
    {"tune", 0xE9A1},                // slider
    {"compare_arrows", 0xE996},      // transfer
    {"restart_alt", 0xE969},         // restart
    {"restore", 0xE9D6},             // configurationReset
    {"send", 0xEA10},
    {"lan", 0xEA11},
    {"power_off", 0xEA12},
    {"verified", 0xEA13},
    {"playlist_add_check", 0xEA14}  };
  return entries;
}

// The comparison is case-sensitive and the first match wins. Both "restart" and "restart_alt" give
// 0xE969, from the first and the second list.
std::optional<Glyph> HalvexIcons::iconDataFromValue(std::optional<std::string_view> name) {
  if (!name) return std::nullopt;
  for (const auto* entries : {&table(), &profileIconNames()})
    for (const Entry& e : *entries)
      if (*name == e.name) return e.codePoint;
  return std::nullopt;
}

// An absent name is a normal case and takes the fallback silently; only a name that was given but
// not found is reported.
Glyph profileIconOrDefault(std::optional<std::string_view> name, Glyph fallback) {
  if (const auto glyph = HalvexIcons::iconDataFromValue(name)) return *glyph;
  if (name) reportOnce("Unknown icon name {Name}", std::string(*name));
  return fallback;
}

// The table's name first: a profile name that borrows a table glyph must find the table's drawing.
std::optional<std::string> HalvexIcons::nameOf(Glyph glyph) {
  // For 0xE995 this yields "trend" and not "show_chart", so trend.svg is the file that gets read.
  for (const auto* entries : {&table(), &profileIconNames()})
    for (const Entry& e : *entries)
      if (e.codePoint == glyph) return std::string(e.name);
  return std::nullopt;
}

void HalvexIcons::setIconFolder(std::optional<std::filesystem::path> folder) {
  folderOverride() = std::move(folder);
  // The cached drawings came from the former folder. Widgets already on screen change only when
  // they are next repainted.
  pictureCache().clear();
}

std::filesystem::path HalvexIcons::iconFolder() {
  return folderOverride() ? *folderOverride() : assetsDirectory() / "icons";
}

void HalvexIcons::setLogger(std::shared_ptr<const logging::Logger> logger) {
  loggerOverride() = std::move(logger);
  // Forgetting the earlier reports lets the new logger receive each problem once as well. A null
  // logger brings back the default one.
  reported().clear();
}

// This loads the picture if it is not cached yet, so asking can itself log an error.
bool HalvexIcons::hasPicture(Glyph glyph) { return picturesOf(glyph).valid; }

QImage HalvexIcons::render(Glyph glyph, int size, const QColor& color, qreal devicePixelRatio) {
  // Rounding up avoids losing a partial pixel: 15 at a ratio of 1.5 is 22.5, so 23 pixels. The
  // minimum of 1 keeps the image from being null for a size of zero.
  const int pixels = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const Pictures& p = picturesOf(glyph);
  {
    // The painter lives only in this block, so it has ended before the pixel ratio is set below
    // and all drawing here is in device pixels.
    QPainter painter(&image);
    if (!p.valid) {
      paintPlaceholder(painter, QRectF(0, 0, pixels, pixels), color);
    } else {
      QSvgRenderer(p.shape).render(&painter, QRectF(0, 0, pixels, pixels));
      // SourceIn keeps the coverage of what is already drawn and replaces its colour, so smooth
      // edges survive the tinting.
      painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
      painter.fillRect(image.rect(), color);
      if (!p.cutOut.isEmpty()) {
        // DestinationOut erases wherever the cut-out is opaque. The holes become transparent and
        // show whatever lies behind the icon, not white.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        QSvgRenderer(p.cutOut).render(&painter, QRectF(0, 0, pixels, pixels));
      }
    }
  }
  // From here on the image measures in logical units: 30 pixels at a ratio of 1.25 count as 24.
  image.setDevicePixelRatio(devicePixelRatio);
  return image;
}

// The glyph is drawn as a centred square on the shorter side, rounded up to a whole number. An
// area of 40 x 20 gives a 20 square starting 10 from the left; one of 15.12 gives 16, which
// reaches 0.44 past each edge.
void HalvexIcons::paint(QPainter& painter, const QRectF& area, Glyph glyph, const QColor& color) {
  if (area.width() <= 0 || area.height() <= 0) return;
  // A painter that is not active has no device, hence the fallback to 1.
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const int size = static_cast<int>(std::ceil(std::min(area.width(), area.height())));
  const QImage image = render(glyph, size, color, ratio);
  const QPointF topLeft(area.center().x() - size / 2.0, area.center().y() - size / 2.0);
  painter.drawImage(QRectF(topLeft, QSizeF(size, size)), image);
}

void HalvexIcons::paintNamed(QPainter& painter, const QRectF& area, std::string_view name, const QColor& color) {
  if (auto glyph = iconDataFromValue(name)) {
    paint(painter, area, *glyph, color);
    return;
  }
  reportOnce("Unknown icon name {Name}", std::string(name));
  // With no glyph to render, the box is drawn straight into the area and follows its proportions,
  // not the centred square that paint() uses.
  paintPlaceholder(painter, area, color);
}

}  // namespace halvex::ui_library
