#include "domain/manufacturing_tool/angle_correction_curve.h"


#include <pugixml.hpp>

#include "domain/manufacturing_tool/number_text.h"

#include "shared/logging/logger_factory_instance.h"

namespace halvex::manufacturing {

std::string AngleCorrectionCurveFile::name() const {
  size_t slash = path.find_last_of(path.find('/') != std::string::npos ? "/" : "\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<uint8_t> curveWord(int64_t value) {
  auto word = static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu);
  return {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)};
}

namespace {

void logDebug(const char* line) {
  logging::LoggerFactoryInstance::getLoggerByName("AngleCorrectionCurveFactory")->debug(line);
}

}  // namespace

std::optional<AngleCorrectionCurve> AngleCorrectionCurveFactory::fromXml(std::string_view text) {
  if (text.size() > kMaxFileSize) return std::nullopt;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  pugi::xml_document document;
  auto parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype,
                                     pugi::encoding_utf8);
  if (!parsed || !document.document_element()) return std::nullopt;
  for (pugi::xml_node n : document.children())
    if (n.type() == pugi::node_doctype) return std::nullopt;

  AngleCorrectionCurve curve;
  for (pugi::xpath_node found : document.select_nodes("//CurvePoint")) {
    pugi::xml_node point = found.node();
    auto childText = [&](const char* name) -> std::optional<std::string> {
      pugi::xml_node child = point.child(name);
      if (!child) return std::nullopt;
      // All text beneath the element, nested elements included.
      struct Collector : pugi::xml_tree_walker {
        std::string text;
        bool for_each(pugi::xml_node& node) override {
          if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
          return true;
        }
      } collector;
      child.traverse(collector);
      return collector.text;
    };
    auto rel = childText("RelPosition"), factor = childText("FactorF"), gain = childText("Gain"),
         offset = childText("Offset"), knick = childText("Knickpunkt");
    if (!rel || !factor || !gain || !offset || !knick) return std::nullopt;
    auto relValue = integerNumber(*rel), gainValue = integerNumber(*gain), offsetValue = integerNumber(*offset),
         knickValue = integerNumber(*knick);
    auto factorValue = decimalNumber(*factor);
    if (!relValue || !gainValue || !offsetValue || !knickValue || !factorValue) {
      logDebug("Angle curve correction file cannot be parsed because a required curve point element could not be found");
      return std::nullopt;
    }
    curve.points.push_back(CurvePoint{*relValue, *factorValue, *gainValue, *offsetValue});
    if (curve.points.size() > AngleCorrectionCurve::kPointCount) break;
  }
  if (curve.points.size() != AngleCorrectionCurve::kPointCount) {
    logDebug("Angle curve correction file cannot be parsed because file does not contain 22 curve points");
    return std::nullopt;
  }
  return curve;
}

}  // namespace halvex::manufacturing
