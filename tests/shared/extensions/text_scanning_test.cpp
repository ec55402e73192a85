// The scanners find what the patterns they stand for find, on many short texts; on long ones they
// keep going where a recursive pattern matcher runs out of stack.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <regex>

#include "shared/extensions/text_scanning.h"

namespace halvex::text {
namespace {

// Common form for matches of both sides, so that position, length and captured text are compared
// at once.
struct Found {
  std::size_t position, length;
  std::string inner;
  bool operator==(const Found&) const = default;
};

std::vector<Found> byPattern(const std::string& text, const std::regex& pattern) {
  std::vector<Found> found;
  // The iterator goes on behind the end of the previous match, so matches never overlap; the
  // scanners have to skip ahead in the same way. Group 1 is the part between the braces.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    found.push_back({static_cast<std::size_t>(it->position()), static_cast<std::size_t>(it->length()), (*it)[1].str()});
  return found;
}
std::vector<Found> byScanner(const std::vector<EnclosedField>& fields) {
  std::vector<Found> found;
  for (const auto& f : fields) found.push_back({f.position, f.length, std::string(f.inner)});
  return found;
}

// Short texts over the characters the patterns care about.
rc::Gen<std::string> shortTexts() {
  // With so few characters to draw from, random texts often contain whole or half fields, which a
  // full alphabet would rarely produce.
  return rc::gen::container<std::string>(rc::gen::element('$', '{', '}', '0', '7', 'a', 'Z', '_', ' ', '\t', '.', '-'));
}

RC_GTEST_PROP(TextScanning, FieldsAreThoseOfTheirPatterns, ()) {
  // Static, because the body runs once per generated text and compiling a pattern each time would
  // be slow.
  static const std::regex wildcard(R"(\$\{([^}]*)\})");
  static const std::regex placeholder(R"(\{(\d+)\})");
  const std::string text = *shortTexts();
  RC_ASSERT(byScanner(wildcardFields(text)) == byPattern(text, wildcard));
  RC_ASSERT(byScanner(numberedPlaceholders(text)) == byPattern(text, placeholder));
}

RC_GTEST_PROP(TextScanning, WordsAndBlanksAreThoseOfTheirPatterns, ()) {
  static const std::regex word(R"(\b\w+\b)");
  // A run of blanks goes when a word character follows it, but after a word only one blank goes:
  // "a  ." becomes "a .".
  static const std::regex blanksAtWords(R"(\s+\b|\b\s)");
  const std::string text = *shortTexts();
  std::vector<std::string> expected;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
    expected.push_back(it->str());
  std::vector<std::string> scanned;
  for (auto w : words(text)) scanned.emplace_back(w);
  RC_ASSERT(scanned == expected);
  RC_ASSERT(withoutBlanksAtWords(text) == std::regex_replace(text, blanksAtWords, ""));

  const std::string piece = *rc::gen::container<std::string>(rc::gen::element('a', '_', '.', '$', ' '));
  // An empty piece would leave a pattern of word edges alone, so such draws are discarded.
  RC_PRE(!piece.empty());
  // Escaping makes "." and "$" in the piece match literally. The edges still apply to such a
  // piece: "." is found in "a.a" but not in " . ", as an edge needs a word character on one side.
  const std::regex whole("\\b" + std::regex_replace(piece, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "\\b");
  RC_ASSERT(occursAsWholeWord(piece, text) == std::regex_search(text, whole));
}

TEST(TextScanning, LongFieldsCostNoStack) {
  // These texts go only to the scanners and are checked by size and content, since running
  // std::regex on a million characters could itself exhaust the stack.
  const std::size_t n = 1'000'000;
  const std::string name(n, 'x');
  EXPECT_EQ(wildcardFields("a ${" + name + "} b").at(0).inner.size(), n);
  // Without a closing brace there is no field, even after reading to the end of the text.
  EXPECT_TRUE(wildcardFields("${" + name).empty());
  const std::string digits(n, '7');
  EXPECT_EQ(numberedPlaceholders("{" + digits + "}").at(0).inner.size(), n);
  EXPECT_TRUE(numberedPlaceholders("{" + digits).empty());
  EXPECT_TRUE(occursAsWholeWord(name, "(" + name + ")"));
  EXPECT_FALSE(occursAsWholeWord(name, name + "y"));
  // The blank behind A goes because it follows a word, the long run because it leads up to the 1.
  EXPECT_EQ(withoutBlanksAtWords("A =" + std::string(n, ' ') + "1;"), "A=1;");
}

}  // namespace
}  // namespace halvex::text
