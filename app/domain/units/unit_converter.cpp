/*
 * Takes values from the unit a profile gives to the user's unit and back, and prepares them for
 * display. Each conversion starts from the parameter's English unit text: it yields the profile
 * unit, that yields the category, and the category selects the entry in the settings. When a link
 * of this chain is missing there is no target unit and the value comes back unchanged. The
 * converter reads its settings without changing them, so calls may come in any order. Rounding and
 * the decimal separator are separate steps on plain numbers and text.
 */
#include "domain/units/unit_converter.h"

#include "domain/units/unit_category_conversion.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace halvex::units {

std::optional<Unit> profileUnitOf(const DisplayParameter& parameter) {
  if (!parameter.displayUnit) return std::nullopt;
  return unitFromSymbol(parameter.displayUnit->en);
}

std::optional<Unit> UnitConverter::getTargetUnit(const DisplayParameter& parameter) const {
  const auto profileUnit = profileUnitOf(parameter);
  if (!profileUnit) return std::nullopt;
  const auto category = unitCategoryOfProfileUnit(*profileUnit);
  if (!category) return std::nullopt;
  // A temperature difference is looked up under temperature, so an entry stored for
  // temperatureDelta itself is not read. The original category still goes to
  // mapFromPreferencesUnit, which needs it to tell the two apart.
  const auto key = *category == UnitCategory::temperatureDelta ? UnitCategory::temperature : *category;
  const auto entry = settings_.find(key);
  if (entry == settings_.end()) return std::nullopt;
  return mapFromPreferencesUnit(*category, entry->second);
}

std::optional<Decimal> UnitConverter::apply(const DisplayParameter& parameter, const Decimal& value, bool toTarget) const {
  const auto target = getTargetUnit(parameter);
  if (!target) return std::nullopt;
  const auto profileUnit = profileUnitOf(parameter);
  if (!profileUnit) return std::nullopt;
  // The category is present here, because getTargetUnit gives a unit only after finding one for
  // the same profile unit.
  const auto category = *unitCategoryOfProfileUnit(*profileUnit);
  return toTarget ? convertInCategory(category, *profileUnit, *target, value)
                  : convertInCategory(category, *target, *profileUnit, value);
}

double UnitConverter::convert(const DisplayParameter& parameter, double value) const {
  // Without a target the double is returned as it came, with no trip through Decimal. The check
  // also ensures that apply holds a value when it is dereferenced.
  if (!getTargetUnit(parameter)) return value;
  return apply(parameter, Decimal::fromDouble(value), true)->toDouble();
}

Decimal UnitConverter::convert(const DisplayParameter& parameter, const Decimal& value) const {
  return apply(parameter, value, true).value_or(value);
}

double UnitConverter::unconvert(double value, const DisplayParameter& parameter) const {
  if (!getTargetUnit(parameter)) return value;
  return apply(parameter, Decimal::fromDouble(value), false)->toDouble();
}

Decimal UnitConverter::unconvert(const Decimal& value, const DisplayParameter& parameter) const {
  return apply(parameter, value, false).value_or(value);
}

int decimalDigitsForDisplay(const DisplayParameter& parameter, const UnitSettings& settings) {
  const int digits = static_cast<int>(parameter.decimalDigits.value_or(0));
  const auto profileUnit = profileUnitOf(parameter);
  const auto target = UnitConverter(settings).getTargetUnit(parameter);
  if (!profileUnit || !target || *profileUnit == *target) return digits;
  return decimalDigitsCountInCategory(*unitCategoryOfProfileUnit(*profileUnit), digits, *profileUnit, *target);
}

double roundDouble(int digits, double value) {
  return Decimal::fromDouble(value).roundedTo(digits).toDouble();
}

std::string roundToText(int digits, double value) {
  return Decimal::fromDouble(value).toFixed(digits);
}

namespace {

// The library falls back to its root data for a language it has none for.
bool hasLocaleData(const icu::Locale& locale) {
  int32_t count = 0;
  const icu::Locale* available = icu::Locale::getAvailableLocales(count);
  // Only the language is compared, so "de-DE" passes as soon as one German locale is available,
  // whatever its region.
  const std::string language = locale.getLanguage();
  for (int32_t i = 0; i < count; ++i)
    if (language == available[i].getLanguage()) return true;
  return false;
}

}  // namespace

std::optional<std::string> withLocalizedDecimalSeparator(const std::string& text, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  // Language tags are written with hyphens, so "de_DE" is turned into "de-DE" before parsing.
  std::string tag = locale;
  for (auto& c : tag)
    if (c == '_') c = '-';
  icu::Locale icuLocale = icu::Locale::forLanguageTag(tag, status);
  if (U_FAILURE(status) || icuLocale.isBogus() || tag.empty()) return std::nullopt;
  icu::DecimalFormatSymbols symbols(icuLocale, status);
  if (U_FAILURE(status)) return std::nullopt;
  if (!hasLocaleData(icuLocale)) return std::nullopt;
  std::string separator;
  symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(separator);
  std::string result;
  for (char c : text) {
    // Each dot is replaced, so the text should carry no dots besides the decimal one: "12.5"
    // becomes "12,5" for German. The separator can take several bytes in UTF-8, which is why the
    // result is built by appending.
    if (c == '.') result += separator;
    else result += c;
  }
  return result;
}

}  // namespace halvex::units
