#include <gtest/gtest.h>

#include <fstream>

#include <QUrl>
#include <QVBoxLayout>

#include "cloud_communication/base/http/default_http_client.h"
#include "cloud_communication/cloud_fixture.h"
#include "cloud_communication/report/report_repository.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "l10n/app_localizations_delegate.h"
#include "../common/screen_test_support.h"
#include "support/recording_url_launcher.h"
#include "ui/device_reports/device_reports_widget.h"
#include "ui/screen_layout/screen_cubit.h"
#include "ui_gallery/shell_stand_ins.h"

namespace halvex::test {
namespace {

using fake_cloud::Failure;
using report::ReportType;
using ui::DeviceReportsException;

// Keeps what the desktop was asked to open.
class OpeningFiles final : public files::FileServices {
public:
  std::vector<std::string> opened;
  QCoro::Task<std::optional<files::HalvexFile>> createFile(std::vector<std::uint8_t>, std::string, std::string) override {
    co_return std::nullopt;
  }
  QCoro::Task<void> openFile(std::string path) override {
    opened.push_back(std::move(path));
    co_return;
  }
  QCoro::Task<Result<std::string, files::FileReadError>> readFile(std::string, std::size_t) override {
    co_return Result<std::string, files::FileReadError>::success("");
  }
  QCoro::Task<std::optional<std::string>> pickFile(std::vector<std::string>) override { co_return std::nullopt; }
  QCoro::Task<std::optional<std::string>> saveFile(std::vector<std::string>, std::string, std::string) override {
    co_return std::nullopt;
  }
  // The optional carries the failure, so an empty one reports a write that went well although
  // nothing reaches the disk.
  QCoro::Task<std::optional<files::FileWriteException>> writeFile(std::string, files::FileMode, std::string) override {
    co_return std::nullopt;
  }
};

std::string fileAddress(const std::filesystem::path& file) {
  return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString();
}

class DeviceReportsTest : public CloudFixture {
protected:
  // Adds the report repository to the fixture's services; open() takes it from the locator unless
  // a test passes its own.
  DeviceReportsTest() : CloudFixture([](ioc::ServiceCollection& services) { cloud::addReportRepository(services); }) {}
  void SetUp() override {
    signIn();
    device.nfcId = "04A1B2C3D4E5F6";
    device.sic = "SIC1";
    device.serialNumber = "12345-67890-123-456";
  }

  // Returns a cubit whose first list fetch has ended, well or badly, so callers can read the state
  // at once. A repository passed in replaces only the source of the reports; the other services
  // stay the same.
  std::shared_ptr<ui::DeviceReportsCubit> open(std::shared_ptr<report::ReportRepository> reports = nullptr) {
    ui::DeviceReportsDependencies d;
    d.reports = reports ? reports : ioc::serviceLocator()->get<report::ReportRepository>();
    d.files = files;
    d.launcher = launcher;
    d.paths = ioc::serviceLocator()->get<storage::StoragePathProvider>();
    d.logSearch = ioc::serviceLocator()->get<cloud::LogSearchEventsService>();
    d.settings = ioc::serviceLocator()->get<settings::GeneralSettingsServices>();
    // The device profile is null and there are no values. That is enough here because the creation
    // below ignores the device and the configuration and uses only the time zone.
    d.currentConfiguration = [] {
      return DeviceConfiguration(std::make_shared<DeviceMetadata>("T", SerialNumber(1, 2, 3, 4, 5, 6, 7, 8), true,
                                                                  DeviceProfileOrigin::assets),
                                 nullptr, PhysicalChannel::nfc, {});
    };
    // The cloud's answer to a creation, as the report repository hands it on; its names run long
    // without a space. The cloud lists the report from then on.
    d.createCommissioningReport = [this](const device_data::DeviceInfo&, const DeviceConfiguration&, const std::string& zone)
        -> QCoro::Task<Result<std::optional<report::ReportFile>, cloud::CloudError>> {
      creationTimeZones.push_back(zone);
      // The number is taken after the zone was added, so the first creation lists "com-created-1".
      // Clearing creationTimeZones starts the count again.
      addReport("COMMISSIONING", "com-created-" + std::to_string(creationTimeZones.size()));
      // Begins with the PDF signature, since content that is no PDF is neither saved nor opened.
      const std::string pdf = "%PDF-1.4 commissioning";
      co_return Result<std::optional<report::ReportFile>, cloud::CloudError>::success(
          report::ReportFile{"04A1B2C3D4E5F6_SIC1_COMMISSIONING_Report_20240301_140509.pdf", std::vector<std::uint8_t>(pdf.begin(), pdf.end())});
    };
    auto cubit = ui::DeviceReportsCubit::create(d, device);
    processEventsUntil([&] { return !cubit->state().loadingReports; });
    return cubit;
  }
  // The first argument is the key the device's reports are kept under: the last eight characters
  // of the NFC id followed by the SIC, so "04A1B2C3D4E5F6" and "SIC1" give "C3D4E5F6SIC1". It is
  // spelled out here and has to change together with the values in SetUp.
  void addReport(const std::string& type, const std::string& id) { cloud.addReport("C3D4E5F6SIC1", device.nfcId, type, id); }

  device_data::DeviceInfo device;
  std::vector<std::string> creationTimeZones;
  // The fixture shares this object and the launcher with the cubit, so a test can read what was
  // recorded while the cubit is still using them.
  std::shared_ptr<OpeningFiles> files = std::make_shared<OpeningFiles>();
  std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
  // Fixed to English, so the expected texts do not depend on the language of the machine.
  std::shared_ptr<const l10n::AppLocalizations> texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
};

TEST_F(DeviceReportsTest, ListsDownloadsIntoTheReportsFolderAndOpensTheReport) {
  addReport("COMMISSIONING", "com-1");
  addReport("CALIBRATION", "cal-1");
  addReport("PERFORMANCE", "perf-1");
  auto cubit = open();
  ASSERT_TRUE(cubit->state().reportsToDownload);
  std::vector<std::string> shown;
  // The reports were added with the commissioning report first, so a list shown in the order of
  // adding would fail the comparison below.
  for (const auto& r : cubit->state().orderedReports()) shown.emplace_back(ui::translatedName(r.type, *texts));
  EXPECT_EQ(shown, (std::vector<std::string>{"Calibration certificate", "Commissioning report", "Performance report"}));

  runTask(cubit->onDownloadReport({ReportType::calibration, "cal-1"}));
  ASSERT_TRUE(cubit->state().pdfFile);
  // Copied, because the state may be replaced while the file is being opened.
  const auto saved = *cubit->state().pdfFile;
  EXPECT_EQ(saved, home.documents() / "Halvex" / "Ovrella" / "Reports" / "cal-1.pdf");
  EXPECT_FALSE(cubit->state().downloadingReport);
  EXPECT_EQ(runTask(cubit->openPdf(saved)), ui::DesktopOpening::opened);
  // Exactly one address after openPdf also shows that the download by itself opened nothing:
  // without a view, the cubit only saves.
  EXPECT_EQ(launcher->urls, std::vector<std::string>{fileAddress(saved)});
  cubit->close();
}

TEST_F(DeviceReportsTest, WhatIsNoPdfIsNeitherSavedNorOpened) {
  addReport("CALIBRATION", "evil");
  cloud.on("GET", "/report/v1/reports/CALIBRATION/evil", [](const fake_cloud::RecordedRequest&, const std::smatch&) {
    // Status and content type both claim a PDF while the body is a shell script, so only the
    // content can tell that it is none.
    auto reply = fake_cloud::Reply::text("#!/bin/sh\nrm -rf ~\n", 200, "application/pdf");
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=../../.bashrc");
    return reply;
  });
  auto cubit = open();
  runTask(cubit->onDownloadReport({ReportType::calibration, "evil"}));
  EXPECT_FALSE(cubit->state().pdfFile);
  EXPECT_FALSE(std::filesystem::exists(home.root() / ".bashrc"));
  // A file put into the folder by someone else is not opened either.
  const auto planted = home.documents() / "planted.pdf";
  // Nothing was saved in this test, so the folder may not exist yet. An output stream does not
  // create folders; without this line there would be no file for openPdf to refuse.
  std::filesystem::create_directories(planted.parent_path());
  // The temporary stream is closed at the end of the statement, so the content is on disk before
  // openPdf looks at it.
  std::ofstream(planted) << "MZ not a pdf";
  EXPECT_FALSE(runTask(cubit->openPdf(planted)));
  EXPECT_TRUE(launcher->urls.empty());
  cubit->close();
}

TEST_F(DeviceReportsTest, CloudFailuresBecomeOneMessageEach) {
  const struct {
    const char* what;
    int status;
    DeviceReportsException expected;
  } cases[] = {{"maintenance", 503, DeviceReportsException::cloudIsUnderMaintenance},
               {"other", 500, DeviceReportsException::requestFailed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Failures stay set in the fake cloud until cleared; the one of the previous case must not
    // answer for this one.
    cloud.clearFailures();
    cloud.fail("GET", "/report/v1/reports", Failure::withStatus(c.status).always());
    auto cubit = open();
    // No list at all, which differs from a fetched list without entries.
    EXPECT_FALSE(cubit->state().reportsToDownload);
    EXPECT_EQ(cubit->state().exception, c.expected);
    cubit->close();
  }
  cloud.clearFailures();
  addReport("CALIBRATION", "cal-2");
  auto cubit = open();
  // Set only after open(), so that the list is fetched first. The pattern needs a type and an id
  // after "reports", so it meets the download and not the list.
  cloud.fail("GET", "/report/v1/reports/CALIBRATION/.*", Failure::withStatus(503).always());
  runTask(cubit->onDownloadReport({ReportType::calibration, "cal-2"}));
  EXPECT_EQ(cubit->state().exception, DeviceReportsException::cloudIsUnderMaintenance);
  EXPECT_EQ(cubit->state().reportsToDownload->size(), 1u) << "the list stays";
  cubit->close();
}

// Texts and buttons of the shown cards, top to bottom.
std::vector<std::string> cardsOf(QWidget& view) {
  std::vector<std::string> out;
  // findChildren follows the tree of child objects, not the positions on the screen; the result
  // reads top to bottom only as long as the cards are added in that order.
  for (auto* button : view.findChildren<ui_library::HalvexButton*>()) {
    if (!button->objectName().startsWith("createReport") && !button->objectName().startsWith("downloadReport")) continue;
    if (!button->isVisibleTo(&view)) continue;  // a page on its way out
    auto* card = button->parentWidget();
    // Takes the first text under the button's parent as the card's title. The button therefore has
    // to sit directly in its card, and the title has to come before any other text there.
    auto* label = card->findChild<ui_library::StyledText*>();
    // Gives for example "Calibration certificate / Download (disabled)", so one comparison covers
    // order, title, action and state.
    out.push_back(label->text().toStdString() + " / " + button->options().text.toStdString() +
                  (button->isButtonDisabled() ? " (disabled)" : ""));
  }
  return out;
}

TEST_F(DeviceReportsTest, TheViewShowsTheCreateCardThenTheReportsAndDisablesAllButtonsWhileOneDownloads) {
  addReport("COMMISSIONING", "com-1");
  addReport("CALIBRATION", "cal-1");
  addReport("PERFORMANCE", "perf-1");
  auto cubit = open();
  // The close callback does nothing and no screen cubit is given; only the test of the
  // switched-off cloud connection needs both.
  ui::DeviceReportsWidget view(ui_library::Theme::light(), texts, cubit, {"Device reports", true, [] {}, {}});
  view.resize(600, 800);
  view.show();
  EXPECT_EQ(cardsOf(view), (std::vector<std::string>{"Commissioning report / Create", "Calibration certificate / Download",
                                                     "Commissioning report / Download", "Performance report / Download"}));
  // The 400 ms leave time to look at the buttons while the download is under way; the status then
  // ends it as a failure.
  auto slowFailure = Failure::delayed(std::chrono::milliseconds(400));
  slowFailure.status = 500;
  cloud.fail("GET", "/report/v1/reports/PERFORMANCE/.*", slowFailure.always());
  // Started without waiting: runTask would come back only after the download had ended, and the
  // disabled buttons could not be seen.
  fireAndForget(cubit->onDownloadReport({ReportType::performance, "perf-1"}));
  drainEvents();
  EXPECT_EQ(cardsOf(view), (std::vector<std::string>{"Commissioning report / Create (disabled)",
                                                     "Calibration certificate / Download (disabled)",
                                                     "Commissioning report / Download (disabled)",
                                                     "Performance report / Download (disabled)"}));
  processEventsUntil([&] { return !cubit->state().downloadingReport; });
  // The same status 500 gives requestFailed when the list is fetched; a failed download has its
  // own exception.
  EXPECT_EQ(cubit->state().exception, DeviceReportsException::reportDownloadFailed);
  cubit->close();
}

// A created or downloaded report that nothing on the desktop opens is not left silent: the view
// says what is missing and where the file is, the long path wrapped in a narrow window.
TEST_F(DeviceReportsTest, AReportThatDoesNotOpenSaysWhatIsMissingAndWhereItIs) {
  addReport("CALIBRATION", "cal-1");
  const struct {
    const char* what;
    bool opener;
    bool create;
    const char* says;
  } cases[] = {{"downloaded, no PDF viewer", true, false, "Install a PDF viewer"},
               {"created, no opener at all", false, true, "xdg-utils"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No opening succeeds in either case. The second flag says whether the desktop has an opener
    // at all, which decides between advising a PDF viewer and advising xdg-utils.
    launcher->opens = false;
    launcher->opener = c.opener;
    auto cubit = open();
    ui::DeviceReportsWidget view(ui_library::Theme::light(), texts, cubit, {"Device reports", true, [] {}, {}});
    view.resize(400, 800);
    view.show();
    std::optional<std::filesystem::path> saved;  // shown once: the list fetched after a creation clears it
    // Listening starts before the report is fetched or made, so the short-lived state with the
    // file is not missed. The listener writes to a local variable and is cancelled before the case
    // ends.
    auto savedFiles = cubit->stream().listen([&](const ui::DeviceReportsState& s) {
      if (s.pdfFile) saved = s.pdfFile;
    });
    if (c.create)
      runTask(cubit->onCreateCommissioningReport());
    else
      runTask(cubit->onDownloadReport({ReportType::calibration, "cal-1"}));
    ASSERT_TRUE(saved);
    // The test never calls openPdf: the view itself tries to open the saved file and puts up the
    // message when that fails, which may come after the task has ended.
    ASSERT_TRUE(processEventsUntil([&] { return view.notOpenedMessage() != nullptr; }))
        << "a saved report that did not open says nothing";
    drainEvents();  // laid out at its width
    QString shown;
    for (auto* text : view.notOpenedMessage()->findChildren<ui_library::StyledText*>()) {
      shown += text->text() + "\n";
      // Compares the text's right edge in the view's coordinates: a text starting at 20 and 370
      // wide ends at 390, inside the 400 of the window.
      EXPECT_LE(text->mapTo(&view, QPoint(text->width(), 0)).x(), view.width()) << text->text().toStdString();
      EXPECT_FALSE(text->isElided()) << "cut at " << text->width() << " px: " << text->text().toStdString();
    }
    EXPECT_TRUE(shown.contains(c.says)) << shown.toStdString();
    shown.remove(QChar(0x200B));  // the breaks that let the path wrap
    EXPECT_TRUE(shown.contains(QString::fromStdString("The file is saved as " + saved->string()))) << shown.toStdString();
    savedFiles.cancel();
    cubit->close();
  }
}

// A list that could not be fetched is not shown as an empty one: the screen says why, also when
// the cloud cannot be reached at all (nothing listens where it is expected).
TEST_F(DeviceReportsTest, AListThatCouldNotBeFetchedSaysWhy) {
  int deadPort = 0;
  {
    fake_cloud::FakeCloud gone;  // its port is free again once it has stopped
    deadPort = gone.port();
  }
  // Only the reports go to the dead port; the other services still use the fixture's running
  // cloud.
  auto unreachable = std::make_shared<cloud::ReportRepositoryImpl>(std::make_shared<cloud::ReportApi>(
      std::make_shared<cloud::DefaultHttpClient>("http://127.0.0.1:" + std::to_string(deadPort), cloud::InterceptorList{})));
  const struct {
    const char* what;
    int status;  // 0: the cloud is not reached
    const char* says;
  } cases[] = {{"other failure", 500, "Cloud request failed"},
               {"maintenance", 503, "Cloud is under maintenance"},
               {"unreachable", 0, "The Halvex Cloud could not be reached. Check the Internet connection, or try again later."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cloud.clearFailures();
    // Status 0 sets no failure in the fake cloud; that case passes the unreachable repository to
    // open() instead.
    if (c.status) cloud.fail("GET", "/report/v1/reports", Failure::withStatus(c.status).always());
    auto cubit = open(c.status ? nullptr : unreachable);
    ui::DeviceReportsWidget view(ui_library::Theme::light(), texts, cubit, {"Device reports", true, [] {}, {}});
    view.resize(400, 700);
    view.show();
    drainEvents();
    auto* empty = view.findChild<ui_library::StyledText*>("noReportsAvailable");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), c.says);
    EXPECT_FALSE(empty->isElided()) << "cut at " << empty->width() << " px";
    ASSERT_TRUE(cubit->state().exception);
    EXPECT_EQ(messageOf(*cubit->state().exception, *texts), c.says) << "the toast says the same";
    cubit->close();
  }
}

// A created report is listed at once, beside the Create card, without reopening the view.
TEST_F(DeviceReportsTest, ACreatedReportIsListedAtOnce) {
  // No report was added, so the list starts empty and the view shows the Create card alone.
  auto cubit = open();
  ui::DeviceReportsWidget view(ui_library::Theme::light(), texts, cubit, {"Device reports", true, [] {}, {}});
  view.resize(600, 800);
  view.show();
  EXPECT_EQ(cardsOf(view), (std::vector<std::string>{"Commissioning report / Create"}));
  runTask(cubit->onCreateCommissioningReport());
  // The creation may end before the new list has arrived, so the test waits for it. The list is
  // optional and is checked for presence before its size is read.
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().reportsToDownload && cubit->state().reportsToDownload->size() == 1; }));
  drainEvents();
  EXPECT_EQ(cardsOf(view), (std::vector<std::string>{"Commissioning report / Create", "Commissioning report / Download"}));
  cubit->close();
}

// Reports are made and fetched for the computer's time zone, whatever it is.
TEST_F(DeviceReportsTest, CreationAndDownloadCarryTheComputersTimeZone) {
  const QByteArray before = qgetenv("TZ");
  // Kept apart from the value, because qgetenv returns an empty array both for an unset and for an
  // empty variable, and the two are restored differently below.
  const bool hadZone = qEnvironmentVariableIsSet("TZ");
  addReport("CALIBRATION", "cal-1");
  // Two zones, so that neither a fixed zone nor one remembered from the first pass can satisfy
  // both.
  for (const char* zone : {"Europe/Zurich", "America/New_York"}) {
    SCOPED_TRACE(zone);
    qputenv("TZ", zone);
    // Both records are emptied for each zone, since the checks below expect exactly one creation
    // and one download.
    creationTimeZones.clear();
    cloud.clearRequests();
    auto cubit = open();
    runTask(cubit->onDownloadReport({ReportType::calibration, "cal-1"}));
    const auto downloads = cloud.requests("GET", "/report/v1/reports/CALIBRATION/cal-1");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads.front().queryParameter("timeZoneId"), zone);
    runTask(cubit->onCreateCommissioningReport());
    EXPECT_EQ(creationTimeZones, std::vector<std::string>{zone});
    cubit->close();
  }
  // The environment belongs to the whole process, so tests that run later would otherwise see the
  // last zone.
  if (hadZone) qputenv("TZ", before);
  else qunsetenv("TZ");
}

// The cloud connection switched off in the settings while the view is open: on the home tab the view
// asks to enable it at once, on another tab when the home tab is shown again. "Enable" turns the
// setting on and keeps the view; "Cancel" leaves it off and closes the view.
TEST_F(DeviceReportsTest, TheCloudConnectionSwitchedOffAsksToEnableItOnTheHomeTab) {
  struct Case {
    const char* answer;
    bool switchedOffOnSettingsTab;
    bool viewClosed;
    bool cloudOnAfter;
  } cases[] = {{"Enable", false, false, true}, {"Cancel", false, true, false}, {"Cancel", true, true, false}};
  auto general = ioc::serviceLocator()->get<settings::GeneralSettingsServices>();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + (c.switchedOffOnSettingsTab ? " after the settings tab" : " on the home tab"));
    // Each case starts with the setting on; a "Cancel" before it has left it off.
    runTask(general->setCloudConnectionEnabled(true));
    auto screen = std::make_shared<ui::ScreenCubit>(ioc::serviceLocator()->get<feature_flags::FeatureFlagRepository>(),
                                                    std::make_shared<stand_ins::VersionChecker>(), ui::makeTabs());
    auto cubit = open();
    // Declared before the window, so it outlives the view whose close callback refers to it.
    bool closed = false;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new ui::DeviceReportsWidget(ui_library::Theme::light(), texts, cubit,
                                             {"Device reports", false, [&] { closed = true; }, screen});
    // The layout makes the window the view's parent; the window then deletes both at the end of
    // the case.
    layout->addWidget(view);
    window.resize(800, 900);
    window.show();
    drainEvents();
    EXPECT_FALSE(view->cloudConnectionDialog()) << "the setting is on";

    // The tab has to change before the setting does, otherwise the view would ask at once on the
    // home tab.
    if (c.switchedOffOnSettingsTab) screen->setTab(screen->state().settingsTab());
    runTask(general->setCloudConnectionEnabled(false));
    drainEvents();
    if (c.switchedOffOnSettingsTab) {
      EXPECT_FALSE(view->cloudConnectionDialog()) << "not over another tab";
      screen->setTab(screen->state().homeTab());
      drainEvents();
    }
    ASSERT_TRUE(view->cloudConnectionDialog());
    // The dialog the view reports must also be the one visible in the window.
    EXPECT_EQ(shownDialog(window), view->cloudConnectionDialog());
    EXPECT_EQ(shownDialog(window)->objectName(), "enableCloudConnectionDialog");

    press(window, c.answer);
    EXPECT_FALSE(view->cloudConnectionDialog());
    EXPECT_EQ(closed, c.viewClosed);
    // The cubit learns of the setting through events, so its state may lag behind the click. After
    // "Cancel" the expected value is the one the switching off has already set.
    processEventsUntil([&] { return cubit->state().cloudConnectionEnabled == c.cloudOnAfter; });
    EXPECT_EQ(runTask(general->getCloudConnectionEnabled()), c.cloudOnAfter);
    drainEvents();
    EXPECT_FALSE(shownDialog(window)) << "the enabled setting asks no more";
    cubit->close();
    screen->close();
  }
}

}  // namespace
}  // namespace halvex::test
