#include "domain/profiles/ui_profile/ui_profile_configurations.h"

#include "domain/profiles/ui_profile/ui_profile.h"

namespace halvex {

void appendWorkflowSections(const UiProfileConfigurations&, std::vector<Section>&, bool) {}

}  // namespace halvex

namespace halvex {
std::vector<std::string> configuredWorkflowNames(const UiProfileConfigurations&) { return {}; }
}  // namespace halvex
