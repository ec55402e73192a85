/*
 * Reads a UI profile document into transfer records and writes the records back as a document.
 * UiProfileDto::fromJson is the entry point: it takes the top-level map, passes nested maps to the
 * fromJson of the record concerned and hands the same top-level map to ConfigurationDtos, whose
 * keys lie beside its own. The toJson methods run the same path backwards under the same key
 * names, so a key has to be changed in both directions. Reading stops at the first value that does
 * not fit, because the errors are thrown through all levels and no partial record is returned.
 * Enumerations travel as indexes into word lists.
 */
#include "domain/profiles/ui_profile/dto/ui_profile_dto.h"

#include <charconv>

#include "domain/profiles/ui_profile/ui_profile.h"

namespace halvex {
namespace {

// A null list gives an empty vector, which lets callers pass the result of an optional lookup
// straight in. The consequence is that a missing list and an empty one look the same in the
// record. Each item must be a map before T::fromJson sees it, and document order is kept.
template <typename T>
std::vector<T> listOfRecords(const PlainValue* list, const std::string& where) {
  std::vector<T> records;
  if (!list) return records;
  for (const auto& item : *list) records.push_back(T::fromJson(plain::requireMap(item, where)));
  return records;
}

// Document map keys are text, so option numbers have to be parsed. The whole key must be a decimal
// number that fits 64 bits: "12" and "-3" pass, while "", "12a", " 5" and an overflowing number
// throw FormatError.
int64_t integerKey(const std::string& key) {
  int64_t value = 0;
  // std::from_chars accepts a leading minus but not a plus, so a plus is stepped over here and
  // "+5" gives 5.
  const char* begin = key.data() + (!key.empty() && key[0] == '+' ? 1 : 0);
  auto [end, error] = std::from_chars(begin, key.data() + key.size(), value);
  // The end check is what rejects trailing characters: for "12a" from_chars succeeds with 12 and
  // merely stops at the "a".
  if (key.empty() || error != std::errc() || end != key.data() + key.size())
    throw FormatError("Invalid radix-10 number (at character 1)\n" + key);
  return value;
}

struct UnitCode {
  const char* code;
  const char* symbol;
};
// The one table for both directions: fromJson looks up the code, toJson compares against the unit
// built from an entry. A new line here is therefore read and written without further changes.
const UnitCode kUnitCodes[] = {
    {"M3", "m\u00b3"},
    {"M3_PER_HOUR", "m\u00b3/h"},
    {"M3_PER_SECOND", "m\u00b3/s"},
    {"GALLONS_PER_MINUTE", "gpm"},
    {"DEGREE_CELSIUS", "\u00b0C"},
    {"KELVIN", "\u00b0K"},
    {"DIFFERENTIAL_CELSIUS", "\u2206\u00b0C"},
    {"PASCAL", "Pa"},
    {"DIFFERENTIAL_KELVIN", "\u2206\u00b0K"},
    {"WATT", "W"},
    {"JOULE", "J"},
};

// The code is stored as the name and the symbol as the English text, for example name "PASCAL" and
// en "Pa". The name is how toJson later finds the way back to the code, so both functions must
// build the unit through this helper.
TranslatedStringDto inlineDisplayUnit(const std::string& symbol, const std::string& code) {
  TranslatedStringDto dto;
  dto.name = code;
  dto.en = symbol;
  return dto;
}

}  // namespace

// The position of a word is the numeric value of its ScreenLayoutDto member, as reading casts the
// index to the enum and writing casts it back. "Diagnosis" at index 2 is diagnosis; reordering one
// side alone would silently change layouts.
const std::vector<std::string>& screenLayoutWords() {
  static const std::vector<std::string> words = {"Main", "Configuration", "Diagnosis", "AdvancedOperations", "DeviceValues"};
  return words;
}

// The kind of the value decides the meaning: text is a unit code or a label, a map is a translated
// text, and an absent or null value gives no unit. Numbers, booleans and lists reach the throw at
// the end.
std::optional<TranslatedStringDto> DisplayUnitConverter::fromJson(const PlainValue* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    // Codes are matched exactly and before labels, so a label with the same spelling as a code
    // cannot be referenced here. "PASCAL" becomes the unit "Pa", whereas "pascal" falls through
    // and becomes a label reference.
    for (const auto& unit : kUnitCodes)
      if (text == unit.code) return inlineDisplayUnit(unit.symbol, unit.code);
    return TranslatedStringDto::label(text);
  }
  if (value->is_object()) {
    const auto* en = plain::find(*value, "en");
    // An English text of "m3" is replaced by the cubic metre unit from the table, and the other
    // keys of that map are not read. Since the result equals the unit for the code M3, toJson
    // writes it back as "M3" and not as a map.
    if (en && !en->is_null() && textForm(*en) == "m3") return inlineDisplayUnit("m\u00b3", "M3");
    return translatedStringDtoFromJson(*value, "displayUnit");
  }
  throw FormatError("unknown display unit: " + textForm(*value));
}

// The entire record is compared, not just its name. A text named "PASCAL" whose content differs
// from the table unit is thus written as an ordinary translated text and loses nothing.
PlainValue DisplayUnitConverter::toJson(const std::optional<TranslatedStringDto>& value) {
  if (value && value->name)
    for (const auto& unit : kUnitCodes)
      if (*value == inlineDisplayUnit(unit.symbol, unit.code)) return unit.code;
  return TranslatedStringConverter::toJson(value);
}

// Of the three keys only parameters is required; title and isVisible stay unset when they are
// absent.
SectionDto SectionDto::fromJson(const PlainValue& map) {
  SectionDto dto;
  dto.parameters = plain::requireTextList(map, "parameters", "section");
  dto.title = TranslatedStringConverter::fromJson(plain::find(map, "title"));
  dto.isVisible = plain::optionalText(map, "isVisible", "section");
  return dto;
}

// Makes the file-local list template available to readers in other files, including its rule that
// a null list gives an empty vector.
std::vector<SectionDto> SectionDto::listFromJson(const PlainValue* list, const std::string& where) {
  return listOfRecords<SectionDto>(list, where);
}

ScreenDto ScreenDto::fromJson(const PlainValue& map) {
  ScreenDto dto;
  // requireWord yields the index of the word, which is valid as an enum value because the words
  // stand in member order.
  dto.layout = static_cast<ScreenLayoutDto>(plain::requireWord(map, "layout", screenLayoutWords()));
  dto.sections = listOfRecords<SectionDto>(&plain::requireList(map, "sections", "screen"), "section");
  dto.image = plain::optionalText(map, "image", "screen");
  dto.getImageName = plain::optionalText(map, "getImageName", "screen");
  return dto;
}

DisplayParameterDescriptionDto DisplayParameterDescriptionDto::fromJson(const PlainValue& map) {
  DisplayParameterDescriptionDto dto;
  dto.title = TranslatedStringConverter::fromJson(plain::find(map, "title"));
  dto.text = TranslatedStringConverter::fromJson(plain::find(map, "text"));
  dto.image = plain::optionalText(map, "image", "parameterDescription");
  return dto;
}

// Everything but the name is optional, and an unset member means the document gave no usable
// value. Defaults are not filled in here, so later code can still see the difference.
DisplayParameterDto DisplayParameterDto::fromJson(const PlainValue& map) {
  const std::string where = "display parameter";
  DisplayParameterDto dto;
  dto.name = plain::requireText(map, "name", where);
  // The name is read first so that errors about later keys can say which parameter they belong to,
  // for instance "display parameter" followed by its name.
  const std::string named = where + " " + dto.name;
  if (auto type = plain::optionalWord(map, "displayType", displayTypeWords())) dto.displayType = static_cast<DisplayType>(*type);
  dto.displayTitle = TranslatedStringConverter::fromJson(plain::find(map, "displayTitle"));
  dto.icon = plain::optionalText(map, "icon", named);
  // Comparing the text form lets a real boolean and the words yes, no, on and off go through one
  // path. The comparison is exact, so "Yes" throws, as does any other text. An absent or null
  // value leaves editable unset, which isReadOnly treats as read-only.
  if (const auto* editable = plain::find(map, "editable"); editable && !editable->is_null()) {
    const std::string text = textForm(*editable);
    if (text == "true" || text == "yes" || text == "on") dto.editable = Editable::yes;
    else if (text == "false" || text == "no" || text == "off") dto.editable = Editable::no;
    else throw FormatError("Couldn't parse editable for '" + text + "'");
  }
  dto.resettableTo = plain::optionalText(map, "resettableTo", named);
  dto.decimalDigits = plain::optionalInteger(map, "decimalDigits", named);
  dto.inputHint = TranslatedStringConverter::fromJson(plain::find(map, "inputHint"));
  if (const auto* options = plain::optionalMap(map, "enumValues", named)) {
    std::vector<std::pair<int64_t, TranslatedStringDto>> values;
    // One option without a text discards the whole table: with 0 mapped to a text and 1 mapped to
    // null, enumValues stays unset and option 0 is not kept alone. The loop still runs to the end,
    // so a malformed key further on throws all the same.
    bool anyEmpty = false;
    for (auto it = options->begin(); it != options->end(); ++it) {
      const int64_t key = integerKey(it.key());
      auto text = TranslatedStringConverter::fromJson(&it.value());
      if (!text) anyEmpty = true;
      else values.emplace_back(key, std::move(*text));
    }
    // An empty map arrives here with anyEmpty false and gives a set but empty table, which differs
    // from having no table.
    if (!anyEmpty) dto.enumValues = std::move(values);
  }
  dto.inputDeviceProperties = plain::optionalTextList(map, "inputDeviceProperties", named);
  dto.outputDeviceProperties = plain::optionalTextList(map, "outputDeviceProperties", named);
  dto.overriddenDeviceProperties = plain::optionalTextList(map, "overriddenDeviceProperties", named);
  dto.getDisplayValue = plain::optionalText(map, "getDisplayValue", named);
  dto.setDeviceValues = plain::optionalText(map, "setDeviceValues", named);
  dto.getHealthStatus = plain::optionalText(map, "getHealthStatus", named);
  dto.isVisible = plain::optionalText(map, "isVisible", named);
  dto.enableNegativeInput = BooleanConverter::fromJson(plain::find(map, "enableNegativeInput"));
  if (auto action = plain::optionalWord(map, "buttonAction", buttonActionWords()))
    dto.buttonAction = static_cast<ButtonAction>(*action);
  dto.displayUnit = DisplayUnitConverter::fromJson(plain::find(map, "displayUnit"));
  dto.minValue = plain::optionalNumber(map, "minValue", named);
  dto.maxValue = plain::optionalNumber(map, "maxValue", named);
  dto.maxLength = plain::optionalInteger(map, "maxLength", named);
  if (const auto* description = plain::optionalMap(map, "parameterDescription", named))
    dto.parameterDescription = DisplayParameterDescriptionDto::fromJson(*description);
  dto.reusableTextComponentGroupId = plain::optionalText(map, "reusableTextComponentGroupId", named);
  dto.isReusableTextComponentGroupRoot = BooleanConverter::fromJson(plain::find(map, "isReusableTextComponentGroupRoot"));
  return dto;
}

// All three keys are required, so a data widget cannot be read in part.
DataWidgetDto DataWidgetDto::fromJson(const PlainValue& map) {
  const std::string where = "deviceDataWidgetConfiguration";
  DataWidgetDto dto;
  dto.kpiDatapoints = plain::requireTextList(map, "kpiDatapoints", where);
  dto.getDeviceImage = plain::requireText(map, "getDeviceImage", where);
  dto.deviceDataSections = listOfRecords<SectionDto>(&plain::requireList(map, "deviceDataSections", where), "section");
  return dto;
}

// The widget as such is optional in the profile, but once it is present it needs its section.
// optionalMap reports a missing one as null, which is turned into an error here before the pointer
// is used.
HealthWidgetDto HealthWidgetDto::fromJson(const PlainValue& map) {
  const auto* section = plain::optionalMap(map, "section", "deviceHealthWidgetConfiguration");
  if (!section) throw TypeMismatchError("Expected a map for \"section\" in deviceHealthWidgetConfiguration, found nothing");
  return HealthWidgetDto{SectionDto::fromJson(*section)};
}

DatapointGroupDto DatapointGroupDto::fromJson(const PlainValue& map) {
  const std::string where = "datapoint group";
  DatapointGroupDto dto;
  dto.groupId = plain::requireText(map, "groupId", where);
  dto.isVisible = plain::optionalText(map, "isVisible", where);
  dto.datapointIds = plain::requireTextList(map, "datapointIds", where);
  return dto;
}

EnergyWidgetDto EnergyWidgetDto::fromJson(const PlainValue& map) {
  return EnergyWidgetDto{listOfRecords<DatapointGroupDto>(
      &plain::requireList(map, "datapointGroups", "deviceEnergyWidgetConfiguration"), "datapoint group")};
}

FeaturesWidgetDto FeaturesWidgetDto::fromJson(const PlainValue& map) {
  return FeaturesWidgetDto{
      listOfRecords<SectionDto>(&plain::requireList(map, "sections", "deviceFeaturesWidgetConfiguration"), "section")};
}

// Required in the profile are deviceDescription, demoModeFamily, demoModeDefault, strings and the
// data widget; the remaining keys read here may be absent. The map check comes first because the
// lookups after it rely on having a map.
UiProfileDto UiProfileDto::fromJson(const PlainValue& map) {
  const std::string where = "UI profile";
  plain::requireMap(map, where);
  UiProfileDto dto;
  // A profile without a version gets the text "null", not an empty text, so code that tests for a
  // missing version has to compare with that word.
  dto.formatVersion = StringConverter::fromJson(plain::find(map, "formatVersion")).value_or("null");
  dto.deviceDescription = plain::requireText(map, "deviceDescription", where);
  dto.demoModeFamily = static_cast<DemoModeFamilyDto>(plain::requireWord(map, "demoModeFamily", demoModeFamilyWords()));
  dto.demoModeDefault = plain::requireBool(map, "demoModeDefault", where);
  // The document spells this key with a small s in "support", unlike the member. The spelling must
  // stay the same here and in toJson, or the value is lost.
  dto.qvLoginSupport = plain::optionalBool(map, "qvLoginsupport", where);
  dto.iOSdirectNFCsupport = plain::optionalBool(map, "iOSdirectNFCsupport", where);
  dto.screens = listOfRecords<ScreenDto>(plain::optionalList(map, "screens", where), "screen");
  // A loop of its own is needed because the entries are read by a free function and not by a
  // static fromJson, as listOfRecords expects.
  for (const auto& item : plain::requireList(map, "strings", where))
    dto.strings.push_back(translatedStringDtoFromJson(plain::requireMap(item, "strings entry"), "strings entry"));
  dto.parameters = listOfRecords<DisplayParameterDto>(plain::optionalList(map, "parameters", where), "display parameter");
  // The data widget is the one widget a profile must have, hence the explicit error; the three
  // after it are skipped when absent.
  const auto* data = plain::optionalMap(map, "deviceDataWidgetConfiguration", where);
  if (!data) throw TypeMismatchError("Expected a map for \"deviceDataWidgetConfiguration\" in UI profile, found nothing");
  dto.dataWidget = DataWidgetDto::fromJson(*data);
  if (const auto* m = plain::optionalMap(map, "deviceHealthWidgetConfiguration", where)) dto.healthWidget = HealthWidgetDto::fromJson(*m);
  if (const auto* m = plain::optionalMap(map, "deviceEnergyWidgetConfiguration", where)) dto.energyWidget = EnergyWidgetDto::fromJson(*m);
  if (const auto* m = plain::optionalMap(map, "deviceFeaturesWidgetConfiguration", where))
    dto.featuresWidget = FeaturesWidgetDto::fromJson(*m);
  // Receives the whole profile map, as the configuration keys lie at the top level and not under a
  // key of their own.
  dto.configurations = ConfigurationDtos::fromJson(map);
  return dto;
}

PlainValue SectionDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["parameters"] = parameters;
  map["title"] = TranslatedStringConverter::toJson(title);
  map["isVisible"] = plain::orNull(isVisible);
  return map;
}

PlainValue ScreenDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["layout"] = plain::word(static_cast<size_t>(layout), screenLayoutWords());
  map["sections"] = plain::records(sections);
  map["image"] = plain::orNull(image);
  map["getImageName"] = plain::orNull(getImageName);
  return map;
}

PlainValue DisplayParameterDescriptionDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["title"] = TranslatedStringConverter::toJson(title);
  map["text"] = TranslatedStringConverter::toJson(text);
  map["image"] = plain::orNull(image);
  return map;
}

// Keys are written even when their member is unset, so the output has the same set of keys for
// every parameter. Unset members appear as null, which the reader takes as absent.
PlainValue DisplayParameterDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["name"] = name;
  map["displayType"] = plain::word(displayType, displayTypeWords());
  map["displayTitle"] = TranslatedStringConverter::toJson(displayTitle);
  map["icon"] = plain::orNull(icon);
  // Only the choice between yes and no survives reading, so a document that said "on" does not get
  // that word back.
  map["editable"] = editable ? BooleanConverter::toJson(*editable == Editable::yes) : PlainValue();
  map["resettableTo"] = plain::orNull(resettableTo);
  map["decimalDigits"] = plain::orNull(decimalDigits);
  map["inputHint"] = TranslatedStringConverter::toJson(inputHint);
  if (enumValues) {
    PlainValue options = PlainValue::object();
    // Numbers are written in their shortest decimal form: keys read as "+5" or "007" come out as
    // "5" and "7".
    for (const auto& [key, text] : *enumValues) options[std::to_string(key)] = TranslatedStringConverter::toJson(text);
    map["enumValues"] = std::move(options);
  } else {
    map["enumValues"] = nullptr;
  }
  map["inputDeviceProperties"] = plain::orNull(inputDeviceProperties);
  map["outputDeviceProperties"] = plain::orNull(outputDeviceProperties);
  map["overriddenDeviceProperties"] = plain::orNull(overriddenDeviceProperties);
  map["getDisplayValue"] = plain::orNull(getDisplayValue);
  map["setDeviceValues"] = plain::orNull(setDeviceValues);
  map["getHealthStatus"] = plain::orNull(getHealthStatus);
  map["isVisible"] = plain::orNull(isVisible);
  map["enableNegativeInput"] = BooleanConverter::toJson(enableNegativeInput);
  map["buttonAction"] = plain::word(buttonAction, buttonActionWords());
  // Uses the unit converter and not the general text converter, so that a unit from the table
  // returns to its code.
  map["displayUnit"] = DisplayUnitConverter::toJson(displayUnit);
  map["minValue"] = plain::orNull(minValue);
  map["maxValue"] = plain::orNull(maxValue);
  map["maxLength"] = plain::orNull(maxLength);
  map["parameterDescription"] = plain::record(parameterDescription);
  map["reusableTextComponentGroupId"] = plain::orNull(reusableTextComponentGroupId);
  map["isReusableTextComponentGroupRoot"] = BooleanConverter::toJson(isReusableTextComponentGroupRoot);
  return map;
}

PlainValue DataWidgetDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["kpiDatapoints"] = kpiDatapoints;
  map["getDeviceImage"] = getDeviceImage;
  map["deviceDataSections"] = plain::records(deviceDataSections);
  return map;
}

PlainValue HealthWidgetDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["section"] = section.toJson();
  return map;
}

PlainValue DatapointGroupDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["groupId"] = groupId;
  map["isVisible"] = plain::orNull(isVisible);
  map["datapointIds"] = datapointIds;
  return map;
}

PlainValue EnergyWidgetDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["datapointGroups"] = plain::records(datapointGroups);
  return map;
}

PlainValue FeaturesWidgetDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["sections"] = plain::records(sections);
  return map;
}

// Builds the map in a fixed key order, with the configuration keys last. Optional widgets go
// through plain::record, while the data widget is written directly because it always exists.
PlainValue UiProfileDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["formatVersion"] = StringConverter::toJson(formatVersion);
  map["deviceDescription"] = deviceDescription;
  map["demoModeFamily"] = plain::word(static_cast<size_t>(demoModeFamily), demoModeFamilyWords());
  map["demoModeDefault"] = demoModeDefault;
  map["qvLoginsupport"] = plain::orNull(qvLoginSupport);
  map["iOSdirectNFCsupport"] = plain::orNull(iOSdirectNFCsupport);
  map["screens"] = plain::records(screens);
  PlainValue table = PlainValue::array();
  for (const auto& entry : strings) table.push_back(translatedStringDtoToJson(entry));
  map["strings"] = std::move(table);
  map["parameters"] = plain::records(parameters);
  map["deviceDataWidgetConfiguration"] = dataWidget.toJson();
  map["deviceHealthWidgetConfiguration"] = plain::record(healthWidget);
  map["deviceEnergyWidgetConfiguration"] = plain::record(energyWidget);
  map["deviceFeaturesWidgetConfiguration"] = plain::record(featuresWidget);
  // Held in a named variable because items() refers to the value it is called on, which has to
  // live until the loop is done.
  PlainValue configurationKeys = configurations.toJson();
  // Merges the keys into the top level, mirroring how they were read. Assignment replaces an
  // existing entry, so a configuration key must not share a name with one written above.
  for (auto& [key, value] : configurationKeys.items()) map[key] = std::move(value);
  return map;
}

}  // namespace halvex
