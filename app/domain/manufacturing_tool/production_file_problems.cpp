/*
 * Turns the problems of an imported file into user texts and merges those that say the same thing.
 * A problem's identity is its dynamic class plus the field texts handed to the base constructor;
 * withoutRepeats looks up repeats by that identity and gathers their row IDs in the one it keeps.
 * Problems are shared as const, so adding rows yields a new object through copy() and leaves the
 * old one unchanged. For the kinds that carry rows, translatedMessage appends them with withRows.
 */
#include "domain/manufacturing_tool/production_file_problems.h"

#include <algorithm>
#include <map>
#include <typeindex>
#include <typeinfo>

namespace halvex::manufacturing {

// The fields given here are what equality compares, so a subclass must pass on whatever tells two
// of its problems apart. The rows start empty and are added through alsoInRows.
ManufacturingToolFileException::ManufacturingToolFileException(std::vector<std::string> fields)
    : fields_(std::move(fields)) {}

std::string ManufacturingToolFileException::translatedMessage(const l10n::AppLocalizations& t) const {
  return std::string(t.pleaseUploadAValidHalvexManufacturingToolFile());
}

bool ManufacturingToolFileException::sameAs(const ManufacturingToolFileException& other) const {
  // typeid on a polymorphic reference gives the dynamic class, so a below-minimum and an
  // above-maximum problem with equal field texts stay different.
  return typeid(*this) == typeid(other) && fields_ == other.fields_;
}

bool ManufacturingToolFileException::before(const ManufacturingToolFileException& other) const {
  // Compares the class first, then the fields lexicographically. The order of type_index may
  // differ between program runs, so it suits lookup but not an order shown to users.
  const std::type_index mine(typeid(*this)), theirs(typeid(other));
  return mine != theirs ? mine < theirs : fields_ < other.fields_;
}

ProductionFileProblem ManufacturingToolFileException::alsoInRows(const std::vector<std::string>& ids) const {
  std::shared_ptr<ManufacturingToolFileException> named = copy();
  // A kind not built on RowProblem gives null here, and withoutRepeats then keeps the original.
  if (!named) return nullptr;
  // Rows past those shown only make the "…": a file of many rows with one fault keeps a few.
  for (const auto& id : ids) {
    // The test is > and not >=, so one ID beyond kShownRows gets stored: with 3 shown, a fourth is
    // kept as the sign for withRows that there are more.
    if (named->rowIds_.size() > kShownRows) break;
    if (!id.empty() && std::find(named->rowIds_.begin(), named->rowIds_.end(), id) == named->rowIds_.end())
      named->rowIds_.push_back(id);
  }
  return named;
}

std::string ManufacturingToolFileException::withRows(const std::string& column) const {
  if (rowIds_.empty()) return column;
  std::string rows;
  for (size_t i = 0; i < rowIds_.size() && i < kShownRows; ++i) rows += (i > 0 ? ", " : "") + rowIds_[i];
  // Stored IDs 3, 7, 9 and 12 for SetPoint give "SetPoint (ID 3, 7, 9, …)"; the fourth ID is not
  // printed.
  if (rowIds_.size() > kShownRows) rows += ", \u2026";
  return column + " (ID " + rows + ")";
}

std::string joinColumns(const std::vector<std::string>& columns) {
  std::string out;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ", ";
    out += columns[i];
  }
  return out;
}

// The base is built before column_, so the lambda copies column while it is still whole, and only
// then is it moved into the member.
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
  // The column is left out because ColumnProblem puts it in front itself: column A, value X and
  // valid values Y, Z are compared as A, X, Y, Z.
  std::vector<std::string> fields{value};
  fields.insert(fields.end(), valid.begin(), valid.end());
  (void)column;
  return fields;
}
}  // namespace

ManufacturingToolFileInvalidEnumValueException::ManufacturingToolFileInvalidEnumValueException(
    std::string column, std::string value, std::vector<std::string> validValues)
    : RowProblem(column, enumFields(column, value, validValues)), value_(std::move(value)),
      validValues_(std::move(validValues)) {}

ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning::
    ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning(std::vector<std::string> columns,
                                                                         std::string indicator)
    : RowProblem([&] {
        // Works on a copy, as columns is moved into its member only after the base is built. The
        // same columns with another indicator make a different problem.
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
std::string ManufacturingToolFileDuplicateSerialNumberException::translatedMessage(
    const l10n::AppLocalizations& t) const {
  return t.duplicateSerialNumber(withRows(serialNumber_));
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
  return t.mandatoryValueMissing(withRows(column()));
}
std::string ManufacturingToolFileUnknownColumnException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.unknownColumn(column());
}
std::string ManufacturingToolNotANumberException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.notANumber(withRows(column()));
}
std::string ManufacturingToolFileStringTooLongException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.stringTooLong(withRows(column()), maxLength_);
}
std::string ManufacturingToolBelowMinException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.numberBelowMinimum(withRows(column()), value_, minimum_);
}
std::string ManufacturingToolAboveMaxException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.numberAboveMaximum(withRows(column()), value_, maximum_);
}
std::string ManufacturingToolFileInvalidEnumValueException::translatedMessage(const l10n::AppLocalizations& t) const {
  return t.invalidEnumValue(value_, withRows(column()), joinColumns(validValues_));
}
std::string ManufacturingToolFileValuesWereNotProvidedTogetherException::translatedMessage(
    const l10n::AppLocalizations& t) const {
  // The rows follow the joined list as a whole: columns A and B in row 3 read "A, B (ID 3)".
  return t.valuesNotProvidedTogether(withRows(joinColumns(columns_)));
}
std::string ManufacturingToolFileRs485ParametersWithoutBusProtocolException::translatedMessage(
    const l10n::AppLocalizations& t) const {
  return t.rs485ParametersWithoutBusProtocol(withRows(joinColumns(columns_)));
}
std::string ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning::translatedMessage(
    const l10n::AppLocalizations& t) const {
  return t.valuesWillBeIgnoredBecauseIndicatorMissing(indicator_, withRows(joinColumns(columns_)));
}

// The pointers must not be null, since ordering them dereferences them.
ProductionFileProblems withoutRepeats(const ProductionFileProblems& problems) {
  // A file of many rows may give as many distinct problems: each is looked up, not compared with all.
  auto order = [](const ManufacturingToolFileException* a, const ManufacturingToolFileException* b) {
    return a->before(*b);
  };
  // The keys borrow the pointers held by problems, which outlives the map; the mapped number is
  // the index in kept.
  std::map<const ManufacturingToolFileException*, size_t, decltype(order)> seen(order);
  ProductionFileProblems kept;
  std::vector<std::vector<std::string>> moreRows;
  for (const auto& p : problems) {
    // kept.size() is read before the push, so it is the index a new problem is about to get. For a
    // repeat the map stays as it was and at leads to the first occurrence.
    const auto [at, isNew] = seen.emplace(p.get(), kept.size());
    if (isNew) {
      kept.push_back(p);
      moreRows.emplace_back();
    } else {
      // The one problem kept names the rows of its repeats too.
      auto& rows = moreRows[at->second];
      if (rows.size() <= ManufacturingToolFileException::kShownRows)
        rows.insert(rows.end(), p->rowIds().begin(), p->rowIds().end());
    }
  }
  // moreRows runs parallel to kept. Adding the rows after the loop means a kept problem is copied
  // at most once, however many repeats it had.
  for (size_t i = 0; i < kept.size(); ++i)
    if (!moreRows[i].empty())
      if (auto named = kept[i]->alsoInRows(moreRows[i])) kept[i] = std::move(named);
  return kept;
}

// An empty list or one with only warnings gives false.
bool hasError(const ProductionFileProblems& problems) {
  for (const auto& p : problems)
    if (!p->isWarning()) return true;
  return false;
}

}  // namespace halvex::manufacturing
