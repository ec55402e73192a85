#pragma once
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/ui_profile/plain_document.h"
#include "domain/profiles/ui_profile/translated_string.h"

namespace halvex {

// A section as written: parameter names, a title (inline or by label) and a visibility rule.
struct SectionDto {
  std::vector<std::string> parameters;
  std::optional<TranslatedStringDto> title;
  std::optional<std::string> isVisible;
  static SectionDto fromJson(const PlainValue& map);
  PlainValue toJson() const;
  static std::vector<SectionDto> listFromJson(const PlainValue* list, const std::string& where);
  bool operator==(const SectionDto&) const = default;
};

}  // namespace halvex
