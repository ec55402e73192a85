// Checks the language files themselves: a missing or misspelt key or placeholder in one language
// would otherwise only show as a build failure or, worse, a wrong text on one screen.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::ordered_json;

// Each code is part of a file name and also the value that the file must give under "@@locale". A
// new language is checked only once it is listed here.
const std::vector<std::string> kLanguages{"de", "en", "es", "fr", "it", "ru", "zh"};

ordered_json load(const std::string& language) {
  std::ifstream in(std::string(HALVEX_SOURCE_DIR) + "/assets/l10n/app_" + language + ".json");
  // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
  // returns one. If the file cannot be opened, parse throws next and the test still fails.
  EXPECT_TRUE(in.good()) << language;
  return ordered_json::parse(in);
}

std::set<std::string> placeholders(const std::string& text) {
  // Only letters and digits between braces count: "{count} of {total}" gives count and total,
  // while "{my name}" gives nothing. A name used twice appears once in the set.
  static const std::regex placeholder(R"(\{([A-Za-z0-9]+)\})");
  std::set<std::string> names;
  // The iterator points into text, which must therefore outlive the loop. Group 1 is the name
  // without its braces.
  for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

std::map<std::string, ordered_json> messages(const ordered_json& file) {
  std::map<std::string, ordered_json> result;
  for (const auto& [key, value] : file.items()) {
    // Keys that start with an at sign hold notes about the file or a message, not texts to show.
    if (key.front() != '@') result[key] = value;
  }
  return result;
}

std::string textOf(const ordered_json& file, const std::string& key) {
  // A plural is an object, so its JSON form is compared. The file's key order is kept, so two
  // plurals are equal only if their forms come in the same order.
  return file.at(key).is_string() ? file.at(key).get<std::string>() : file.at(key).dump();
}

TEST(MessageFiles, EveryLanguageHasEveryKeyWithTheEnglishPlaceholders) {
  const auto english = messages(load("en"));
  ASSERT_FALSE(english.empty());
  for (const std::string& language : kLanguages) {
    SCOPED_TRACE(language);
    const ordered_json file = load(language);
    EXPECT_EQ(file.at("@@locale"), language);
    const auto variant = messages(file);
    // The loop below goes through the English keys and would not notice an extra one in this
    // language, so the other direction is checked here.
    for (const auto& [key, value] : variant) EXPECT_TRUE(english.contains(key)) << "unknown key " << key;
    for (const auto& [key, englishValue] : english) {
      SCOPED_TRACE(key);
      // Stops the test at the first missing key, as the lookup after it would throw.
      ASSERT_TRUE(variant.contains(key)) << "missing key";
      const ordered_json& value = variant.at(key);
      if (englishValue.is_object()) {
        ASSERT_TRUE(value.is_object()) << "a plural in English must be one here too";
        // Exactly two forms, "one" and "other", are allowed.
        EXPECT_EQ(value.size(), 2u);
        EXPECT_EQ(placeholders(value.at("other")), placeholders(englishValue.at("other")));
        // The singular may leave a placeholder out, as "1 device" does beside "{count} devices",
        // but it may not use one that the English plural lacks.
        for (const std::string& name : placeholders(value.at("one"))) {
          EXPECT_TRUE(placeholders(englishValue.at("other")).contains(name)) << name;
        }
      } else {
        ASSERT_TRUE(value.is_string());
        EXPECT_EQ(placeholders(value), placeholders(englishValue));
      }
    }
    for (const auto& [key, note] : file.items()) {
      // "@@locale" is left out because without its first character it would be "@locale", which is
      // never a message key.
      if (key.front() == '@' && key != "@@locale") {
        EXPECT_TRUE(variant.contains(key.substr(1))) << key;
      }
    }
  }
}

TEST(MessageFiles, EnglishDeclaresEveryPlaceholderAsAnArgument) {
  const ordered_json english = load("en");
  for (const auto& [key, value] : messages(english)) {
    SCOPED_TRACE(key);
    // For a plural, only the "other" form counts, since "one" may leave the number out.
    std::set<std::string> used = value.is_object() ? placeholders(value.at("other")) : placeholders(value);
    std::set<std::string> declared;
    // A message without a note or without arguments leaves declared empty, so it passes only if
    // its text has no placeholder. Comparing the sets also finds an argument that is declared but
    // not used.
    if (english.contains("@" + key) && english.at("@" + key).contains("arguments")) {
      for (const auto& argument : english.at("@" + key).at("arguments")) declared.insert(argument.at("name"));
    }
    EXPECT_EQ(used, declared);
  }
}

// Keys that must read the same, though each is its own operation, and two that must not.
TEST(MessageFiles, KeysThatShareATextReadTheSame) {
  struct Pair {
    std::string first;
    std::string second;
    std::vector<std::string> languages;  // empty: every language
  };
  const std::vector<Pair> pairs{
      {"cancel", "deleteCancel", {}},
      {"continueAction", "bleFirmwareUpdateContinueUpdateButtonText", {}},
      {"finish", "bleFirmwareUpdateFinishUpdateButtonText", {}},
      {"warning", "bleFirmwareUpdateUpdateStepWarningDialogTitle", {}},
      {"bleFirmwareUpdateUpdateStep", "update", {}},
      {"bleGatewayTryAgainOrAnotherGateway", "connectDeviceTryAgainOrAnotherGateway", {}},
      {"connectDeviceNfcStatusLabel", "connectDeviceNfcStatusLabeliOS", {}},
      {"dataCardTitle", "data", {}},
      {"usbFirmwareVersion", "bleFirmwareVersion", {}},
      {"usbGatewayNameLabel", "bleGatewayNameLabel", {}},
      {"usbGatewaySettings", "bleGatewaySettings", {}},
      {"errorScreenTitle", "somethingWentWrong", {}},
      {"loginFormPasswordLabel", "registerFormPassword", {}},
      {"connectDevice", "registerScreenConnectDevice", {"de", "en", "es", "it", "ru", "zh"}},
      {"connectDeviceNfcRetry", "connectDeviceNfcRestart", {"de", "it"}},
      {"connectionToYknGatewayLost", "bleFirmwareUpdateDisconnectedErrorDialogTitle", {"de", "fr", "it", "ru", "zh"}},
      {"deviceHealthViewTitle", "deviceHealthStatusViewTitle", {"de"}},
      {"deAddress", "qvDeAddressing", {"ru"}},
      {"deAddressing", "qvDeAddressing", {"zh"}},
      {"write", "writing", {"zh"}},
      {"dragYourFileHere", "dragAndDropFileHere", {"fr", "ru", "zh"}},
  };
  std::map<std::string, ordered_json> files;
  // Loaded once for all the pairs. The lookups below use only codes from kLanguages, so operator[]
  // never adds an empty entry.
  for (const std::string& language : kLanguages) files[language] = load(language);
  for (const Pair& pair : pairs) {
    // Both branches name an existing vector of the same type, so the loop walks that vector
    // without a copy. An empty list means all seven languages.
    for (const std::string& language : pair.languages.empty() ? kLanguages : pair.languages) {
      EXPECT_EQ(textOf(files[language], pair.first), textOf(files[language], pair.second))
          << language << ": " << pair.first << " / " << pair.second;
    }
  }
  // French is absent from this pair's list above because its two texts must differ.
  EXPECT_NE(textOf(files["fr"], "connectDevice"), textOf(files["fr"], "registerScreenConnectDevice"));
  // These three are the counterpart of the list for this pair above. English is in neither, so its
  // two texts may be equal or not.
  for (const char* language : {"de", "es", "it"}) {
    EXPECT_NE(textOf(files[language], "dragYourFileHere"), textOf(files[language], "dragAndDropFileHere"))
        << language;
  }
}

// Some languages keep an English word; the others show their own (a Spanish tab named "Feed" is
// an untranslated text, not a choice).
TEST(MessageFiles, TheEnglishWordStaysOnlyInTheLanguagesThatKeepIt) {
  const struct {
    const char* key;
    std::set<std::string> keeping;
  } words[] = {
      {"feed", {"de", "it"}},     {"home", {"de", "it"}},
      {"faq", {"de", "es", "fr", "it"}}, {"logout", {"it"}},
      {"registerFormEmail", {"it"}}, {"registerFormPassword", {"it"}},
  };
  const ordered_json english = load("en");
  for (const std::string& language : kLanguages) {
    // English compared with itself would always be equal and fail the second check.
    if (language == "en") continue;
    const ordered_json file = load(language);
    for (const auto& word : words) {
      // Checked both ways: "feed" must equal the English text in German and Italian, and must
      // differ from it in Spanish, French, Russian and Chinese.
      if (word.keeping.contains(language))
        EXPECT_EQ(textOf(file, word.key), textOf(english, word.key)) << language << ": " << word.key;
      else
        EXPECT_NE(textOf(file, word.key), textOf(english, word.key)) << language << ": " << word.key << " is not translated";
    }
  }
}

}  // namespace
