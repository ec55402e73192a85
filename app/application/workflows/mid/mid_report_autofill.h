#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/profiles/dynamic_ui_engine/guided_workflow_mappers.h"
#include "application/services/storage/secure_local_settings.h"
#include "halvex_logging/logger.h"

namespace halvex::mid {

// The form screens whose sections the autofill remembers.
enum class InformationScreen { information, additionalInformation, other };

// One remembered form section: its title key and the parameter whose value names a record.
struct AutofillSection {
  std::string sectionKey;       // "label_Client"
  std::string keyParameter;     // "PropertyOwnerName"
  InformationScreen screen = InformationScreen::other;
};
const std::vector<AutofillSection>& autofillSections();

// The first information or additional-information section of the definition with that title key.
const SectionUiModel* findAutofillSection(const MidReportContentDefinitionUiModel& definition, const std::string& sectionKey);

// What the user typed into the client, installation-location and commissioner sections, per value
// of each section's key parameter, kept in the protected settings so that it can be offered again.
// Log lines name the section and the number of records only: the entries are personal data.
class MidReportAutofill {
public:
  using Record = std::map<std::string, std::string>;  // display parameter name -> text
  using ChangeAction = std::function<void(const DisplayParameter& parameter, const std::string& text)>;

  MidReportAutofill(std::shared_ptr<storage::SecureLocalSettings> settings, logging::LoggerPtr logger);

  QCoro::Task<void> loadInformationStateSectionsCache(InformationScreen screen,
                                                      MidReportContentDefinitionUiModel definition);
  QCoro::Task<void> saveInformationState(InformationScreen screen, MidReportContentDefinitionUiModel definition);
  // Key value -> the same key value; none when nothing is loaded for the section.
  std::optional<std::map<std::string, std::string>> getAutofillForSection(const std::string& sectionKey) const;
  // When the parameter is a section's key parameter with a remembered record for the value,
  // applies each remembered entry through the change action, as if the user had entered it.
  void fillDisplayParametersForInformationState(const ChangeAction& change, const std::string& parameterName,
                                                const std::string& newValue,
                                                const MidReportContentDefinitionUiModel& definition) const;

private:
  QCoro::Task<void> loadSection(AutofillSection section, MidReportContentDefinitionUiModel definition);
  QCoro::Task<void> saveSection(AutofillSection section, MidReportContentDefinitionUiModel definition);

  std::shared_ptr<storage::SecureLocalSettings> settings_;
  logging::LoggerPtr logger_;
  std::map<std::string, std::map<std::string, Record>> memory_;
};

}  // namespace halvex::mid
