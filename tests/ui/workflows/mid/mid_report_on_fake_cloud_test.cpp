/*
 * Takes the MID report from the choice of a template to the downloaded PDF or the outbox, with the
 * program's report service, repository and database talking to a fake cloud whose failures the
 * tests set. The fixture reads a simulated valve, completes the configuration and builds cubits
 * that share its pictures, events and settings. Some tests call the cubit directly, others type
 * and click in the view. They then compare the cubit's screen with the requests the cloud received
 * and the jobs left in the queue. A failure has to be set before the step that sends its request.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <fstream>
#include <optional>

#include "cloud_communication/outbox/outbox_fixture.h"
#include "cloud_communication/report/report_repository.h"
#include "cloud_communication/report/report_service_impl.h"
#include "cloud_communication/user/repository/cloud_user_cache.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_repository.h"
#include "infrastructure/data_access/report_job/report_data_repository_impl.h"
#include "shared/exceptions/thrown.h"
#include "support/recording_logger.h"
#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/form/comment_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "ui/workflows/mid/mid_report_cubit.h"
#include "ui/workflows/mid/mid_report_view.h"
#include "ui/device_view/parameter_list.h"
#include "halvex_ui_library/form/autofill_input_field.h"
#include "ui/workflows/simulated_workflow_support.h"

namespace halvex::mid {
namespace {

using fake_cloud::Failure;
using test::runTask;

const SerialNumber kValve(11, 22, 33, 4, 5678, 3, 90, 12);
// The serial number of the meter inside the valve. It differs from kValve, so a report that
// carried the valve's own number instead would be noticed.
const SerialNumber kMeter(70, 1, 2, 3, 4567, 1, 8, 9);

// Hands out the files it was given, as the file dialog would; none: nothing picked.
class GivenPictures final : public images::HalvexImagePicker {
public:
  // Copied at each pick and not used up, so a test may fill the list up to the moment of picking,
  // and a second pick gives the same files again.
  std::vector<std::string> files;
  bool fails = false;  // the picker itself fails, as when the pictures cannot be read
  QCoro::Task<Result<std::vector<files::HalvexFile>, images::InvalidImagesException>> pickImages() override {
    // Checked before the list, so a failing picker gives the error even when files are set.
    if (fails) co_return Result<std::vector<files::HalvexFile>, images::InvalidImagesException>::error(
        images::InvalidImagesException("The pictures cannot be read"));
    std::vector<files::HalvexFile> picked;
    for (const auto& f : files) picked.emplace_back(f);
    co_return Result<std::vector<files::HalvexFile>, images::InvalidImagesException>::success(std::move(picked));
  }
};

// The MID report of a valve read from the bus simulator, created, downloaded and queued through
// the program's report service and database against the fake cloud.
class MidReportOnFakeCloud : public test::OutboxFixture {
protected:
  // Adds the job and report repositories and the outbox and report services to what the outbox
  // fixture registers. The helpers below fetch them again through the service locator.
  MidReportOnFakeCloud()
      : OutboxFixture([](ioc::ServiceCollection& services) {
          data_access::addDeviceDataJobRepositories(services);
          data_access::addReportDataRepository(services);
          cloud::addOutboxCloudServices(services);
          cloud::addReportRepository(services);
          cloud::addReportService(services);
        }) {}

  // The configuration given to the reports is more than the bare read: the metadata is rebuilt
  // with the cloud identity and two report fields are added with empty text. The cubit is built
  // last, because newReport takes both from the finished configuration.
  void SetUp() override {
    signIn();
    gateway.install("PROFILE_DDV_03_000210", kValve, "VLV-MID 15",
                    {{"MidMeterType", NumberPropertyValue{1}}, {"MidLockState", NumberPropertyValue{1}},
                     {"MeterSerialNumber", SerialNumberPropertyValue{kMeter}}, {"MeterHeatEnergy", NumberPropertyValue{4711}}});
    device = gateway.connect();
    ASSERT_TRUE(device);
    // The cloud identity comes from the device's NFC chip: the device view has it from an NFC read.
    const auto read = gateway.readAll(device);
    const auto& m = *device->metadata();
    auto identified = std::make_shared<DeviceMetadata>(m.deviceType(), m.serialNumber(), m.isPowered(), DeviceProfileOrigin::assets,
                                                       m.deviceVersion(), m.firmwareVersion(), "04A1B2C3D4E5F6", "SIC4711");
    // The report fields live only in the program: the read gives them empty.
    auto values = read.propertyToValue();
    // The names are looked up in the profile that came with the read, so both have to be defined
    // there.
    for (const char* local : {"CommissionerFirstName", "InstallationLocationStreet"})
      values.set(*read.deviceProfile()->getDevicePropertyByName(local), StringPropertyValue{""});
    configuration.emplace(identified, read.deviceProfile(), read.physicalChannel(), values);
    cubit = newReport();
  }
  // A report as the device view opens it, with an autofill of its own on the program's settings.
  std::shared_ptr<MidReportCubit> newReport() {
    // The cubit and its autofill are new at each call, while the settings, events, picker and
    // Reports folder belong to the fixture. A second report can therefore offer what the first one
    // saved, and the events of both end up in one list.
    return std::make_shared<MidReportCubit>(MidReportDependencies{
        *configuration, test::profileUiModelsOf(device), &test::setOutputs, std::make_shared<report::ReportGenerationService>(),
        ioc::serviceLocator()->get<report::ReportService>(), ioc::serviceLocator()->get<report::ReportRepository>(), events,
        std::make_shared<MidReportAutofill>(secureSettings(), std::make_shared<test::RecordingLogger>()),
        pictures, home.root() / "Reports", [] { return std::string("Europe/Zurich"); }, user.id,
        std::make_shared<test::RecordingLogger>()});
  }

  // Template, the site, no pictures, the installer's name in the additional information.
  void fillInTheForm(const std::string& installerName = "Erika Muster", const std::string& siteName = "Plant room 2") {
    // Starts on the template selection and stops on the additional information screen with the
    // installer entered but not yet left, so the next step of a test is usually onGenerateReport.
    const auto& model = *cubit->state().device.profileUiModel;
    ASSERT_TRUE(model.midReportUiModel);
    runTask(cubit->onTemplateSelected(model.midReportUiModel->templates.at(0)));
    ASSERT_EQ(cubit->state().screen, MidReportScreen::information);
    const auto site = cubit->contentDefinition()->informationSections.at(0).parameters.at(0).displayParameter;
    // The field is found by its position, so its name is checked first; a reordered form then
    // fails here and not later as a wrong value in the report.
    ASSERT_EQ(site.name, "InstallationLocationStreet");
    cubit->onPropertyChanged(site, siteName);
    runTask(cubit->onContinue());
    ASSERT_EQ(cubit->state().screen, MidReportScreen::selectPictures);
    // Continuing from the picture selection without picking goes straight to the additional
    // information; the screen with the picked pictures is passed over.
    runTask(cubit->onContinue());
    ASSERT_EQ(cubit->state().screen, MidReportScreen::additionalInformation);
    const auto installer = cubit->contentDefinition()->additionalInformationSections.at(0).parameters.at(0).displayParameter;
    ASSERT_EQ(installer.name, "CommissionerFirstName");
    cubit->onPropertyChanged(installer, installerName);
  }
  // The report's view at the dialog's width, shown.
  std::unique_ptr<MidReportView> openView(MidReportViewHooks hooks = {}) {
    // The view is bound to the cubit the fixture holds at this moment. A test that swaps it with
    // newReport has to do so before opening the view.
    auto view = std::make_unique<MidReportView>(ui_library::Theme::light(), l10n::lookupAppLocalizations(l10n::Locale::parse("en")),
                                                cubit, [] {}, hooks);
    view->resize(480, 900);
    view->show();
    return view;
  }
  void chooseTheFirstTemplate() {
    runTask(cubit->onTemplateSelected(cubit->state().device.profileUiModel->midReportUiModel->templates.at(0)));
  }
  // Counts the requests that reached the fake cloud, including those it answered with a failure: a
  // 503 followed by a retry gives 2.
  size_t uploads() { return cloud.requests("POST", "/report/v1/reports/MID/.*").size(); }
  // The signed-in user's reports that still wait in the outbox.
  int queued() { return runTask(ioc::serviceLocator()->get<report::ReportService>()->countUnsentMidReportJobs(user.id)); }
  static std::string head(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Filled with five zero bytes beforehand, so a missing or shorter file gives a string that
    // does not match "%PDF-".
    std::string bytes(5, '\0');
    in.read(bytes.data(), 5);
    return bytes;
  }

  // Shared with the cubits, so a test can still change the files or let the picker fail after the
  // cubit is built.
  std::shared_ptr<GivenPictures> pictures = std::make_shared<GivenPictures>();
  test::SimulatedGateway gateway;
  HalvexDevicePtr device;
  std::optional<DeviceConfiguration> configuration;
  std::shared_ptr<test::RecordingWorkflowEvents> events = std::make_shared<test::RecordingWorkflowEvents>();
  // Shared with the views. Assigning a new report here leaves an open view on the old cubit.
  std::shared_ptr<MidReportCubit> cubit;
};

// The plain successful path: one upload, one download and nothing queued.
TEST_F(MidReportOnFakeCloud, TheReportIsCreatedFromTheFormAndTheDownloadedPdfLandsInTheReportsFolder) {
  fillInTheForm();
  runTask(cubit->onGenerateReport());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::completed) << cubit->state().stepName().value_or("");
  ASSERT_EQ(uploads(), 1u);
  const auto sent = cloud.requests("POST", "/report/v1/reports/MID/.*").at(0).json();
  EXPECT_EQ(sent["data"]["installer"], "Erika Muster");
  // Compared with the text form of the value read from the valve, so the report must use the
  // property's own formatting.
  EXPECT_EQ(sent["data"]["meterSerialNumber"],
            toString(*configuration->getValue(*device->deviceProfile()->getDevicePropertyByName("MeterSerialNumber"))));
  EXPECT_TRUE(sent["data"]["heatEnergy"].is_number());
  // With no pictures chosen the key is left out of the request altogether.
  EXPECT_FALSE(sent["data"].contains("installationImages"));

  ASSERT_TRUE(cubit->state().reportFile);
  EXPECT_EQ(cubit->state().reportFile->parent_path(), home.root() / "Reports");
  EXPECT_EQ(cubit->state().reportFile->extension(), ".pdf");
  EXPECT_EQ(head(*cubit->state().reportFile), "%PDF-");
  // A downloaded report needs no message of its own. The keys appear when the report was queued,
  // or was created but could not be fetched.
  EXPECT_FALSE(completedMessageKey(cubit->state()));
  EXPECT_EQ(events->lines(), (std::vector<std::string>{"completed MID_REPORT MID_REPORT_UPLOADED"}));
  EXPECT_EQ(queued(), 0);
}

// The delivered form's site and installer are sections the autofill remembers: what one report
// took is offered on the section's first field of the next.
TEST_F(MidReportOnFakeCloud, TheSiteAndTheInstallerOfOneReportAreOfferedInTheNext) {
  fillInTheForm("Erika Muster", "Plant room 2");
  runTask(cubit->onGenerateReport());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::completed);
  // The second report starts with an autofill of its own, so what it offers from the first has
  // passed through the settings.
  cubit = newReport();
  fillInTheForm("Hans Huber", "Boiler room");
  // "Hans Huber" is missing although it was just typed: fillInTheForm stops on that screen, and a
  // section is saved when its screen is left. The site's screen has been left already, which is
  // why "Boiler room" is in the other list.
  const std::map<std::string, std::string> installers{{"Erika Muster", "Erika Muster"}};
  EXPECT_EQ(cubit->getAutofillForSection("label_YourInformation"), installers);
  EXPECT_EQ(cubit->getAutofillForSection("label_InstallationLocation"),
            (std::map<std::string, std::string>{{"Plant room 2", "Plant room 2"}, {"Boiler room", "Boiler room"}}))
      << "the site is saved on leaving the first screen";
}

// The success screen gives the device view its own configuration back: once, when it shows.
TEST_F(MidReportOnFakeCloud, TheSuccessScreenHandsTheDeviceViewBackItsConfigurationOnce) {
  int succeeded = 0;
  MidReportViewHooks hooks;
  hooks.workflowSucceeded = [&] { ++succeeded; };
  // Opened before the form is filled in, so the view follows the cubit through the whole workflow
  // and a hook called too early would be counted.
  MidReportView view(ui_library::Theme::light(), l10n::lookupAppLocalizations(l10n::Locale::parse("en")), cubit, [] {}, hooks);
  fillInTheForm();
  EXPECT_EQ(succeeded, 0);
  runTask(cubit->onGenerateReport());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::completed);
  // Lets the view react to the completed screen before the count is read.
  test::drainEvents();
  EXPECT_EQ(succeeded, 1);
}

// Opens several views on one completed cubit. The hook notes the file it is given and returns the
// current `answer`, so each round can play another outcome of opening.
TEST_F(MidReportOnFakeCloud, TheCompletedPageOpensTheDownloadedReportOnceAndNeverAFileThatIsNoLongerAPdf) {
  fillInTheForm();
  runTask(cubit->onGenerateReport());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::completed);
  ASSERT_TRUE(cubit->state().reportFile);
  const auto report = *cubit->state().reportFile;
  const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  std::vector<std::filesystem::path> opened;
  ReportOpening answer = ReportOpening::opened;
  MidReportViewHooks hooks;
  // Takes the place of the desktop's opener; no program is started. It reads `answer` when called,
  // so changing that variable between the views is enough.
  hooks.openFile = [&](std::filesystem::path file) -> QCoro::Task<ReportOpening> {
    opened.push_back(file);
    co_return answer;
  };
  {
    MidReportView view(ui_library::Theme::light(), texts, cubit, [] {}, hooks);
    test::drainEvents();
    // One entry: the view hands the file on once and not again with later events.
    EXPECT_EQ(opened, (std::vector<std::filesystem::path>{report}));
    EXPECT_EQ(view.notOpenedMessage(), nullptr) << "an opened report needs no word";
  }
  // Nothing on the desktop opens it: the user is told instead of nothing happening, and what is
  // missing: the desktop's opener, or a program for PDF files.
  const struct {
    ReportOpening outcome;
    const char* says;
  } notOpened[] = {{ReportOpening::nothingInstalled, "xdg-utils"}, {ReportOpening::noProgram, "Install a PDF viewer"}};
  for (const auto& c : notOpened) {
    SCOPED_TRACE(c.says);
    answer = c.outcome;
    MidReportView view(ui_library::Theme::light(), texts, cubit, [] {}, hooks);
    test::drainEvents();
    // One entry from the first view and one from this round. The pop at the end of the loop brings
    // the list back to one, so the same count holds for the next outcome.
    ASSERT_EQ(opened.size(), 2u);
    ASSERT_NE(view.notOpenedMessage(), nullptr) << "a report nothing opened is not left silent";
    QString shown;
    for (auto* text : view.notOpenedMessage()->findChildren<ui_library::StyledText*>()) shown += text->text() + "\n";
    EXPECT_TRUE(shown.contains(c.says)) << shown.toStdString();
    opened.pop_back();
  }
  // The same file replaced by something else since the download.
  std::ofstream(report, std::ios::binary | std::ios::trunc) << "<html>not a report</html>";
  {
    // The path still ends in .pdf, but the content is HTML now, so the decision has to come from
    // the file itself.
    MidReportView view(ui_library::Theme::light(), texts, cubit, [] {}, hooks);
    test::drainEvents();
  }
  std::filesystem::remove(report);
  {
    // The cubit still names the report file, which no longer exists at that path.
    MidReportView view(ui_library::Theme::light(), texts, cubit, [] {}, hooks);
    test::drainEvents();
  }
  // The one entry left is from the first view, so neither of the last two views called the hook.
  EXPECT_EQ(opened.size(), 1u) << "a file that is no PDF, or no file, is never handed on";
}

TEST_F(MidReportOnFakeCloud, AFailedUploadCanBeQueuedAndIsNeverCalledCreated) {
  fillInTheForm();
  // always() keeps the failure in place for the retry, since both uploads have to fail here.
  cloud.fail("POST", "/report/v1/reports/MID/.*", Failure::withStatus(503).always());
  runTask(cubit->onGenerateReport());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::error);
  EXPECT_EQ(errorMessageKey(cubit->state().failure), "halvexCloudUnderMaintenance");
  // The first failure is recorded as one event and carries the HTTP status the cloud answered
  // with.
  ASSERT_EQ(events->events.size(), 1u);
  EXPECT_EQ(events->events[0].status, 503);

  runTask(cubit->onRetry());
  // The failed upload left no report to download, so the retry starts with the upload again. After
  // a failed download the count stays at 1 instead.
  EXPECT_EQ(uploads(), 2u) << "a retry after a failed upload uploads again";
  ASSERT_EQ(cubit->state().screen, MidReportScreen::error);

  runTask(cubit->onQueue());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::completed);
  // The message speaks of the outbox and does not say that the report was created.
  EXPECT_EQ(completedMessageKey(cubit->state()), "reportWillBeAddedToOutbox");
  EXPECT_EQ(queued(), 1);
  EXPECT_EQ(events->lines().back(), "completed MID_REPORT MID_REPORT_QUEUED");
}

// Gives the first visible button with exactly this text, or nullptr. Since isVisible is used, the
// view must have been shown, and buttons on hidden screens are passed over.
ui_library::HalvexButton* buttonReading(const QWidget& in, const QString& text) {
  for (auto* button : in.findChildren<ui_library::HalvexButton*>())
    if (button->text() == text && button->isVisible()) return button;
  return nullptr;
}

// The field of a parameter row on the screen shown, found by the row's title.
ui::ExpandableInputField* rowTitled(const MidReportView& view, const QString& title) {
  // A view without a current screen has no rows, so the answer is nullptr, just as when no visible
  // row has the title.
  if (!view.screen()) return nullptr;
  // The first styled text inside a row is taken as its title. The search covers the current
  // screen, so a field of the same name on another screen is not found.
  for (auto* field : view.screen()->findChildren<ui::ExpandableInputField*>())
    if (field->isVisible() && field->findChildren<ui_library::StyledText*>().front()->text() == title) return field;
  return nullptr;
}

// Typed into the row's field without pressing its check mark.
void typeWithoutConfirming(const MidReportView& view, const QString& title, const QString& text) {
  auto* row = rowTitled(view, title);
  ASSERT_NE(row, nullptr) << title.toStdString();
  // The row has to be open before keys are sent to its line edit.
  row->expand();
  QTest::keyClicks(row->field()->lineEdit(), text);
  test::drainEvents();
  // The row is still open after the typing, which means that the text has not been confirmed when
  // the caller goes on.
  ASSERT_TRUE(row->isExpanded());
}

// What the user typed into a field and left without its check mark is what the report holds:
// the site and the installer, both offered as suggestions from an earlier report, typed and left
// open; the upload fails and the queued report carries them.
TEST_F(MidReportOnFakeCloud, TextLeftUnconfirmedInAFieldIsWhatTheQueuedReportHolds) {
  // This first report is there to be remembered: its site and installer give the second report's
  // fields something to suggest.
  fillInTheForm("Erika Muster", "Plant room 2");
  runTask(cubit->onGenerateReport());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::completed);
  cubit = newReport();
  // Set once the first report is complete, so the failure hits the second one, which is to be
  // queued.
  cloud.fail("POST", "/report/v1/reports/MID/.*", Failure::withStatus(503).always());
  auto shown = openView();
  auto& view = *shown;
  chooseTheFirstTemplate();
  test::drainEvents();
  // Uses the English title because openView opens the view in English; a parameter without a title
  // gives an empty text.
  const auto title = [&](const DisplayParameterUiModel& p) { return QString::fromStdString(p.displayTitle ? p.displayTitle->en : std::string()); };
  const QString site = title(cubit->contentDefinition()->informationSections.at(0).parameters.at(0));
  ASSERT_FALSE(view.findChildren<ui_library::AutofillInputField*>().empty()) << "the site offers the earlier one";
  typeWithoutConfirming(view, site, "Installer Private Site 7");
  // The click leaves the screen while the row is still open. This is the moment at which the
  // unconfirmed text has to be taken over.
  QTest::mouseClick(buttonReading(*view.screen(), "Continue"), Qt::LeftButton);
  // The click returns before the step to the next screen is done, so the test lets events run
  // until the cubit is there.
  ASSERT_TRUE(test::processEventsUntil([&] { return cubit->state().screen == MidReportScreen::selectPictures; }));
  test::drainEvents();
  QTest::mouseClick(buttonReading(*view.screen(), "Continue"), Qt::LeftButton);
  ASSERT_TRUE(test::processEventsUntil([&] { return cubit->state().screen == MidReportScreen::additionalInformation; }));
  test::drainEvents();
  const QString installer = title(cubit->contentDefinition()->additionalInformationSections.at(0).parameters.at(0));
  typeWithoutConfirming(view, installer, "Max Keller");
  QTest::mouseClick(buttonReading(*view.screen(), "Generate report"), Qt::LeftButton);
  // Allows up to 20 seconds, because generating the report and the refused upload both come before
  // the error screen.
  ASSERT_TRUE(test::processEventsUntil([&] { return cubit->state().screen == MidReportScreen::error; }, std::chrono::seconds(20)));
  runTask(cubit->onQueue());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::completed);
  // Looks into the stored job itself, since this is the data a later upload would send.
  const auto jobs = runTask(ioc::serviceLocator()->get<report::ReportService>()->loadUnsentMidReportJobs(user.id));
  ASSERT_TRUE(jobs);
  ASSERT_EQ(jobs->size(), 1u);
  // The fallback makes a missing key an empty text, so the test reports a wrong value instead of
  // stopping on an exception.
  EXPECT_EQ(jobs->at(0).second.data.value("site", ""), "Installer Private Site 7");
  EXPECT_EQ(jobs->at(0).second.data.value("installer", ""), "Max Keller");
  EXPECT_EQ(cubit->getAutofillForSection("label_InstallationLocation")->count("Installer Private Site 7"), 1u)
      << "the typed site is remembered for the next report";
}

// The cards mark what was changed in the report against the values it started with.
TEST_F(MidReportOnFakeCloud, TheCardsMarkTheValuesChangedInTheReport) {
  auto shown = openView();
  auto& view = *shown;
  fillInTheForm("Erika Muster", "Plant room 2");
  test::drainEvents();
  // The theme's primary colour is the mark of a changed value.
  const QColor primary = ui_library::Theme::light().colorScheme.primary;
  // Finds the row by its English title and takes the colour of the text that shows its value. The
  // row has to be on the current screen for that.
  const auto colorOf = [&](const DisplayParameterUiModel& p) {
    auto* row = rowTitled(view, QString::fromStdString(p.displayTitle ? p.displayTitle->en : std::string()));
    return row ? row->shownValue()->style().resolvedColor() : QColor();
  };
  const auto& sections = cubit->contentDefinition()->additionalInformationSections;
  EXPECT_EQ(colorOf(sections.at(0).parameters.at(0)), primary) << "the installer typed in is not marked";
  // This value came from the valve and was not touched by fillInTheForm, so it has no mark.
  EXPECT_NE(colorOf(sections.at(1).parameters.at(0)), primary) << "the meter's serial number is marked unchanged";
  // Two steps lead from the additional information over the picture selection to the first screen,
  // because the form was filled in without pictures.
  ASSERT_TRUE(cubit->onBack());
  ASSERT_TRUE(cubit->onBack());
  test::drainEvents();
  EXPECT_EQ(colorOf(cubit->contentDefinition()->informationSections.at(0).parameters.at(0)), primary)
      << "the site typed in is not marked";
}

// While the report is being queued the answer belongs to the error screen: back waits for it (the
// report may be in the outbox already), so no second report is generated beside the queued one.
TEST_F(MidReportOnFakeCloud, BackWaitsForTheQueueingAnswerAndNoSecondReportIsMade) {
  fillInTheForm();
  // Unlike in the other tests the failure is not set to always, so an upload sent beside the
  // queued report would get through and show in the count at the end.
  cloud.fail("POST", "/report/v1/reports/MID/.*", Failure::withStatus(503));
  auto shown = openView();
  auto& view = *shown;
  runTask(cubit->onGenerateReport());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::error);
  test::drainEvents();
  // Looks for the back button within the current screen and counts it only if it is not hidden
  // there.
  const auto backShown = [&] {
    for (auto* button : view.screen()->findChildren<QWidget*>("modalBackButton"))
      if (button->isVisibleTo(&view)) return true;
    return false;
  };
  EXPECT_TRUE(backShown());
  // A QCoro task runs at once up to its first suspension. Kept here without being waited for, it
  // leaves the cubit in the middle of queueing, which the next line checks.
  auto queueing = cubit->onQueue();
  ASSERT_TRUE(cubit->state().isQueuing) << "the queueing answered at once: nothing to wait for";
  EXPECT_FALSE(backShown()) << "back is offered while the report is queued";
  // True although the screen stays: the cubit takes the back step and does nothing with it, since
  // false would mean leaving the workflow.
  EXPECT_TRUE(cubit->onBack());
  EXPECT_EQ(cubit->state().screen, MidReportScreen::error);
  // Asked for while the queueing is still open, this must not start another report; the single
  // upload counted below is the failed one from the beginning.
  runTask(cubit->onGenerateReport());
  // Now the queueing may finish. The task is moved because it cannot be copied.
  runTask(std::move(queueing));
  EXPECT_EQ(cubit->state().screen, MidReportScreen::completed);
  EXPECT_EQ(completedMessageKey(cubit->state()), "reportWillBeAddedToOutbox");
  EXPECT_EQ(queued(), 1);
  EXPECT_EQ(uploads(), 1u) << "a second report was uploaded beside the queued one";
}

// With cloud communication switched off the report cannot be queued either: the error screen stays
// and a day-long toast offers support, until the next screen takes it away.
// The error screen names the cause: a cloud that was never reached is no request it failed to process.
TEST(MidReportErrorMessage, NamesTheCauseOfEachKindOfFailure) {
  const CorrelationId id("c");
  const struct {
    std::exception_ptr failure;
    const char* key;
  } cases[] = {
      {std::make_exception_ptr(report::NoNetworkException(id)), "cloudCouldNotBeReached"},
      {std::make_exception_ptr(report::CloudDownException(id)), "halvexCloudUnderMaintenance"},
      {std::make_exception_ptr(report::InvalidLoginException(id)), "loggedOutDuringWorkflow"},
      {std::make_exception_ptr(report::InvalidRequestException(id)), "reportCanNotBeUploaded"},
      {std::make_exception_ptr(report::GenericException(id)), "reportCanNotBeUploaded"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorMessageKey(c.failure), c.key);
}

TEST_F(MidReportOnFakeCloud, ARefusedQueueingOffersSupportUntilTheNextScreen) {
  fillInTheForm();
  cloud.fail("POST", "/report/v1/reports/MID/.*", Failure::withStatus(503).always());
  int supportOpened = 0;
  MidReportViewHooks hooks;
  hooks.contactSupport = [&] { ++supportOpened; };
  MidReportView view(ui_library::Theme::light(), l10n::lookupAppLocalizations(l10n::Locale::parse("en")), cubit,
                     [] {}, hooks);
  view.resize(480, 900);
  // The view must be visible, because buttonReading ignores buttons that are not.
  view.show();
  runTask(cubit->onGenerateReport());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::error);
  test::drainEvents();
  EXPECT_EQ(view.queueToast(), nullptr);
  // Switched off after the upload has failed, as the error screen with its Queue button has to be
  // reached first.
  runTask(ioc::serviceLocator()->get<settings::GeneralSettingsServices>()->setCloudConnectionEnabled(false));

  auto* queue = buttonReading(view, "Queue");
  ASSERT_NE(queue, nullptr);
  QTest::mouseClick(queue, Qt::LeftButton);
  // The toast appears when the refused queueing has answered, which is some time after the click.
  ASSERT_TRUE(test::processEventsUntil([&] { return view.queueToast() != nullptr; }));
  EXPECT_EQ(cubit->state().screen, MidReportScreen::error);
  // The queueing state has to be over again, or the error screen would go on waiting and offer no
  // way back.
  EXPECT_FALSE(cubit->state().isQueuing);
  EXPECT_EQ(queued(), 0);
  auto* toast = view.queueToast();
  EXPECT_EQ(toast->kind(), ui_library::ToastKind::error);
  EXPECT_EQ(toast->titleText()->text(), "Failed to queue Report");
  EXPECT_EQ(toast->contentText()->text(), "Please contact Support");
  auto* support = buttonReading(*toast, "Contact Support");
  ASSERT_NE(support, nullptr);
  QTest::mouseClick(support, Qt::LeftButton);
  EXPECT_EQ(supportOpened, 1);
  ASSERT_NE(buttonReading(view, "Retry"), nullptr) << "retry stays available";
  EXPECT_TRUE(buttonReading(view, "Retry")->isEnabled());

  // The cloud still fails, so the retry ends on the error screen once more, but the workflow has
  // changed screens in between, and that removes the toast.
  runTask(cubit->onRetry());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::error);
  test::drainEvents();
  // Both answers count as gone: the toast may have been deleted already, or may still exist as a
  // dismissed one.
  EXPECT_TRUE(view.queueToast() == nullptr || view.queueToast()->isDismissed()) << "the next screen takes it away";
}

TEST_F(MidReportOnFakeCloud, AfterAFailedDownloadRetryOnlyDownloadsAndQueueingCreatesNoSecondReport) {
  fillInTheForm();
  // Only the download fails. The upload before it succeeds, so the report already exists in the
  // cloud when the error screen appears.
  cloud.fail("GET", "/report/v1/reports/MID/.*", Failure::withStatus(503).always());
  runTask(cubit->onGenerateReport());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::error);
  EXPECT_TRUE(isThrownOfType<report::CloudDownException>(cubit->state().failure));
  runTask(cubit->onRetry());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::error);
  // Still the upload from onGenerateReport: the retry continues with the download that failed.
  EXPECT_EQ(uploads(), 1u);

  // Queueing would make the cloud create it again: the user is told where to find it instead.
  runTask(cubit->onQueue());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::completed);
  EXPECT_EQ(completedMessageKey(cubit->state()), "reportCreatedButCloudUnderMaintenance");
  // The workflow counts as completed although nothing went into the outbox and no file was
  // fetched.
  EXPECT_EQ(queued(), 0);
  EXPECT_EQ(uploads(), 1u);
}

TEST_F(MidReportOnFakeCloud, RetryingAfterTheCloudIsBackDownloadsTheSameReport) {
  fillInTheForm();
  // Refused, and refused again with the renewed token.
  auto refused = Failure::withStatus(401);
  // Both refusals are used up by onGenerateReport, the second by the repeated request with the new
  // token. The download that onRetry starts then gets through.
  refused.times = 2;
  cloud.fail("GET", "/report/v1/reports/MID/.*", refused);
  runTask(cubit->onGenerateReport());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::error);
  EXPECT_EQ(errorMessageKey(cubit->state().failure), "loggedOutDuringWorkflow");
  runTask(cubit->onRetry());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::completed);
  // The report created by the first attempt is the one downloaded, so no second upload is made.
  EXPECT_EQ(uploads(), 1u);
  EXPECT_EQ(head(*cubit->state().reportFile), "%PDF-");
}

TEST_F(MidReportOnFakeCloud, GoingBackFromTheCreatingScreenDropsTheFirstResult) {
  fillInTheForm();
  // The delay keeps the upload open long enough to go back while the creating screen is shown.
  cloud.fail("POST", "/report/v1/reports/MID/.*", Failure::delayed(std::chrono::milliseconds(300)));
  // Kept without waiting for it, so that the test can go back while it is still running.
  auto first = cubit->onGenerateReport();
  test::processEventsUntil([&] { return cubit->state().screen == MidReportScreen::creatingReport; });
  ASSERT_TRUE(cubit->onBack());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::additionalInformation);
  // Lets the abandoned run come to its end; its late result must not move the cubit to another
  // screen.
  runTask(std::move(first));
  EXPECT_EQ(cubit->state().screen, MidReportScreen::additionalInformation) << "the late result is dropped";
  runTask(cubit->onGenerateReport());
  EXPECT_EQ(cubit->state().screen, MidReportScreen::completed);
  // The abandoned upload reached the cloud as well. Going back drops its result, not the request.
  EXPECT_EQ(uploads(), 2u);
}

// Walks back from the last form screen to the first. There onBack answers false, as no screen is
// left to go to, and the workflow is recorded as cancelled with the name of that step.
TEST_F(MidReportOnFakeCloud, BackFollowsTheScreensAndClosingReportsTheStep) {
  fillInTheForm();
  EXPECT_TRUE(cubit->hasUnsavedChanges());
  EXPECT_TRUE(cubit->onBack());
  EXPECT_EQ(cubit->state().screen, MidReportScreen::selectPictures) << "continued without pictures";
  EXPECT_TRUE(cubit->onBack());
  EXPECT_EQ(cubit->state().screen, MidReportScreen::information);
  EXPECT_TRUE(cubit->onBack());
  EXPECT_EQ(cubit->state().screen, MidReportScreen::selectTemplate);
  EXPECT_TRUE(cubit->hasUnsavedChanges()) << "the changes are kept";
  EXPECT_FALSE(cubit->onBack());
  EXPECT_EQ(events->lines(), (std::vector<std::string>{"cancelled MID_REPORT TEMPLATE_SELECTION_SCREEN"}));
}

// Two pictures picked on the pictures screen show as images, each with its comment field; what is
// typed there stays in the field being typed into and reaches the cloud with its picture.
TEST_F(MidReportOnFakeCloud, TheReportCarriesThePicturesWithTheCommentsTypedUnderThem) {
  // Saves two pictures of 64 by 48 in different formats, which QImage chooses from the file's
  // extension.
  for (const auto& [name, color] : {std::pair{"boiler.png", Qt::red}, std::pair{"meter.jpg", Qt::blue}}) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    const auto file = (home.root() / name).string();
    ASSERT_TRUE(image.save(QString::fromStdString(file)));
    pictures->files.push_back(file);
  }
  auto shown = openView();
  auto& view = *shown;
  chooseTheFirstTemplate();
  const auto& installer = cubit->contentDefinition()->informationSections.at(0).parameters.at(0).displayParameter;
  cubit->onPropertyChanged(installer, "Erika Muster");
  runTask(cubit->onContinue());
  // Runs the picker, which returns both files, and moves on from the picture selection to the
  // screen that shows them.
  runTask(cubit->onSelectPictures());
  test::drainEvents();
  ASSERT_EQ(cubit->state().screen, MidReportScreen::pictures);

  const auto images = view.findChildren<QWidget*>("midReportPicture");
  ASSERT_EQ(images.size(), 2);
  // At a phone's width the pictures shrink with the card; none pushes it past the view's edge.
  view.resize(360, 900);
  test::drainEvents();
  for (auto* image : images) {
    EXPECT_GT(image->height(), 0);
    // Maps the picture's right edge into the view's coordinates, so the margins of the card and
    // the screen around it count as well.
    EXPECT_LE(image->mapTo(&view, QPoint(image->width(), 0)).x(), view.width()) << "a picture wider than the view";
  }
  auto comments = view.findChildren<ui_library::CommentInputField*>("pictureComment");
  ASSERT_EQ(comments.size(), 2);
  comments[0]->textEdit()->setFocus();
  QTest::keyClicks(comments[0]->textEdit(), "Boiler room");
  test::drainEvents();
  comments[1]->textEdit()->setFocus();
  QTest::keyClicks(comments[1]->textEdit(), "Meter");
  test::drainEvents();
  // The same pointers as before the typing. A rebuild would have made new fields and taken the
  // focus away from the one in use.
  EXPECT_EQ(view.findChildren<ui_library::CommentInputField*>("pictureComment"), comments) << "no rebuild while typing";
  EXPECT_EQ(QApplication::focusWidget(), comments[1]->textEdit());
  // The comments are in the cubit's state while the fields are still being edited; no confirming
  // step is needed.
  EXPECT_EQ(cubit->state().pictures.at(0).comment, "Boiler room");
  EXPECT_EQ(cubit->state().pictures.at(1).comment, "Meter");

  runTask(cubit->onContinue());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::additionalInformation);
  runTask(cubit->onGenerateReport());
  ASSERT_EQ(cubit->state().screen, MidReportScreen::completed) << cubit->state().stepName().value_or("");
  ASSERT_EQ(uploads(), 1u);
  const auto sent = cloud.requests("POST", "/report/v1/reports/MID/.*").at(0).json();
  const auto& sentPictures = sent["data"]["installationImages"];
  ASSERT_EQ(sentPictures.size(), 2u);
  EXPECT_EQ(sentPictures[0]["comment"], "Boiler room");
  EXPECT_EQ(sentPictures[1]["comment"], "Meter");
  // The width of the original image, not the width at which the view showed it.
  EXPECT_EQ(sentPictures[0]["width"], 64);
  EXPECT_FALSE(sentPictures[1]["image"].get<std::string>().empty());
}

// A picture fills its card's width and is 16:9 in a window of the tablet's landscape widths (769 to
// 1023), else 1.25:1; it fades in as it arrives and follows the window into another width class.
TEST_F(MidReportOnFakeCloud, PicturesTakeTheWindowsProportionAndFadeIn) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::red);
  const auto file = (home.root() / "boiler.png").string();
  ASSERT_TRUE(image.save(QString::fromStdString(file)));
  // One picture is enough, as the proportion depends on the window and not on the number of
  // pictures.
  pictures->files.push_back(file);
  auto shown = openView();
  auto& view = *shown;
  chooseTheFirstTemplate();
  runTask(cubit->onContinue());
  runTask(cubit->onSelectPictures());
  test::drainEvents();
  auto* picture = view.findChild<QWidget*>("midReportPicture");
  ASSERT_NE(picture, nullptr);
  // Has to be checked right after the screen appears, before the fade has had time to finish.
  EXPECT_LT(picture->property("opacity").toDouble(), 1.0) << "the picture is there at once, without fading in";
  EXPECT_TRUE(test::processEventsUntil([&] { return picture->property("opacity").toDouble() == 1.0; }, std::chrono::seconds(5)));
  const struct {
    int window;
    double ratio;
  } cases[] = {{480, 1.25}, {768, 1.25}, {769, 16.0 / 9.0}, {1023, 16.0 / 9.0}, {1024, 1.25}, {1400, 1.25}, {900, 16.0 / 9.0}};
  // The widths lie on both sides of each limit: 768 and 769, then 1023 and 1024. The last step
  // from 1400 down to 900 shows that the proportion also changes when the window gets smaller
  // again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    EXPECT_EQ(pictureAspectRatio(c.window), c.ratio);
    view.resize(c.window, 900);
    test::drainEvents();
    // Leaves room for whole pixels: at 16:9 a width of 401 asks for a height of 225.56, and the
    // rounded 226 gives 1.774 instead of 1.778.
    EXPECT_NEAR(double(picture->width()) / picture->height(), c.ratio, 0.02);
  }
}

// What became of the pictures is told a moment after the screen shows: more than five picked keeps
// the first five with a warning, a picker that fails goes back with an error. The toasts keep their
// titles and texts.
TEST_F(MidReportOnFakeCloud, ToastsSayWhatBecameOfThePickedPictures) {
  QImage image(32, 24, QImage::Format_RGB32);
  image.fill(Qt::green);
  const auto file = (home.root() / "meter.png").string();
  ASSERT_TRUE(image.save(QString::fromStdString(file)));
  struct Case {
    const char* what;
    // The number of files the picker hands out, while `kept` is the number of pictures the cubit
    // holds afterwards.
    size_t picked;
    bool fails;
    ui_library::ToastKind kind;
    const char* text;
    MidReportScreen screen;
    size_t kept;
  };
  // Seven files end as five pictures on the pictures screen. The failing picker has one file set,
  // yet keeps none and ends on the selection screen, where the user can try again.
  const Case cases[] = {
      {"seven picked", 7, false, ui_library::ToastKind::warning, "Only 5 pictures will be added to the report",
       MidReportScreen::pictures, 5},
      {"the picker fails", 1, true, ui_library::ToastKind::error, "Pictures could not be loaded. Please try again",
       MidReportScreen::selectPictures, 0},
  };
  const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new report for each case, so the pictures and flags of the case before do not carry over.
    cubit = newReport();
    // The same file repeated; the cubit counts each entry as a picture of its own, so seven times
    // one file is enough to pass the limit of five.
    pictures->files.assign(c.picked, file);
    pictures->fails = c.fails;
    MidReportView view(ui_library::Theme::light(), texts, cubit, [] {}, {});
    view.resize(480, 900);
    view.show();
    // Looked at when the screen changes, after the view has reacted: a loaded machine may take
    // longer than the toast's delay to get back from the pick.
    std::optional<bool> toastCameWithTheScreen;
    auto watching = cubit->stream().listen([&](const MidReportState& state) {
      // Notes just the first state that carries one of the two flags; later states leave the
      // answer as it is.
      if ((state.moreThanFivePicturesSelected || state.picturesCouldNotBePicked) && !toastCameWithTheScreen)
        toastCameWithTheScreen = view.pictureToast() != nullptr;
    });
    const auto& model = *cubit->state().device.profileUiModel;
    runTask(cubit->onTemplateSelected(model.midReportUiModel->templates.at(0)));
    runTask(cubit->onContinue());
    runTask(cubit->onSelectPictures());
    // Ends the listening before the toast is waited for, so states that come later are not looked
    // at.
    watching.cancel();
    // An optional that was never set is not equal to false either, so this also fails if neither
    // flag was ever seen.
    EXPECT_EQ(toastCameWithTheScreen, false) << "the toast follows the screen, it does not come with it";
    // The toast comes after a delay, so events are processed until it is there.
    ASSERT_TRUE(test::processEventsUntil([&] { return view.pictureToast() != nullptr; }));
    EXPECT_EQ(view.pictureToast()->kind(), c.kind);
    EXPECT_EQ(view.pictureToast()->titleText()->text(), "Select picture");
    EXPECT_EQ(view.pictureToast()->contentText()->text(), c.text);
    EXPECT_EQ(cubit->state().screen, c.screen);
    EXPECT_EQ(cubit->state().pictures.size(), c.kept);
  }
}

}  // namespace
}  // namespace halvex::mid
