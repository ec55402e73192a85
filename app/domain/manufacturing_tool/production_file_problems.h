#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "l10n/app_localizations.h"
#include "shared/exceptions/halvex_exception.h"

namespace halvex::manufacturing {

// One problem of a production or box-type file import. Problems are values: equal when of the
// same class with equal fields, so that an import reports each problem once.
class ManufacturingToolFileException;
using ProductionFileProblem = std::shared_ptr<const ManufacturingToolFileException>;
using ProductionFileProblems = std::vector<ProductionFileProblem>;

class ManufacturingToolFileException : public HalvexException {
public:
  // The user text of the problem; a kind without a text of its own gets the general one.
  virtual std::string translatedMessage(const l10n::AppLocalizations& t) const;
  virtual bool isWarning() const { return false; }
  bool sameAs(const ManufacturingToolFileException& other) const;
  // Orders problems so that exactly those that are the same (sameAs) compare equivalent.
  bool before(const ManufacturingToolFileException& other) const;

  // The "ID"s of the rows the problem was found in, so that its text names them; not compared:
  // the same problem in many rows is one problem.
  const std::vector<std::string>& rowIds() const { return rowIds_; }
  // This problem found in those rows as well (a kind that names no row stays as it is).
  ProductionFileProblem alsoInRows(const std::vector<std::string>& ids) const;
  // A few rows are enough to find the fault; a long list would push the rest of the text away.
  static constexpr size_t kShownRows = 3;

protected:
  explicit ManufacturingToolFileException(std::vector<std::string> fields = {});
  const std::vector<std::string>& fields() const { return fields_; }
  virtual std::shared_ptr<ManufacturingToolFileException> copy() const { return nullptr; }
  // A column (or list of columns) as the text shows it: followed by the rows, "SetPoint (ID 3, 7)".
  std::string withRows(const std::string& column) const;

private:
  std::vector<std::string> fields_;  // text forms of the fields, compared in order
  std::vector<std::string> rowIds_;
};

// A kind of problem that names the rows it is found in.
template <typename Self, typename Base>
class RowProblem : public Base {
protected:
  using Base::Base;
  std::shared_ptr<ManufacturingToolFileException> copy() const override {
    return std::make_shared<Self>(static_cast<const Self&>(*this));
  }
};

// Errors refuse a file; the one warning lets it through.
class ManufacturingToolFileInvalidException : public ManufacturingToolFileException {
protected:
  using ManufacturingToolFileException::ManufacturingToolFileException;
};
class ManufacturingToolFileWarning : public ManufacturingToolFileException {
public:
  bool isWarning() const override { return true; }

protected:
  using ManufacturingToolFileException::ManufacturingToolFileException;
};

// Joins texts with ", " as the messages list them.
std::string joinColumns(const std::vector<std::string>& columns);

class ManufacturingToolFileHeaderRowMissingException : public ManufacturingToolFileInvalidException {
public:
  ManufacturingToolFileHeaderRowMissingException() = default;
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;
};

class ManufacturingToolFileDataRowsMissingException : public ManufacturingToolFileInvalidException {
public:
  ManufacturingToolFileDataRowsMissingException() = default;
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;
};

class ManufacturingToolFileDuplicateIdsException : public ManufacturingToolFileInvalidException {
public:
  ManufacturingToolFileDuplicateIdsException() = default;
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;
};

// Two rows carry one serial number: two devices would be one. Names the rows.
class ManufacturingToolFileDuplicateSerialNumberException
    : public RowProblem<ManufacturingToolFileDuplicateSerialNumberException, ManufacturingToolFileInvalidException> {
public:
  explicit ManufacturingToolFileDuplicateSerialNumberException(std::string serialNumber)
      : RowProblem(std::vector<std::string>{serialNumber}), serialNumber_(std::move(serialNumber)) {}
  const std::string& serialNumber() const { return serialNumber_; }
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;

private:
  std::string serialNumber_;
};

// The problems that name one column.
class ColumnProblem : public ManufacturingToolFileInvalidException {
public:
  const std::string& column() const { return column_; }

protected:
  explicit ColumnProblem(std::string column, std::vector<std::string> more = {});

private:
  std::string column_;
};

class ManufacturingToolFileRequiredColumnMissingException : public ColumnProblem {
public:
  explicit ManufacturingToolFileRequiredColumnMissingException(std::string column) : ColumnProblem(std::move(column)) {}
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;
};

class ManufacturingToolFileDuplicateColumnException : public ColumnProblem {
public:
  explicit ManufacturingToolFileDuplicateColumnException(std::string column) : ColumnProblem(std::move(column)) {}
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;
};

class ManufacturingToolFileMandatoryValueMissingException
    : public RowProblem<ManufacturingToolFileMandatoryValueMissingException, ColumnProblem> {
public:
  explicit ManufacturingToolFileMandatoryValueMissingException(std::string column) : RowProblem(std::move(column)) {}
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;
};

class ManufacturingToolFileUnknownColumnException : public ColumnProblem {
public:
  explicit ManufacturingToolFileUnknownColumnException(std::string column) : ColumnProblem(std::move(column)) {}
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;
};

class ManufacturingToolNotANumberException
    : public RowProblem<ManufacturingToolNotANumberException, ColumnProblem> {
public:
  explicit ManufacturingToolNotANumberException(std::string column) : RowProblem(std::move(column)) {}
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;
};

class ManufacturingToolFileStringTooLongException
    : public RowProblem<ManufacturingToolFileStringTooLongException, ColumnProblem> {
public:
  ManufacturingToolFileStringTooLongException(std::string column, int64_t maxLength)
      : RowProblem(std::move(column), {std::to_string(maxLength)}), maxLength_(maxLength) {}
  int64_t maxLength() const { return maxLength_; }
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;

private:
  int64_t maxLength_;
};

class ManufacturingToolBelowMinException
    : public RowProblem<ManufacturingToolBelowMinException, ColumnProblem> {
public:
  ManufacturingToolBelowMinException(std::string column, int64_t value, int64_t minimum)
      : RowProblem(std::move(column), {std::to_string(value), std::to_string(minimum)}), value_(value),
        minimum_(minimum) {}
  int64_t value() const { return value_; }
  int64_t minimum() const { return minimum_; }
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;

private:
  int64_t value_, minimum_;
};

class ManufacturingToolAboveMaxException
    : public RowProblem<ManufacturingToolAboveMaxException, ColumnProblem> {
public:
  ManufacturingToolAboveMaxException(std::string column, int64_t value, int64_t maximum)
      : RowProblem(std::move(column), {std::to_string(value), std::to_string(maximum)}), value_(value),
        maximum_(maximum) {}
  int64_t value() const { return value_; }
  int64_t maximum() const { return maximum_; }
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;

private:
  int64_t value_, maximum_;
};

class ManufacturingToolFileInvalidEnumValueException
    : public RowProblem<ManufacturingToolFileInvalidEnumValueException, ColumnProblem> {
public:
  ManufacturingToolFileInvalidEnumValueException(std::string column, std::string value,
                                                 std::vector<std::string> validValues);
  const std::string& value() const { return value_; }
  const std::vector<std::string>& validValues() const { return validValues_; }
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;

private:
  std::string value_;
  std::vector<std::string> validValues_;
};

class ManufacturingToolFileValuesWereNotProvidedTogetherException
    : public RowProblem<ManufacturingToolFileValuesWereNotProvidedTogetherException, ManufacturingToolFileInvalidException> {
public:
  explicit ManufacturingToolFileValuesWereNotProvidedTogetherException(std::vector<std::string> columns)
      : RowProblem(columns), columns_(std::move(columns)) {}
  const std::vector<std::string>& columns() const { return columns_; }
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;

private:
  std::vector<std::string> columns_;
};

class ManufacturingToolFileRs485ParametersWithoutBusProtocolException
    : public RowProblem<ManufacturingToolFileRs485ParametersWithoutBusProtocolException, ManufacturingToolFileInvalidException> {
public:
  explicit ManufacturingToolFileRs485ParametersWithoutBusProtocolException(std::vector<std::string> columns)
      : RowProblem(columns), columns_(std::move(columns)) {}
  const std::vector<std::string>& columns() const { return columns_; }
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;

private:
  std::vector<std::string> columns_;
};

class ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning
    : public RowProblem<ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning, ManufacturingToolFileWarning> {
public:
  ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning(std::vector<std::string> columns,
                                                                       std::string indicator);
  const std::vector<std::string>& columns() const { return columns_; }
  const std::string& indicator() const { return indicator_; }
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;

private:
  std::vector<std::string> columns_;
  std::string indicator_;
};

template <typename P, typename... Args>
ProductionFileProblem problem(Args&&... args) {
  return std::make_shared<const P>(std::forward<Args>(args)...);
}

// Keeps the first of equal problems, in order of first occurrence.
ProductionFileProblems withoutRepeats(const ProductionFileProblems& problems);
bool hasError(const ProductionFileProblems& problems);

}  // namespace halvex::manufacturing
