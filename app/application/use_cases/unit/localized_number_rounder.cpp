/*
 * Rounds a value to the digits its parameter and unit settings call for, then writes it with a
 * locale's decimal separator. The locale is asked for on every formatting call, so a change made
 * through setInterfaceLanguage shows in the next number. That language is process-wide state
 * behind a mutex.
 */
#include "application/use_cases/unit/localized_number_rounder.h"

#include "application/use_cases/unit/number_locale.h"

#include <mutex>

#include "application/platform/os_api.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::units {
namespace {

std::mutex gLanguageMutex;
std::optional<std::string> gInterfaceLanguage;

// "de-CH" and "de_CH.UTF-8" both give "de"; a name without a separator stays whole.
std::string languageOf(const std::string& locale) { return locale.substr(0, locale.find_first_of("-_.@")); }

}  // namespace

void setInterfaceLanguage(std::optional<std::string> languageCode) {
  const std::lock_guard lock(gLanguageMutex);
  gInterfaceLanguage = std::move(languageCode);
}

std::string numberLocale(const std::string& systemLocale) {
  const std::lock_guard lock(gLanguageMutex);
  // Only the languages are compared: with interface language "de", a system "de-CH" is kept, while
  // "en-US" gives "de".
  if (!gInterfaceLanguage || gInterfaceLanguage->empty() || languageOf(systemLocale) == languageOf(*gInterfaceLanguage))
    return systemLocale;
  return *gInterfaceLanguage;
}

// The service is resolved once and captured, but its locale name is read anew each time.
LocalizedNumberRounder::LocalizedNumberRounder()
    : LocalizedNumberRounder([os = ioc::serviceLocator()->get<OsApi>()] { return numberLocale(os->localeName()); }) {}

LocalizedNumberRounder::LocalizedNumberRounder(LocaleName localeName, logging::LoggerPtr logger)
    : localeName_(std::move(localeName)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("LocalizedNumberRounder")) {}

double LocalizedNumberRounder::round(const DisplayParameter& parameter, const UnitSettings& settings, double value) const {
  return units::roundDouble(decimalDigitsForDisplay(parameter, settings), value);
}

std::string LocalizedNumberRounder::roundAndFormat(const DisplayParameter& parameter, const UnitSettings& settings,
                                                   double value) const {
  const std::string text = roundToText(decimalDigitsForDisplay(parameter, settings), value);
  const std::string locale = localeName_();
  auto localized = withLocalizedDecimalSeparator(text, locale);
  // An unusable locale costs only the separator; the rounded text is still returned.
  if (!localized) {
    logger_->info("Invalid locale {Locale}. Falling back to default decimal separator.", {locale});
    return text;
  }
  return *localized;
}

}  // namespace halvex::units
