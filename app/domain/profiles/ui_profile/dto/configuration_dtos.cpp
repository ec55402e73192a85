#include "domain/profiles/ui_profile/dto/configuration_dtos.h"

namespace halvex {

ConfigurationDtos ConfigurationDtos::fromJson(const PlainValue&) { return {}; }

}  // namespace halvex
