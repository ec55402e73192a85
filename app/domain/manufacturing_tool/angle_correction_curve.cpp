/*
 * Reads an angle correction curve from XML text and explains why a file is refused. parseXml
 * checks from the outside in: size, well-formedness, document type, each point's elements and
 * numbers, then the number of points and their rising positions. It stops at the first fault and
 * returns a CurveFileProblem, whose text() turns the stored fields into a sentence. fromXml runs
 * the same checks but drops the reason.
 */
#include "domain/manufacturing_tool/angle_correction_curve.h"

#include <algorithm>

#include <pugixml.hpp>

#include "domain/manufacturing_tool/number_text.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::manufacturing {

// A path holding any "/" is split at "/" alone, otherwise at "\": "C:\curves\a.xml" gives "a.xml".
// A path without a separator is returned whole.
std::string AngleCorrectionCurveFile::name() const {
  size_t slash = path.find_last_of(path.find('/') != std::string::npos ? "/" : "\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// High byte first, in two's complement: -2 becomes 0xFFFE, the bytes FF and FE. Larger values keep
// their low 16 bits.
std::vector<uint8_t> curveWord(int64_t value) {
  auto word = static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu);
  return {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)};
}

namespace {

void logDebug(const char* line) {
  logging::LoggerFactoryInstance::getLoggerByName("AngleCorrectionCurveFactory")->debug(line);
}

}  // namespace

namespace {

using Kind = CurveFileProblem::Kind;

// 1-based line of a byte offset of the text (1 when pugixml knows no offset).
int64_t lineAt(std::string_view text, ptrdiff_t offset) {
  if (offset < 0) return 1;
  const auto end = text.begin() + std::min<ptrdiff_t>(offset, static_cast<ptrdiff_t>(text.size()));
  return 1 + std::count(text.begin(), end, '\n');
}

// A value short enough to quote in a message.
std::string quotable(std::string_view value) {
  std::string text = trimmedText(value);
  constexpr size_t kLongest = 24;
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

}  // namespace

// Each sentence uses the fields parseXml fills for that kind, so both must change together.
std::string CurveFileProblem::text() const {
  const std::string place = std::to_string(point) + " (line " + std::to_string(line) + ")";
  switch (kind) {
    case Kind::unreadable: return "The file could not be read.";
    case Kind::tooLarge:
      return "The file is larger than " + std::to_string(AngleCorrectionCurveFactory::kMaxFileSize / 1024) + " KB.";
    case Kind::notXml: return "The file is not well-formed XML (line " + std::to_string(line) + ").";
    case Kind::documentType: return "The file declares a document type (DOCTYPE); a curve file must not.";
    case Kind::elementMissing: return "Curve point " + place + " has no " + element + " element.";
    case Kind::notAWholeNumber: return element + " \"" + value + "\" of curve point " + place + " is not a whole number.";
    case Kind::notANumber:
      return element + " \"" + value + "\" of curve point " + place + " is not a number (decimals take a point, not a comma).";
    case Kind::pointCount:
      return "The file holds " + std::to_string(count) + " curve points; a curve has exactly " +
             std::to_string(AngleCorrectionCurve::kPointCount) + ".";
    case Kind::notRising:
      return "RelPosition " + value + " of curve point " + place + " is not above the " + previous +
             " of the point before: the positions of a curve rise.";
  }
  return "The file could not be read.";
}

std::optional<AngleCorrectionCurve> AngleCorrectionCurveFactory::fromXml(std::string_view text) {
  auto parsed = parseXml(text);
  if (auto* curve = std::get_if<AngleCorrectionCurve>(&parsed)) return std::move(*curve);
  return std::nullopt;
}

std::variant<AngleCorrectionCurve, CurveFileProblem> AngleCorrectionCurveFactory::parseXml(std::string_view text) {
  // Comes before parsing, so an oversized text never reaches pugixml.
  if (text.size() > kMaxFileSize) return CurveFileProblem{.kind = Kind::tooLarge};
  // Offsets count from the text given to pugixml; shortening the same view keeps lineAt in step
  // with them.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  pugi::xml_document document;
  // parse_default drops the DOCTYPE, so parse_doctype is needed for the check below to see it.
  auto parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype,
                                     pugi::encoding_utf8);
  // A text that parses but has no root element carries no error offset, so its last line is named.
  if (!parsed || !document.document_element())
    return CurveFileProblem{.kind = Kind::notXml, .line = lineAt(text, parsed ? static_cast<ptrdiff_t>(text.size()) : parsed.offset)};
  for (pugi::xml_node n : document.children())
    if (n.type() == pugi::node_doctype) return CurveFileProblem{.kind = Kind::documentType};

  AngleCorrectionCurve curve;
  std::vector<int64_t> lines;  // of each point
  int64_t point = 0;
  for (pugi::xpath_node found : document.select_nodes("//CurvePoint")) {
    pugi::xml_node node = found.node();
    ++point;
    const int64_t line = lineAt(text, node.offset_debug());
    auto childText = [&](const char* name) -> std::optional<std::string> {
      pugi::xml_node child = node.child(name);
      if (!child) return std::nullopt;
      // All text beneath the element, nested elements included.
      struct Collector : pugi::xml_tree_walker {
        std::string text;
        bool for_each(pugi::xml_node& n) override {
          // Text split by nested elements is joined, so 1 followed by an element holding 2 reads
          // as "12".
          if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
          return true;
        }
      } collector;
      child.traverse(collector);
      return collector.text;
    };
    static constexpr const char* kChildren[] = {"RelPosition", "FactorF", "Gain", "Offset", "Knickpunkt"};
    std::optional<std::string> values[5];
    for (size_t i = 0; i < 5; ++i) {
      // All five elements must be present before any is parsed, so a missing one is reported ahead
      // of a bad number in the same point.
      values[i] = childText(kChildren[i]);
      if (!values[i])
        return CurveFileProblem{.kind = Kind::elementMissing, .line = line, .point = point, .element = kChildren[i]};
    }
    std::optional<int64_t> whole[5];
    std::optional<double> factor;
    for (size_t i = 0; i < 5; ++i) {
      const bool isFactor = i == 1;
      // The assignment stores the number and tests it at once; FactorF alone is parsed as a
      // decimal.
      if (isFactor ? (factor = decimalNumber(*values[i])).has_value() : (whole[i] = integerNumber(*values[i])).has_value())
        continue;
      logDebug("Angle curve correction file cannot be parsed because a required curve point element could not be found");
      return CurveFileProblem{.kind = isFactor ? Kind::notANumber : Kind::notAWholeNumber, .line = line, .point = point,
                              .element = kChildren[i], .value = quotable(*values[i])};
    }
    // Knickpunkt (whole[4]) must be a whole number but is not kept in the curve.
    curve.points.push_back(CurvePoint{*whole[0], *factor, *whole[2], *whole[3]});
    lines.push_back(line);
  }
  // Checked after the loop, so a faulty point is reported before a wrong count.
  if (curve.points.size() != AngleCorrectionCurve::kPointCount) {
    logDebug("Angle curve correction file cannot be parsed because file does not contain 22 curve points");
    return CurveFileProblem{.kind = Kind::pointCount, .count = static_cast<int64_t>(curve.points.size())};
  }
  // The device looks the position up in a rising table: one that falls or stands still is broken.
  for (size_t k = 1; k < curve.points.size(); ++k) {
    const auto position = curve.points[k].relPosition, before = curve.points[k - 1].relPosition;
    // Equal positions fail too: with 10, 20, 20 the loop stops at k = 2 and names point 3, as k
    // counts from zero.
    if (position > before) continue;
    logDebug("Angle curve correction file cannot be parsed because its relative positions do not rise");
    return CurveFileProblem{.kind = Kind::notRising, .line = lines[k], .point = static_cast<int64_t>(k + 1),
                            .element = "RelPosition", .value = std::to_string(position), .previous = std::to_string(before)};
  }
  return curve;
}

}  // namespace halvex::manufacturing
