/*
 * Checks one row of cells against the column mappings and turns it into display parameter changes
 * or a list of problems. execute walks the mappings and hands each filled cell to the check for
 * its display type; number limits are script expressions that may use other cells of the same row.
 * Columns can form groups whose values belong together, which affects both the limits and which
 * cells are still checked after a failure. The row is all or nothing: once hasError finds an error
 * among the problems, no change is returned.
 */
#include "application/manufacturing_tool/display_parameter_changes.h"

#include <algorithm>
#include <limits>

#include "domain/manufacturing_tool/number_text.h"
#include "shared/extensions/text_scanning.h"

namespace halvex::manufacturing {

namespace {
// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 can be.
std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so "Grüße" counts as 5
// although it takes 7 bytes.
size_t codePoints(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
bool isEmptyCell(const ValueMap& values, const std::string& column) {
  const std::string* cell = cellOf(values, column);
  return !cell || cell->empty();
}
// The words of a limit expression that name columns: capitals, digits and "_", not starting with a digit.
std::vector<std::string> columnNamesIn(const std::string& expression) {
  std::vector<std::string> names;
  for (std::string_view word : text::words(expression)) {
    const bool columnName = std::all_of(word.begin(), word.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    // A plain number such as 20 passes the character test above, so the first character decides:
    // "A1" is a column, "20" is not.
    if (columnName && !(word.front() >= '0' && word.front() <= '9')) names.emplace_back(word);
  }
  return names;
}
}  // namespace

// Answers the first group that lists the column, or null. The pointer leads into columns_ and is
// valid only as long as that is unchanged.
const std::vector<std::string>* DetermineDisplayParameterChangesUseCase::groupOf(const std::string& column) const {
  if (!columns_.groups) return nullptr;
  for (const auto& group : *columns_.groups)
    if (std::find(group.begin(), group.end(), column) != group.end()) return &group;
  return nullptr;
}

const ProductionFileColumnMapping* DetermineDisplayParameterChangesUseCase::mappingOf(const std::string& column) const {
  for (const auto& [name, mapping] : columns_.mappings)
    if (name == column) return &mapping;
  return nullptr;
}

DisplayParameterChangesResult DetermineDisplayParameterChangesUseCase::execute(const ValueMap& values) const {
  DisplayParameterChangesResult result;
  // Starts from the cells rather than the mappings, since a column without a mapping would never
  // be met in the loop below. RS485 header columns are exempt.
  for (const auto& [column, cell] : values)
    if (!ManufacturingToolFileRs485Header::contains(column) && !mappingOf(column))
      result.exceptions.push_back(problem<ManufacturingToolFileUnknownColumnException>(column));
  std::vector<std::string> failed;
  for (const auto& [column, mapping] : columns_.mappings) {
    if (isEmptyCell(values, column)) continue;
    const std::string& cell = *cellOf(values, column);
    if (const auto* group = groupOf(column)) {
      // One bad value in a group is reported once: if A and B share a group and A has failed, B is
      // skipped. Only failures earlier in mapping order are seen here.
      bool groupFailed = std::any_of(group->begin(), group->end(), [&](const std::string& c) {
        return std::find(failed.begin(), failed.end(), c) != failed.end();
      });
      if (groupFailed) continue;
    }
    std::optional<Checked> checked;
    switch (mapping.parameter.displayType) {
      case DisplayType::numberType: checked = validatedNumber(column, cell, mapping, values); break;
      case DisplayType::stringType: checked = validatedString(column, cell, mapping.parameter); break;
      case DisplayType::enumType: checked = validatedEnum(column, cell, mapping); break;
      default: break;
    }
    // Still empty for a display type without a check, so such a cell gives neither a change nor a
    // problem.
    if (!checked) continue;
    if (auto* value = std::get_if<DisplayParameterChangeValue>(&*checked)) {
      result.changes.push_back(DisplayParameterChange{mapping.parameter, *value});
    } else {
      result.exceptions.push_back(std::get<ProductionFileProblem>(*checked));
      failed.push_back(column);
    }
  }
  // The cells that passed are dropped too, so a caller cannot apply half a row.
  if (hasError(result.exceptions)) {
    result.valid = false;
    result.changes.clear();
  }
  return result;
}

// Checks the lower limit first and then the upper one, and reports the first that fails. Both
// limits are inclusive: with a minimum of 5, the value 5 passes and 4 is refused.
DetermineDisplayParameterChangesUseCase::Checked DetermineDisplayParameterChangesUseCase::validatedNumber(
    const std::string& column, const std::string& cell, const ProductionFileColumnMapping& mapping,
    const ValueMap& values) const {
  auto number = roundedWholeNumber(cell);
  if (!number) return problem<ManufacturingToolNotANumberException>(column);
  for (bool minimum : {true, false}) {
    const auto& expression = minimum ? mapping.minValue : mapping.maxValue;
    if (!expression) continue;
    auto limit = minOrMaxValue(column, *expression, values);
    if (auto* p = std::get_if<ProductionFileProblem>(&limit)) return *p;
    const auto* value = std::get_if<int64_t>(&limit);
    // The limit depends on a cell that is not filled in, so this side is left unchecked.
    if (!value) continue;
    if (minimum && *number < *value) return problem<ManufacturingToolBelowMinException>(column, *number, *value);
    if (!minimum && *number > *value) return problem<ManufacturingToolAboveMaxException>(column, *number, *value);
  }
  return DisplayParameterChangeValue(*number);
}

// Has three outcomes: a whole number is the limit, monostate means no limit can be applied, and a
// problem refuses the value. For a column outside any group, "A1 * 2" with 7 in A1 gives the limit
// 14.
std::variant<std::monostate, int64_t, ProductionFileProblem> DetermineDisplayParameterChangesUseCase::minOrMaxValue(
    const std::string& column, const std::string& expression, const ValueMap& values) const {
  JavascriptVariableSet variables;
  if (columns_.groups) {
    if (const auto* group = groupOf(column)) {
      // In a group each member must be filled in, whether or not the expression uses it; the first
      // gap in group order decides which problem is returned.
      for (const auto& name : *group) {
        const ProductionFileColumnMapping* mapping = mappingOf(name);
        // An indicator is a mapped column that is not a number. Its cell may hold text, in which
        // case it gets no variable here instead of being refused.
        bool indicator = mapping && mapping->parameter.displayType != DisplayType::numberType;
        const std::string* cell = cellOf(values, name);
        if (cell && !cell->empty()) {
          if (auto n = integerPart(*cell)) {
            variables.add(JavascriptVariable{name, ScriptValue(*n)});
          } else if (!indicator) {
            return problem<ManufacturingToolNotANumberException>(name);
          }
        } else if (indicator) {
          std::vector<std::string> present;
          for (const auto& c : *group)
            if (cellOf(values, c)) present.push_back(c);
          return problem<ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning>(present, name);
        } else {
          return problem<ManufacturingToolFileValuesWereNotProvidedTogetherException>(*group);
        }
      }
    } else {
      for (const std::string& name : columnNamesIn(expression)) {
        const std::string* cell = cellOf(values, name);
        // Outside a group an empty cell is no mistake; the limit is simply not applied.
        if (!cell || cell->empty()) return std::monostate{};
        auto n = integerPart(*cell);
        if (!n) return problem<ManufacturingToolNotANumberException>(name);
        variables.add(JavascriptVariable{name, ScriptValue(*n)});
      }
    }
  }
  // Names the expression uses without a value are bound to NaN: the engine keeps variables of
  // earlier runs, and another row's value must never decide this one's limit.
  for (const std::string& name : columnNamesIn(expression)) {
    // Keeps a value bound above from being replaced by NaN.
    bool bound = std::any_of(variables.begin(), variables.end(), [&](const auto& v) { return v.name == name; });
    if (!bound) variables.add(JavascriptVariable{name, ScriptValue(std::numeric_limits<double>::quiet_NaN())});
  }
  // A limit that cannot be worked out refuses the value rather than the import.
  auto result = executor_.execute(JavascriptFunction{expression}, JavascriptContext(GlobalJsVariables{}.asSet(), variables));
  // The problem names the column being checked, not a column used in the expression.
  if (!result.isSuccess() || !result.value()) return problem<ManufacturingToolNotANumberException>(column);
  auto limit = integerPart(toString(*result.value()));
  if (!limit) return problem<ManufacturingToolNotANumberException>(column);
  return *limit;
}

// Length is counted in code points, not bytes, so accented letters do not use up the limit faster.
// A text exactly as long as the limit passes, and a parameter without a limit takes any length.
DetermineDisplayParameterChangesUseCase::Checked DetermineDisplayParameterChangesUseCase::validatedString(
    const std::string& column, const std::string& cell, const DisplayParameter& parameter) {
  auto maxLength = parameter.maxLength();
  if (maxLength && static_cast<int64_t>(codePoints(cell)) > *maxLength)
    return problem<ManufacturingToolFileStringTooLongException>(column, *maxLength);
  return DisplayParameterChangeValue(cell);
}

DetermineDisplayParameterChangesUseCase::Checked DetermineDisplayParameterChangesUseCase::validatedEnum(
    const std::string& column, const std::string& cell, const ProductionFileColumnMapping& mapping) {
  std::vector<std::string> keys;
  if (mapping.valueMap) {
    for (const auto& [key, text] : *mapping.valueMap) {
      // Letter case is ignored, so "on" matches the key "ON"; if two keys differ only in case, the
      // first one wins. The change holds the entry's name, or its English text when there is no
      // name, and not the key from the cell.
      if (upper(key) == upper(cell)) return DisplayParameterChangeValue(text.name.value_or(text.en));
      keys.push_back(key);
    }
  }
  // Reached only when no key matched, so the list holds each allowed key; without a value map it
  // is empty and any cell is refused.
  return problem<ManufacturingToolFileInvalidEnumValueException>(column, cell, keys);
}

}  // namespace halvex::manufacturing
