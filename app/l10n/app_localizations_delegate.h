#pragma once
#include <memory>
#include <string>
#include <vector>

#include "l10n/app_localizations.h"
#include "l10n/locale.h"

namespace halvex::l10n {

// The language codes of the seven variants, in the order a locale is matched against them.
const std::vector<std::string>& catalogueLanguageCodes();

// A new variant for the locale's language (script and country are not looked at), its
// localeName the plain language code. Throws ArgumentError for any other language.
std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const Locale& locale);

// What the user interface asks of the catalogue: one stateless instance serves the program.
class AppLocalizationsDelegate {
public:
  static const AppLocalizationsDelegate& instance();

  bool isSupported(const Locale& locale) const;
  // Synchronous: the texts are part of the program, nothing is read or awaited.
  std::shared_ptr<const AppLocalizations> load(const Locale& locale) const;
  // A variant once loaded for a locale is kept until the locale changes.
  bool shouldReload(const AppLocalizationsDelegate& previous) const;
};

// Holds the variant that every screen below an application root reads. The root sets the
// locale it resolved; a change of language loads the new language's variant (a new object).
class LocalizationScope {
public:
  explicit LocalizationScope(const AppLocalizationsDelegate& delegate = AppLocalizationsDelegate::instance())
      : delegate_(delegate) {}

  void setLocale(const Locale& locale);
  const Locale* locale() const { return locale_ ? &*locale_ : nullptr; }
  // The current variant; null before a locale was set.
  std::shared_ptr<const AppLocalizations> localizations() const { return current_; }

private:
  const AppLocalizationsDelegate& delegate_;
  std::optional<Locale> locale_;
  std::shared_ptr<const AppLocalizations> current_;
};

// The seven supported locales (language code only) in the order the settings list them:
// zh, en, fr, de, it, ru, es.
const std::vector<Locale>& allSupportedLocales();

// The first supported locale with the same language code as the given one; English when none
// matches or no locale is given.
Locale resolveLocale(const std::optional<Locale>& locale, const std::vector<Locale>& supported);

}  // namespace halvex::l10n
