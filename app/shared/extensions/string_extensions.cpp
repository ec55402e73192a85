/*
 * Two independent text helpers: one folds text through ICU for comparisons that ignore case and
 * accents, the other drops repeated pieces by plain byte search.
 */
#include "shared/extensions/string_extensions.h"

#include <memory>

#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace halvex {

std::string toLowerWithoutDiacritics(const std::string& text) {
  // Building a transliterator parses its rules; one per thread is enough.
  thread_local std::unique_ptr<icu::Transliterator> transliterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    // NFD splits é into e and a combining mark, the mark is removed, and NFC joins what remains.
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        "NFD; [:Nonspacing Mark:] Remove; NFC; Lower", UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? std::move(t) : nullptr;
  }();
  auto unicode = icu::UnicodeString::fromUTF8(text);
  if (transliterator) {
    transliterator->transliterate(unicode);
  } else {
    // If the rules could not be built, the text is still lowered but keeps its diacritics.
    unicode.toLower();
  }
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

std::string removeAllExceptFirst(const std::string& text, const std::string& piece) {
  // An empty piece matches at every position without moving forward, so the loop below would never
  // end.
  if (piece.empty()) return text;
  const auto first = text.find(piece);
  if (first == std::string::npos) return text;
  std::string out = text.substr(0, first + piece.size());
  for (size_t pos = first + piece.size(); pos < text.size();) {
    const auto next = text.find(piece, pos);
    if (next == std::string::npos) {
      out.append(text, pos, std::string::npos);
      break;
    }
    // Copies only the text between matches: "a-b-c" with "-" gives "a-bc".
    out.append(text, pos, next - pos);
    pos = next + piece.size();
  }
  return out;
}

}  // namespace halvex
