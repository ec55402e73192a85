// Any bytes through the production-file reader. Beyond not crashing: an unchanged file writes
// back byte for byte, and a serial number written into a row reads back from that row.
#include <cstdlib>
#include <string>

#include "domain/manufacturing_tool/production_file.h"

using namespace halvex::manufacturing;

// Parses the input into a table, rebuilds a file object from its rows and compares the text it
// produces with the input. It then changes the first row's serial number, writes the file again
// and parses that text to look for the new value. The entries and source.entryLines run in
// parallel, one element per table row, so both must be filled in the same loop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  (void)getWorkflowsFromFileContent(text);
  auto read = production_file_text::readTable(text);
  auto* table = std::get_if<production_file_text::Table>(&read);
  if (!table) return 0;

  auto columnOf = [&](const std::string& name) -> std::optional<size_t> {
    for (size_t i = 0; i < table->headers.size(); ++i)
      if (table->headers[i] == name) return i;
    return std::nullopt;
  };
  auto idColumn = columnOf("ID"), serialColumn = columnOf("SERIAL_NUMBER");
  std::vector<ManufacturingToolFileEntry> entries;
  FileSource source = table->source;
  for (const auto& row : table->rows) {
    ManufacturingToolFileEntry entry;
    // A row can have fewer fields than there are headers, so the index is checked first; without
    // the cell the entry keeps its default id.
    if (idColumn && *idColumn < row.fields.size()) entry.id = row.fields[*idColumn];
    if (serialColumn && *serialColumn < row.fields.size()) entry.serialNumber = row.fields[*serialColumn];
    entries.push_back(entry);
    source.entryLines.push_back(row.line);
  }
  ManufacturingToolFile unchanged("/p.txt", table->headers, entries, source);
  if (unchanged.textForm() != text) std::abort();

  entries[0].serialNumber = "4711";
  std::string written = ManufacturingToolFile("/p.txt", table->headers, entries, source).textForm();
  auto reread = production_file_text::readTable(written);
  auto* again = std::get_if<production_file_text::Table>(&reread);
  if (!again) std::abort();
  std::optional<size_t> column;
  for (size_t i = 0; i < again->headers.size(); ++i)
    if (again->headers[i] == "SERIAL_NUMBER") column = i;
  // Looked up in the rewritten headers, because the written file must have this column even if
  // serialColumn was empty.
  if (!column) std::abort();
  // The row is found by its line value, not its position, so the check also fails when no row
  // carries the first row's old line.
  bool found = false;
  for (const auto& row : again->rows)
    if (row.line == table->rows[0].line) found = *column < row.fields.size() && row.fields[*column] == "4711";
  if (!found) std::abort();
  return 0;
}
