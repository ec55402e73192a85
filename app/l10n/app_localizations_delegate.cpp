/*
 * Maps a locale to the message catalogue variant of its language and holds the loaded one for the
 * user interface. resolveLocale() picks a supported locale, LocalizationScope::setLocale() loads
 * its variant through the delegate, and AppLocalizations::of() hands it out. Lookup, language
 * codes and isSupported() share one table, so they cannot disagree.
 */
#include "l10n/app_localizations_delegate.h"

#include <algorithm>
#include <functional>

#include "l10n/app_localizations_variants.h"
#include "shared/exceptions/state_error.h"

namespace halvex::l10n {
namespace {

using Factory = std::function<std::shared_ptr<const AppLocalizations>(std::string)>;

template <typename Variant>
Factory factory() {
  return [](std::string code) { return std::make_shared<const Variant>(std::move(code)); };
}

// A new language needs an entry here and one in allSupportedLocales(), which is kept separately in
// the order of the settings; a locale listed only there makes lookupAppLocalizations() throw.
const std::vector<std::pair<std::string, Factory>>& variants() {
  static const std::vector<std::pair<std::string, Factory>> table{
      {"de", factory<AppLocalizationsDe>()}, {"en", factory<AppLocalizationsEn>()},
      {"es", factory<AppLocalizationsEs>()}, {"fr", factory<AppLocalizationsFr>()},
      {"it", factory<AppLocalizationsIt>()}, {"ru", factory<AppLocalizationsRu>()},
      {"zh", factory<AppLocalizationsZh>()}};
  return table;
}

}  // namespace

const std::vector<std::string>& catalogueLanguageCodes() {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> result;
    for (const auto& [code, make] : variants()) result.push_back(code);
    return result;
  }();
  return codes;
}

std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const Locale& locale) {
  for (const auto& [code, make] : variants()) {
    if (code == locale.languageCode) return make(code);
  }
  throw ArgumentError("AppLocalizations.delegate failed to load unsupported locale \"" + locale.toString() +
                      "\". This is most likely a fault in how the message catalogue was generated; please "
                      "report it together with the catalogue generator's configuration.");
}

// The reference stays valid only while something owns the variant. setLocale() gives up the
// scope's ownership when it loads another, so do not keep the reference across a language change.
const AppLocalizations& AppLocalizations::of(const LocalizationScope* scope) {
  if (scope == nullptr || scope->localizations() == nullptr) {
    throw StateError("AppLocalizations.of called without a localisation scope that holds a catalogue");
  }
  return *scope->localizations();
}

const AppLocalizationsDelegate& AppLocalizationsDelegate::instance() {
  static const AppLocalizationsDelegate delegate;
  return delegate;
}

bool AppLocalizationsDelegate::isSupported(const Locale& locale) const {
  const auto& codes = catalogueLanguageCodes();
  return std::find(codes.begin(), codes.end(), locale.languageCode) != codes.end();
}

std::shared_ptr<const AppLocalizations> AppLocalizationsDelegate::load(const Locale& locale) const {
  return lookupAppLocalizations(locale);
}

bool AppLocalizationsDelegate::shouldReload(const AppLocalizationsDelegate&) const { return false; }

void LocalizationScope::setLocale(const Locale& locale) {
  // The whole locale is compared, so going from "de" to "de_CH" builds a new German variant
  // although its texts are the same.
  if (locale_ == locale && current_) return;
  current_ = delegate_.load(locale);  // throws before anything changes
  locale_ = locale;
}

const std::vector<Locale>& allSupportedLocales() {
  static const std::vector<Locale> locales{{"zh"}, {"en"}, {"fr"}, {"de"}, {"it"}, {"ru"}, {"es"}};
  return locales;
}

Locale resolveLocale(const std::optional<Locale>& locale, const std::vector<Locale>& supported) {
  if (locale) {
    for (const Locale& candidate : supported) {
      // Only the language decides: "de_CH" yields the listed "de", without its country.
      if (candidate.languageCode == locale->languageCode) return candidate;
    }
  }
  // Returned even when the supported list lacks English.
  return Locale{"en"};
}

}  // namespace halvex::l10n
