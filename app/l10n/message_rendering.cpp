/*
 * Builds the catalogue's texts from pieces and numbers. Plural counts are formatted by ICU in the
 * locale's short form, with plain digits as the fallback.
 */
#include "l10n/message_rendering.h"

#include <charconv>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace halvex::l10n::detail {

std::string concat(std::initializer_list<std::string_view> pieces) {
  // The sizes are summed first so that the appends do not reallocate.
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string result;
  result.reserve(size);
  for (std::string_view piece : pieces) result.append(piece);
  return result;
}

std::string plainDigits(std::int64_t number) {
  char buffer[24];
  auto [end, error] = std::to_chars(std::begin(buffer), std::end(buffer), number);
  (void)error;  // 24 characters hold every 64-bit integer
  // to_chars writes no terminating null, so the end pointer has to give the length.
  return std::string(buffer, end);
}

std::string compactCount(std::int64_t count, const std::string& localeName) {
  // A formatter per call: plurals are rare and the locale differs between variants.
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString formatted =
      icu::number::NumberFormatter::withLocale(icu::Locale(localeName.c_str()))
          .notation(icu::number::Notation::compactShort())
          .formatInt(count, status)
          .toString(status);
  // ICU calls do nothing once status holds an error, so one check covers both formatting and
  // conversion; 1500 then appears as "1500".
  if (U_FAILURE(status)) return plainDigits(count);
  std::string result;
  formatted.toUTF8String(result);
  return result;
}

}  // namespace halvex::l10n::detail
