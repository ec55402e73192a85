/*
 * Turns label configuration XML into a LabelInfo, works out how many labels fit on a sheet, and
 * later fills in the text lines of a device's label. createFromXmlString parses the text and walks
 * it with a Reader, whose methods record problems in one shared list and go on where they can, so
 * that a single pass can report several. The page grid is worked out only when that list is empty.
 * Lookups by device profile then go through contentOf, and getLabelLines obtains each value from a
 * DataPointValueProvider by way of getValueString.
 */
#include "domain/manufacturing_tool/label_info.h"

#include <climits>
#include <cmath>
#include <sstream>

#include <pugixml.hpp>

#include "domain/manufacturing_tool/number_text.h"
#include "shared/extensions/text_scanning.h"

namespace halvex::manufacturing {

// Portrait, width first; Letter is 8.5 by 11 inches at 25.4 mm each. Whatever is not A4 counts as
// Letter, here and in paperName, so a further format needs its own case in both.
PaperDimensions dimensionsOf(PageFormat format) {
  return format == PageFormat::a4 ? PaperDimensions{210, 297} : PaperDimensions{215.9, 279.4};
}
std::string paperName(PageFormat format) { return format == PageFormat::a4 ? "A4" : "Letter"; }

std::string Font::toString() const {
  std::ostringstream out;
  out << "Font(" << fontName << ", " << fontSize << " pt)";
  return out.str();
}

namespace {

// Ends the whole parse with the single general problem.
struct WholeFileInvalid {};

// Sizes and borders are stored as int, so a number beyond 32 bits is refused like a malformed one:
// "12" gives 12, while "12.5" and "3000000000" give nothing.
std::optional<int> parseInteger(std::string_view text) {
  auto value = integerNumber(text);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<int>(*value);
}

class Reader {
public:
  // Shared by all reading methods and only added to. line() and content() note its size on entry
  // and take any growth as their own failure.
  LabelProblems problems;

  void missing(const std::string& path) { problems.push_back(labelProblem<MissingXmlDataException>(path)); }
  void general() { problems.push_back(labelProblem<GeneralPrintLabelConfigurationFileException>()); }
  void outsideSheet(const std::string& path) { problems.push_back(labelProblem<BorderOutsideSheetException>(path)); }

  // Goes through all four sides even after a bad one, so each side can be reported. The path is
  // the parent's place: with "Layout/Page" a missing side reads "Layout/Page/Borders/Top".
  std::optional<Borders> borders(pugi::xml_node parent, const std::string& path) {
    pugi::xml_node node = parent.child("Borders");
    if (!node) {
      missing(path + "/Borders");
      return std::nullopt;
    }
    Borders b;
    bool ok = true;
    for (auto [name, field] : {std::pair{"Top", &b.top}, {"Bottom", &b.bottom}, {"Left", &b.left}, {"Right", &b.right}}) {
      pugi::xml_attribute a = node.attribute(name);
      if (!a) {
        missing(path + "/Borders/" + name);
        ok = false;
      } else if (auto v = parseInteger(a.value())) {
        // Both 0 and 297 are accepted. A value outside is still stored below, but ok is already
        // false, so these borders are not returned.
        if (*v < 0 || *v > LabelInfo::kLongestSheetSide) {
          outsideSheet(path + "/Borders/" + name);
          ok = false;
        }
        *field = *v;
      } else {
        general();
        ok = false;
      }
    }
    return ok ? std::optional<Borders>(b) : std::nullopt;
  }

  std::optional<PageLayout> page(pugi::xml_node layout) {
    pugi::xml_node node = layout.child("Page");
    if (!node) {
      missing("Layout/Page");
      return std::nullopt;
    }
    std::optional<PageFormat> format;
    pugi::xml_node f = node.child("Format");
    if (!f) {
      missing("Layout/Page/Format");
    } else if (pugi::xml_attribute name = f.attribute("Name"); !name) {
      missing("Layout/Page/Format/Name");
    } else if (std::string(name.value()) == "A4") {
      format = PageFormat::a4;
    } else if (std::string(name.value()) == "Letter") {
      format = PageFormat::letter;
    } else {
      problems.push_back(labelProblem<InvalidPageFormatException>(name.value()));
    }
    // Read even when the format was refused, so that problems of both reach the list.
    auto b = borders(node, "Layout/Page");
    if (!format || !b) return std::nullopt;
    return PageLayout{*format, *b};
  }

  std::optional<LabelLayout> label(pugi::xml_node layout) {
    pugi::xml_node node = layout.child("Label");
    if (!node) {
      missing("Layout/Label");
      return std::nullopt;
    }
    std::optional<LabelLayoutSize> size;
    pugi::xml_node s = node.child("Size");
    if (!s) {
      missing("Layout/Label/Size");
    } else {
      LabelLayoutSize value;
      bool ok = true;
      // Height comes first and the first bad attribute ends the loop, so a missing Height hides a
      // missing Width. Zero and negative sizes pass here and are refused when the grid is worked
      // out.
      for (auto [name, field] : {std::pair{"Height", &value.height}, {"Width", &value.width}}) {
        pugi::xml_attribute a = s.attribute(name);
        if (!a) {
          missing(std::string("Layout/Label/Size/") + name);
          ok = false;
          break;
        }
        auto v = parseInteger(a.value());
        if (!v) {
          general();
          ok = false;
          break;
        }
        *field = *v;
      }
      if (ok) size = value;
    }
    auto b = borders(node, "Layout/Label");
    if (!size || !b) return std::nullopt;
    return LabelLayout{*size, *b};
  }

  // Reports at most one problem per value, Type before Name. Names of device and display values
  // are taken as written; whether they exist shows only when getValueString asks the provider.
  // List positions and custom values must carry one of two fixed names each.
  std::optional<DataValue> value(pugi::xml_node node) {
    pugi::xml_attribute type = node.attribute("Type");
    if (!type) {
      missing("Content/Line/Value/Type");
      return std::nullopt;
    }
    pugi::xml_attribute name = node.attribute("Name");
    if (!name) {
      missing("Content/Line/Value/Name");
      return std::nullopt;
    }
    std::string t = type.value(), n = name.value();
    if (t == "Device") return DataValue{DataValueType::device, n, std::nullopt};
    if (t == "Display") return DataValue{DataValueType::display, n, std::nullopt};
    if (t == "Date") {
      pugi::xml_attribute format = node.attribute("Format");
      return DataValue{DataValueType::date, n, format ? std::optional<std::string>(format.value()) : std::nullopt};
    }
    if (t == "DeviceListPosition") {
      if (n == "CurrentDevice" || n == "LastDevice") return DataValue{DataValueType::deviceListPosition, n, std::nullopt};
      problems.push_back(labelProblem<InvalidDeviceListPositionException>(n));
      return std::nullopt;
    }
    if (t == "Custom") {
      if (n == "CompanyName" || n == "ProjectName") return DataValue{DataValueType::custom, n, std::nullopt};
      problems.push_back(labelProblem<InvalidAppValueNameException>(n));
      return std::nullopt;
    }
    problems.push_back(labelProblem<InvalidValueTypeException>(t));
    return std::nullopt;
  }

  // Placeholders {0}, {1}, ... in order, as many as values.
  bool placeholders(const std::string& text, size_t valueCount) {
    size_t expected = 0;
    bool any = false, bad = false;
    // Each placeholder must carry the next number, compared as text. "{0} {1}" passes; "{0} {0}"
    // is reported for its second placeholder; "{1} {0}" is reported once, because expected stays 0
    // and the {0} then matches.
    for (const auto& placeholder : text::numberedPlaceholders(text)) {
      any = true;
      if (placeholder.inner == std::to_string(expected)) {
        ++expected;
      } else {
        problems.push_back(labelProblem<InvalidPlaceholdersInTextException>(text));
        bad = true;
      }
    }
    // Plain text without values is fine, but values that no placeholder would show are a problem.
    if (!any) {
      if (valueCount == 0) return true;
      problems.push_back(labelProblem<DataValuesInTextWithoutPlaceholdersException>(text));
      return false;
    }
    if (bad) return false;
    // Numbers can run in order and still not fit the values: "{0} {1}" ends with expected at 2,
    // which three values do not match.
    if (expected != valueCount) {
      problems.push_back(labelProblem<NumbersOfPlaceholdersInTextDoNotMatchDataValuesException>(text));
      return false;
    }
    return true;
  }

  std::optional<LabelLine> line(pugi::xml_node node) {
    size_t before = problems.size();
    pugi::xml_attribute text = node.attribute("Text");
    if (!text) missing("Content/Line/Text");
    std::vector<DataValue> values;
    for (pugi::xml_node v : node.children("Value"))
      if (auto parsed = value(v)) values.push_back(*parsed);
    // The returned bool is not needed, because a failed check has also lengthened the problem
    // list, which is tested next. Refused values are not in the count, so one bad value can bring
    // a second problem for the same line.
    if (text) placeholders(text.value(), values.size());
    if (problems.size() != before) return std::nullopt;
    return LabelLine{text.value(), std::move(values)};
  }

  std::optional<LabelContent> content(pugi::xml_node node) {
    size_t before = problems.size();
    LabelContent c;
    pugi::xml_attribute profile = node.attribute("DeviceProfile");
    if (!profile) missing("Content/DeviceProfile");
    // Only the presence of the attribute matters; its value is not read.
    if (!node.attribute("Version")) missing("Content/Version");
    c.deviceProfile = profile.value();
    if (pugi::xml_attribute name = node.attribute("FontName")) c.fontName = name.value();
    if (pugi::xml_attribute size = node.attribute("FontSize")) {
      auto v = decimalNumber(size.value());
      // Unlike other problems this one ends the parse: createFromXmlString catches it and returns
      // the general problem alone, dropping those collected so far.
      if (!v) throw WholeFileInvalid{};
      c.fontSize = *v;
    }
    bool anyLine = false;
    for (pugi::xml_node l : node.children("Line")) {
      anyLine = true;
      if (auto parsed = line(l)) c.lines.push_back(std::move(*parsed));
    }
    if (!anyLine) missing("Content/Line");
    // One bad line is enough to refuse the whole content.
    if (problems.size() != before) return std::nullopt;
    return c;
  }
};

}  // namespace

// Works in stages: size, well-formedness, root element and document type each end the parse with
// the general problem; then layout and contents are read with their problems collected; last comes
// the page grid. The name of the root element is not checked.
Result<LabelInfo, LabelProblems> LabelInfo::createFromXmlString(std::string_view text) {
  using R = Result<LabelInfo, LabelProblems>;
  const R general = R::error({labelProblem<GeneralPrintLabelConfigurationFileException>()});
  if (text.size() > kMaxFileSize) return general;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  pugi::xml_document document;
  // Declarations are read so that a document with one can be refused: no DTD, no entities.
  auto parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype,
                                     pugi::encoding_utf8);
  if (!parsed) return general;
  pugi::xml_node root = document.document_element();
  if (!root) return general;
  // The parser drops document types unless parse_doctype is set, so this test depends on that flag
  // in the load call above.
  for (pugi::xml_node n : document.children())
    if (n.type() == pugi::node_doctype) return general;
  try {
    Reader reader;
    LabelInfo info;
    std::optional<PageLayout> page;
    std::optional<LabelLayout> label;
    pugi::xml_node layout = root.child("Layout");
    if (!layout) {
      reader.missing("Layout");
    } else {
      page = reader.page(layout);
      label = reader.label(layout);
    }
    std::vector<pugi::xml_node> contentNodes;
    for (pugi::xml_node c : root.children("Content")) contentNodes.push_back(c);
    if (contentNodes.empty()) reader.missing("Content");
    for (pugi::xml_node node : contentNodes) {
      auto c = reader.content(node);
      if (!c) continue;
      bool repeated = false;
      // Compared only with contents already accepted: the first with a profile is kept, and a
      // later one is reported, which fails the configuration.
      for (const auto& earlier : info.config_.contents) repeated = repeated || earlier.deviceProfile == c->deviceProfile;
      if (repeated) {
        reader.problems.push_back(labelProblem<DeviceProfileNotUniqueException>(c->deviceProfile));
      } else {
        info.config_.contents.push_back(std::move(*c));
      }
    }
    if (!page || !label || info.config_.contents.empty() || !reader.problems.empty()) {
      // A fallback, since each way to end up without page, label or contents has recorded a
      // problem; it keeps an error from carrying an empty list.
      if (reader.problems.empty()) return general;
      return R::error(reader.problems);
    }
    info.config_.layout = Layout{*page, *label};

    LabelProblems grid;
    PaperDimensions paper = dimensionsOf(page->format);
    // Only the page borders reduce the sheet, as a label's own borders lie within its size. A4
    // with 10 left and right leaves 190, and labels 60 wide then give floor(3.17), so 3 columns.
    double printableWidth = paper.width - page->borders.left - page->borders.right;
    double printableHeight = paper.height - page->borders.top - page->borders.bottom;
    if (printableWidth <= 0) {
      grid.push_back(labelProblem<NotEnoughWidthDueToInvalidBordersException>());
    } else if (label->size.width <= 0 || std::floor(printableWidth / label->size.width) <= 0) {
      // Covers a width of zero or less, tested before the division so that zero never divides, and
      // a label wider than the printable area: 200 in 190 gives 0 columns.
      grid.push_back(labelProblem<InvalidLabelWidthException>());
    } else {
      info.columnsPerPage_ = static_cast<int>(std::floor(printableWidth / label->size.width));
    }
    // Tested apart from the width, so that one error can name both directions.
    if (printableHeight <= 0) {
      grid.push_back(labelProblem<NotEnoughHeightDueToInvalidBordersException>());
    } else if (label->size.height <= 0 || std::floor(printableHeight / label->size.height) <= 0) {
      grid.push_back(labelProblem<InvalidLabelHeightException>());
    } else {
      info.rowsPerPage_ = static_cast<int>(std::floor(printableHeight / label->size.height));
    }
    if (!grid.empty()) return R::error(grid);
    return R::success(std::move(info));
  } catch (const WholeFileInvalid&) {
    return general;
  }
}

std::vector<std::string> LabelInfo::getDeviceProfileNames() const {
  std::vector<std::string> names;
  for (const auto& c : config_.contents) names.push_back(c.deviceProfile);
  return names;
}

// The pointer leads into config_, so it must not outlive this object or a change to its contents.
// An unknown profile gives null, which callers have to test.
const LabelContent* LabelInfo::contentOf(const std::string& deviceProfile) const {
  for (const auto& c : config_.contents)
    if (c.deviceProfile == deviceProfile) return &c;
  return nullptr;
}

namespace {
// Names come in line order and then value order, with repeats kept. An unknown profile is an
// error, whereas a known one without values of this type gives an empty list.
Result<std::vector<std::string>, LabelProblem> valuesOfType(const LabelInfo& info, const std::string& profile,
                                                           DataValueType type) {
  const LabelContent* content = info.contentOf(profile);
  if (!content) return Result<std::vector<std::string>, LabelProblem>::error(
      labelProblem<MissingConfigurationForSelectedDeviceProfileException>(profile));
  std::vector<std::string> names;
  for (const auto& line : content->lines)
    for (const auto& v : line.values)
      if (v.type == type) names.push_back(v.name);
  return Result<std::vector<std::string>, LabelProblem>::success(std::move(names));
}
}  // namespace

Result<std::vector<std::string>, LabelProblem> LabelInfo::getDeviceValues(const std::string& deviceProfile) const {
  return valuesOfType(*this, deviceProfile, DataValueType::device);
}
Result<std::vector<std::string>, LabelProblem> LabelInfo::getDisplayValues(const std::string& deviceProfile) const {
  return valuesOfType(*this, deviceProfile, DataValueType::display);
}

Font LabelInfo::getFont(const std::string& deviceProfile) const {
  const LabelContent* content = contentOf(deviceProfile);
  // Name and size are taken together or not at all: a content that gives only a font name still
  // prints in the default font and size.
  if (!content || !content->fontName || !content->fontSize) return kDefaultLabelFont;
  return Font{*content->fontName, *content->fontSize};
}

// A device or display value the provider lacks is an error that names the profile, while a missing
// custom value becomes empty text.
Result<std::string, LabelProblem> getValueString(const DataValue& value, const DataPointValueProvider& provider,
                                                 const std::string& deviceProfile) {
  using R = Result<std::string, LabelProblem>;
  switch (value.type) {
    case DataValueType::device:
      if (auto v = provider.getDeviceValue(value.name)) return R::success(*v);
      return R::error(labelProblem<DeviceValueDoesNotExistForDeviceProfileException>(value.name, deviceProfile));
    case DataValueType::display:
      if (auto v = provider.getDisplayValue(value.name)) return R::success(*v);
      return R::error(labelProblem<DisplayValueDoesNotExistForDeviceProfileException>(value.name, deviceProfile));
    case DataValueType::deviceListPosition:
      if (value.name == "CurrentDevice") return R::success(std::to_string(provider.currentDevice()));
      if (value.name == "LastDevice") return R::success(std::to_string(provider.lastDevice()));
      return R::error(labelProblem<InvalidDeviceListPositionException>(value.name));
    case DataValueType::custom:
      return R::success(provider.getCustomValue(value.name).value_or(""));
    case DataValueType::date:
      return R::success(provider.getDateValue(value.format));
  }
  // Reached only when type holds none of the enumerators, since every case returns.
  return R::error(labelProblem<GeneralPrintLabelConfigurationFileException>());
}

Result<std::vector<std::string>, LabelProblems> LabelInfo::getLabelLines(const DataPointValueProvider& provider,
                                                                         const std::string& deviceProfile) const {
  using R = Result<std::vector<std::string>, LabelProblems>;
  const LabelContent* content = contentOf(deviceProfile);
  if (!content) return R::error({labelProblem<MissingConfigurationForSelectedDeviceProfileException>(deviceProfile)});
  LabelProblems problems;
  std::vector<std::string> lines;
  for (const auto& line : content->lines) {
    std::string finished;
    size_t last = 0;
    for (const auto& placeholder : text::numberedPlaceholders(line.text)) {
      // Copies the fixed text since the previous placeholder. For "SN {0}!" with the placeholder
      // at position 3, length 3 and value "42", this adds "SN ", last becomes 6, and the "!"
      // follows after the loop.
      finished += line.text.substr(last, placeholder.position - last);
      last = placeholder.position + placeholder.length;
      std::string digits(placeholder.inner);
      // Nine digits fit an unsigned long even at 32 bits, so stoul cannot overflow. Longer numbers
      // become SIZE_MAX and fail the range test below.
      size_t n = digits.size() > 9 ? SIZE_MAX : std::stoul(digits);
      if (n >= line.values.size()) {
        problems.push_back(labelProblem<PlaceholderNumberWithoutWithoutDataValuesException>(digits.size() > 18 ? "-1" : digits));
        continue;
      }
      auto text = getValueString(line.values[n], provider, deviceProfile);
      if (text.isError()) {
        // The loop goes on to find further problems; the unfinished text does no harm, as any
        // problem replaces the lines in the result.
        problems.push_back(*text.errorResponse());
        continue;
      }
      finished += *text.successResponse();
    }
    finished += line.text.substr(last);
    // A line of just "{0}" with an unset custom value ends up empty and is dropped, so positions
    // in the result can differ from those in content->lines.
    if (!finished.empty()) lines.push_back(std::move(finished));
  }
  if (!problems.empty()) return R::error(problems);
  return R::success(std::move(lines));
}

}  // namespace halvex::manufacturing
