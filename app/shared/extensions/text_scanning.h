#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Scanners for the small patterns that profile, label and curve texts carry. They run in one pass
// without recursion, so a field of any length costs time in proportion and no stack.
namespace halvex::text {

// A field found in a text: where it starts, its whole length, and what lies between its delimiters.
struct EnclosedField {
  std::size_t position = 0;
  std::size_t length = 0;
  std::string_view inner;
};

// "${name}" wildcards, left to right; the name runs to the first "}" and may be empty.
std::vector<EnclosedField> wildcardFields(std::string_view text);
// "{n}" placeholders, left to right: one or more decimal digits between braces, nothing else.
std::vector<EnclosedField> numberedPlaceholders(std::string_view text);

// ASCII letters, digits and "_": the characters a word boundary separates.
bool isWordCharacter(char c);
// The maximal runs of word characters, left to right.
std::vector<std::string_view> words(std::string_view text);
// Whether the piece occurs with a word boundary before and after it (as "\b" marks one).
bool occursAsWholeWord(std::string_view piece, std::string_view text);
// The text with every run of blanks dropped that a word follows, and the first blank of a run
// that a word precedes ("\s+\b|\b\s" replaced by nothing), so that "A = 1;" reads "A=1;".
std::string withoutBlanksAtWords(std::string_view text);

}  // namespace halvex::text
