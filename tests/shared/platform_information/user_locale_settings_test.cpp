/*
 * Checks how POSIX locale names become language tags, and how the settings derive locale and list
 * separator from the process environment.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "hostlink/user_locale_settings.h"

namespace halvex::hostlink {
namespace {

TEST(UserLocaleSettingsTest, PosixLocaleNamesBecomeLanguageTags) {
  struct Case {
    const char* posix;
    const char* tag;
  };
  // The encoding after "." and the modifier after "@" are dropped and "_" becomes "-". C, POSIX
  // and an empty name fall back to en-US, while a bare language stays as it is.
  for (auto& c : std::vector<Case>{{"de_CH.UTF-8", "de-CH"}, {"fr_FR@euro", "fr-FR"}, {"pt_BR.ISO-8859-1@x", "pt-BR"},
                                   {"C", "en-US"}, {"POSIX", "en-US"}, {"", "en-US"}, {"C.UTF-8", "en-US"}, {"it", "it"}})
    EXPECT_EQ(languageTagOfPosixLocale(c.posix), c.tag) << c.posix;
}

TEST(UserLocaleSettingsTest, LocaleComesFromTheEnvironmentAndTheListSeparatorFromItsDecimalSign) {
  struct Case {
    const char* lcAll;
    const char* name;
    const char* separator;
  };
  // A decimal comma, as in de_DE, calls for ";" between list items; de_CH writes a decimal point,
  // so "," is free.
  for (auto& c : std::vector<Case>{{"de_DE.UTF-8", "de-DE", ";"}, {"de_CH.UTF-8", "de-CH", ","},
                                   {"en_GB.UTF-8", "en-GB", ","}, {"fr_FR.UTF-8", "fr-FR", ";"}}) {
    setenv("LC_ALL", c.lcAll, 1);
    UserLocaleSettings settings;
    EXPECT_EQ(settings.localeName(), c.name);
    EXPECT_EQ(settings.listSeparator(), c.separator) << c.lcAll;
  }
  unsetenv("LC_ALL");
  // With LC_ALL gone, an empty LC_MESSAGES must count as unset, so that LANG decides.
  setenv("LC_MESSAGES", "", 1);
  setenv("LANG", "ru_RU.UTF-8", 1);
  EXPECT_EQ(UserLocaleSettings().localeName(), "ru-RU");
}

}  // namespace
}  // namespace halvex::hostlink
