#include "domain/profiles/ui_profile/configuration_adapters.h"

namespace halvex::ConfigurationAdapters {

UiProfileConfigurations toConfigurations(const ConfigurationDtos&, const DisplayParameterRepository&,
                                         const TranslatedStringAdapter&) {
  return {};
}

}  // namespace halvex::ConfigurationAdapters
