/*
 * Finds fields, placeholders and words by moving an index forward through the text. Fields and
 * words are returned as views into the caller's text, so that text must outlive the results. The
 * word test is the common base: the word list, the boundary check and the blank removal all build
 * on it. Bytes outside ASCII are not word characters, so an accented UTF-8 letter splits a word.
 */
#include "shared/extensions/text_scanning.h"

namespace halvex::text {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A boundary lies where exactly one neighbour is a word character; the two ends of the text count
// as non-word neighbours.
bool isBoundary(std::string_view text, std::size_t at) {
  const bool before = at > 0 && isWordCharacter(text[at - 1]);
  const bool after = at < text.size() && isWordCharacter(text[at]);
  return before != after;
}

}  // namespace

std::vector<EnclosedField> wildcardFields(std::string_view text) {
  std::vector<EnclosedField> fields;
  for (std::size_t at = text.find("${"); at != std::string_view::npos; at = text.find("${", at)) {
    const std::size_t close = text.find('}', at + 2);
    if (close == std::string_view::npos) break;  // no later opening has a closing brace either
    // In "a${x}" the opening is at 1 and the brace at 4, giving length 4 and inner "x".
    fields.push_back({at, close + 1 - at, text.substr(at + 2, close - at - 2)});
    at = close + 1;
  }
  return fields;
}

std::vector<EnclosedField> numberedPlaceholders(std::string_view text) {
  std::vector<EnclosedField> fields;
  for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at)) {
    std::size_t end = at + 1;
    while (end < text.size() && isDigit(text[end])) ++end;
    // At least one digit is needed, so "{}" is no placeholder.
    if (end > at + 1 && end < text.size() && text[end] == '}') {
      fields.push_back({at, end + 1 - at, text.substr(at + 1, end - at - 1)});
      ++end;
    }
    // The search resumes at the character that ended the digits, which may itself open a field: in
    // "{1{2}" the second brace is still found.
    at = end;
  }
  return fields;
}

bool isWordCharacter(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  for (std::size_t at = 0; at < text.size();) {
    if (!isWordCharacter(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && isWordCharacter(text[end])) ++end;
    found.push_back(text.substr(at, end - at));
    at = end;
  }
  return found;
}

bool occursAsWholeWord(std::string_view piece, std::string_view text) {
  if (piece.empty()) return false;
  // A piece of word characters only is whole exactly when it is one of the words: one pass.
  bool plainWord = true;
  for (char c : piece) plainWord = plainWord && isWordCharacter(c);
  if (plainWord) {
    for (std::string_view word : words(text))
      if (word == piece) return true;
    return false;
  }
  // Steps by one character and not by the piece's length, so an occurrence overlapping a rejected
  // one is still tried.
  for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1))
    if (isBoundary(text, at) && isBoundary(text, at + piece.size())) return true;
  return false;
}

std::string withoutBlanksAtWords(std::string_view script) {
  std::string out;
  out.reserve(script.size());
  for (std::size_t at = 0; at < script.size();) {
    if (!isBlank(script[at])) {
      out += script[at++];
      continue;
    }
    std::size_t end = at;
    while (end < script.size() && isBlank(script[end])) ++end;
    // The word ahead decides first: the whole run goes, whatever stands before it.
    if (end < script.size() && isWordCharacter(script[end])) {
      at = end;
      continue;
    }
    // Otherwise only the first blank after a word is dropped, so "a  ;" keeps one blank and
    // becomes "a ;". A run at the end of the text is treated the same way.
    if (at > 0 && isWordCharacter(script[at - 1])) ++at;
    out.append(script, at, end - at);
    at = end;
  }
  return out;
}

}  // namespace halvex::text
