/*
 * Follows a language from its tag to the texts that are loaded for it. Locale::parse turns a tag
 * into language, script and region; the lookup and the delegate then choose a variant by language
 * alone, and both refuse an unsupported one with an ArgumentError. LocalizationScope holds the
 * current variant and replaces it only when the locale changes and the new one can be loaded.
 * resolveLocale, in contrast, does not fail on an unsupported language but falls back to English.
 */
#include <gtest/gtest.h>

#include "l10n/app_localizations_delegate.h"
#include "l10n/app_localizations_variants.h"
#include "shared/exceptions/state_error.h"

namespace halvex::l10n {
namespace {

TEST(Locale, ParsesTagsAndPosixNames) {
  struct Case {
    std::string tag;
    Locale expected;
    std::string text;
  };
  // Hyphen and underscore both separate the parts, and the case is normalized: "zh_hans_cn"
  // becomes zh, Hans, CN and prints as "zh_Hans_CN". An encoding after a dot or a modifier after
  // an at sign is dropped. The three digits of "es-419" count as a region, not a script.
  const std::vector<Case> cases{
      {"de", {"de", {}, {}}, "de"},
      {"de-CH", {"de", {}, "CH"}, "de_CH"},
      {"de_AT", {"de", {}, "AT"}, "de_AT"},
      {"zh-Hant-TW", {"zh", "Hant", "TW"}, "zh_Hant_TW"},
      {"zh_hans_cn", {"zh", "Hans", "CN"}, "zh_Hans_CN"},
      {"pt_BR.UTF-8", {"pt", {}, "BR"}, "pt_BR"},
      {"fr_FR@euro", {"fr", {}, "FR"}, "fr_FR"},
      {"es-419", {"es", {}, "419"}, "es_419"},
      {"EN", {"en", {}, {}}, "en"},
  };
  for (const Case& c : cases) {
    const Locale locale = Locale::parse(c.tag);
    EXPECT_EQ(locale, c.expected) << c.tag;
    EXPECT_EQ(locale.toString(), c.text) << c.tag;
  }
}

TEST(LanguageResolution, RegionalVariantsAndScriptsGiveTheirLanguage) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"de", "de"},         {"de-AT", "de"},      {"de-CH", "de"},      {"en-US", "en"},
      {"en-GB", "en"},      {"es-MX", "es"},      {"fr-CA", "fr"},      {"it-CH", "it"},
      {"ru-RU", "ru"},      {"zh-Hans-CN", "zh"}, {"zh-Hant-TW", "zh"}, {"zh", "zh"},
  };
  for (const auto& [tag, code] : cases) {
    const Locale locale = Locale::parse(tag);
    EXPECT_TRUE(AppLocalizationsDelegate::instance().isSupported(locale)) << tag;
    // The direct lookup and the delegate's load must agree. The name they give is the language
    // only, so "de-CH" reports "de".
    auto variant = lookupAppLocalizations(locale);
    EXPECT_EQ(variant->localeName(), code) << tag;
    auto loaded = AppLocalizationsDelegate::instance().load(locale);
    EXPECT_EQ(loaded->localeName(), code) << tag;
  }
  // A matching name could come from another class, so the type is checked too. The temporary owner
  // lives to the end of the whole expression, which keeps the raw pointer valid for the cast.
  EXPECT_NE(dynamic_cast<const AppLocalizationsDe*>(lookupAppLocalizations(Locale::parse("de-CH")).get()), nullptr);
  EXPECT_NE(dynamic_cast<const AppLocalizationsZh*>(lookupAppLocalizations(Locale::parse("zh-Hant-TW")).get()),
            nullptr);
}

TEST(LanguageResolution, UnsupportedLanguagesFailWithTheLocaleNamed) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"pt-BR", "\"pt_BR\""}, {"pt", "\"pt\""}, {"nl", "\"nl\""}, {"ja-JP", "\"ja_JP\""}, {"", "\"\""},
  };
  for (const auto& [tag, quoted] : cases) {
    const Locale locale = Locale::parse(tag);
    EXPECT_FALSE(AppLocalizationsDelegate::instance().isSupported(locale)) << tag;
    // The plus sign turns both lambdas into the same function pointer type; without it they have
    // different types and cannot share one braced list.
    for (auto load : {+[](const Locale& l) { return lookupAppLocalizations(l); },
                      +[](const Locale& l) { return AppLocalizationsDelegate::instance().load(l); }}) {
      try {
        load(locale);
        ADD_FAILURE() << tag << " loaded";
      } catch (const ArgumentError& error) {
        const std::string message = error.what();
        // rfind with position 0 matches only at the start, so this is a prefix check that leaves
        // the rest of the message open. The locale is named in its printed form: "pt-BR" appears
        // as "pt_BR".
        EXPECT_EQ(message.rfind("AppLocalizations.delegate failed to load unsupported locale " + quoted + ". ", 0),
                  0u)
            << message;
      }
    }
  }
}

TEST(LanguageResolution, EveryLookupGivesANewVariantAndTheDelegateNeverReloads) {
  auto first = lookupAppLocalizations(Locale::parse("de"));
  auto second = lookupAppLocalizations(Locale::parse("de"));
  // Both variants are alive here, so different addresses prove two objects.
  EXPECT_NE(first.get(), second.get());
  EXPECT_FALSE(AppLocalizationsDelegate::instance().shouldReload(AppLocalizationsDelegate::instance()));
  EXPECT_FALSE(AppLocalizationsDelegate::instance().shouldReload(AppLocalizationsDelegate{}));
}

TEST(LocalizationScope, SwitchingLanguageLoadsTheNewVariant) {
  LocalizationScope scope;
  EXPECT_THROW(AppLocalizations::of(&scope), StateError);
  EXPECT_THROW(AppLocalizations::of(nullptr), StateError);

  scope.setLocale(Locale::parse("de-CH"));
  const AppLocalizations* german = &AppLocalizations::of(&scope);
  EXPECT_EQ(german->localeName(), "de");
  scope.setLocale(Locale::parse("de-CH"));  // the same locale: the variant is kept
  EXPECT_EQ(&AppLocalizations::of(&scope), german);

  // Holding the old variant keeps its address taken. If it were freed, a new German variant could
  // land at the same address and the comparison below would fail by chance.
  auto keptAlive = scope.localizations();
  scope.setLocale(Locale::parse("fr"));
  EXPECT_EQ(AppLocalizations::of(&scope).localeName(), "fr");
  scope.setLocale(Locale::parse("de-CH"));
  EXPECT_EQ(AppLocalizations::of(&scope).localeName(), "de");
  EXPECT_NE(&AppLocalizations::of(&scope), keptAlive.get());  // the old German variant is not reused

  EXPECT_THROW(scope.setLocale(Locale::parse("pt-BR")), ArgumentError);
  EXPECT_EQ(AppLocalizations::of(&scope).localeName(), "de");  // a failed switch changes nothing
  // The scope keeps the full locale that was asked for, though the variant it chose is plain "de".
  EXPECT_EQ(scope.locale()->toString(), "de_CH");
}

TEST(LanguageResolution, SupportedLocalesAndResolutionAmongThem) {
  std::vector<std::string> order;
  for (const Locale& locale : allSupportedLocales()) order.push_back(locale.toString());
  // The order is part of the check, not just the set of languages.
  EXPECT_EQ(order, (std::vector<std::string>{"zh", "en", "fr", "de", "it", "ru", "es"}));

  const std::vector<std::pair<std::optional<std::string>, std::string>> cases{
      {"de-CH", "de"}, {"zh-Hant-TW", "zh"}, {"es", "es"}, {"pt-BR", "en"}, {std::nullopt, "en"}, {"ja", "en"},
  };
  for (const auto& [tag, expected] : cases) {
    std::optional<Locale> locale;
    if (tag) locale = Locale::parse(*tag);
    EXPECT_EQ(resolveLocale(locale, allSupportedLocales()).toString(), expected) << tag.value_or("none");
  }
  // English is the fallback even when the given list does not contain it, so the result need not
  // be one of the list's entries.
  EXPECT_EQ(resolveLocale(Locale::parse("fr"), {Locale{"de"}}).toString(), "en");
}

}  // namespace
}  // namespace halvex::l10n
