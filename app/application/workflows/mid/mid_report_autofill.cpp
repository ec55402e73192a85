/*
 * Remembers form entries per section, in memory_ for use and as JSON text in the settings for
 * later runs. The table of sections drives loading, saving and filling: it says which screen a
 * section belongs to and which parameter names its records. Loading replaces a section's records
 * in memory_, while saving puts one record there and then merges it into the stored text.
 * Suggestions and filling read memory_ alone, so a section has to be loaded or saved before it
 * offers anything.
 */
#include "application/workflows/mid/mid_report_autofill.h"

#include <nlohmann/json.hpp>

namespace halvex::mid {

const std::vector<AutofillSection>& autofillSections() {
  // Each key parameter belongs to one section, which lets the filling stop at the first match.
  static const std::vector<AutofillSection> sections{
      {"label_Client", "PropertyOwnerName", InformationScreen::information},
      {"label_InstallationLocation", "InstallationLocationStreet", InformationScreen::information},
      {"label_YourInformation", "CommissionerFirstName", InformationScreen::additionalInformation},
  };
  return sections;
}

// Sections without a title are passed over. The result points into the definition, so it is valid
// only as long as that object lives unchanged.
const SectionUiModel* findAutofillSection(const MidReportContentDefinitionUiModel& definition, const std::string& sectionKey) {
  for (const auto* list : {&definition.informationSections, &definition.additionalInformationSections})
    for (const auto& section : *list)
      if (section.title && section.title->name == sectionKey) return &section;
  return nullptr;
}

namespace {

// The English text a parameter shows; records and their keys are kept in it.
std::string displayedText(const DisplayParameterUiModel& model) {
  if (!model.hasValue()) return "";
  if (const auto* translated = std::get_if<TranslatedString>(&model.value)) return translated->en;
  return textForm(model.value);
}

std::string records(size_t count) { return std::to_string(count) + (count == 1 ? " record" : " records"); }

}  // namespace

MidReportAutofill::MidReportAutofill(std::shared_ptr<storage::SecureLocalSettings> settings, logging::LoggerPtr logger)
    : settings_(std::move(settings)), logger_(std::move(logger)) {}

QCoro::Task<void> MidReportAutofill::loadInformationStateSectionsCache(InformationScreen screen,
                                                                       MidReportContentDefinitionUiModel definition) {
  if (screen == InformationScreen::other) co_return;
  for (const auto& section : autofillSections()) {
    if (section.screen != screen) continue;
    // Sections are awaited one after another; the information screen loads label_Client and then
    // label_InstallationLocation.
    co_await loadSection(section, definition);
  }
}

QCoro::Task<void> MidReportAutofill::saveInformationState(InformationScreen screen,
                                                          MidReportContentDefinitionUiModel definition) {
  if (screen == InformationScreen::other) co_return;
  for (const auto& section : autofillSections()) {
    if (section.screen != screen) continue;
    co_await saveSection(section, definition);
  }
}

// Both arguments are taken by value because the coroutine may suspend while reading; the copies in
// its frame keep the model pointer below valid.
QCoro::Task<void> MidReportAutofill::loadSection(AutofillSection section, MidReportContentDefinitionUiModel definition) {
  std::map<std::string, Record> loaded;
  nlohmann::json stored = nlohmann::json::object();
  try {
    auto read = settings_->tryGetString(section.sectionKey);
    const auto text = co_await std::move(read);
    if (text) {
      const auto decoded = nlohmann::json::parse(*text);
      // The stored text repeats the section key around its records: {"label_Client": {key value:
      // {parameter name: text}}}. The contains() test must come first, since operator[] on a const
      // JSON object requires the key to exist.
      if (!decoded.is_object() || !decoded.contains(section.sectionKey) || !decoded[section.sectionKey].is_object())
        throw std::runtime_error("no member " + section.sectionKey);
      stored = decoded[section.sectionKey];
    }
  } catch (const nlohmann::json::exception&) {
    // The parser's message quotes the stored text; only the kind of failure is logged.
    logger_->error("Error loading: {Section} is not readable JSON", {section.sectionKey});
    stored = nlohmann::json::object();
  } catch (const std::exception& e) {
    // JSON exceptions derive from std::exception, so their handler has to stand first; in the
    // other order the parser's message with the stored text would reach the log.
    logger_->error("Error loading: {Reason}", {e.what()});
    stored = nlohmann::json::object();
  }
  const auto* model = findAutofillSection(definition, section.sectionKey);
  for (const auto& [keyValue, record] : stored.items()) {
    Record filled;
    // When the definition lacks the section, the key values are still kept, with empty records:
    // they can be suggested but fill nothing.
    if (model && record.is_object()) {
      for (const auto& parameter : model->parameters) {
        const auto& name = parameter.displayParameter.name;
        // The key parameter's value is already the name of the record. Names the form does not
        // have and entries that are not strings are dropped as well.
        if (name == section.keyParameter) continue;
        if (auto it = record.find(name); it != record.end() && it->is_string()) filled[name] = it->get<std::string>();
      }
    }
    loaded[keyValue] = std::move(filled);
  }
  logger_->info("Load Autofill Options: {Section}, {Count}", {section.sectionKey, records(loaded.size())});
  // This also runs after a failed read, and then the section is present but empty.
  // getAutofillForSection() answers with an empty map in that case and not with none.
  memory_[section.sectionKey] = std::move(loaded);
}

QCoro::Task<void> MidReportAutofill::saveSection(AutofillSection section, MidReportContentDefinitionUiModel definition) {
  const auto* model = findAutofillSection(definition, section.sectionKey);
  if (!model) co_return;
  // Points into this coroutine's own copy of the definition, so it survives the suspensions below
  // and can be compared by address.
  const DisplayParameterUiModel* key = nullptr;
  for (const auto& parameter : model->parameters)
    if (parameter.displayParameter.name == section.keyParameter) key = &parameter;
  if (!key) co_return;
  const std::string keyValue = displayedText(*key);
  // An empty key names no record: it would only be offered as an empty suggestion.
  if (keyValue.empty()) co_return;
  Record record;
  for (const auto& parameter : model->parameters)
    if (&parameter != key) record[parameter.displayParameter.name] = displayedText(parameter);
  // Memory is updated before the settings, so the record can be offered in this run even if
  // storing it fails. An earlier record with the same key value is replaced.
  memory_[section.sectionKey][keyValue] = record;

  try {
    auto read = settings_->tryGetString(section.sectionKey);
    const auto text = co_await std::move(read);
    nlohmann::json entry;
    if (!text) {
      // The library reads a braced list of name and value pairs as an object, so this yields the
      // section object holding a single record.
      entry = nlohmann::json{{section.sectionKey, nlohmann::json{{keyValue, record}}}};
    } else {
      // Text that cannot be parsed throws here, before setString(), and so the stored entry stays
      // as it was.
      entry = nlohmann::json::parse(*text);
      // Other records of the section are kept; just the one under this key value is added or
      // replaced.
      if (entry.is_object() && entry.contains(section.sectionKey) && entry[section.sectionKey].is_object())
        entry[section.sectionKey][keyValue] = record;
    }
    const size_t count = entry.is_object() && entry.contains(section.sectionKey) ? entry[section.sectionKey].size() : 0;
    logger_->info("Save Autofill Options: {Section}, {Count}", {section.sectionKey, records(count)});
    auto write = settings_->setString(section.sectionKey, entry.dump());
    co_await std::move(write);
  } catch (const nlohmann::json::exception&) {
    logger_->error("Error saving: {Section} is not readable JSON", {section.sectionKey});
  } catch (const std::exception& e) {
    logger_->error("Error saving: {Reason}", {e.what()});
  }
}

std::optional<std::map<std::string, std::string>> MidReportAutofill::getAutofillForSection(const std::string& sectionKey) const {
  auto it = memory_.find(sectionKey);
  if (it == memory_.end()) return std::nullopt;
  std::map<std::string, std::string> keys;
  // Key and value are the same text because a record's name is also what the user picks.
  for (const auto& [keyValue, record] : it->second) keys[keyValue] = keyValue;
  return keys;
}

// An unknown parameter, a section not in memory, a value without a record or a missing form
// section ends this without a call. The change action runs while the loops walk the stored record
// and the form's parameters, so it must not replace either of them.
void MidReportAutofill::fillDisplayParametersForInformationState(const ChangeAction& change, const std::string& parameterName,
                                                                 const std::string& newValue,
                                                                 const MidReportContentDefinitionUiModel& definition) const {
  for (const auto& section : autofillSections()) {
    if (section.keyParameter != parameterName) continue;
    auto stored = memory_.find(section.sectionKey);
    if (stored == memory_.end()) return;
    auto record = stored->second.find(newValue);
    if (record == stored->second.end()) return;
    const auto* model = findAutofillSection(definition, section.sectionKey);
    if (!model) return;
    for (const auto& [name, text] : record->second)
      for (const auto& parameter : model->parameters)
        if (parameter.displayParameter.name == name) change(parameter.displayParameter, text);
    return;
  }
}

}  // namespace halvex::mid
