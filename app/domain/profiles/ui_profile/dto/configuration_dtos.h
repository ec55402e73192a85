#pragma once
#include <optional>

#include "domain/profiles/ui_profile/plain_document.h"

namespace halvex {

// The transfer records of the workflow configurations of a document.
struct ConfigurationDtos {
  static ConfigurationDtos fromJson(const PlainValue& map);
  bool operator==(const ConfigurationDtos&) const = default;
};

}  // namespace halvex
