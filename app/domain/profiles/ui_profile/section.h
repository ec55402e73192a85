#pragma once
#include <optional>
#include <string>
#include <vector>

#include "domain/profiles/ui_profile/display_parameter.h"
#include "domain/profiles/ui_profile/translated_string.h"

namespace halvex {

// A titled group of parameters, shown when its rule allows.
struct Section {
  std::vector<DisplayParameter> parameters;
  std::optional<TranslatedString> title;
  std::optional<std::string> isVisible;
  bool operator==(const Section&) const = default;
};

}  // namespace halvex
