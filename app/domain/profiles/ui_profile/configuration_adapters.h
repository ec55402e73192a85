#pragma once
#include "domain/profiles/ui_profile/dto/configuration_dtos.h"
#include "domain/profiles/ui_profile/ui_profile.h"

namespace halvex::ConfigurationAdapters {

// The workflow configurations, in the order the profile adapter resolves them.
UiProfileConfigurations toConfigurations(const ConfigurationDtos& dtos, const DisplayParameterRepository& parameters,
                                         const TranslatedStringAdapter& strings);

}  // namespace halvex::ConfigurationAdapters
