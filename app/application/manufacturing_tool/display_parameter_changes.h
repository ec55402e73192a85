#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "application/javascript/javascript_executor.h"
#include "domain/manufacturing_tool/production_file.h"
#include "domain/manufacturing_tool/production_file_values.h"

namespace halvex::manufacturing {

// What a device type's UI profile says of a production file's value column.
struct ProductionFileColumnMapping {
  DisplayParameter parameter;
  std::optional<std::string> minValue;  // script expressions, number parameters only
  std::optional<std::string> maxValue;
  std::optional<std::vector<std::pair<std::string, TranslatedString>>> valueMap;  // enumeration parameters only
};
struct ProductionFileColumns {
  std::vector<std::pair<std::string, ProductionFileColumnMapping>> mappings;  // in profile order
  std::optional<std::vector<std::vector<std::string>>> groups;
};

struct DisplayParameterChangesResult {
  bool valid = true;  // false: an error among the problems, and no changes
  std::vector<DisplayParameterChange> changes;
  ProductionFileProblems exceptions;
};

// Checks the mapped value columns of one row and turns them into display-parameter changes.
class DetermineDisplayParameterChangesUseCase {
public:
  DetermineDisplayParameterChangesUseCase(const ProductionFileColumns& columns, IJavaScriptExecutor& executor)
      : columns_(columns), executor_(executor) {}
  DisplayParameterChangesResult execute(const ValueMap& values) const;

  using Checked = std::variant<DisplayParameterChangeValue, ProductionFileProblem>;
  Checked validatedNumber(const std::string& column, const std::string& cell, const ProductionFileColumnMapping& mapping,
                          const ValueMap& values) const;
  // A limit, none (no limit applies), or the problem that stops the check.
  std::variant<std::monostate, int64_t, ProductionFileProblem> minOrMaxValue(const std::string& column,
                                                                             const std::string& expression,
                                                                             const ValueMap& values) const;
  static Checked validatedString(const std::string& column, const std::string& cell, const DisplayParameter& parameter);
  static Checked validatedEnum(const std::string& column, const std::string& cell,
                               const ProductionFileColumnMapping& mapping);

private:
  const std::vector<std::string>* groupOf(const std::string& column) const;
  const ProductionFileColumnMapping* mappingOf(const std::string& column) const;
  const ProductionFileColumns& columns_;
  IJavaScriptExecutor& executor_;
};

}  // namespace halvex::manufacturing
