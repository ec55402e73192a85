/*
 * Drives the MID report workflow as a state machine: handlers copy the current state, alter the
 * copy and emit it through show. Edits reach the device state through applyChanges. generate
 * builds the report data, uploads it and hands over to download, which writes the file; a failure
 * in either goes to fail and the error screen, from where onRetry and onQueue carry on. The waits
 * for the picker, the build, the upload, the download and the queueing are followed by checks that
 * the cubit is open and the screen still fits, and generation_ marks runs that a newer run or
 * onBack has replaced.
 */
#include "ui/workflows/mid/mid_report_cubit.h"

#include "application/report/report_file.h"
#include "application/workflows/mid/mid_report_content.h"
#include "shared/async/tasks.h"
#include "shared/exceptions/thrown.h"
#include "shared/http/halvex_http_status_code.h"

namespace halvex::mid {

using report::CloudDownException;
using report::GenericException;
using report::InvalidLoginException;

// onClose relies on the empty result for the completed screen: a finished workflow sends no
// cancelled event.
std::optional<std::string> MidReportState::stepName() const {
  switch (screen) {
    case MidReportScreen::selectTemplate: return "TEMPLATE_SELECTION_SCREEN";
    case MidReportScreen::information: return "INFORMATION_SCREEN";
    case MidReportScreen::selectPictures: return "SELECT_PICTURES_SCREEN";
    case MidReportScreen::pictures: return "PICTURES_SCREEN";
    case MidReportScreen::additionalInformation: return "ADDITIONAL_INFORMATION_SCREEN";
    case MidReportScreen::creatingReport: return "GENERATE_REPORT_SCREEN";
    case MidReportScreen::error: return "ERROR_SCREEN";
    case MidReportScreen::completed: return std::nullopt;
  }
  return std::nullopt;
}

std::string errorMessageKey(const std::exception_ptr& failure) {
  if (isThrownOfType<InvalidLoginException>(failure)) return "loggedOutDuringWorkflow";
  if (isThrownOfType<CloudDownException>(failure)) return "halvexCloudUnderMaintenance";
  // The request never reached the cloud: no problem "processing" it.
  if (isThrownOfType<report::NoNetworkException>(failure)) return "cloudCouldNotBeReached";
  // Takes whatever is left, such as the GenericException that generate and download put around
  // unexpected errors.
  return "reportCanNotBeUploaded";
}

std::optional<std::string> completedMessageKey(const MidReportState& state) {
  if (state.reportFile) return std::nullopt;
  if (state.createdReport) {
    // queuedAfter is the failure the error screen held when onQueue ran. With a created report
    // that was a failed download, so the text depends on whether the cloud was down.
    if (isThrownOfType<CloudDownException>(state.queuedAfter)) return "reportCreatedButCloudUnderMaintenance";
    return "reportCreatedButProblemWithDownload";
  }
  return "reportWillBeAddedToOutbox";
}

namespace {

std::optional<int> httpStatusOf(const std::exception_ptr& failure) {
  // Only a MidReportException is asked for a status; for other failures statusText writes a dash.
  if (auto midFailure = thrownAs<report::MidReportException>(failure)) return midFailure->httpStatus();
  return std::nullopt;
}

std::string statusText(const std::exception_ptr& failure) {
  const auto status = httpStatusOf(failure);
  if (!status) return "-";
  // A status of 503 becomes "503 - " followed by its reason phrase.
  return std::to_string(*status) + " - " + std::string(http_status::reasonPhrase(http_status::fromValue(*status)));
}

std::string typeNameOf(const std::exception_ptr& failure) {
  if (auto halvex = thrownAs<HalvexException>(failure)) return halvex->typeName();
  return "Exception";
}

}  // namespace

namespace {
MidReportState initialStateOf(const MidReportDependencies& d) {
  return MidReportState{.screen = MidReportScreen::selectTemplate,
                        .device = MidDeviceState::initial(d.configuration, d.buildProfileUiModel)};
}
}  // namespace

// The base class is constructed before d_, so initialStateOf still reads the full dependencies
// before they are moved away.
MidReportCubit::MidReportCubit(MidReportDependencies dependencies)
    : SafeCubit(initialStateOf(dependencies)), d_(std::move(dependencies)) {}

void MidReportCubit::show(MidReportState next) {
  // States compare equal by revision alone, so an emission without a new number would look like no
  // change. onSelectPictures also uses the number to notice that something was emitted while the
  // picker was open.
  next.revision = state().revision + 1;
  emitState(std::move(next));
}

// The result points into the model of the current state and is null without a chosen template or a
// MID part in the model. A later emission can replace that model, so callers that wait or emit
// while they still need the definition copy it first.
const MidReportContentDefinitionUiModel* MidReportCubit::contentDefinition() const {
  const auto& model = state().device.profileUiModel;
  if (!state().reportTemplate || !model || !model->midReportUiModel) return nullptr;
  return contentDefinitionOf(*model->midReportUiModel, *state().reportTemplate);
}

namespace {
// Drops the three one-shot flags. Handlers start from such a copy so that a toast asked for by one
// state is not asked for again by the next.
MidReportState cleared(MidReportState state) {
  state.moreThanFivePicturesSelected = false;
  state.picturesCouldNotBePicked = false;
  state.showFailedToQueueToast = false;
  return state;
}
// Maps the two form screens to their autofill counterparts; for the rest, other tells
// onPropertyChanged to leave autofill alone.
InformationScreen informationScreenOf(MidReportScreen screen) {
  if (screen == MidReportScreen::information) return InformationScreen::information;
  if (screen == MidReportScreen::additionalInformation) return InformationScreen::additionalInformation;
  return InformationScreen::other;
}
}  // namespace

QCoro::Task<void> MidReportCubit::onTemplateSelected(MidReportTemplateUiModel reportTemplate) {
  auto next = cleared(state());
  next.screen = MidReportScreen::information;
  next.reportTemplate = std::move(reportTemplate);
  const auto& model = next.device.profileUiModel;
  if (d_.autofill && model && model->midReportUiModel) {
    // Looked up through next, because contentDefinition() would still read the state without the
    // newly chosen template.
    if (const auto* definition = contentDefinitionOf(*model->midReportUiModel, *next.reportTemplate)) {
      auto load = d_.autofill->loadInformationStateSectionsCache(InformationScreen::information, *definition);
      // Waited for before show, since the information screen asks getAutofillForSection for its
      // options while it is being built.
      co_await std::move(load);
    }
  }
  show(std::move(next));
}

void MidReportCubit::applyChanges(const PropertyToValueMap& changes) {
  auto next = cleared(state());
  // Merged without newReference: the reference stays the model from the start of the workflow, so
  // the cards go on marking the differences from it.
  next.device.merge(changes, d_.buildProfileUiModel);
  show(std::move(next));
}

void MidReportCubit::onPropertyChanged(const DisplayParameter& parameter, const std::string& value) {
  if (!d_.propertyChanged) return;
  const auto result = d_.propertyChanged(state().device.workingConfiguration(), parameter, value);
  // Without a result the device state stays as it is, but the autofill below still gets the typed
  // value.
  if (result) applyChanges(*result);
  const auto screen = informationScreenOf(state().screen);
  if (screen == InformationScreen::other || !d_.autofill) return;
  const auto* definition = contentDefinition();
  if (!definition) return;
  // The callback below can call applyChanges, which replaces the state and with it the model that
  // definition points into.
  const auto copy = *definition;
  d_.autofill->fillDisplayParametersForInformationState(
      [this](const DisplayParameter& filled, const std::string& text) {
        if (!d_.propertyChanged) return;
        // Reads the working configuration afresh at each call, so a second filled parameter builds
        // on the one that already holds the first.
        if (auto affected = d_.propertyChanged(state().device.workingConfiguration(), filled, text)) applyChanges(*affected);
      },
      parameter.name, value, copy);
}

QCoro::Task<void> MidReportCubit::onContinue() {
  const auto* definition = contentDefinition();
  // Taken by value because the state, and the model behind the pointer, can change during the
  // waits below.
  const std::optional<MidReportContentDefinitionUiModel> copy =
      definition ? std::optional<MidReportContentDefinitionUiModel>(*definition) : std::nullopt;
  auto next = cleared(state());
  switch (state().screen) {
    case MidReportScreen::information: {
      if (d_.autofill && copy) {
        auto save = d_.autofill->saveInformationState(InformationScreen::information, *copy);
        co_await std::move(save);
      }
      next.screen = MidReportScreen::selectPictures;
      break;
    }
    case MidReportScreen::selectPictures: {
      if (d_.autofill && copy) {
        auto load = d_.autofill->loadInformationStateSectionsCache(InformationScreen::additionalInformation, *copy);
        co_await std::move(load);
      }
      // Continuing from this screen means a report without pictures. The empty list also makes
      // onBack from the additional information return here instead of to the picture list.
      next.pictures.clear();
      next.screen = MidReportScreen::additionalInformation;
      break;
    }
    case MidReportScreen::pictures:
      next.screen = MidReportScreen::additionalInformation;
      next.picking = false;
      break;
    // The remaining screens have no continue step, so nothing is emitted for them.
    default: co_return;
  }
  show(std::move(next));
}

QCoro::Task<void> MidReportCubit::onSelectPictures() {
  auto picking = cleared(state());
  picking.screen = MidReportScreen::pictures;
  picking.pictures.clear();
  // Emitted before the picker opens, so the view shows its progress message and the earlier
  // pictures are gone.
  picking.picking = true;
  show(picking);
  // Remembers the emission this picker belongs to. Going back or starting another pick raises the
  // revision, and picked files are then dropped further down.
  const int shown = state().revision;
  auto pick = d_.imagePicker->pickImages();
  const auto picked = co_await std::move(pick);
  if (isClosed()) co_return;
  // Prepared from the state after the wait, not from the copy made before it, as the way back for
  // a failed or empty pick.
  auto back = cleared(state());
  back.screen = MidReportScreen::selectPictures;
  back.picking = false;
  if (picked.isError() || !picked.successResponse()) {
    if (d_.logger)
      d_.logger->error("Error picking images: {Failure}",
                       {picked.isError() ? picked.errorResponse()->toString() : std::string("no result")});
    // Two emissions in a row: the first carries the flag that raises the toast, the second returns
    // to the selection screen with the flag cleared. If the user has already left the pictures
    // screen, neither is sent.
    if (state().screen == MidReportScreen::pictures) {
      auto failed = cleared(state());
      failed.picking = false;
      failed.picturesCouldNotBePicked = true;
      show(std::move(failed));
      show(back);
    }
    co_return;
  }
  const auto& files = *picked.successResponse();
  // An empty list is no error: the selection screen comes back without a toast.
  if (files.empty()) {
    if (state().screen == MidReportScreen::pictures) show(back);
    co_return;
  }
  if (state().revision != shown || state().screen != MidReportScreen::pictures) co_return;
  auto next = cleared(state());
  next.picking = false;
  for (const auto& file : files) {
    // Of seven files the first five are kept and the flag below is set; with exactly five the flag
    // stays false.
    if (next.pictures.size() == kMaximumPictures) break;
    next.pictures.push_back({file.path(), "", false});
  }
  next.moreThanFivePicturesSelected = files.size() > kMaximumPictures;
  show(std::move(next));
}

void MidReportCubit::onPictureCommentChanged(const std::string& text, size_t index) {
  // The index comes from a widget that was built for an earlier state, so it is checked against
  // the current list.
  if (index >= state().pictures.size()) return;
  auto next = cleared(state());
  // The view gives a comment field only to a picture it could decode, which is why invalid is
  // written as false.
  next.pictures[index] = {next.pictures[index].file, text, false};
  show(std::move(next));
}

void MidReportCubit::onPictureInvalid(size_t index) {
  if (index >= state().pictures.size()) return;
  auto next = cleared(state());
  // The entry is flagged and not removed, so the indexes held by the other pictures' fields still
  // match.
  next.pictures[index].invalid = true;
  show(std::move(next));
}

QCoro::Task<void> MidReportCubit::onGenerateReport() {
  // A tap that arrives once the creating screen is up finds another screen here and does nothing.
  if (state().screen != MidReportScreen::additionalInformation) co_return;
  const auto* definition = contentDefinition();
  if (d_.autofill && definition) {
    const auto copy = *definition;
    auto save = d_.autofill->saveInformationState(InformationScreen::additionalInformation, copy);
    co_await std::move(save);
  }
  auto run = generate(state());
  co_await std::move(run);
}

QCoro::Task<void> MidReportCubit::onRetry() {
  if (state().screen != MidReportScreen::error) co_return;
  const auto from = cleared(state());
  // Only the download is repeated when the cloud has the report: generate would reset
  // createdReport and upload again, which makes a second report.
  if (from.createdReport && from.reportData) {
    auto creating = from;
    creating.screen = MidReportScreen::creatingReport;
    creating.failure = nullptr;
    show(creating);
    // generation_ is not raised here. download takes the current number, and a later onBack raises
    // it to make this attempt drop its result.
    auto again = download(state(), *from.reportData, *from.createdReport);
    co_await std::move(again);
    co_return;
  }
  // Without a created report the whole run starts again, also when report data exists from a
  // failed upload.
  auto run = generate(from);
  co_await std::move(run);
}

QCoro::Task<void> MidReportCubit::generate(MidReportState from) {
  // Raising the number makes older runs stale: after their next wait they find that their own
  // number no longer matches and stop.
  const int generation = ++generation_;
  auto creating = cleared(std::move(from));
  creating.screen = MidReportScreen::creatingReport;
  creating.failure = nullptr;
  // The results of an earlier run are dropped, so that a failure of this one cannot offer them to
  // onRetry or onQueue.
  creating.createdReport.reset();
  creating.reportData.reset();
  show(creating);
  const auto configuration = creating.device.workingConfiguration();
  // Called after show, so it reads the state just emitted; the pointer is used before the first
  // wait and not after it.
  const auto* definition = contentDefinition();
  // Refers into creating, a local of the coroutine, and so stays valid over the waits.
  const auto& reportTemplate = *creating.reportTemplate;
  const std::string code = report::languageCode(reportTemplate.language);
  // Without a definition the run goes on with an empty object as the content.
  auto content = definition ? buildMidReportContent(*definition, code) : nlohmann::ordered_json::object();
  const std::string timeZone = d_.timeZoneName ? d_.timeZoneName() : std::string("UTC");

  std::optional<report::MidReportData> data;
  std::exception_ptr failure;
  try {
    auto build = d_.generation->createMidReportData(configuration, reportTemplate.language, std::move(content),
                                                    creating.pictures, reportTemplate.id, timeZone, d_.userId);
    data = co_await std::move(build);
  } catch (...) {
    // No cloud identity or no MID sensor: the report cannot be made; say so instead of waiting.
    failure = std::current_exception();
  }
  // Checked before the failure is handled, so that a replaced run cannot bring up an error screen
  // either.
  if (isClosed() || generation != generation_ || state().screen != MidReportScreen::creatingReport) co_return;
  if (!data) {
    try {
      // Rethrown to sort by type: a MidReportException keeps its own type for errorMessageKey and
      // httpStatusOf, while another exception is wrapped together with the correlation id.
      std::rethrow_exception(failure);
    } catch (const report::MidReportException&) {
    } catch (...) {
      failure = std::make_exception_ptr(GenericException(configuration.correlationId(), failure));
    }
    // No report data was made, so onQueue will refuse with a toast and onRetry starts over.
    fail(state(), failure, std::nullopt, std::nullopt);
    co_return;
  }

  auto upload = d_.reports->uploadMidReport(*data);
  const auto uploaded = co_await std::move(upload);
  if (isClosed() || generation != generation_ || state().screen != MidReportScreen::creatingReport) co_return;
  if (uploaded.isError() || !uploaded.successResponse()) {
    failure = uploaded.isError() ? uploaded.errorResponse()->pointer()
                                 : std::make_exception_ptr(GenericException(configuration.correlationId()));
    // Passing the data without a created report lets onQueue schedule this same data for the
    // background upload.
    fail(state(), failure, data, std::nullopt);
    co_return;
  }
  auto fetch = download(state(), *data, *uploaded.successResponse());
  co_await std::move(fetch);
}

QCoro::Task<void> MidReportCubit::download(MidReportState creating, report::MidReportData data,
                                           report::ReportIdentification created) {
  // Read and not raised: the download belongs to the run that called it, whether that was generate
  // or onRetry.
  const int generation = generation_;
  const auto correlationId = creating.device.workingConfiguration().correlationId();
  auto load = d_.repository->loadReport(data.deviceInfo, created.id, data.timezone, created.type);
  const auto loaded = co_await std::move(load);
  if (isClosed() || generation != generation_ || state().screen != MidReportScreen::creatingReport) co_return;
  std::exception_ptr failure;
  if (loaded.isSuccess() && loaded.successResponse()) {
    try {
      const auto file = report::writeReportFile(d_.reportsFolder, *loaded.successResponse(), created.type);
      auto done = cleared(state());
      done.screen = MidReportScreen::completed;
      done.reportFile = file;
      done.createdReport = created;
      done.reportData = data;
      show(std::move(done));
      auto event = d_.events->submitWorkflowCompleted(correlationId, creating.device.currentConfiguration.metadata(),
                                                      kWorkflow, std::string("MID_REPORT_UPLOADED"), std::nullopt);
      co_await std::move(event);
      co_return;
    } catch (...) {
      // A file that cannot be written also ends here. The data and the created report are kept, so
      // a retry downloads again without a new upload.
      failure = std::make_exception_ptr(GenericException(correlationId, std::current_exception()));
    }
  } else if (loaded.isError()) {
    const auto& error = *loaded.errorResponse();
    // Cloud errors are turned into the workflow's own exception types, because errorMessageKey and
    // completedMessageKey choose their texts by those.
    if (error.is<cloud::CloudUnavailableException>()) {
      failure = std::make_exception_ptr(CloudDownException(correlationId, error.pointer()));
    } else if (error.is<cloud::NotAuthorizedException>()) {
      failure = std::make_exception_ptr(InvalidLoginException(correlationId, error.pointer()));
    } else {
      failure = std::make_exception_ptr(GenericException(correlationId, error.pointer()));
    }
  } else {
    // A success that carries no report has no underlying error to wrap.
    failure = std::make_exception_ptr(GenericException(correlationId));
  }
  // Handing on created makes onRetry download only and makes onQueue finish without scheduling
  // anything.
  fail(state(), failure, data, created);
}

// What is passed here decides what the error screen can still do: no data after a failed build,
// data alone after a failed upload, both after a failed download.
void MidReportCubit::fail(const MidReportState& creating, std::exception_ptr failure,
                          std::optional<report::MidReportData> data, std::optional<report::ReportIdentification> created) {
  auto error = cleared(creating);
  error.screen = MidReportScreen::error;
  error.failure = failure;
  error.reportData = std::move(data);
  error.createdReport = std::move(created);
  error.isQueuing = false;
  show(error);
  const auto& configuration = creating.device.workingConfiguration();
  // The event is sent without waiting, as the error screen is already up and does not depend on
  // it.
  fireAndForget(d_.events->submitWorkflowError(configuration.correlationId(), configuration.metadata(), failure, kWorkflow,
                                               std::string("ERROR_SCREEN"), httpStatusOf(failure)));
}

QCoro::Task<void> MidReportCubit::onQueue() {
  // A second tap during scheduling is ignored, or the same report would be scheduled twice.
  if (state().screen != MidReportScreen::error || state().isQueuing) co_return;
  // A local copy, so that the configuration reference, the report data and the failure stay
  // readable through the emissions and waits below.
  const auto from = cleared(state());
  const auto& configuration = from.device.workingConfiguration();
  if (from.createdReport) {
    // The cloud has the report already; queueing it would create a second one.
    auto done = from;
    done.screen = MidReportScreen::completed;
    done.queuedAfter = from.failure;
    show(std::move(done));
    auto event = d_.events->submitWorkflowCompleted(configuration.correlationId(), configuration.metadata(), kWorkflow,
                                                    std::string("MID_REPORT_UPLOADED"), std::nullopt);
    co_await std::move(event);
    co_return;
  }
  // Without data the build itself failed and there is nothing to schedule; the error screen stays
  // and raises the toast.
  if (!from.reportData) {
    auto refused = from;
    refused.showFailedToQueueToast = true;
    show(std::move(refused));
    co_return;
  }
  auto queuing = from;
  queuing.isQueuing = true;
  show(queuing);
  auto schedule = d_.reports->scheduleMidReportUpload(*from.reportData);
  const auto refused = co_await std::move(schedule);
  if (isClosed() || state().screen != MidReportScreen::error || !state().isQueuing) co_return;
  auto after = cleared(state());
  after.isQueuing = false;
  if (refused) {
    after.showFailedToQueueToast = true;
    show(std::move(after));
    co_return;
  }
  // Ends the queuing on the error screen first, so the completed state below starts from one that
  // is no longer queuing.
  show(after);
  if (d_.logger) {
    d_.logger->debug("MID Report queued.\nCorrelation ID: {CorrelationId}\nMaster Serial Number: {Master}\nSlave Serial "
                     "Number: {Slave}\nException: {Exception}\nHTTP Status Code: {Status}",
                     {configuration.correlationId().value(), configuration.metadata()->serialNumber().representation(),
                      from.reportData->midSensorSerialNumber, typeNameOf(from.failure), statusText(from.failure)});
  }
  auto done = cleared(state());
  done.screen = MidReportScreen::completed;
  done.queuedAfter = from.failure;
  show(std::move(done));
  auto event = d_.events->submitWorkflowCompleted(configuration.correlationId(), configuration.metadata(), kWorkflow,
                                                  std::string("MID_REPORT_QUEUED"), std::nullopt);
  co_await std::move(event);
}

bool MidReportCubit::hasUnsavedChanges() const {
  const auto& s = state();
  // On these two screens chosen pictures alone count as something to lose, whether or not a field
  // was edited.
  if ((s.screen == MidReportScreen::pictures || s.screen == MidReportScreen::error) && !s.pictures.empty()) return true;
  const auto& model = s.device.profileUiModel;
  if (!model || !model->midReportUiModel) return false;
  std::vector<const std::vector<SectionUiModel>*> sections;
  // Covers the definitions of all templates, as the edited values belong to the device and may
  // have been entered under a template chosen earlier. The collected pointers lead into the
  // current model and are not kept beyond this call.
  for (const auto& definition : model->midReportUiModel->contentDefinitions) {
    sections.push_back(&definition.informationSections);
    sections.push_back(&definition.additionalInformationSections);
  }
  return s.device.changesAnyOf(sections);
}

bool MidReportCubit::onBack() {
  // A report being queued may be in the outbox already: back would let a second Generate create
  // another one. The answer comes to the screen that asked.
  if (state().screen == MidReportScreen::error && state().isQueuing) return true;
  auto next = cleared(state());
  switch (state().screen) {
    // Sends the cancelled event and emits no state; the false result tells the view to close.
    case MidReportScreen::selectTemplate: onClose(); return false;
    case MidReportScreen::information: next.screen = MidReportScreen::selectTemplate; break;
    case MidReportScreen::selectPictures: next.screen = MidReportScreen::information; break;
    case MidReportScreen::pictures:
      next.screen = MidReportScreen::selectPictures;
      // The pictures go with the screen, and the emission below raises the revision, so files from
      // a picker still open are dropped.
      next.pictures.clear();
      next.picking = false;
      break;
    case MidReportScreen::additionalInformation:
      next.screen = next.pictures.empty() ? MidReportScreen::selectPictures : MidReportScreen::pictures;
      break;
    case MidReportScreen::creatingReport:
    case MidReportScreen::error:
      // Nothing here stops a request that is under way. The new number makes its run drop the
      // result, so it cannot take the user from the form to a success or error screen.
      ++generation_;
      next.screen = MidReportScreen::additionalInformation;
      next.failure = nullptr;
      next.isQueuing = false;
      next.createdReport.reset();
      next.reportData.reset();
      break;
    // Back has no effect on the success screen, yet counts as handled so that the view stays open.
    case MidReportScreen::completed: return true;
  }
  show(std::move(next));
  return true;
}

void MidReportCubit::onClose() {
  if (const auto step = state().stepName()) {
    const auto& configuration = state().device.currentConfiguration;
    fireAndForget(d_.events->submitWorkflowCancelled(*step, configuration.correlationId(), configuration.metadata(), kWorkflow));
  }
}

std::optional<std::map<std::string, std::string>> MidReportCubit::getAutofillForSection(const std::string& sectionKey) const {
  return d_.autofill ? d_.autofill->getAutofillForSection(sectionKey) : std::nullopt;
}

}  // namespace halvex::mid
