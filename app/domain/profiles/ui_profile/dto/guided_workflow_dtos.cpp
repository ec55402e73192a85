/*
 * Reads the records of the guided workflows (configured steps, screens, MID activation and report,
 * Trivex commissioning, pre-commissioning, calibration) from a parsed document and writes them
 * back. Each fromJson takes one map, pulls mandatory entries through the require helpers and the
 * others through the optional ones, and passes nested lists on to the fromJson of the element
 * type. Each toJson builds a new map with the same keys. The key texts stand separately in both
 * directions, and the enum word lists are shared by both, so a change to either has to keep the
 * two sides in step.
 */
#include "domain/profiles/ui_profile/dto/guided_workflow_dtos.h"

#include <algorithm>

namespace halvex {
namespace {

// A null list gives an empty vector, so a field filled straight from here cannot tell a missing
// list from an empty one. Callers that need the difference test the pointer first and leave their
// optional unset. A mandatory list comes in as the address of what requireList returns.
template <typename T>
std::vector<T> recordsOf(const PlainValue* list, const std::string& where) {
  std::vector<T> records;
  if (!list) return records;
  for (const auto& item : *list) records.push_back(T::fromJson(plain::requireMap(item, where)));
  return records;
}

// Adds the missing-entry error to optionalMap, which reports absence as a null pointer. The
// returned reference points into the given map, so that map has to outlive it.
const PlainValue& requireMapAt(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* value = plain::optionalMap(map, key, where);
  if (!value) throw TypeMismatchError("Expected a map for \"" + key + "\" in " + where + ", found nothing");
  return *value;
}

// A map whose every value is a text, in document order.
TextPairs textPairsOf(const PlainValue& map, const std::string& where) {
  TextPairs pairs;
  for (auto it = map.begin(); it != map.end(); ++it) {
    // Numbers, booleans and null are refused rather than converted: {"0": 1} throws, {"0": "1"}
    // gives the pair ("0", "1"). The message names the key, since a mapping can hold many entries.
    if (!it.value().is_string())
      throw TypeMismatchError("Expected a text for \"" + it.key() + "\" in " + where + ", found " + kindName(it.value()));
    pairs.emplace_back(it.key(), it.value().get<std::string>());
  }
  return pairs;
}

// Unset when there is no map, and an empty list of pairs for {}. The key is appended to the place,
// so an error in a value map reads "in production file mapping valueMap".
std::optional<TextPairs> optionalTextPairs(const PlainValue& map, const std::string& key, const std::string& where) {
  const auto* value = plain::optionalMap(map, key, where);
  if (!value) return std::nullopt;
  return textPairsOf(*value, where + " " + key);
}

// A value of any kind, none when absent or null.
std::optional<PlainValue> anyValue(const PlainValue& map, const std::string& key) {
  const auto* value = plain::find(map, key);
  if (!value || value->is_null()) return std::nullopt;
  return *value;
}

// Keeps the first occurrence of each name and the order of the rest: a, b, a, c becomes a, b, c.
// Each name is searched for in the result so far, which is quadratic but needs no second container
// for lists of property names.
std::vector<std::string> withoutRepeats(std::vector<std::string> names) {
  std::vector<std::string> kept;
  // The name is moved out only after the search has compared it. The list was taken by value, so
  // emptying its elements does not touch the caller's data.
  for (auto& name : names)
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) kept.push_back(std::move(name));
  return kept;
}

// Pairs are assigned by key, so if a key occurs twice in the list, the later value is the one that
// remains.
PlainValue textPairsToJson(const TextPairs& pairs) {
  PlainValue map = PlainValue::object();
  for (const auto& [key, value] : pairs) map[key] = value;
  return map;
}

}  // namespace

// The position of a word is the number of its enum member: reading casts the position to
// ConfigurableWorkflowStepTypeDto and toJson casts it back. Reordering the words, or inserting one
// without the matching member, changes the meaning of existing documents.
const std::vector<std::string>& configurableWorkflowStepTypeWords() {
  static const std::vector<std::string> words = {"CONFIGURATION", "WRITE", "SUCCESS"};
  return words;
}

// Position and MidReportLanguage member correspond in the same way as for the step types, so a new
// language goes into the list and the enum at the same place. The vector is built on the first
// call and lives until the program ends, which keeps the returned reference valid.
const std::vector<std::string>& midReportLanguageCodes() {
  static const std::vector<std::string> codes = {"en", "de", "it", "fr", "es"};
  return codes;
}

ConfigurableWorkflowStepConfigurationDto ConfigurableWorkflowStepConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "configured workflow step";
  ConfigurableWorkflowStepConfigurationDto dto;
  // "WRITE" stands at position 1 and so becomes the member with value 1. Without a type entry the
  // assignment is skipped and the member keeps the value the new record was given.
  if (auto type = plain::optionalWord(map, "type", configurableWorkflowStepTypeWords()))
    dto.type = static_cast<ConfigurableWorkflowStepTypeDto>(*type);
  dto.sections = SectionDto::listFromJson(plain::optionalList(map, "sections", where), "section");
  return dto;
}

// Name and title are mandatory, while the flags and steps have fallbacks. A workflow without steps
// is accepted and has an empty step list.
ConfigurableWorkflowConfigurationDto ConfigurableWorkflowConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "configured workflow";
  ConfigurableWorkflowConfigurationDto dto;
  dto.name = plain::requireText(map, "name", where);
  dto.workflowTitle = plain::requireText(map, "workflowTitle", where);
  // The fallbacks differ: a workflow that says nothing gets a primary button but expects neither
  // power nor cloud. As toJson writes the plain bools, a document that left them out has them
  // spelled out after a read and a write.
  dto.isButtonPrimary = plain::optionalBool(map, "isButtonPrimary", where).value_or(true);
  dto.isExpectingPoweredDevice = plain::optionalBool(map, "isExpectingPoweredDevice", where).value_or(false);
  dto.isExpectingCloudConnectivity = plain::optionalBool(map, "isExpectingCloudConnectivity", where).value_or(false);
  dto.steps = recordsOf<ConfigurableWorkflowStepConfigurationDto>(plain::optionalList(map, "steps", where), where);
  return dto;
}

ScreenConfigurationDto ScreenConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "show screen configuration";
  ScreenConfigurationDto dto;
  dto.identifier = plain::requireText(map, "identifier", where);
  // The lookup result goes to the converter as a pointer, without a check here, so the converter
  // decides how an absent subtitle is treated.
  dto.subtitle = TranslatedStringConverter::fromJson(plain::find(map, "subtitle"));
  // Here the sections are mandatory, unlike in a workflow step. listFromJson takes a pointer so
  // that it can serve both cases, hence the address of the required list.
  dto.sections = SectionDto::listFromJson(&plain::requireList(map, "sections", where), "section");
  return dto;
}

// Mixes mandatory parameter names with optional comparison values and hooks. The first entry that
// fails to read ends the whole record, in the order of the lines below.
MidActivationConfigurationDto MidActivationConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "midActivationConfiguration";
  MidActivationConfigurationDto dto;
  dto.timerDuration = plain::optionalInteger(map, "timerDuration", where).value_or(30000);
  dto.midDeviceCheckParameter = plain::requireText(map, "midDeviceCheckParameter", where);
  // Kept as a raw document value because its kind is left open: the number 1 and the text "1" stay
  // different, so whoever compares it with a device value has to mind the type. An explicit null
  // counts as no value.
  dto.midDeviceCheckParameterIsMidDeviceValue = anyValue(map, "midDeviceCheckParameterIsMidDeviceValue");
  dto.midLockedCheckParameter = plain::requireText(map, "midLockedCheckParameter", where);
  dto.midLockedCheckParameterActivatedValue = anyValue(map, "midLockedCheckParameterActivatedValue");
  dto.activateDevice = plain::requireText(map, "activateDevice", where);
  dto.activateDeviceValue = plain::requireInteger(map, "activateDeviceValue", where);
  dto.commissioningTime = plain::requireText(map, "commissioningTime", where);
  // Repeats are dropped while reading, so toJson writes the shortened list and not the one from
  // the document. A missing list becomes an empty one.
  dto.beforeWriteOutputDeviceProperties =
      withoutRepeats(plain::optionalTextList(map, "beforeWriteOutputDeviceProperties", where).value_or(std::vector<std::string>{}));
  dto.beforeWriteSetDeviceValues = plain::optionalText(map, "beforeWriteSetDeviceValues", where);
  dto.configureSections = SectionDto::listFromJson(plain::optionalList(map, "configureSections", where), "section");
  dto.reviewSections = SectionDto::listFromJson(plain::optionalList(map, "reviewSections", where), "section");
  return dto;
}

// No entry is mandatory; each missing one is replaced by an empty value. Only entries of the wrong
// kind can make the read fail.
MidReportContentDefinitionDto MidReportContentDefinitionDto::fromJson(const PlainValue& map) {
  const std::string where = "MID report content definition";
  MidReportContentDefinitionDto dto;
  dto.id = plain::optionalText(map, "id", where).value_or("");
  dto.informationSections = SectionDto::listFromJson(plain::optionalList(map, "informationSections", where), "section");
  dto.additionalInformationSections =
      SectionDto::listFromJson(plain::optionalList(map, "additionalInformationSections", where), "section");
  // The fallback merges a missing mapping with an empty one, unlike valueMap in
  // ProductionFileMappingDto, which stays optional. Both are written back as {}.
  dto.parameterMapping = optionalTextPairs(map, "parameterMapping", where).value_or(TextPairs{});
  return dto;
}

MidReportTemplateDto MidReportTemplateDto::fromJson(const PlainValue& map) {
  const std::string where = "MID report template";
  MidReportTemplateDto dto;
  dto.name = plain::optionalText(map, "name", where).value_or("");
  dto.id = plain::optionalText(map, "id", where).value_or("");
  // "it" stands at position 2 of the language codes and gives the member with value 2. Without a
  // language entry the member keeps its initial value.
  if (auto language = plain::optionalWord(map, "language", midReportLanguageCodes()))
    dto.language = static_cast<MidReportLanguage>(*language);
  // Held as plain text; the matching content definition is not looked up while reading, so the
  // order of definitions and templates in the document does not matter.
  dto.contentDefinitionId = plain::optionalText(map, "contentDefinitionId", where).value_or("");
  return dto;
}

// Only the title has to be present. Missing definitions or templates give empty vectors, which a
// user of the record has to expect.
MidReportConfigurationDto MidReportConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "midReportConfiguration";
  MidReportConfigurationDto dto;
  dto.contentDefinitions =
      recordsOf<MidReportContentDefinitionDto>(plain::optionalList(map, "contentDefinitions", where), "content definition");
  dto.templates = recordsOf<MidReportTemplateDto>(plain::optionalList(map, "templates", where), "template");
  dto.templateTitle = plain::requireText(map, "templateTitle", where);
  return dto;
}

TrivexDhvDdvDto TrivexDhvDdvDto::fromJson(const PlainValue& map) {
  const std::string where = "compatible profile";
  // Values in braces are evaluated from left to right, so when both numbers are missing, dhv is
  // the one reported. The order also has to match the declaration order of the two members.
  return TrivexDhvDdvDto{plain::requireInteger(map, "dhv", where), plain::requireInteger(map, "ddv", where)};
}

// Subtitle, warning and compatible profiles may be missing; the other entries are mandatory, even
// where the list in them is empty.
TrivexWorkflowConfigurationDto TrivexWorkflowConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "Trivex workflow";
  TrivexWorkflowConfigurationDto dto;
  dto.id = plain::requireText(map, "id", where);
  dto.subtitle = TranslatedStringConverter::fromJson(plain::find(map, "subtitle"));
  dto.warning = TranslatedStringConverter::fromJson(plain::find(map, "warning"));
  // The pointer is tested here because recordsOf would turn a missing list into an empty one. That
  // keeps "no restriction given" (unset) apart from an explicit [] with no profile in it.
  if (const auto* compatible = plain::optionalList(map, "compatibleProfiles", where))
    dto.compatibleProfiles = recordsOf<TrivexDhvDdvDto>(compatible, "compatible profile");
  // A plain number here, whereas the steps of a configured workflow are a list of records.
  dto.steps = plain::requireInteger(map, "steps", where);
  dto.configurationSections = SectionDto::listFromJson(&plain::requireList(map, "configurationSections", where), "section");
  // Each entry is a map of its own with text values only. The position in the list is kept, and an
  // entry {} still takes its place as an empty list of pairs.
  for (const auto& entry : plain::requireList(map, "overrides", where))
    dto.overrides.push_back(textPairsOf(plain::requireMap(entry, "overrides entry"), "overrides entry"));
  return dto;
}

// Reads one node of a tree: an application may lead to further selections, whose applications are
// read by this same method. The recursion ends at an application without a nextSelection list or
// with an empty one, so its depth follows the nesting of the document.
TrivexApplicationDto TrivexApplicationDto::fromJson(const PlainValue& map) {
  const std::string where = "Trivex application";
  TrivexApplicationDto dto;
  dto.name = plain::requireText(map, "name", where);
  dto.workflowId = plain::optionalText(map, "workflowId", where);
  // Left unset when the entry is missing, so a final application can be told from one with an
  // empty list of selections.
  if (const auto* next = plain::optionalList(map, "nextSelection", where))
    dto.nextSelection = recordsOf<TrivexApplicationSelectionConfigurationDto>(next, "application selection");
  return dto;
}

// Compares the whole subtree, since comparing nextSelection calls the operator of the selections,
// which in turn comes back here for their applications. The fields are listed by hand, so a new
// field has to be added or differences in it go unnoticed.
bool TrivexApplicationDto::operator==(const TrivexApplicationDto& other) const {
  return name == other.name && workflowId == other.workflowId && nextSelection == other.nextSelection;
}

// The other half of the recursion with TrivexApplicationDto::fromJson. The applications list is
// mandatory at each level, but it may be empty, which also ends the descent.
TrivexApplicationSelectionConfigurationDto TrivexApplicationSelectionConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "Trivex application selection";
  TrivexApplicationSelectionConfigurationDto dto;
  dto.sectionTitle = plain::requireText(map, "sectionTitle", where);
  dto.message = TranslatedStringConverter::fromJson(plain::find(map, "message"));
  dto.applications = recordsOf<TrivexApplicationDto>(&plain::requireList(map, "applications", where), "application");
  return dto;
}

// Order counts: two selections with the same applications in a different sequence are not equal,
// because vectors compare element by element.
bool TrivexApplicationSelectionConfigurationDto::operator==(const TrivexApplicationSelectionConfigurationDto& other) const {
  return sectionTitle == other.sectionTitle && message == other.message && applications == other.applications;
}

// Both lists are mandatory. The workflowId of an application is taken over as text without being
// matched against the ids in workflows, so code that follows it has to handle an id that is not
// there.
TrivexCommissioningConfigurationDto TrivexCommissioningConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "trivexCommissioningConfiguration";
  TrivexCommissioningConfigurationDto dto;
  dto.workflows = recordsOf<TrivexWorkflowConfigurationDto>(&plain::requireList(map, "workflows", where), "Trivex workflow");
  dto.applicationSelection = recordsOf<TrivexApplicationSelectionConfigurationDto>(
      &plain::requireList(map, "applicationSelection", where), "application selection");
  return dto;
}

ProductionFileMappingDto ProductionFileMappingDto::fromJson(const PlainValue& map) {
  const std::string where = "production file mapping";
  ProductionFileMappingDto dto;
  dto.parameter = plain::requireText(map, "parameter", where);
  // The limits are texts, not numbers, so "5" and "5.0" are different values for a comparison of
  // records. Turning them into numbers is up to the code that applies them.
  dto.minValue = plain::optionalText(map, "minValue", where);
  dto.maxValue = plain::optionalText(map, "maxValue", where);
  dto.valueMap = optionalTextPairs(map, "valueMap", where);
  return dto;
}

// The mappings and both section lists are mandatory, the groups and the Rs485 entry are not. The
// mappings are a map in the document but a list of pairs in the record, with the column as the
// first part.
PreCommissioningConfigurationDto PreCommissioningConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "preCommissioningConfiguration";
  PreCommissioningConfigurationDto dto;
  const auto& mappings = requireMapAt(map, "productionFileMappings", where);
  // The key is part of the place name, so an entry that is not a map is reported with its column,
  // as in "production file mapping A" for column A.
  for (auto it = mappings.begin(); it != mappings.end(); ++it)
    dto.productionFileMappings.emplace_back(it.key(), ProductionFileMappingDto::fromJson(
                                                          plain::requireMap(it.value(), "production file mapping " + it.key())));
  // Groups are lists of texts, not of maps, so recordsOf does not fit and both levels are checked
  // by hand. [["a","b"],["c"]] gives two groups of two and one names; a flat ["a"] throws because
  // the first item is not a list.
  if (const auto* groups = plain::optionalList(map, "productionFileGroups", where)) {
    std::vector<std::vector<std::string>> all;
    for (const auto& group : *groups) {
      if (!group.is_array()) throw TypeMismatchError("Expected a list of texts in productionFileGroups, found " + kindName(group));
      std::vector<std::string> names;
      for (const auto& name : group) {
        if (!name.is_string()) throw TypeMismatchError("Expected a text in productionFileGroups, found " + kindName(name));
        names.push_back(name.get<std::string>());
      }
      all.push_back(std::move(names));
    }
    // Set only once each group has been checked. An empty outer list still sets it, with no groups
    // inside, while a missing entry leaves it unset.
    dto.productionFileGroups = std::move(all);
  }
  dto.sectionsLeft = SectionDto::listFromJson(&plain::requireList(map, "sectionsLeft", where), "section");
  dto.sectionsRight = SectionDto::listFromJson(&plain::requireList(map, "sectionsRight", where), "section");
  dto.shouldWriteRs485CommunicationParameters = plain::optionalText(map, "shouldWriteRs485CommunicationParameters", where);
  return dto;
}

// Nearly all entries are mandatory texts, read in the order of the lines, so the first missing one
// is the one reported.
ActiveVavCalibrationConfigurationDto ActiveVavCalibrationConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "activeVavCalibrationConfiguration";
  ActiveVavCalibrationConfigurationDto dto;
  dto.deltaPressureAtVolumeNominalParameter = plain::requireText(map, "deltaPressureAtVolumeNominalParameter", where);
  dto.volumeNominalParameter = plain::requireText(map, "volumeNominalParameter", where);
  dto.volumeReferenceParameter = plain::requireText(map, "volumeReferenceParameter", where);
  dto.minimalAirVolumeParameter = plain::requireText(map, "minimalAirVolumeParameter", where);
  dto.measurementsNumberParameter = plain::requireText(map, "measurementsNumberParameter", where);
  dto.measurementsFrequencyParameter = plain::requireText(map, "measurementsFrequencyParameter", where);
  dto.actualFlowParameter = plain::requireText(map, "actualFlowParameter", where);
  dto.actualPressureParameter = plain::requireText(map, "actualPressureParameter", where);
  dto.stopMotorParameter = plain::requireText(map, "stopMotorParameter", where);
  dto.stopMotorParameterValue = plain::requireInteger(map, "stopMotorParameterValue", where);
  // Passed as found to BooleanConverter instead of optionalBool; toJson uses the converter's other
  // direction, so the accepted forms are defined in one place.
  dto.calibrationWithCharacteristics = BooleanConverter::fromJson(plain::find(map, "calibrationWithCharacteristics"));
  dto.sections = SectionDto::listFromJson(&plain::requireList(map, "sections", where), "section");
  return dto;
}

// The two force control values are read as text, unlike stopMotorParameterValue above, which has
// to be an integer. The sections may be missing here and then go to listFromJson as a null
// pointer.
CalibrationConfigurationDto CalibrationConfigurationDto::fromJson(const PlainValue& map) {
  const std::string where = "calibrationConfiguration";
  CalibrationConfigurationDto dto;
  dto.updateIntervalMs = plain::requireInteger(map, "updateIntervalMs", where);
  dto.sampleNumber = plain::requireInteger(map, "sampleNumber", where);
  dto.forceControlSetValue = plain::requireText(map, "forceControlSetValue", where);
  dto.forceControlResetValue = plain::requireText(map, "forceControlResetValue", where);
  dto.parameterForceControl = plain::requireText(map, "parameterForceControl", where);
  dto.parameterWithCheckedLowerLimit = plain::requireText(map, "parameterWithCheckedLowerLimit", where);
  dto.parameterWritten = plain::requireText(map, "parameterWritten", where);
  dto.parameterSampled = plain::requireText(map, "parameterSampled", where);
  dto.sections = SectionDto::listFromJson(plain::optionalList(map, "sections", where), "section");
  return dto;
}

PlainValue ConfigurableWorkflowStepConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  // Reverses the cast in fromJson: the number of the member picks the word at that position, so
  // value 2 is written as "SUCCESS".
  map["type"] = plain::word(static_cast<size_t>(type), configurableWorkflowStepTypeWords());
  map["sections"] = plain::records(sections);
  return map;
}

PlainValue ConfigurableWorkflowConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["name"] = name;
  map["workflowTitle"] = workflowTitle;
  map["isButtonPrimary"] = isButtonPrimary;
  map["isExpectingPoweredDevice"] = isExpectingPoweredDevice;
  map["isExpectingCloudConnectivity"] = isExpectingCloudConnectivity;
  map["steps"] = plain::records(steps);
  return map;
}

PlainValue ScreenConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["identifier"] = identifier;
  map["subtitle"] = TranslatedStringConverter::toJson(subtitle);
  map["sections"] = plain::records(sections);
  return map;
}

PlainValue MidActivationConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["timerDuration"] = timerDuration;
  map["midDeviceCheckParameter"] = midDeviceCheckParameter;
  // The raw value goes back with the kind it was read with; an unset one is written through
  // orNull, so the key stays in the map.
  map["midDeviceCheckParameterIsMidDeviceValue"] = plain::orNull(midDeviceCheckParameterIsMidDeviceValue);
  map["midLockedCheckParameter"] = midLockedCheckParameter;
  map["midLockedCheckParameterActivatedValue"] = plain::orNull(midLockedCheckParameterActivatedValue);
  map["activateDevice"] = activateDevice;
  map["activateDeviceValue"] = activateDeviceValue;
  map["commissioningTime"] = commissioningTime;
  map["beforeWriteOutputDeviceProperties"] = beforeWriteOutputDeviceProperties;
  map["beforeWriteSetDeviceValues"] = plain::orNull(beforeWriteSetDeviceValues);
  map["configureSections"] = plain::records(configureSections);
  map["reviewSections"] = plain::records(reviewSections);
  return map;
}

PlainValue MidReportContentDefinitionDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["id"] = id;
  map["informationSections"] = plain::records(informationSections);
  map["additionalInformationSections"] = plain::records(additionalInformationSections);
  map["parameterMapping"] = textPairsToJson(parameterMapping);
  return map;
}

PlainValue MidReportTemplateDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["name"] = name;
  map["id"] = id;
  map["language"] = plain::word(static_cast<size_t>(language), midReportLanguageCodes());
  map["contentDefinitionId"] = contentDefinitionId;
  return map;
}

PlainValue MidReportConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["contentDefinitions"] = plain::records(contentDefinitions);
  map["templates"] = plain::records(templates);
  map["templateTitle"] = templateTitle;
  return map;
}

PlainValue TrivexDhvDdvDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["dhv"] = dhv;
  map["ddv"] = ddv;
  return map;
}

PlainValue TrivexWorkflowConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["id"] = id;
  map["subtitle"] = TranslatedStringConverter::toJson(subtitle);
  map["warning"] = TranslatedStringConverter::toJson(warning);
  // This field is optional, while configurationSections is a plain vector; both go through
  // plain::records.
  map["compatibleProfiles"] = plain::records(compatibleProfiles);
  map["steps"] = steps;
  map["configurationSections"] = plain::records(configurationSections);
  // Entries are lists of pairs without a toJson of their own, so the array is put together here.
  // It starts as an explicit array so that no overrides are written as [] and not as null.
  PlainValue perDevice = PlainValue::array();
  for (const auto& entry : overrides) perDevice.push_back(textPairsToJson(entry));
  map["overrides"] = std::move(perDevice);
  return map;
}

// Calls itself through the selections and writes the tree from the top down, as deep as it was
// read.
PlainValue TrivexApplicationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["name"] = name;
  map["workflowId"] = plain::orNull(workflowId);
  map["nextSelection"] = plain::records(nextSelection);
  return map;
}

PlainValue TrivexApplicationSelectionConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["sectionTitle"] = sectionTitle;
  map["message"] = TranslatedStringConverter::toJson(message);
  map["applications"] = plain::records(applications);
  return map;
}

PlainValue TrivexCommissioningConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["workflows"] = plain::records(workflows);
  map["applicationSelection"] = plain::records(applicationSelection);
  return map;
}

PlainValue ProductionFileMappingDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["parameter"] = parameter;
  map["minValue"] = plain::orNull(minValue);
  map["maxValue"] = plain::orNull(maxValue);
  // A default-constructed PlainValue is null, so an unset value map is written as null and an
  // empty one as {}.
  map["valueMap"] = valueMap ? textPairsToJson(*valueMap) : PlainValue();
  return map;
}

PlainValue PreCommissioningConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  PlainValue mappings = PlainValue::object();
  // Rebuilds the map from the pairs with the column as key. If the list was filled by code and
  // names a column twice, the later mapping replaces the earlier one.
  for (const auto& [column, mapping] : productionFileMappings) mappings[column] = mapping.toJson();
  map["productionFileMappings"] = std::move(mappings);
  // The nested vectors convert directly to an array of arrays, so no loop is needed here, in
  // contrast to the checked reading in fromJson.
  map["productionFileGroups"] = plain::orNull(productionFileGroups);
  map["sectionsLeft"] = plain::records(sectionsLeft);
  map["sectionsRight"] = plain::records(sectionsRight);
  map["shouldWriteRs485CommunicationParameters"] = plain::orNull(shouldWriteRs485CommunicationParameters);
  return map;
}

PlainValue ActiveVavCalibrationConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["deltaPressureAtVolumeNominalParameter"] = deltaPressureAtVolumeNominalParameter;
  map["volumeNominalParameter"] = volumeNominalParameter;
  map["volumeReferenceParameter"] = volumeReferenceParameter;
  map["minimalAirVolumeParameter"] = minimalAirVolumeParameter;
  map["measurementsNumberParameter"] = measurementsNumberParameter;
  map["measurementsFrequencyParameter"] = measurementsFrequencyParameter;
  map["actualFlowParameter"] = actualFlowParameter;
  map["actualPressureParameter"] = actualPressureParameter;
  map["stopMotorParameter"] = stopMotorParameter;
  map["stopMotorParameterValue"] = stopMotorParameterValue;
  map["calibrationWithCharacteristics"] = BooleanConverter::toJson(calibrationWithCharacteristics);
  map["sections"] = plain::records(sections);
  return map;
}

// Numbers stay numbers and the force control values stay texts, which matches the kinds fromJson
// demands for these mandatory entries.
PlainValue CalibrationConfigurationDto::toJson() const {
  PlainValue map = PlainValue::object();
  map["updateIntervalMs"] = updateIntervalMs;
  map["sampleNumber"] = sampleNumber;
  map["forceControlSetValue"] = forceControlSetValue;
  map["forceControlResetValue"] = forceControlResetValue;
  map["parameterForceControl"] = parameterForceControl;
  map["parameterWithCheckedLowerLimit"] = parameterWithCheckedLowerLimit;
  map["parameterWritten"] = parameterWritten;
  map["parameterSampled"] = parameterSampled;
  map["sections"] = plain::records(sections);
  return map;
}

}  // namespace halvex
