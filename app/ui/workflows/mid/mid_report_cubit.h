#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "domain/units/unit.h"
#include "application/log_search/log_search_events_service.h"
#include "application/profiles/dynamic_ui_engine/profile_ui_model_builder.h"
#include "application/report/report_generation_service.h"
#include "application/report/report_service.h"
#include "application/services/halvex_image_picker.h"
#include "application/workflows/mid/mid_report_autofill.h"
#include "ui/cubit/safe_cubit.h"
#include "ui/workflows/mid/mid_device_state.h"

namespace halvex::mid {

enum class MidReportScreen {
  selectTemplate,
  information,
  selectPictures,
  pictures,
  additionalInformation,
  creatingReport,
  error,
  completed,
};

// The form as edited so far.
using MidReportDeviceState = MidDeviceState;

struct MidReportState {
  MidReportScreen screen = MidReportScreen::selectTemplate;
  MidReportDeviceState device;
  std::optional<MidReportTemplateUiModel> reportTemplate{};
  std::vector<report::MidReportPicture> pictures{};
  bool picking = false;                       // the picker is open (pictures screen)
  bool moreThanFivePicturesSelected = false;  // one-shot
  bool picturesCouldNotBePicked = false;      // one-shot
  // Error screen.
  std::exception_ptr failure{};
  std::optional<report::MidReportData> reportData{};
  // The report the cloud created when only its download failed: a retry downloads it again and
  // nothing is queued, so no second report is created.
  std::optional<report::ReportIdentification> createdReport{};
  bool isQueuing = false;
  bool showFailedToQueueToast = false;
  // Success screen.
  std::optional<std::filesystem::path> reportFile{};
  std::exception_ptr queuedAfter{};
  int revision = 0;  // every emission is a new state

  // Step name of the screen in log-search events; none on the success screen.
  std::optional<std::string> stepName() const;
  bool operator==(const MidReportState& other) const { return revision == other.revision; }
};

// The success screen's message key: none after an upload; after queueing, by what happened. The
// "created" texts are used only when the cloud did create the report.
std::optional<std::string> completedMessageKey(const MidReportState& state);
// The error screen's message key by the exact kind of failure.
std::string errorMessageKey(const std::exception_ptr& failure);

struct MidReportDependencies {
  DeviceConfiguration configuration;
  std::function<ProfileUiModel(const DeviceConfiguration&)> buildProfileUiModel;
  // The data points a parameter change affects (the value-editing use case); none to ignore it.
  std::function<std::optional<PropertyToValueMap>(const DeviceConfiguration&, const DisplayParameter&, const std::string&)>
      propertyChanged;
  std::shared_ptr<report::ReportGenerationService> generation{};
  std::shared_ptr<report::ReportService> reports{};
  std::shared_ptr<report::ReportRepository> repository{};
  std::shared_ptr<cloud::LogSearchEventsService> events{};
  std::shared_ptr<MidReportAutofill> autofill{};
  std::shared_ptr<images::HalvexImagePicker> imagePicker{};
  std::filesystem::path reportsFolder{};
  std::function<std::string()> timeZoneName;
  std::string userId{};
  logging::LoggerPtr logger;
  units::UnitSettings unitSettings{};  // the user's units: the cards show and take numbers in them
};

// The MID report workflow: template, information, pictures, additional information, then the
// report is created in the cloud and downloaded, or queued for the background upload.
class MidReportCubit : public ui::SafeCubit<MidReportState> {
public:
  static constexpr const char* kWorkflow = "MID_REPORT";
  static constexpr size_t kMaximumPictures = 5;

  explicit MidReportCubit(MidReportDependencies dependencies);

  const MidReportContentDefinitionUiModel* contentDefinition() const;
  const units::UnitSettings& unitSettings() const { return d_.unitSettings; }
  QCoro::Task<void> onTemplateSelected(MidReportTemplateUiModel reportTemplate);
  void onPropertyChanged(const DisplayParameter& parameter, const std::string& value);
  QCoro::Task<void> onContinue();
  QCoro::Task<void> onSelectPictures();
  void onPictureCommentChanged(const std::string& text, size_t index);
  void onPictureInvalid(size_t index);
  QCoro::Task<void> onGenerateReport();
  QCoro::Task<void> onRetry();
  QCoro::Task<void> onQueue();
  // Whether leaving now loses something the user entered.
  bool hasUnsavedChanges() const;
  // False when back leaves the workflow (the view then closes). While a report is being queued
  // back waits for the answer.
  bool onBack();
  void onClose();
  std::optional<std::map<std::string, std::string>> getAutofillForSection(const std::string& sectionKey) const;

private:
  void show(MidReportState next);
  QCoro::Task<void> generate(MidReportState from);
  QCoro::Task<void> download(MidReportState creating, report::MidReportData data, report::ReportIdentification created);
  void fail(const MidReportState& creating, std::exception_ptr failure, std::optional<report::MidReportData> data,
            std::optional<report::ReportIdentification> created);
  void applyChanges(const PropertyToValueMap& changes);

  MidReportDependencies d_;
  int generation_ = 0;  // results of an earlier generation are dropped
};

}  // namespace halvex::mid
