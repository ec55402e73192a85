/*
 * Flattens the sections of the workflow configurations into one list and collects the workflow
 * names. The section list is built in two halves, with beforeFeatures true and then false, so that
 * the caller can put the features sections in between. A configuration that is not set adds
 * nothing, and sections keep the order in which they are listed.
 */
#include "domain/profiles/ui_profile/ui_profile_configurations.h"

namespace halvex {
namespace {

void append(std::vector<Section>& to, const std::vector<Section>& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

void appendWorkflowSections(const UiProfileConfigurations& c, std::vector<Section>& sections, bool beforeFeatures) {
  if (beforeFeatures) {
    if (c.configuredWorkflows)
      for (const auto& workflow : *c.configuredWorkflows)
        for (const auto& step : workflow.steps) append(sections, step.sections);
    // Returning here keeps the halves apart; falling through would add the second half in both
    // calls.
    return;
  }
  if (c.midActivationConfiguration) {
    append(sections, c.midActivationConfiguration->configureSections);
    append(sections, c.midActivationConfiguration->reviewSections);
  }
  // The information sections are filled in for the report only; they never show device values.
  if (c.midReportConfiguration)
    for (const auto& definition : c.midReportConfiguration->contentDefinitions)
      append(sections, definition.additionalInformationSections);
  if (c.trivexCommissioningConfiguration)
    for (const auto& workflow : c.trivexCommissioningConfiguration->workflows) append(sections, workflow.configurationSections);
  if (c.showScreenConfigurations)
    for (const auto& screen : *c.showScreenConfigurations) append(sections, screen.sections);
  if (c.preCommissioningConfiguration) {
    append(sections, c.preCommissioningConfiguration->sectionsLeft);
    append(sections, c.preCommissioningConfiguration->sectionsRight);
  }
  if (c.activeVavCalibrationConfiguration) append(sections, c.activeVavCalibrationConfiguration->sections);
}

std::vector<std::string> configuredWorkflowNames(const UiProfileConfigurations& c) {
  std::vector<std::string> names;
  // An absent list and an empty one both give an empty result here. Repeated names are kept.
  if (c.configuredWorkflows)
    for (const auto& workflow : *c.configuredWorkflows) names.push_back(workflow.name);
  return names;
}

}  // namespace halvex
