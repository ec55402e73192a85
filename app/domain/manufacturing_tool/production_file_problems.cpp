#include "domain/manufacturing_tool/production_file_problems.h"

#include <set>
#include <typeindex>
#include <typeinfo>

namespace halvex::manufacturing {

ManufacturingToolFileException::ManufacturingToolFileException(std::vector<std::string> fields)
    : fields_(std::move(fields)) {}

std::string ManufacturingToolFileException::translatedMessage(const l10n::AppLocalizations& t) const {
  return std::string(t.pleaseUploadAValidHalvexManufacturingToolFile());
}

bool ManufacturingToolFileException::sameAs(const ManufacturingToolFileException& other) const {
  return typeid(*this) == typeid(other) && fields_ == other.fields_;
}

bool ManufacturingToolFileException::before(const ManufacturingToolFileException& other) const {
  const std::type_index mine(typeid(*this)), theirs(typeid(other));
  return mine != theirs ? mine < theirs : fields_ < other.fields_;
}

std::string joinColumns(const std::vector<std::string>& columns) {
  std::string out;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ", ";
    out += columns[i];
  }
  return out;
}

ColumnProblem::ColumnProblem(std::string column, std::vector<std::string> more)
    : ManufacturingToolFileInvalidException([&] {
        std::vector<std::string> fields{column};
        fields.insert(fields.end(), more.begin(), more.end());
        return fields;
      }()),
      column_(std::move(column)) {}

namespace {
std::vector<std::string> enumFields(const std::string& column, const std::string& value,
                                    const std::vector<std::string>& valid) {
  std::vector<std::string> fields{value};
  fields.insert(fields.end(), valid.begin(), valid.end());
  (void)column;
  return fields;
}
}  // namespace

ManufacturingToolFileInvalidEnumValueException::ManufacturingToolFileInvalidEnumValueException(
    std::string column, std::string value, std::vector<std::string> validValues)
    : ColumnProblem(column, enumFields(column, value, validValues)), value_(std::move(value)),
      validValues_(std::move(validValues)) {}

ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning::
    ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning(std::vector<std::string> columns,
                                                                         std::string indicator)
    : ManufacturingToolFileWarning([&] {
        std::vector<std::string> fields = columns;
        fields.push_back(indicator);
        return fields;
      }()),
      columns_(std::move(columns)), indicator_(std::move(indicator)) {}

std::string ManufacturingToolFileHeaderRowMissingException::translatedMessage(const l10n::AppLocalizations& t) const {
  return std::string(t.headerRowMissing());
}
std::string ManufacturingToolFileDataRowsMissingException::translatedMessage(const l10n::AppLocalizations& t) const {
  return std::string(t.dataRowsMissing());
}
std::string ManufacturingToolFileDuplicateIdsException::translatedMessage(const l10n::AppLocalizations& t) const {
  return std::string(t.duplicateIds());
}
std::string ManufacturingToolFileRequiredColumnMissingException::translatedMessage(
    const l10n::AppLocalizations& t) const {
  return t.requiredColumnMissing(column());
}
std::string ManufacturingToolFileDuplicateColumnException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.duplicatedColumn(column());
}
std::string ManufacturingToolFileMandatoryValueMissingException::translatedMessage(
    const l10n::AppLocalizations& t) const {
  return t.mandatoryValueMissing(column());
}
std::string ManufacturingToolFileUnknownColumnException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.unknownColumn(column());
}
std::string ManufacturingToolNotANumberException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.notANumber(column());
}
std::string ManufacturingToolFileStringTooLongException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.stringTooLong(column(), maxLength_);
}
std::string ManufacturingToolBelowMinException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.numberBelowMinimum(column(), value_, minimum_);
}
std::string ManufacturingToolAboveMaxException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.numberAboveMaximum(column(), value_, maximum_);
}
std::string ManufacturingToolFileInvalidEnumValueException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.invalidEnumValue(value_, column(), joinColumns(validValues_));
}
std::string ManufacturingToolFileValuesWereNotProvidedTogetherException::translatedMessage(
    const l10n::AppLocalizations& t) const {
  return t.valuesNotProvidedTogether(joinColumns(columns_));
}
std::string ManufacturingToolFileRs485ParametersWithoutBusProtocolException::translatedMessage(
    const l10n::AppLocalizations& t) const {
  return t.rs485ParametersWithoutBusProtocol(joinColumns(columns_));
}
std::string ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning::translatedMessage(
    const l10n::AppLocalizations& t) const {
  return t.valuesWillBeIgnoredBecauseIndicatorMissing(indicator_, joinColumns(columns_));
}

ProductionFileProblems withoutRepeats(const ProductionFileProblems& problems) {
  // A file of many rows may give as many distinct problems: each is looked up, not compared with all.
  auto order = [](const ManufacturingToolFileException* a, const ManufacturingToolFileException* b) {
    return a->before(*b);
  };
  std::set<const ManufacturingToolFileException*, decltype(order)> seen(order);
  ProductionFileProblems kept;
  for (const auto& p : problems)
    if (seen.insert(p.get()).second) kept.push_back(p);
  return kept;
}

bool hasError(const ProductionFileProblems& problems) {
  for (const auto& p : problems)
    if (!p->isWarning()) return true;
  return false;
}

}  // namespace halvex::manufacturing
