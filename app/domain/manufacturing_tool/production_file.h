#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "domain/manufacturing_tool/production_file_problems.h"
#include "domain/profiles/ui_profile/display_parameter.h"
#include "domain/workflows/communication_module_settings.h"
#include "l10n/app_localizations.h"

namespace halvex::manufacturing {

// The workflows of a production run, in their order of execution.
enum class ManufacturingToolWorkflow { preCommissioning, vavCalibration, angleCorrection, printLabel };
const std::vector<ManufacturingToolWorkflow>& allManufacturingToolWorkflows();
std::string memberName(ManufacturingToolWorkflow workflow);  // "preCommissioning"
std::string workflowId(ManufacturingToolWorkflow workflow);  // "PRE_COMMISSIONING"
std::string_view getName(ManufacturingToolWorkflow workflow, const l10n::AppLocalizations& t);
std::string_view getWritingText(ManufacturingToolWorkflow workflow, const l10n::AppLocalizations& t);
// The members that the first line beginning with "WORKFLOWS" names, in member order;
// preCommissioning alone when there is no such line or it names none.
std::vector<ManufacturingToolWorkflow> getWorkflowsFromFileContent(std::string_view text);

// The standard columns, in the writer's order, and the RS-485 columns.
namespace ManufacturingToolFileHeader {
inline constexpr const char* id = "ID";
inline constexpr const char* comment = "COMMENT";
inline constexpr const char* comment1 = "COMMENT1";
inline constexpr const char* comment2 = "COMMENT2";
inline constexpr const char* comment3 = "COMMENT3";
inline constexpr const char* halvexString = "HALVEXSTRING";
inline constexpr const char* serialNumber = "SERIAL_NUMBER";
const std::vector<std::string>& getNames();
const std::vector<std::string>& getRequiredHeaderNames();  // ID, COMMENT, HALVEXSTRING
bool isStandard(const std::string& column);
}  // namespace ManufacturingToolFileHeader

namespace ManufacturingToolFileRs485Header {
inline constexpr const char* busProtocol = "BUS_PROTOCOL";
inline constexpr const char* address = "RS485_ADDRESS";
inline constexpr const char* baudrate = "RS485_BAUDRATE";
inline constexpr const char* terminatingResistor = "RS485_TERMINATING_RESISTOR";
inline constexpr const char* setpoint = "SETPOINT_SOURCE";
inline constexpr const char* instanceNumber = "BAC_INSTANCE";
inline constexpr const char* maxMaster = "BAC_MAX_MANAGER";
inline constexpr const char* parity = "RS485_PARITY";
const std::vector<std::string>& getNames();
bool contains(const std::string& column);
}  // namespace ManufacturingToolFileRs485Header

// The value of one mapped column: a whole number, a text, or an option's name.
using DisplayParameterChangeValue = std::variant<int64_t, std::string>;
struct DisplayParameterChange {
  DisplayParameter parameter;
  DisplayParameterChangeValue value;
  bool operator==(const DisplayParameterChange&) const = default;
};

// The maker's product range as far as the files need it: which device profile a designation
// uses, its picture, and which designations take calibration and angle correction. Data of the
// range, not of the program: a configuration replaces the defaults.
struct ProductRange {
  struct Family {
    std::string code;  // occurs in the designation
    std::string profileName;
    std::string imageName;
  };
  std::vector<Family> families;
  std::string fallbackProfileName = "PROFILE_DDV_01_000001";
  std::string fallbackImageName = "actuator_vav";
  std::vector<std::string> calibrationAndAngleCorrectionModels;  // whole designations

  static const ProductRange& standard();
  const Family* familyOf(const std::string& halvexString) const;
  std::string profileNameFor(const std::string& halvexString) const;
  std::string imageNameFor(const std::string& halvexString) const;
  std::vector<ManufacturingToolWorkflow> workflowsFor(const std::string& halvexString) const;
};

// One data row.
struct ManufacturingToolFileEntry {
  std::string id;
  std::string comment;
  std::optional<std::string> comment1, comment2, comment3;
  std::string halvexString;
  std::vector<std::string> values;  // value columns with a name that the row reaches, in header order
  std::optional<std::string> serialNumber;
  std::vector<DisplayParameterChange> displayParameterChanges;
  std::optional<CommunicationModuleSettings> communicationModuleSettings;
  std::vector<ManufacturingToolWorkflow> workflows;
  // Why the last run of this row stopped and what it had written by then; kept while the tool
  // holds the file, not written into it.
  std::optional<std::string> failure;

  bool isConfigured() const { return serialNumber.has_value() && !serialNumber->empty(); }
  ManufacturingToolFileEntry withId(std::string newId) const;
  ManufacturingToolFileEntry withSerialNumber(std::string newSerialNumber) const;
  ManufacturingToolFileEntry withoutSerialNumber() const;
  std::string deviceImageName(const ProductRange& range = ProductRange::standard()) const;
  // Every field but the module settings.
  bool operator==(const ManufacturingToolFileEntry& other) const;
};

// The first entry not configured; the last when all are; null for none.
const ManufacturingToolFileEntry* currentEntry(const std::vector<ManufacturingToolFileEntry>& entries);

// The text a file was read from, kept so that writing it back changes only what the records
// changed: comments, notes, skipped rows and unknown fields stay as they were.
struct FileSource {
  bool byteOrderMark = false;
  std::vector<std::string> lines;  // split at "\n"; a "\r" stays with its line
  size_t headerLine = 0;
  std::vector<size_t> entryLines;  // the line of each entry
};

// A production or box-type file.
class ManufacturingToolFile {
public:
  ManufacturingToolFile(std::string path, std::vector<std::string> headers,
                        std::vector<ManufacturingToolFileEntry> entries, std::optional<FileSource> source = {});
  const std::string& path() const { return path_; }
  std::string name() const;
  const std::vector<std::string>& headers() const { return headers_; }
  const std::vector<ManufacturingToolFileEntry>& entries() const { return entries_; }
  const std::optional<FileSource>& source() const { return source_; }
  // The file's text without a workflows line.
  std::string textForm() const;
  bool operator==(const ManufacturingToolFile& other) const;

protected:
  std::string write(const std::optional<std::string>& workflowsLine) const;
  std::string path_;
  std::vector<std::string> headers_;
  std::vector<ManufacturingToolFileEntry> entries_;
  std::optional<FileSource> source_;
};

class ProductionFile : public ManufacturingToolFile {
public:
  ProductionFile(std::string path, std::vector<std::string> headers, std::vector<ManufacturingToolFileEntry> entries,
                 std::vector<ManufacturingToolWorkflow> workflows, std::optional<FileSource> source = {});
  const std::vector<ManufacturingToolWorkflow>& workflows() const { return workflows_; }
  bool isWip() const;
  ProductionFile copyWith(std::optional<std::vector<ManufacturingToolFileEntry>> entries,
                          std::optional<std::vector<ManufacturingToolWorkflow>> workflows = {}) const;
  // The workflows line, then the rest of the file.
  std::string textForm() const;
  bool operator==(const ProductionFile& other) const;

private:
  std::vector<ManufacturingToolWorkflow> workflows_;
};

class BoxTypeFile : public ManufacturingToolFile {
public:
  using ManufacturingToolFile::ManufacturingToolFile;
  // The production file of `quantity` copies of the first box type named `boxType`, ids 1..N.
  std::optional<ProductionFile> generateProductionFile(const std::string& boxType, int quantity,
                                                       std::vector<ManufacturingToolWorkflow> workflows,
                                                       std::string path) const;
};

// The steps of reading a file's table, pure functions on its text.
namespace production_file_text {
// Production and box-type files larger than this are refused unread: a million rows of a
// production run fit many times over, and reading holds the text and its table at once.
inline constexpr size_t kMaxFileSize = 128u << 20;

std::string trim(std::string_view text);
// Splits at "\n" after taking off a leading UTF-8 byte-order mark.
FileSource splitLines(std::string_view text);
bool isCommentLine(std::string_view line);
bool isIntegerField(std::string_view field);
std::vector<std::string> splitFields(std::string_view line);  // at TAB, each field trimmed

struct DataRow {
  size_t line = 0;
  std::vector<std::string> fields;
};
struct Table {
  FileSource source;
  std::vector<std::string> headers;
  std::vector<DataRow> rows;
};
// The header row, its column names and the data rows; or the problems of the first step that
// failed (header row missing; required or duplicate columns; data rows missing).
std::variant<Table, ProductionFileProblems> readTable(std::string_view text);
}  // namespace production_file_text

}  // namespace halvex::manufacturing
