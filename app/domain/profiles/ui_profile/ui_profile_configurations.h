#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvex {

struct Section;

// The workflow configurations a UI profile may carry; each is filled in by its own reader.
struct UiProfileConfigurations {
  bool operator==(const UiProfileConfigurations&) const = default;
};

// Appends the sections the workflow configurations show: those listed before the features panel's
// (configured workflows) or those after it.
void appendWorkflowSections(const UiProfileConfigurations& configurations, std::vector<Section>& sections,
                            bool beforeFeatures);

}  // namespace halvex

namespace halvex {
// The names of the configured workflows, empty when there are none.
std::vector<std::string> configuredWorkflowNames(const UiProfileConfigurations& configurations);
}  // namespace halvex
