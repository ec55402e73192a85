/*
 * Turns the text of a production or box type file into entries, one per accepted row, with the
 * display-parameter changes and module settings each row asks for. parseEntries reads the table,
 * has ProfileRowChecker check row after row against the columns of its device type, then looks for
 * duplicates across rows. Problems are collected along the way; a single error withholds the
 * entries, while warnings travel with them. The checker keeps the columns by profile name, and
 * startFile must be called before a file's rows.
 */
#include "application/manufacturing_tool/production_file_parser.h"

#include <algorithm>
#include <map>
#include <set>

namespace halvex::manufacturing {

std::optional<ProductionFileColumns> productionFileColumnsOf(const UiProfile& uiProfile) {
  const auto& configuration = uiProfile.configurations().preCommissioningConfiguration;
  // No pre-commissioning configuration gives an empty optional, which check() turns into a row
  // that is left out; a configuration without mappings still gives columns, just none of them
  // mapped.
  if (!configuration) return std::nullopt;
  ProductionFileColumns columns;
  columns.mappings.reserve(configuration->productionFileMappings.size());
  for (const auto& [column, mapping] : configuration->productionFileMappings)
    columns.mappings.emplace_back(column, ProductionFileColumnMapping{.parameter = mapping.parameter,
                                                                      .minValue = mapping.minValue,
                                                                      .maxValue = mapping.maxValue,
                                                                      .valueMap = mapping.valueMap});
  columns.groups = configuration->productionFileGroups;
  return columns;
}

QCoro::Task<ProfileRowChecker::TypeColumns> ProfileRowChecker::columnsOfType(std::string profileName) {
  // A copy: the task library's co_return moves even from what it is given by reference.
  if (auto known = columnsByProfile_.find(profileName); known != columnsByProfile_.end())
    co_return TypeColumns(known->second);
  auto loadTask = deviceProfiles_->load(profileName);
  DeviceProfilePtr deviceProfile = co_await std::move(loadTask);
  std::optional<ProductionFileColumns> columns;
  if (deviceProfile) {
    auto uiTask = uiProfiles_->load(deviceProfile, profileName);
    UiProfile uiProfile = co_await std::move(uiTask);
    columns = columnsOf_(uiProfile);
  }
  // An empty optional is stored as well, so a type without a device profile is not loaded again
  // for its next row. If a load throws, nothing is stored.
  auto kept = std::make_shared<const std::optional<ProductionFileColumns>>(std::move(columns));
  // Stored by key after the waits: an iterator kept from the first lookup could be stale by now.
  columnsByProfile_[profileName] = kept;
  co_return kept;
}

QCoro::Task<RowValueCheck> ProfileRowChecker::check(std::string profileName, ValueMap values) {
  RowValueCheck result;
  auto columnsTask = columnsOfType(std::move(profileName));
  // Held here: another file's start may clear the checker's table while this row waits.
  const TypeColumns columns = co_await std::move(columnsTask);
  // The pointer itself is set here; what is tested is the optional behind it.
  if (!*columns) {
    result.leaveOut = true;  // no device profile, or nothing to pre-commission
    co_return result;
  }
  auto changes = DetermineDisplayParameterChangesUseCase(**columns, *executor_).execute(values);
  result.changes = std::move(changes.changes);
  result.problems = std::move(changes.exceptions);
  // There are three outcomes: problems are added to those of the value columns, settings are taken
  // over, and neither leaves the result without module settings.
  auto settings = determineCommunicationModuleSettings(values);
  if (auto* problems = std::get_if<ProductionFileProblems>(&settings))
    result.problems.insert(result.problems.end(), problems->begin(), problems->end());
  else if (auto* s = std::get_if<CommunicationModuleSettings>(&settings))
    result.communicationModuleSettings = *s;
  co_return result;
}

QCoro::Task<ManufacturingToolFileEntriesResult> ProductionFileParser::parseEntries(std::string text) {
  // A table that cannot be read ends here with its own problems, before the checker is touched.
  auto read = production_file_text::readTable(text);
  if (auto* problems = std::get_if<ProductionFileProblems>(&read)) {
    ManufacturingToolFileEntriesResult refused;
    refused.exceptions = *problems;
    co_return refused;
  }
  auto table = std::get<production_file_text::Table>(std::move(read));
  namespace H = ManufacturingToolFileHeader;
  checker_->startFile();

  ProductionFileProblems problems;
  // Whether any problem so far is an error, kept as rows go: searching all of them per row is quadratic.
  bool anyError = false;
  size_t problemsSeen = 0;
  std::vector<ManufacturingToolFileEntry> entries;
  std::vector<size_t> entryLines;
  for (const auto& row : table.rows) {
    std::map<std::string, std::string> rowMap;
    // A row shorter than the header leaves its last columns out of the map: with three headers and
    // two fields the third is absent, not empty. If a header occurs twice, the later cell wins.
    for (size_t i = 0; i < table.headers.size() && i < row.fields.size(); ++i) rowMap[table.headers[i]] = row.fields[i];
    // The row's problems name it by its "ID", when it has one.
    const auto idOf = rowMap.find(H::id);
    const std::vector<std::string> rowId{idOf == rowMap.end() ? std::string() : idOf->second};
    const auto inThisRow = [&rowId](ProductionFileProblem p) {
      // When alsoInRows gives nothing back, the problem is kept as it was.
      auto named = p->alsoInRows(rowId);
      return named ? named : p;
    };
    bool reachesMandatory = true;
    for (const auto& column : H::getRequiredHeaderNames()) {
      auto it = rowMap.find(column);
      if (it == rowMap.end() || it->second.empty())
        problems.push_back(inThisRow(problem<ManufacturingToolFileMandatoryValueMissingException>(column)));
      // An absent column and an empty cell are both reported, but just the absent one ends the
      // row; a row with an empty cell is still checked, so its other problems show too.
      if (it == rowMap.end()) reachesMandatory = false;
    }
    if (!reachesMandatory) continue;

    // This reference stays valid although rowMap[...] below may insert keys, because std::map does
    // not move its elements.
    const std::string& halvexString = rowMap[H::halvexString];
    ValueMap values;
    for (size_t i = 0; i < table.headers.size() && i < row.fields.size(); ++i) {
      const std::string& name = table.headers[i];
      // Columns without a name and the standard ones are not device values, so they are kept from
      // the checker.
      if (name.empty() || H::isStandard(name)) continue;
      values.emplace_back(name, row.fields[i]);
    }
    std::string profileName = range_.profileNameFor(halvexString);
    auto checkTask = checker_->check(profileName, values);
    RowValueCheck check = co_await std::move(checkTask);
    if (check.leaveOut) continue;
    for (const auto& p : check.problems) problems.push_back(inThisRow(p));
    // Catches up on problems added since the last count, including those of earlier rows that were
    // skipped before reaching this line. If two such rows added one problem each, problemsSeen
    // goes from 0 past both here.
    for (; problemsSeen < problems.size(); ++problemsSeen) anyError = anyError || !problems[problemsSeen]->isWarning();
    // After the first error no more entries are built, as the result would drop them, but later
    // rows are still checked for their problems.
    if (anyError) continue;

    auto optional = [&](const char* column) -> std::optional<std::string> {
      auto it = rowMap.find(column);
      return it == rowMap.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    ManufacturingToolFileEntry entry;
    // An absent ID or comment column becomes an empty text here, whereas the columns read through
    // optional() keep the difference between absent and empty.
    entry.id = rowMap[H::id];
    entry.comment = rowMap[H::comment];
    entry.comment1 = optional(H::comment1);
    entry.comment2 = optional(H::comment2);
    entry.comment3 = optional(H::comment3);
    entry.halvexString = halvexString;
    for (const auto& [name, cell] : values) entry.values.push_back(cell);
    entry.serialNumber = optional(H::serialNumber);
    entry.displayParameterChanges = std::move(check.changes);
    entry.communicationModuleSettings = check.communicationModuleSettings;
    entry.workflows = range_.workflowsFor(halvexString);
    entries.push_back(std::move(entry));
    // Grows in step with entries, so the same index gives an entry and its line in the file; rows
    // left out appear in neither.
    entryLines.push_back(row.line);
  }
  std::set<std::string> ids;
  for (const auto& e : entries) {
    if (!ids.insert(e.id).second) {
      problems.push_back(problem<ManufacturingToolFileDuplicateIdsException>());
      // One problem stands for the whole file, however many IDs repeat.
      break;
    }
  }
  // One serial number on two rows would make two devices one: the file is refused, naming the rows.
  std::map<std::string, std::vector<std::string>> rowsOfSerial;
  // The map sorts by serial number, so this list keeps the order of first appearance. Serials B,
  // A, B on rows 1, 2, 3 give the order B, A and one problem, for B, naming rows 1 and 3.
  std::vector<std::string> serialsInOrder;
  for (const auto& e : entries) {
    if (!e.isConfigured()) continue;
    auto& rows = rowsOfSerial[*e.serialNumber];
    // The lookup above creates an empty list for a new serial number, which is how its first
    // appearance is recognised.
    if (rows.empty()) serialsInOrder.push_back(*e.serialNumber);
    rows.push_back(e.id);
  }
  for (const auto& serial : serialsInOrder)
    if (const auto& rows = rowsOfSerial[serial]; rows.size() > 1)
      problems.push_back(problem<ManufacturingToolFileDuplicateSerialNumberException>(serial)->alsoInRows(rows));
  ManufacturingToolFileEntriesResult result;
  result.exceptions = withoutRepeats(problems);
  // With an error the result carries the problems alone; callers see the refusal by the entries
  // being unset.
  if (hasError(result.exceptions)) co_return result;
  result.headers = table.headers;
  table.source.entryLines = std::move(entryLines);
  result.source = std::move(table.source);
  result.entries = std::move(entries);
  co_return result;
}

QCoro::Task<ProductionFileResult> ProductionFileParser::parseProductionFile(std::string path, std::string text) {
  // text is passed as a copy, because the workflows are read from it again after the parse.
  auto parseTask = parseEntries(text);
  auto entries = co_await std::move(parseTask);
  ProductionFileResult result;
  result.exceptions = entries.exceptions;
  // Warnings were copied above and stay beside the file; an error leaves productionFile unset.
  if (entries.entries)
    result.productionFile.emplace(std::move(path), std::move(entries.headers), std::move(*entries.entries),
                                  getWorkflowsFromFileContent(text), std::move(entries.source));
  co_return result;
}

QCoro::Task<BoxTypeFileResult> ProductionFileParser::parseBoxTypeFile(std::string path, std::string text) {
  auto parseTask = parseEntries(text);
  auto entries = co_await std::move(parseTask);
  BoxTypeFileResult result;
  result.exceptions = entries.exceptions;
  // Unlike a production file, a box type file is built without workflows read from the text.
  if (entries.entries)
    result.boxTypeFile.emplace(std::move(path), std::move(entries.headers), std::move(*entries.entries),
                               std::move(entries.source));
  co_return result;
}

}  // namespace halvex::manufacturing
