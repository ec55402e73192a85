/*
 * Turns profile XML into a PartialModel in two steps: fromText parses the text into a pugixml
 * tree, then from walks the tree and copies out subprofiles, data points and the properties of the
 * data profile. Subprofiles, data points, aspects and properties are found by name at any depth
 * below their parent, not by exact path. A missing subprofile or data point id lets the walk go on
 * but voids the result, so a caller gets a whole model or none.
 */
#include "domain/profiles/device_profile/partial_model.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

logging::LoggerPtr factoryLogger() { return logging::LoggerFactoryInstance::getLoggerByName("PartialModelFactory"); }

// Every descendant element of that name, in document order.
std::vector<pugi::xml_node> descendantsNamed(const pugi::xml_node& node, const char* name) {
  struct Collector : pugi::xml_tree_walker {
    const char* name;
    std::vector<pugi::xml_node> found;
    bool for_each(pugi::xml_node& n) override {
      if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0) found.push_back(n);
      // Returning false here would end the traversal at the first node.
      return true;
    }
  } collector;
  collector.name = name;
  // traverse() is not a const member, hence the cast; the collector only reads the nodes.
  const_cast<pugi::xml_node&>(node).traverse(collector);
  return collector.found;
}

// All text and character data below the element, untrimmed.
std::string textBelow(const pugi::xml_node& node) {
  struct Collector : pugi::xml_tree_walker {
    std::string text;
    bool for_each(pugi::xml_node& n) override {
      if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
      return true;
    }
  } collector;
  const_cast<pugi::xml_node&>(node).traverse(collector);
  return collector.text;
}

std::optional<std::string> attribute(const pugi::xml_node& node, const char* name) {
  const auto a = node.attribute(name);
  // pugixml gives "" for the value of an absent attribute, so this test is what keeps absent and
  // empty apart.
  if (!a) return std::nullopt;
  return std::string(a.value());
}

std::string attributeList(const pugi::xml_node& node) {
  std::string text = "[";
  bool first = true;
  for (const auto& a : node.attributes()) {
    text += (first ? "" : ", ") + std::string(a.name()) + "=\"" + a.value() + "\"";
    first = false;
  }
  return text + "]";
}

// Only the id is required. A missing aspect or feature is kept as none in the model and left for
// later stages to judge.
std::optional<Datapoint> datapointFrom(const pugi::xml_node& node) {
  auto id = attribute(node, "id");
  if (!id) {
    factoryLogger()->error("Missing attribute \"id\" in datapoint with attributes {Attributes}", {attributeList(node)});
    return std::nullopt;
  }
  Datapoint datapoint{*id, {}};
  for (const auto& listNode : descendantsNamed(node, "aspectvalues")) {
    AspectValueList list{attribute(listNode, "aspect"), {}};
    for (const auto& valueNode : descendantsNamed(listNode, "aspectvalue"))
      list.values.push_back({attribute(valueNode, "feature"), textBelow(valueNode)});
    datapoint.aspectValueLists.push_back(std::move(list));
  }
  return datapoint;
}

}  // namespace

std::optional<std::string> DataProfileProperties::getPropertyByName(const std::string& key) const {
  for (const auto& [k, v] : properties)
    if (k == key) return v;
  return std::nullopt;
}

namespace PartialModelFactory {

std::optional<PartialModel> from(const pugi::xml_node& root) {
  PartialModel model;
  // Collects failures instead of returning at once, so each data point without an id gets its own
  // log entry.
  bool valid = true;
  for (const auto& subprofileNode : descendantsNamed(root, "subprofile")) {
    auto id = attribute(subprofileNode, "id");
    if (!id) valid = false;
    // The empty id is a mere placeholder: valid is already false then, and this model is never
    // returned.
    Subprofile subprofile{id.value_or(""), {}};
    for (const auto& datapointNode : descendantsNamed(subprofileNode, "datapoint")) {
      auto datapoint = datapointFrom(datapointNode);
      if (!datapoint) valid = false;
      else subprofile.datapoints.push_back(std::move(*datapoint));
    }
    model.subprofiles.push_back(std::move(subprofile));
  }
  if (!valid) return std::nullopt;

  // A missing dataprofiles gives a null node whose child() is null again, so one test covers both
  // levels. Only the first dataprofile is read.
  const auto dataProfileNode = root.child("dataprofiles").child("dataprofile");
  if (!dataProfileNode) {
    factoryLogger()->warning("Missing dataprofile element");
    return std::nullopt;
  }
  auto id = attribute(dataProfileNode, "id");
  auto version = attribute(dataProfileNode, "version");
  if (!id || !version) {
    factoryLogger()->warning("Missing id or version attribute in dataprofile element {Element}",
                             {dataProfileNode.name()});
    return std::nullopt;
  }
  model.dataProfileProperties = {*id, *version, {}};
  auto& properties = model.dataProfileProperties.properties;
  for (const auto& propertyNode : descendantsNamed(dataProfileNode, "property")) {
    auto key = attribute(propertyNode, "key");
    if (!key) continue;
    auto text = textBelow(propertyNode);
    // A linear search over a vector keeps document order, which a map would lose. For keys a, b, a
    // the result is a with its last text, then b.
    auto existing = std::find_if(properties.begin(), properties.end(), [&key](const auto& p) { return p.first == *key; });
    if (existing != properties.end()) existing->second = std::move(text);
    else properties.emplace_back(std::move(*key), std::move(text));
  }
  return model;
}

std::optional<PartialModel> fromText(std::string_view xml) {
  pugi::xml_document document;
  // parse_ws_pcdata keeps text made only of blanks, which parse_default alone would drop. The
  // encoding is fixed to UTF-8 rather than detected.
  const auto result = document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
  if (!result) {
    factoryLogger()->error("{Error} at offset {Offset}", {result.description(), std::to_string(result.offset)});
    return std::nullopt;
  }
  const auto root = document.document_element();
  if (!root) {
    factoryLogger()->error("No root element");
    return std::nullopt;
  }
  // The model holds its own string copies, so it outlives the document destroyed on return.
  return from(root);
}

}  // namespace PartialModelFactory

}  // namespace halvex
