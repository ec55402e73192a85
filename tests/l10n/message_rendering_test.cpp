/*
 * Renders localized messages and compares them with exact expected texts. Most tests are tables of
 * rows, each pairing a language code with a lambda that calls one message, and check() looks up
 * that language's variant, runs the lambda and compares the strings. Where a rule has to hold in
 * all listed languages, a test loops over catalogueLanguageCodes() instead. The last test bypasses
 * the messages and calls detail::compactCount directly, the same short number forms that the
 * plural sentences are expected to contain.
 */
#include <gtest/gtest.h>

#include <functional>

#include "l10n/app_localizations_delegate.h"
#include "l10n/message_rendering.h"

namespace halvex::l10n {
namespace {

// The Locale is built from the language code alone, with no region. Callers dereference the result
// without a check, so a code used in a table must be one for which the lookup yields a variant.
std::shared_ptr<const AppLocalizations> variant(const std::string& code) {
  return lookupAppLocalizations(Locale{code});
}

// One table row. The call is stored as a std::function so that rows of one table can use different
// messages with different argument counts and types. The generic lambdas' auto& resolves to const
// AppLocalizations&, so a row can only call const members.
struct Case {
  std::string language;
  std::function<std::string(const AppLocalizations&)> render;
  std::string expected;
};

// Uses EXPECT_EQ, so a wrong row is reported and the remaining rows still run. The index in the
// failure text counts from 0 within the table passed in, which tells apart rows that share a
// language.
void check(const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The shared_ptr from variant() is a temporary that lives until the end of the full
    // expression. The reference given to render is therefore valid during the call, and the result
    // is a std::string of its own, so nothing points into the variant afterwards.
    EXPECT_EQ(cases[i].render(*variant(cases[i].language)), cases[i].expected)
        << "case " << i << " (" << cases[i].language << ")";
  }
}

// Integer arguments are written without grouping marks in all the languages tried here: 12000
// stays 12000 and never becomes 12,000 or 12.000. This differs from the counts in plural messages,
// where German writes the same number as 12.000. Zero and negative values are covered too, with
// the minus sign directly before the digits.
TEST(MessageArguments, IntegersArePlainDigitsInEveryLanguage) {
  check({
      {"en", [](auto& t) { return t.valueTooLarge(50); }, "Maximum value is 50."},
      {"en", [](auto& t) { return t.valueTooLarge(12000); }, "Maximum value is 12000."},
      {"de", [](auto& t) { return t.valueTooLarge(12000); }, "Der Maximalwert beträgt 12000."},
      {"es", [](auto& t) { return t.valueTooLarge(12000); }, "El valor máximo es 12000."},
      {"fr", [](auto& t) { return t.valueTooLarge(12000); }, "La valeur maximale est 12000."},
      {"it", [](auto& t) { return t.valueTooLarge(12000); }, "Il valore massimo è 12000."},
      {"ru", [](auto& t) { return t.valueTooLarge(12000); }, "Максимальное значение: 12000."},
      {"zh", [](auto& t) { return t.valueTooLarge(12000); }, "最大值为 12000。"},
      {"en", [](auto& t) { return t.valueTooSmall(1); }, "Minimum value is 1."},
      {"ru", [](auto& t) { return t.valueTooSmall(1); }, "Минимальное значение: 1."},
      {"zh", [](auto& t) { return t.valueTooSmall(1); }, "最小值为 1。"},
      {"en", [](auto& t) { return t.valueTooSmall(-1500); }, "Minimum value is -1500."},
      {"de", [](auto& t) { return t.numberAboveMaximum("Airflow", 1234567, 65535); },
       "Der angegebene Wert für Airflow (1234567) liegt über dem Maximalwert von (65535)."},
      {"en", [](auto& t) { return t.stringTooLong("Comment", 32); }, "Comment is longer than 32 characters."},
      {"en", [](auto& t) { return t.placeholderNumberWithoutWithoutDataValues(0); },
       "Found placeholder number 0, but no corresponding data value."},
  });
}

// Callers pass the arguments in one fixed order, and each language decides where they appear. With
// ("Flow", "P1") the English sentence names Flow first and the Chinese one names P1 first, so
// filling the places from left to right would put the values under the wrong labels.
TEST(MessageArguments, ArgumentOrderDiffersByLanguage) {
  check({
      // the argument first in one language, after a leading phrase in another
      {"en", [](auto& t) { return t.mandatoryValueMissing("Serial"); }, "Serial is missing."},
      {"es", [](auto& t) { return t.mandatoryValueMissing("Serial"); }, "Falta Serial."},
      {"ru", [](auto& t) { return t.mandatoryValueMissing("Serial"); }, "Не хватает Serial."},
      {"ru", [](auto& t) { return t.stringTooLong("Name", 20); }, "Количество символов в строке Name больше 20."},
      // two arguments swapped: the profile before the value in Chinese
      {"en", [](auto& t) { return t.deviceValueDoesNotExistForDeviceProfile("Flow", "P1"); },
       "Device value \"Flow\" for Device Profile \"P1\" does not exist."},
      {"zh", [](auto& t) { return t.deviceValueDoesNotExistForDeviceProfile("Flow", "P1"); },
       "设备配置文件 \"P1\" 的设备值 \"Flow\" 不存在。"},
      {"zh", [](auto& t) { return t.displayValueDoesNotExistForDeviceProfile("Flow", "P1"); },
       "设备配置文件 \"P1\" 的显示值 \"Flow\" 不存在。"},
      {"zh", [](auto& t) { return t.numberBelowMinimum("Gain", -3, 0); }, "Gain (-3) 的指定值低于最小值 (0)。"},
      // the indicator after the list in Russian
      {"ru", [](auto& t) { return t.valuesWillBeIgnoredBecauseIndicatorMissing("Rs485", "Baud, Parity"); },
       "Не хватает индикатора Rs485, поэтому будут проигнорированы следующие значения: Baud, Parity."},
      // guillemets with non-breaking spaces in French
      {"fr", [](auto& t) { return t.invalidEnumValue("x", "Mode", "A, B"); },
       "\u00AB\u00A0x\u00A0\u00BB n'est pas une valeur valide pour Mode. Les valeurs valides sont\u00A0: A, B."},
  });
}

// An argument must reach the output byte for byte, even if it looks like message syntax.
TEST(MessageArguments, TextArgumentsAreInsertedUnchanged) {
  // Holds a placeholder lookalike, a line break, both kinds of quotes and an unbalanced pair of
  // braces. A second substitution pass over the finished text, or any escaping of the argument,
  // would change it and make the rows below fail.
  const std::string awkward = "{column}\n'quoted' \"name\" }{";
  // The first two lambdas capture the local string by reference. That works because check() runs
  // them before it returns, while the string still exists.
  check({
      {"en", [&](auto& t) { return t.duplicatedColumn(awkward); }, "Column " + awkward + " is duplicated."},
      {"de", [&](auto& t) { return t.unknownColumn(awkward); }, "Spalte " + awkward + " ist unbekannt."},
      {"en", [](auto& t) { return t.missingXmlData("Label/Content/"); }, "Missing XML data: Label/Content/."},
      {"en", [](auto& t) { return t.valuesNotProvidedTogether("A"); },
       "The following values must be specified together: A."},
      {"fr", [](auto& t) { return t.deviceProfileNotUnique("l'appareil"); },
       "Le profil de l'appareil \"l'appareil\" n'est pas unique."},
  });
}

TEST(MessageTexts, PlainTextsAreTheVariantsOwn) {
  // The value is the same in all languages, so the code is streamed to show which variant differs.
  for (const std::string& code : catalogueLanguageCodes()) EXPECT_EQ(variant(code)->id(), "ID") << code;
  EXPECT_EQ(variant("fr")->invalidHalvexFileUploaded(), "Le fichier chargé n'est pas valide.");  // apostrophe kept
  // The German variant answers this message with an English sentence, and the expectation holds
  // exactly that text.
  EXPECT_EQ(variant("de")->notEnoughHeightDueToInvalidBorders(),
            "Invalid page borders resulting in printable area height <= 0.");
  EXPECT_EQ(variant("zh")->cancel(), "取消");
}

// The argument may open the sentence, as in "Ovrella aktualisieren", close it, as in "Update
// Ovrella", or stand in the middle. Numbers passed as integers are again plain digits: 10000
// appears without a separator.
TEST(MessageArguments, ArgumentPlacesDifferByLanguageInTheAppTexts) {
  // Spacing and punctuation count, since whole strings are compared. The German device warning has
  // two spaces before the argument, and the French decline text ends without a full stop where the
  // English one has it.
  check({
      {"en", [](auto& t) { return t.halvexAppVersionUpdateTitle("Ovrella"); }, "Update Ovrella"},
      {"de", [](auto& t) { return t.halvexAppVersionUpdateTitle("Ovrella"); }, "Ovrella aktualisieren"},
      {"en", [](auto& t) { return t.declineDialogDescription("Ovrella"); },
       "Declining the General Terms of Use will close the Ovrella."},
      {"fr", [](auto& t) { return t.declineDialogDescription("Ovrella"); },
       "Le refus des conditions générales d'utilisation fermera Ovrella"},
      {"en", [](auto& t) { return t.qvAddressOccupied("QV3"); },
       "QV3 occupied. Should the field device be de-addressed?"},
      {"zh", [](auto& t) { return t.busCollisionOnAddress("QV3"); }, "地址 QV3 发生总线相撞"},
      {"en", [](auto& t) { return t.busCollisionOnAddress("QV3"); }, "Bus collision on address QV3"},
      {"de", [](auto& t) { return t.connectDeviceFieldDeviceNotSupported("Ovrella"); },
       "Das Feldgerät wird von dieser Version von Ovrella nicht unterstützt"},
      {"zh", [](auto& t) { return t.connectDeviceSectionEnableBluetooth("Ovrella"); },
       "Ovrella禁用蓝牙。请前往设置，将其启动。"},
      {"de", [](auto& t) { return t.bleFirmwareUpdateUpdateSuccessfulText("2.1.0"); },
       "Firmware auf Version 2.1.0 aktualisiert"},
      {"en", [](auto& t) { return t.statsForNerdsReadDuration("42", "840", "20"); },
       "42 datapoints, 840msec. 20ms/datapoint"},
      {"zh", [](auto& t) { return t.workflowNotSupportedOverUsbTitle("Workflow"); }, "不支持 USB Workflow"},
      {"en", [](auto& t) { return t.workflowNotSupportedOverUsbTitle("Workflow"); }, "Workflow not supported over USB"},
      {"en", [](auto& t) { return t.screenSizeTooSmall(1280, 10000); },
       "The current screen size is too small. Please resize the screen to at least 1280 by 10000."},
      {"en", [](auto& t) { return t.dataProcessingCanTakeUpToXSeconds(20); }, "This can take up to 20 sec."},
      {"fr", [](auto& t) { return t.deviceTransferInitiated("ana@example.com"); },
       "Le transfert d'appareil vers «\u00A0ana@example.com\u00A0» a été lancé. Le nouveau propriétaire doit "
       "accepter le transfert entrant."},
      {"de", [](auto& t) { return t.trivexTwoDeviceWarningCard("B"); },
       "Gerät  B: Ihre Anwendung erfordert die Inbetriebnahme von zwei Geräten."},
  });
}

// One message accepts a literal, an integer or a std::string for the same place. Integers turn
// into plain digits, so 12000 gets no separator and -7 keeps its sign, while a text such as {role}
// is inserted as it is and not treated as a place to fill.
TEST(MessageArguments, ValueArgumentsTakeTextsAndIntegers) {
  check({
      {"en", [](auto& t) { return t.userRoleMissing("MID commissioning"); },
       "User role MID commissioning is missing. Ask your administrator for this permission!"},
      {"en", [](auto& t) { return t.userRoleMissing(12000); },
       "User role 12000 is missing. Ask your administrator for this permission!"},
      {"ru", [](auto& t) { return t.userRoleMissing(-7); },
       "Отсутствует роль пользователя -7. Запросите это разрешение у администратора!"},
      {"en", [](auto& t) { return t.userRoleMissing(std::string("{role}\n")); },
       "User role {role}\n is missing. Ask your administrator for this permission!"},
  });
}

TEST(MessagePlurals, OneOnlyForExactlyOneAndTheCountInCompactForm) {
  // A singular sentence need not contain the number: the Spanish one for 1 says only "Su informe
  // pendiente". The French row has an English sentence with the count as 1,5 k, so the number form
  // follows the language code even where the wording does not.
  check({
      {"en", [](auto& t) { return t.loggingOutDeletesReportsInOutbox(1); },
       "1 pending report in the outbox will be deleted."},
      {"en", [](auto& t) { return t.loggingOutDeletesReportsInOutbox(3); },
       "3 pending reports in the outbox will be deleted."},
      {"en", [](auto& t) { return t.loggingOutDeletesReportsInOutbox(0); },
       "0 pending reports in the outbox will be deleted."},
      {"en", [](auto& t) { return t.loggingOutDeletesReportsInOutbox(1500); },
       "1.5K pending reports in the outbox will be deleted."},
      {"de", [](auto& t) { return t.loggingOutDeletesReportsInOutbox(1500); },
       "1500 ausstehende Berichte im Postausgang werden gelöscht."},
      {"es", [](auto& t) { return t.pendingReportsWillBeUploadedAfterLogin(1); },
       "Su informe pendiente se cargará cuando inicie sesión."},
      {"es", [](auto& t) { return t.pendingReportsWillBeUploadedAfterLogin(1500); },
       "Sus 1,5\u00A0mil informes pendientes se cargarán cuando inicie sesión."},
      {"fr", [](auto& t) { return t.pendingReportsWillBeUploadedAfterLogin(1500); },
       "Your 1,5\u00A0k pending reports will be uploaded when you log in."},
      {"it", [](auto& t) { return t.deletingYourAccountDeletesReportsInOutbox(1500); },
       "1500 report in sospeso nella posta in uscita verranno eliminati e verrai disconnesso."},
      {"ru", [](auto& t) { return t.loggingOutDeletesReportsInOutbox(1500); },
       "1,5\u00A0тыс. отложенные отчеты в папке «Исходящие» будут удалены."},
      {"zh", [](auto& t) { return t.pendingReportsWillBeUploadedAfterLogin(2); }, "您的2份待定报告将在您登录时上传。"},
      {"zh", [](auto& t) { return t.pendingReportsWillBeUploadedAfterLogin(1500); },
       "您的1500份待定报告将在您登录时上传。"},
  });
  // Russian and Chinese have more or no plural classes; the catalogue still knows only one and other.
  for (const std::string& code : catalogueLanguageCodes()) {
    // Keeps the variant alive for the whole body, which calls it repeatedly.
    auto t = variant(code);
    const std::string one = t->loggingOutDeletesReportsInOutbox(1);
    // Under the usual Russian plural rules 2, 5 and 21 fall into three different classes, and 21
    // and 101 share the class of 1. Picking the form by those rules would give 21 the singular
    // sentence, which the catalogue reserves for exactly 1.
    for (std::int64_t count : {2, 5, 11, 21, 101}) {
      const std::string other = t->loggingOutDeletesReportsInOutbox(count);
      EXPECT_NE(other, one) << code << " " << count;
      // Searching for the plain digits works because these counts are below 1000; a count like
      // 1500 would appear as 1.5K in English and not be found.
      EXPECT_NE(other.find(std::to_string(count)), std::string::npos) << code << " " << count;
    }
  }
}

// Languages differ in where shortening starts and in which unit they use. English leaves 999 alone
// and writes 1500 as 1.5K. German leaves 1500 bare and groups 12000 as 12.000. Chinese counts in
// units of ten thousand, so 1500 stays as it is and 12000 becomes 1.2万.
TEST(CompactCount, FollowsEachLanguagesShortForm) {
  // A separate row type, because these rows call a number function and need no message variant, so
  // check() does not fit.
  struct CountCase {
    std::string language;
    std::int64_t count;
    std::string expected;
  };
  // The space between number and unit in Spanish, French and Russian is the non-breaking U+00A0.
  // An ordinary space would look the same in a failure report and still not match.
  const std::vector<CountCase> cases{
      {"en", 7, "7"},         {"en", 999, "999"},           {"en", 1500, "1.5K"},
      {"en", 1500000, "1.5M"}, {"de", 1500, "1500"},          {"de", 12000, "12.000"},
      {"es", 1500, "1,5\u00A0mil"}, {"fr", 1500, "1,5\u00A0k"}, {"it", 1500, "1500"},
      {"ru", 1500, "1,5\u00A0тыс."}, {"zh", 1500, "1500"},      {"zh", 12000, "1.2万"},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(detail::compactCount(c.count, c.language), c.expected) << c.language << " " << c.count;
  }
}

}  // namespace
}  // namespace halvex::l10n
