/*
 * Carries what went wrong with a label configuration or a print job, and leaves the wording to
 * whoever shows it. Configuration problems keep their arguments and travel as shared pointers to
 * const, so one LabelProblems list can hold several of different classes. Printer failures pass a
 * log message to the base constructor and, where the user text needs it, also keep the printer's
 * name. Both branches meet in PrintLabelException, whose translatedMessage takes the catalogue and
 * returns the finished sentence.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "l10n/app_localizations.h"
#include "shared/exceptions/halvex_exception.h"

namespace halvex::manufacturing {

// Base of every label-printing failure; the user text comes from the catalogue by kind.
class PrintLabelException : public HalvexException {
public:
  using HalvexException::HalvexException;
  // Pure virtual, so a concrete class has to end up with a text. The catalogue is passed in and
  // not stored, so the same object can be translated again for another language.
  virtual std::string translatedMessage(const l10n::AppLocalizations& t) const = 0;
};

// Problems of a label configuration: they carry their arguments, not a text.
class PrintLabelConfigurationFileException : public PrintLabelException {
public:
  // Not pure here: a derived class without its own sentence falls back to the general one.
  std::string translatedMessage(const l10n::AppLocalizations& t) const override;
  // The first argument (a path, a name, a text or a number), for tests and logs.
  const std::string& argument() const { return argument_; }

protected:
  // Protected, so a problem is always created as one of the derived classes. Both arguments
  // default to empty for the kinds whose sentence takes none. Nothing is handed to the base
  // constructor, so logs have to use argument().
  explicit PrintLabelConfigurationFileException(std::string argument = {}, std::string second = {})
      : argument_(std::move(argument)), second_(std::move(second)) {}
  // second_ has no getter; it serves the sentences that take a pair of arguments.
  std::string argument_, second_;
};
using LabelProblem = std::shared_ptr<const PrintLabelConfigurationFileException>;
using LabelProblems = std::vector<LabelProblem>;

// Makes a distinct type for each kind, so that handlers and tests can tell problems apart by type.
// The constructor is explicit because its defaults would otherwise let a plain string convert
// silently into a problem.
#define HALVEX_LABEL_PROBLEM(Name)                                                       \
  class Name : public PrintLabelConfigurationFileException {                           \
  public:                                                                                \
    explicit Name(std::string argument = {}, std::string second = {})                    \
        : PrintLabelConfigurationFileException(std::move(argument), std::move(second)) {} \
    std::string translatedMessage(const l10n::AppLocalizations& t) const override;       \
  };
// A new kind takes a line here and a HALVEX_MESSAGE line in the source file, because this macro
// only declares translatedMessage.
HALVEX_LABEL_PROBLEM(MissingXmlDataException)
// A border (given by its path) that no sheet can hold.
HALVEX_LABEL_PROBLEM(BorderOutsideSheetException)
HALVEX_LABEL_PROBLEM(InvalidPageFormatException)
HALVEX_LABEL_PROBLEM(InvalidValueTypeException)
HALVEX_LABEL_PROBLEM(InvalidAppValueNameException)
HALVEX_LABEL_PROBLEM(InvalidDeviceListPositionException)
HALVEX_LABEL_PROBLEM(DataValuesInTextWithoutPlaceholdersException)
HALVEX_LABEL_PROBLEM(InvalidPlaceholdersInTextException)
HALVEX_LABEL_PROBLEM(NumbersOfPlaceholdersInTextDoNotMatchDataValuesException)
HALVEX_LABEL_PROBLEM(PlaceholderNumberWithoutWithoutDataValuesException)
HALVEX_LABEL_PROBLEM(DeviceProfileNotUniqueException)
HALVEX_LABEL_PROBLEM(NotEnoughWidthDueToInvalidBordersException)
HALVEX_LABEL_PROBLEM(NotEnoughHeightDueToInvalidBordersException)
HALVEX_LABEL_PROBLEM(InvalidLabelWidthException)
HALVEX_LABEL_PROBLEM(InvalidLabelHeightException)
HALVEX_LABEL_PROBLEM(InvalidDeviceProfileException)
HALVEX_LABEL_PROBLEM(InvalidUiProfileException)
HALVEX_LABEL_PROBLEM(DeviceValueDoesNotExistForDeviceProfileException)
HALVEX_LABEL_PROBLEM(DisplayValueDoesNotExistForDeviceProfileException)
HALVEX_LABEL_PROBLEM(MissingConfigurationForSelectedDeviceProfileException)
HALVEX_LABEL_PROBLEM(GeneralPrintLabelConfigurationFileException)
#undef HALVEX_LABEL_PROBLEM

template <typename P>
LabelProblem labelProblem(std::string argument = {}, std::string second = {}) {
  // The object is created const and returned as a pointer to the const base, so a problem cannot
  // be altered once several lists share it. labelProblem<InvalidUiProfileException>("X") gives a
  // LabelProblem whose argument() is "X".
  return std::make_shared<const P>(std::move(argument), std::move(second));
}

// Printer failures; the message inside serves the logs.
class PrintingException : public PrintLabelException {
public:
  using PrintLabelException::PrintLabelException;
};

// Still abstract, since it does not override translatedMessage; it holds the printer name that the
// four classes derived from it put into their sentences.
class PrinterProblemException : public PrintingException {
public:
  // The message goes to the base for the logs and the name stays here for the user. Both are
  // strings, so a call with the two swapped still compiles and would show the log message as the
  // printer's name.
  PrinterProblemException(std::string printerName, std::string message)
      : PrintingException(std::move(message)), printerName_(std::move(printerName)) {}
  const std::string& printerName() const { return printerName_; }

private:
  std::string printerName_;
};
class PrinterNotAvailableException : public PrinterProblemException {
public:
  using PrinterProblemException::PrinterProblemException;
  std::string translatedMessage(const l10n::AppLocalizations& t) const override { return t.printerNotAvailable(printerName()); }
};
class PrinterNoTonerException : public PrinterProblemException {
public:
  using PrinterProblemException::PrinterProblemException;
  std::string translatedMessage(const l10n::AppLocalizations& t) const override { return t.printerNoToner(printerName()); }
};
class PrinterPaperOutException : public PrinterProblemException {
public:
  using PrinterProblemException::PrinterProblemException;
  std::string translatedMessage(const l10n::AppLocalizations& t) const override { return t.printerPaperOut(printerName()); }
};
class PrinterPaperJamException : public PrinterProblemException {
public:
  using PrinterProblemException::PrinterProblemException;
  std::string translatedMessage(const l10n::AppLocalizations& t) const override { return t.printerPaperJam(printerName()); }
};
// Derives from PrintingException directly, so a handler for PrinterProblemException does not catch
// it although it has a printerName() too.
class PrinterDoesNotSupportPaperSizeException : public PrintingException {
public:
  // The base is initialised before the members, so the message is joined while both strings are
  // still intact, and only then are they moved. Printer "P1" and size "A4" give "Printer P1 does
  // not support paper size A4".
  PrinterDoesNotSupportPaperSizeException(std::string printerName, std::string paperSize)
      : PrintingException("Printer " + printerName + " does not support paper size " + paperSize),
        printerName_(std::move(printerName)), paperSize_(std::move(paperSize)) {}
  const std::string& printerName() const { return printerName_; }
  const std::string& paperSize() const { return paperSize_; }
  std::string translatedMessage(const l10n::AppLocalizations& t) const override {
    return t.printerDoesNotSupportPaperSize(printerName_, paperSize_);
  }

private:
  std::string printerName_, paperSize_;
};
// The cause stays in the log message; the user sees a fixed sentence, as with the driver failure
// below.
class PrinterLayoutException : public PrintingException {
public:
  using PrintingException::PrintingException;
  std::string translatedMessage(const l10n::AppLocalizations& t) const override { return std::string(t.printerLabelLayoutFailed()); }
};
class PrinterDriverException : public PrintingException {
public:
  using PrintingException::PrintingException;
  std::string translatedMessage(const l10n::AppLocalizations& t) const override { return std::string(t.printerDriverProblem()); }
};
class GeneralPrintingException : public PrintingException {
public:
  // The base's message constructors are not inherited here, so this failure is created without a
  // log message.
  GeneralPrintingException() = default;
  std::string translatedMessage(const l10n::AppLocalizations& t) const override { return std::string(t.printerGeneralProblem()); }
};

}  // namespace halvex::manufacturing
