/*
 * Gives each label configuration problem its user text by asking the message catalogue for the
 * sentence of its class and filling in the arguments kept in the base class. Which sentence
 * appears depends on the object's dynamic type alone, so code holding a LabelProblem just calls
 * translatedMessage. The header declares the overrides through one macro and a second macro here
 * defines them, so the two lists must name the same classes.
 */
#include "domain/manufacturing_tool/print_label_exceptions.h"

namespace halvex::manufacturing {

// The general sentence, without the argument, for a derived class that brings no override of its
// own.
std::string PrintLabelConfigurationFileException::translatedMessage(const l10n::AppLocalizations& t) const {
  return std::string(t.printerLabelConfigurationFileIsInvalid());
}

// The body is pasted into a member function of Name, so it can use t and the protected argument_
// and second_. Commas inside its parentheses do not split it into further macro arguments.
#define HALVEX_MESSAGE(Name, body) \
  std::string Name::translatedMessage(const l10n::AppLocalizations& t) const { return body; }
// PlaceholderNumberWithoutWithoutDataValuesException turns its argument back into a number with
// std::stoll, which throws on text that does not begin with one, so it must be created with
// decimal text such as "3".
HALVEX_MESSAGE(MissingXmlDataException, t.missingXmlData(argument_))
HALVEX_MESSAGE(BorderOutsideSheetException, t.borderOutsideSheet(argument_))
HALVEX_MESSAGE(InvalidPageFormatException, t.invalidPageFormat(argument_))
HALVEX_MESSAGE(InvalidValueTypeException, t.invalidValueType(argument_))
HALVEX_MESSAGE(InvalidAppValueNameException, t.invalidAppValueName(argument_))
HALVEX_MESSAGE(InvalidDeviceListPositionException, t.invalidDeviceListPosition(argument_))
HALVEX_MESSAGE(DataValuesInTextWithoutPlaceholdersException, t.dataValuesInTextWithoutPlaceholders(argument_))
HALVEX_MESSAGE(InvalidPlaceholdersInTextException, t.invalidPlaceholdersInText(argument_))
HALVEX_MESSAGE(NumbersOfPlaceholdersInTextDoNotMatchDataValuesException,
               t.numbersOfPlaceholdersInTextDoNotMatchDataValues(argument_))
HALVEX_MESSAGE(PlaceholderNumberWithoutWithoutDataValuesException,
               t.placeholderNumberWithoutWithoutDataValues(std::stoll(argument_)))
HALVEX_MESSAGE(DeviceProfileNotUniqueException, t.deviceProfileNotUnique(argument_))
HALVEX_MESSAGE(NotEnoughWidthDueToInvalidBordersException, std::string(t.notEnoughWidthDueToInvalidBorders()))
HALVEX_MESSAGE(NotEnoughHeightDueToInvalidBordersException, std::string(t.notEnoughHeightDueToInvalidBorders()))
HALVEX_MESSAGE(InvalidLabelWidthException, std::string(t.invalidLabelWidth()))
HALVEX_MESSAGE(InvalidLabelHeightException, std::string(t.invalidLabelHeight()))
HALVEX_MESSAGE(InvalidDeviceProfileException, t.invalidDeviceProfile(argument_))
HALVEX_MESSAGE(InvalidUiProfileException, t.invalidUiProfile(argument_))
HALVEX_MESSAGE(DeviceValueDoesNotExistForDeviceProfileException,
               t.deviceValueDoesNotExistForDeviceProfile(argument_, second_))
HALVEX_MESSAGE(DisplayValueDoesNotExistForDeviceProfileException,
               t.displayValueDoesNotExistForDeviceProfile(argument_, second_))
HALVEX_MESSAGE(MissingConfigurationForSelectedDeviceProfileException,
               t.missingConfigurationForSelectedDeviceProfile(argument_))
HALVEX_MESSAGE(GeneralPrintLabelConfigurationFileException, std::string(t.printerLabelConfigurationFileIsInvalid()))
#undef HALVEX_MESSAGE

}  // namespace halvex::manufacturing
