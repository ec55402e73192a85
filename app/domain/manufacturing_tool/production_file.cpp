/*
 * Turns the text of a production or box-type file into a table, keeps its rows as entries and
 * writes them back with as little change as possible. splitLines keeps the lines, and readTable
 * checks the header and picks the data rows. The line index of each row has to reach
 * FileSource::entryLines, because write uses it to find the line an entry came from. With such a
 * source only changed cells are replaced; without one the text is laid out afresh in a fixed
 * column order. ProductionFile adds the workflows line, and BoxTypeFile copies one template row
 * into a new production file.
 */
#include "domain/manufacturing_tool/production_file.h"

#include "domain/manufacturing_tool/number_text.h"
#include "domain/workflows/workflow.h"

#include <algorithm>
#include <map>
#include <set>

namespace halvex::manufacturing {

// Reading and writing the workflows line both walk this list, which fixes their order. A new enum
// member missing here would be neither recognised in a file nor written to one.
const std::vector<ManufacturingToolWorkflow>& allManufacturingToolWorkflows() {
  static const std::vector<ManufacturingToolWorkflow> all{
      ManufacturingToolWorkflow::preCommissioning, ManufacturingToolWorkflow::vavCalibration,
      ManufacturingToolWorkflow::angleCorrection, ManufacturingToolWorkflow::printLabel};
  return all;
}

// These names are file format: ProductionFile::textForm writes them and
// getWorkflowsFromFileContent searches for them, so a renamed one is no longer found in files
// already written.
std::string memberName(ManufacturingToolWorkflow workflow) {
  switch (workflow) {
    case ManufacturingToolWorkflow::preCommissioning: return "preCommissioning";
    case ManufacturingToolWorkflow::vavCalibration: return "vavCalibration";
    case ManufacturingToolWorkflow::angleCorrection: return "angleCorrection";
    case ManufacturingToolWorkflow::printLabel: return "printLabel";
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // about a member without a case.
  return {};
}

// The inner calls take a Workflow, so they pick the overload for that type and do not recurse.
std::string workflowId(ManufacturingToolWorkflow workflow) {
  switch (workflow) {
    case ManufacturingToolWorkflow::preCommissioning: return workflowId(Workflow::preCommissioning);
    case ManufacturingToolWorkflow::vavCalibration: return workflowId(Workflow::vavCalibration);
    case ManufacturingToolWorkflow::angleCorrection: return workflowId(Workflow::angleCorrection);
    case ManufacturingToolWorkflow::printLabel: return workflowId(Workflow::printLabel);
  }
  return {};
}

std::string_view getName(ManufacturingToolWorkflow workflow, const l10n::AppLocalizations& t) {
  switch (workflow) {
    case ManufacturingToolWorkflow::preCommissioning: return t.preCommissioning();
    case ManufacturingToolWorkflow::vavCalibration: return t.activeVavCalibration();
    case ManufacturingToolWorkflow::angleCorrection: return t.angleCorrection();
    case ManufacturingToolWorkflow::printLabel: return t.printLabel();
  }
  return {};
}

// Pre-commissioning and angle correction share the general text through the default case, as would
// a new member.
std::string_view getWritingText(ManufacturingToolWorkflow workflow, const l10n::AppLocalizations& t) {
  switch (workflow) {
    case ManufacturingToolWorkflow::vavCalibration: return t.calibrationOngoing();
    case ManufacturingToolWorkflow::printLabel: return t.printing();
    default: return t.writingSettings();
  }
}

namespace production_file_text {

namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

std::string trim(std::string_view text) { return trimmedText(text); }

// The result has at least one line, even for empty text. "a\nb\n" gives "a", "b" and "", and that
// last empty line is what lets write restore the final line end by putting "\n" between lines
// only.
FileSource splitLines(std::string_view text) {
  FileSource source;
  // The mark is remembered for writing and removed from the text; left in, it would become part of
  // the first line and hide a "WORKFLOWS" or "//" at its start.
  if (text.starts_with(kByteOrderMark)) {
    source.byteOrderMark = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      source.lines.emplace_back(text.substr(start));
      break;
    }
    source.lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return source;
}

// Only a line that starts with "//" is a comment: a data row with "//" inside a value is data.
bool isCommentLine(std::string_view line) { return trim(line).starts_with("//"); }

// Checks the form only, not whether the number fits a type. "-12" and "0x1F" pass; "", "+", "0x"
// and "-0x1F" do not, since a sign is accepted only before decimal digits.
bool isIntegerField(std::string_view field) {
  std::string t = trim(field);
  if (t.starts_with("0x") || t.starts_with("0X")) {
    std::string_view digits = std::string_view(t).substr(2);
    // The cast matters because std::isxdigit is undefined for negative values, which a plain char
    // above 0x7F can have.
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  }
  std::string_view digits = t;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty fields keep their place, so positions match the header: "a\t\tb" gives "a", "" and "b". An
// empty line gives one empty field.
std::vector<std::string> splitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    fields.push_back(trim(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start)));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

// Works in stages and returns at the first one that fails, so the problems in one result belong to
// the same stage. A user with a missing column and a duplicate one sees the missing column first.
std::variant<Table, ProductionFileProblems> readTable(std::string_view text) {
  Table table;
  table.source = splitLines(text);
  const auto& lines = table.source.lines;
  std::optional<size_t> header;
  // The first line outside comments that contains one of the three words anywhere is taken as the
  // header. This is a case-sensitive substring test; whether the columns really exist is checked
  // afterwards on the split fields.
  for (size_t i = 0; i < lines.size() && !header; ++i) {
    if (isCommentLine(lines[i])) continue;
    const std::string& l = lines[i];
    if (l.find("ID") != std::string::npos || l.find("COMMENT") != std::string::npos ||
        l.find("HALVEXSTRING") != std::string::npos)
      header = i;
  }
  if (!header) return ProductionFileProblems{problem<ManufacturingToolFileHeaderRowMissingException>()};
  table.source.headerLine = *header;
  table.headers = splitFields(lines[*header]);

  ProductionFileProblems problems;
  // Every missing column is collected, so that the user can mend them together.
  for (const auto& required : ManufacturingToolFileHeader::getRequiredHeaderNames())
    if (std::find(table.headers.begin(), table.headers.end(), required) == table.headers.end())
      problems.push_back(problem<ManufacturingToolFileRequiredColumnMissingException>(required));
  if (!problems.empty()) return problems;
  // Columns without a name may repeat and are not counted. The reported set keeps a name that
  // occurs three times from being listed twice, and the problems follow header order.
  std::map<std::string, int> counts;
  for (const auto& name : table.headers)
    if (!name.empty()) ++counts[name];
  std::set<std::string> reported;
  for (const auto& name : table.headers)
    if (!name.empty() && counts[name] > 1 && reported.insert(name).second)
      problems.push_back(problem<ManufacturingToolFileDuplicateColumnException>(name));
  if (!problems.empty()) return problems;

  // Blank lines, comments and lines whose first field is not a whole number are passed over
  // without a problem. They stay in source.lines, so writing keeps them.
  for (size_t i = *header + 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (trim(l).empty() || isCommentLine(l)) continue;
    // Without a TAB, find returns npos and substr takes the whole line as the first field.
    std::string_view first = std::string_view(l).substr(0, l.find('\t'));
    if (!isIntegerField(first)) continue;
    // i is the index into source.lines, not a count of rows; it leads from a row back to its line.
    table.rows.push_back(DataRow{i, splitFields(l)});
  }
  if (table.rows.empty()) return ProductionFileProblems{problem<ManufacturingToolFileDataRowsMissingException>()};
  return table;
}

}  // namespace production_file_text

// Only the first uncommented line that begins with "WORKFLOWS", without blanks before it, is
// considered. Names are found as substrings, so separators do not matter:
// "WORKFLOWS:printLabel,preCommissioning" gives preCommissioning, then printLabel.
std::vector<ManufacturingToolWorkflow> getWorkflowsFromFileContent(std::string_view text) {
  auto source = production_file_text::splitLines(text);
  for (const auto& line : source.lines) {
    if (production_file_text::isCommentLine(line) || !line.starts_with("WORKFLOWS")) continue;
    std::vector<ManufacturingToolWorkflow> found;
    for (auto w : allManufacturingToolWorkflows())
      if (line.find(memberName(w)) != std::string::npos) found.push_back(w);
    if (!found.empty()) return found;
    break;
  }
  return {ManufacturingToolWorkflow::preCommissioning};
}

namespace ManufacturingToolFileHeader {
const std::vector<std::string>& getNames() {
  static const std::vector<std::string> names{id, comment, comment1, comment2, comment3, halvexString, serialNumber};
  return names;
}
const std::vector<std::string>& getRequiredHeaderNames() {
  static const std::vector<std::string> names{id, comment, halvexString};
  return names;
}
bool isStandard(const std::string& column) {
  const auto& n = getNames();
  return std::find(n.begin(), n.end(), column) != n.end();
}
}  // namespace ManufacturingToolFileHeader

namespace ManufacturingToolFileRs485Header {
const std::vector<std::string>& getNames() {
  static const std::vector<std::string> names{busProtocol, address,        baudrate,  terminatingResistor,
                                              setpoint,    instanceNumber, maxMaster, parity};
  return names;
}
bool contains(const std::string& column) {
  const auto& n = getNames();
  return std::find(n.begin(), n.end(), column) != n.end();
}
}  // namespace ManufacturingToolFileRs485Header

// Built on the first call and shared from then on. The order of the families counts, because
// familyOf takes the first match.
const ProductRange& ProductRange::standard() {
  // The VAV compact controllers are pre-commissioned and calibrated with their delivered profile.
  // The demo line (scripts/run) has a simulated one, simulated actuators that carry the range's
  // angle-correction memory, and a simulated heat meter, whose NFC identification lets its run's
  // data go to the cloud.
  static const ProductRange range{
      {{"VAVC", "PROFILE_DDV_01_000002", "actuator_vav_compact"},
       {"LDR", "PROFILE_DDV_04_3E0029", "actuator_Lumdrift"},
       {"LDP", "PROFILE_DDV_04_3E0029", "actuator_Lumdrift_PoE"},
       {"Simulated VAV compact", "PROFILE_DDV_01_000002", "actuator_vav_compact"},
       {"Simulated heat meter", "PROFILE_DDV_03_000210", "heat_meter"}},
      "PROFILE_DDV_01_000001",
      "actuator_vav",
      {"VAVC24-MOD", "VAVC24-BAC", "VAVC24-QV", "Simulated actuator", "Simulated VAV compact"}};
  return range;
}

// Returns the first family whose code occurs anywhere in the designation, so a more specific code
// has to stand before a shorter one it contains. "VAVC24-MOD" finds "VAVC". The pointer refers
// into families and is valid only as long as that vector is unchanged.
const ProductRange::Family* ProductRange::familyOf(const std::string& halvexString) const {
  for (const auto& f : families)
    if (halvexString.find(f.code) != std::string::npos) return &f;
  return nullptr;
}
std::string ProductRange::profileNameFor(const std::string& halvexString) const {
  const Family* f = familyOf(halvexString);
  return f ? f->profileName : fallbackProfileName;
}
std::string ProductRange::imageNameFor(const std::string& halvexString) const {
  const Family* f = familyOf(halvexString);
  return f ? f->imageName : fallbackImageName;
}
// Compares whole designations here, unlike familyOf: "VAVC24-MOD" gets four workflows, while
// "VAVC24" gets only pre-commissioning and label printing. The push order is the order of
// execution.
std::vector<ManufacturingToolWorkflow> ProductRange::workflowsFor(const std::string& halvexString) const {
  std::vector<ManufacturingToolWorkflow> w{ManufacturingToolWorkflow::preCommissioning};
  if (std::find(calibrationAndAngleCorrectionModels.begin(), calibrationAndAngleCorrectionModels.end(),
                halvexString) != calibrationAndAngleCorrectionModels.end()) {
    w.push_back(ManufacturingToolWorkflow::vavCalibration);
    w.push_back(ManufacturingToolWorkflow::angleCorrection);
  }
  w.push_back(ManufacturingToolWorkflow::printLabel);
  return w;
}

ManufacturingToolFileEntry ManufacturingToolFileEntry::withId(std::string newId) const {
  auto copy = *this;
  copy.id = std::move(newId);
  return copy;
}
// A serial number marks the row as configured, so an earlier failure no longer applies.
// withoutSerialNumber leaves the failure as it is.
ManufacturingToolFileEntry ManufacturingToolFileEntry::withSerialNumber(std::string newSerialNumber) const {
  auto copy = *this;
  copy.serialNumber = std::move(newSerialNumber);
  copy.failure.reset();  // done now
  return copy;
}
ManufacturingToolFileEntry ManufacturingToolFileEntry::withoutSerialNumber() const {
  auto copy = *this;
  copy.serialNumber.reset();
  return copy;
}
std::string ManufacturingToolFileEntry::deviceImageName(const ProductRange& range) const {
  return range.imageNameFor(halvexString);
}
// Written out by hand, so a new field takes part in comparison only once it is added here.
bool ManufacturingToolFileEntry::operator==(const ManufacturingToolFileEntry& o) const {
  return id == o.id && comment == o.comment && comment1 == o.comment1 && comment2 == o.comment2 &&
         comment3 == o.comment3 && halvexString == o.halvexString && values == o.values &&
         serialNumber == o.serialNumber && displayParameterChanges == o.displayParameterChanges &&
         workflows == o.workflows && failure == o.failure;
}

// The pointer refers into the given vector, so the caller must keep that vector alive and
// unchanged while using it.
const ManufacturingToolFileEntry* currentEntry(const std::vector<ManufacturingToolFileEntry>& entries) {
  for (const auto& e : entries)
    if (!e.isConfigured()) return &e;
  return entries.empty() ? nullptr : &entries.back();
}

ManufacturingToolFile::ManufacturingToolFile(std::string path, std::vector<std::string> headers,
                                             std::vector<ManufacturingToolFileEntry> entries,
                                             std::optional<FileSource> source)
    : path_(std::move(path)), headers_(std::move(headers)), entries_(std::move(entries)), source_(std::move(source)) {
  // write looks up a line for each entry by the same index, so a source with another number of
  // lines than entries is dropped and the fixed layout is used instead.
  if (source_ && source_->entryLines.size() != entries_.size()) source_.reset();
}

// A path containing "/" is cut at its last "/", any other at its last "\\"; a path with no
// separator is returned whole.
std::string ManufacturingToolFile::name() const {
  size_t slash = path_.find_last_of(path_.find('/') != std::string::npos ? "/" : "\\");
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

// Headers and source are left out, so two files with equal paths and entries are equal even if
// their kept text differs.
bool ManufacturingToolFile::operator==(const ManufacturingToolFile& other) const {
  return path_ == other.path_ && entries_ == other.entries_;
}

std::string ManufacturingToolFile::textForm() const { return write(std::nullopt); }

namespace {

// The reverse of rawFields: joining the fields of an untouched line and adding its line end gives
// back the same bytes.
std::string joinTabs(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += '\t';
    out += fields[i];
  }
  return out;
}

// Splits a kept line at TAB without trimming, the "\r" of its line end apart.
std::vector<std::string> rawFields(const std::string& line, std::string& lineEnd) {
  std::string body = line;
  lineEnd.clear();
  if (!body.empty() && body.back() == '\r') {
    body.pop_back();
    lineEnd = "\r";
  }
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t tab = body.find('\t', start);
    fields.push_back(body.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

// Optional comments take a field only when set, so the entries must have them set just where the
// header has the columns. Id "1", comment "A", designation "X", value "5" and serial number "S1"
// give "1\tA\tX\t5\tS1"; without the serial number the row ends in a TAB, its empty slot.
void writeEntryFixedOrder(std::string& out, const ManufacturingToolFileEntry& e) {
  out += e.id + "\t" + e.comment + "\t";
  for (const auto* c : {&e.comment1, &e.comment2, &e.comment3})
    if (*c) out += **c + "\t";
  out += e.halvexString + "\t";
  for (const auto& v : e.values) out += v + "\t";
  if (e.serialNumber && !e.serialNumber->empty()) out += *e.serialNumber;
  out += "\n";
}

}  // namespace

// With a source, works on a copy of the kept lines: changed id and serial number cells first, then
// the header if a column was added, and last the joined text with the workflows line. The other
// fields of an entry are not compared or written on this path.
std::string ManufacturingToolFile::write(const std::optional<std::string>& workflowsLine) const {
  if (!source_) {
    std::string out;
    if (workflowsLine) out += *workflowsLine + "\n";
    out += joinTabs(headers_) + "\n";
    for (const auto& e : entries_) writeEntryFixedOrder(out, e);
    return out;
  }
  // Only the fields the records changed are rewritten, each found by its column name.
  std::vector<std::string> lines = source_->lines;
  std::string headerEnd;
  std::vector<std::string> headerFields = rawFields(lines[source_->headerLine], headerEnd);
  // Searches headerFields by reference, so a serial number column added for one entry is found for
  // the next and is not added twice.
  auto columnOf = [&](const std::string& name) -> std::optional<size_t> {
    for (size_t i = 0; i < headerFields.size(); ++i)
      if (production_file_text::trim(headerFields[i]) == name) return i;
    return std::nullopt;
  };
  bool headerChanged = false;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const auto& entry = entries_[i];
    std::string lineEnd;
    std::vector<std::string> fields = rawFields(lines[source_->entryLines[i]], lineEnd);
    bool changed = false;
    // A row shorter than the header is filled with empty fields up to the column.
    auto setField = [&](size_t column, const std::string& value) {
      if (fields.size() <= column) fields.resize(column + 1);
      fields[column] = value;
      changed = true;
    };
    auto current = [&](size_t column) {
      return column < fields.size() ? production_file_text::trim(fields[column]) : std::string();
    };
    // current trims, so a cell that differs from the record only in blanks around it is left
    // untouched.
    if (auto c = columnOf(ManufacturingToolFileHeader::id); c && current(*c) != entry.id) setField(*c, entry.id);
    std::string serial = entry.serialNumber.value_or("");
    auto serialColumn = columnOf(ManufacturingToolFileHeader::serialNumber);
    if (!serialColumn && !serial.empty()) {
      // A file without the column gets it, so that the number is read back next time; it goes
      // past every field any line holds, so that no field already there becomes a serial number.
      size_t column = headerFields.size();
      // Takes the longest line after the header, comments and skipped rows included. With four
      // header fields and a row holding six, column becomes 6: the header gets two nameless fields
      // and SERIAL_NUMBER as its seventh.
      for (size_t l = source_->headerLine + 1; l < lines.size(); ++l) {
        std::string ignored;
        auto held = rawFields(lines[l], ignored);
        // Empty fields at the end of a line hold nothing: a row ending in a TAB keeps its slot.
        while (!held.empty() && production_file_text::trim(held.back()).empty()) held.pop_back();
        column = std::max(column, held.size());
      }
      headerFields.resize(column);
      headerFields.push_back(ManufacturingToolFileHeader::serialNumber);
      headerChanged = true;
      serialColumn = column;
    }
    // An entry without a serial number empties a filled cell; a row that does not reach the column
    // already reads as empty and stays short.
    if (serialColumn && current(*serialColumn) != serial) setField(*serialColumn, serial);
    // Untouched lines are not joined again; a changed one gets its own "\r" back, so mixed line
    // ends survive.
    if (changed) lines[source_->entryLines[i]] = joinTabs(fields) + lineEnd;
  }
  if (headerChanged) lines[source_->headerLine] = joinTabs(headerFields) + headerEnd;

  std::string out = source_->byteOrderMark ? "\xEF\xBB\xBF" : "";
  // Without a workflows line to write this starts as true, so one already in the file is copied
  // unchanged.
  bool workflowsWritten = !workflowsLine.has_value();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Replaces the first uncommented "WORKFLOWS" line, the same one getWorkflowsFromFileContent
    // reads, and keeps its "\r"; later ones are copied as they are.
    if (!workflowsWritten && !production_file_text::isCommentLine(line) && line.starts_with("WORKFLOWS")) {
      out += *workflowsLine + (line.ends_with('\r') ? "\r" : "");
      workflowsWritten = true;
    } else {
      out += line;
    }
    if (i + 1 < lines.size()) out += '\n';
  }
  // The file had no such line, so it goes to the top, but after the byte-order mark, which has to
  // remain the first bytes of the text.
  if (!workflowsWritten) {
    std::string prefix = source_->byteOrderMark ? "\xEF\xBB\xBF" : "";
    out = prefix + *workflowsLine + "\n" + out.substr(prefix.size());
  }
  return out;
}

ProductionFile::ProductionFile(std::string path, std::vector<std::string> headers,
                               std::vector<ManufacturingToolFileEntry> entries,
                               std::vector<ManufacturingToolWorkflow> workflows, std::optional<FileSource> source)
    : ManufacturingToolFile(std::move(path), std::move(headers), std::move(entries), std::move(source)),
      workflows_(std::move(workflows)) {}

// True as soon as one entry has a serial number, even when all of them do.
bool ProductionFile::isWip() const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const auto& e) { return e.serialNumber && !e.serialNumber->empty(); });
}

// An absent argument keeps the present value. The source goes along, and the constructor drops it
// if the new entries differ in number; with equal numbers, entries must stay in the order of their
// lines.
ProductionFile ProductionFile::copyWith(std::optional<std::vector<ManufacturingToolFileEntry>> entries,
                                        std::optional<std::vector<ManufacturingToolWorkflow>> workflows) const {
  return ProductionFile(path_, headers_, entries ? std::move(*entries) : entries_,
                        workflows ? std::move(*workflows) : workflows_, source_);
}

// Hides the base function and does not override it: a call through a ManufacturingToolFile
// reference gives the text without a new workflows line.
std::string ProductionFile::textForm() const {
  // The names in member order, whatever order they were chosen or read in.
  std::string line = "WORKFLOWS:";
  bool first = true;
  for (auto w : allManufacturingToolWorkflows())
    if (std::find(workflows_.begin(), workflows_.end(), w) != workflows_.end()) {
      line += (first ? "" : ",") + memberName(w);
      first = false;
    }
  return write(line);
}

bool ProductionFile::operator==(const ProductionFile& other) const {
  return ManufacturingToolFile::operator==(other) && workflows_ == other.workflows_;
}

// Copies both the entry and its line, so that the records and the source of the new file agree
// from the start. An unknown box type gives nullopt; a quantity of zero or less gives a file
// without entries.
std::optional<ProductionFile> BoxTypeFile::generateProductionFile(const std::string& boxType, int quantity,
                                                                  std::vector<ManufacturingToolWorkflow> workflows,
                                                                  std::string path) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.comment == boxType; });
  if (it == entries_.end()) return std::nullopt;
  std::vector<ManufacturingToolFileEntry> entries;
  for (int i = 1; i <= quantity; ++i) entries.push_back(it->withId(std::to_string(i)).withoutSerialNumber());
  if (!source_) return ProductionFile(std::move(path), headers_, std::move(entries), std::move(workflows));
  // The rows are copies of the template's line under the box-type file's header line, so that
  // writing finds every column by its name whatever order the header has.
  FileSource source;
  source.byteOrderMark = source_->byteOrderMark;
  std::string headerEnd, templateEnd;
  const auto header = rawFields(source_->lines[source_->headerLine], headerEnd);
  source.lines.push_back(source_->lines[source_->headerLine]);
  // The constructor made sure that entries and entryLines have equal length, so the entry's
  // position also finds its line.
  auto fields = rawFields(source_->lines[source_->entryLines[static_cast<size_t>(it - entries_.begin())]], templateEnd);
  // Makes sure that the id and serial number columns found below exist in a short template row.
  if (fields.size() < header.size()) fields.resize(header.size());
  std::optional<size_t> idColumn, serialColumn;
  for (size_t c = 0; c < header.size(); ++c) {
    const std::string name = production_file_text::trim(header[c]);
    if (name == ManufacturingToolFileHeader::id) idColumn = c;
    if (name == ManufacturingToolFileHeader::serialNumber) serialColumn = c;
  }
  if (serialColumn) fields[*serialColumn].clear();
  else fields.resize(header.size() + 1);  // the empty slot of the serial number, as the writer ends a row
  for (int i = 1; i <= quantity; ++i) {
    if (idColumn) fields[*idColumn] = std::to_string(i);
    source.entryLines.push_back(source.lines.size());
    source.lines.push_back(joinTabs(fields) + templateEnd);
  }
  source.lines.push_back("");  // the final line end
  return ProductionFile(std::move(path), headers_, std::move(entries), std::move(workflows), std::move(source));
}

}  // namespace halvex::manufacturing
