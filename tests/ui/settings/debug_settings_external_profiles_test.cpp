/*
 * Runs the debug settings cubit, and in two tests its card, on a real settings store and a real
 * profiles folder, and checks when the folder is examined, which failures are shown and when the
 * log is opened. The fixture gives the cubit its own callbacks: one examines the folder and counts
 * its calls, the other parks each gathering round on a gate. A test stores settings and files,
 * makes the cubit, changes files, releases a gate and waits for the new state or dialog. What
 * should already be there at the start must be written before the cubit is made.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/overlays/halvex_popup.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "shared/async/completer.h"
#include "shared/logging/use_cases/log_to_files_use_case.h"
#include "shared/logging/use_cases/log_to_system_console_use_case.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"
#include "ui/settings/debug_settings_card.h"
#include "../common/screen_test_support.h"
#include "../shell_views/shell_view_support.h"

namespace halvex::test {
namespace {

namespace fs = std::filesystem;

// Serves as both logging use cases at once, which is why SetUp passes the same object twice. Every
// call finishes immediately, so switching logging on in a test writes no log.
class StillLogging final : public logging::LogToFilesUseCase, public logging::LogToSystemConsoleUseCase {
public:
  QCoro::Task<void> enable() override { co_return; }
  QCoro::Task<void> disable() override { co_return; }
  QCoro::Task<std::string> getFilePath() override { co_return ""; }
  QCoro::Task<std::string> readLogFile() override { co_return ""; }
};

// Counts the requests to open the log.
class CountedErrorLog final : public ui::ErrorLogHandler {
public:
  // Reported errors are dropped; the tests look only at how often the log was asked for.
  void reportErrorLog(std::string, std::string) override {}
  QCoro::Task<void> showLogOnErrors() override {
    ++shown;
    co_return;
  }
  Stream<ui::ErrorLogData> errorLogStream() override { return subject.stream(); }
  int shown = 0;
  BroadcastSubject<ui::ErrorLogData> subject;
};

// Records the addresses opened; opens nothing when the desktop has no opener.
class Opened final : public UrlLauncher {
public:
  // The address is noted before the answer, so an attempt without an opener is listed too. The
  // result and hasOpener() come from the same flag and cannot disagree.
  QCoro::Task<bool> launch(std::string url) override {
    urls.push_back(url);
    co_return opener;
  }
  bool hasOpener() const override { return opener; }
  std::vector<std::string> urls;
  bool opener = true;
};

// The debug settings on a real settings file, watching a real external profiles folder. The check
// of the folder reports each file whose name holds "BROKEN"; the gathering wait ends when the test
// says so, so no test depends on the machine's speed.
class ExternalProfilesWatchTest : public SettingsFixture {
protected:
  // The locator comes first, because the settings repository and the path provider are both taken
  // from it. The cubit is left to makeCubit(), so that a test can prepare settings and files
  // before the watch begins.
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) { settings::addSettingsRepository(s); });
    ioc::ServiceCollection flagServices;
    auto still = std::make_shared<StillLogging>();
    service = settings::DebugSettingsServiceFactory::create(
        ioc::serviceLocator()->get<settings::SettingsRepository>(), still, still,
        feature_flags::addFeatureFlagRepository(flagServices, env::AppKind::release));
    paths = ioc::serviceLocator()->get<storage::StoragePathProvider>();
    folder = runTask(paths->getExternalProfilesDirectory());
  }
  void TearDown() override {
    // The cubit's callbacks point into this fixture, so it is closed before the base class takes
    // its part down. It is null when a test failed before making one.
    if (cubit) cubit->close();
    SettingsFixture::TearDown();
  }
  void makeCubit() {
    ui::DebugSettingsExternalProfiles watch;
    watch.paths = paths;
    watch.launcher = launcher;
    watch.errorLog = errorLog;
    // The lambda is no coroutine itself; it only starts one and hands over what that needs. A
    // coroutine lambda would reach its captures through the lambda object, which must then outlive
    // every suspension.
    watch.validate = [this]() -> QCoro::Task<std::vector<ExternalProfileError>> { return check(folder, &checks); };
    watch.settle = [this]() -> QCoro::Task<void> { return settleGate(this); };
    cubit = std::make_shared<ui::DebugSettingsCubit>(service, watch);
    cubit->start();
  }
  // The path is taken by value and so lives in the coroutine's own frame. The counter stays a
  // pointer, since the tests read it from the fixture.
  static QCoro::Task<std::vector<ExternalProfileError>> check(fs::path folder, int* checks) {
    ++*checks;
    std::vector<ExternalProfileError> errors;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to keep the errors in the
    // same order on each run.
    std::sort(names.begin(), names.end());
    for (const auto& name : names)
      if (name.find("BROKEN") != std::string::npos) errors.push_back({name, {"Device Profile is not a valid XML file."}});
    co_return errors;
  }
  static QCoro::Task<void> settleGate(ExternalProfilesWatchTest* self) {
    // Each gathering round adds its own gate. The future is kept in a local, because
    // releaseSettleWait() removes the gate right after completing it.
    self->gates.emplace_back();
    auto future = self->gates.back().future();
    co_await future;
  }
  void releaseSettleWait() {
    // The news of a file change arrives through the event loop, so the gate may not exist yet when
    // a test gets here. The oldest round is released first; the check that follows still has to be
    // waited for.
    ASSERT_TRUE(processEventsUntil([&] { return !gates.empty(); })) << "no change was being gathered";
    gates.front().complete();
    gates.pop_front();
  }
  // The temporary stream closes at the end of the statement, so the text is in the file on return.
  // An existing file is overwritten, which counts as a change.
  void write(const std::string& name, const std::string& text = "<profile/>") { std::ofstream(folder / name) << text; }
  // Both settings are needed: loading external profiles reads as off while debug mode is off.
  void enableExternalProfiles() {
    runTask(service->setDebugMode(true));
    runTask(service->setLoadExternalProfiles(true));
  }
  bool watching() { return processEventsUntil([&] { return cubit->isWatchingExternalProfiles(); }); }

  std::shared_ptr<settings::DebugSettingsService> service;
  std::shared_ptr<storage::StoragePathProvider> paths;
  std::shared_ptr<CountedErrorLog> errorLog = std::make_shared<CountedErrorLog>();
  std::shared_ptr<Opened> launcher = std::make_shared<Opened>();
  std::shared_ptr<ui::DebugSettingsCubit> cubit;
  fs::path folder;
  int checks = 0;
  std::deque<Completer<void>> gates;
};

// No gate is released in this test, because the check at the start does not pass through the
// gathering wait.
TEST_F(ExternalProfilesWatchTest, ABrokenProfileAtStartIsReportedWithoutAnyActionAndOpensTheLogWhenAsked) {
  enableExternalProfiles();
  runTask(service->setLogToFiles(true));
  runTask(service->setShowLogOnErrors(true));
  write("PROFILE_BROKEN.xml", "<not a profile");
  write("PROFILE_GOOD.xml");
  makeCubit();
  ASSERT_TRUE(watching());
  EXPECT_EQ(checks, 1);
  ASSERT_EQ(cubit->state().externalProfileErrors.size(), 1u);
  EXPECT_EQ(cubit->state().externalProfileErrors[0].profileName, "PROFILE_BROKEN.xml");
  EXPECT_EQ(errorLog->shown, 1);
}

// The checks run 1, 2, 3: one at the start, one for three writes to two files, and one for the
// removal.
TEST_F(ExternalProfilesWatchTest, ABurstOfChangesIsCheckedOnceAfterTheWaitAndLaterChangesAgain) {
  enableExternalProfiles();
  makeCubit();
  ASSERT_TRUE(watching());
  ASSERT_EQ(checks, 1);
  EXPECT_TRUE(cubit->state().externalProfileErrors.empty());

  write("PROFILE_A.xml");
  write("PROFILE_B_BROKEN.xml");
  write("PROFILE_A.xml", "<profile version='2'/>");
  // The change list fills when the burst is noticed and is empty again once its check is done, so
  // it marks both ends of a round.
  ASSERT_TRUE(processEventsUntil([&] { return !cubit->state().externalProfileChanges.empty(); }));
  EXPECT_EQ(checks, 1) << "nothing is checked before the wait has ended";
  releaseSettleWait();
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().externalProfileChanges.empty(); }));
  EXPECT_EQ(checks, 2) << "one check for the whole burst";
  ASSERT_EQ(cubit->state().externalProfileErrors.size(), 1u);
  EXPECT_EQ(errorLog->shown, 0) << "show log on errors is off";

  fs::remove(folder / "PROFILE_B_BROKEN.xml");
  releaseSettleWait();
  // The counter rises as the check begins, so the empty change list is awaited too before the
  // errors are read.
  ASSERT_TRUE(processEventsUntil([&] { return checks == 3 && cubit->state().externalProfileChanges.empty(); }));
  EXPECT_TRUE(cubit->state().externalProfileErrors.empty());
}

// Follows the counter: 1 at the start, still 1 after a write with the watch off, and 2 as soon as
// the watch is on again.
TEST_F(ExternalProfilesWatchTest, SwitchingExternalProfilesOrDebugModeOffStopsTheWatch) {
  enableExternalProfiles();
  write("PROFILE_BROKEN.xml");
  makeCubit();
  ASSERT_TRUE(watching());
  ASSERT_FALSE(cubit->state().externalProfileErrors.empty());

  runTask(cubit->setLoadExternalProfiles(false));
  EXPECT_FALSE(cubit->isWatchingExternalProfiles());
  EXPECT_TRUE(cubit->state().externalProfileErrors.empty());
  write("PROFILE_OTHER.xml");
  // Gives a stray notification the chance to arrive; without this the empty gates would prove
  // nothing.
  drainEvents();
  EXPECT_TRUE(gates.empty()) << "a folder no longer watched gathers nothing";
  EXPECT_EQ(checks, 1);

  runTask(cubit->setLoadExternalProfiles(true));
  EXPECT_TRUE(cubit->isWatchingExternalProfiles());
  EXPECT_EQ(checks, 2) << "a new watch checks the folder at once";
  EXPECT_FALSE(cubit->state().externalProfileErrors.empty());

  runTask(cubit->setDebugMode(false));
  EXPECT_FALSE(cubit->isWatchingExternalProfiles());
  EXPECT_FALSE(cubit->state().loadExternalProfiles) << "reads as off without debug mode";
  // Only debug mode is switched back, yet the watch returns, so switching it off must have left
  // the stored external profiles setting alone.
  runTask(cubit->setDebugMode(true));
  EXPECT_TRUE(cubit->isWatchingExternalProfiles()) << "the stored setting is on again with debug mode";
}

TEST_F(ExternalProfilesWatchTest, TheCardShowsTheFailedFilesAndRemovesTheDialogOnceTheyAreFixed) {
  enableExternalProfiles();
  makeCubit();
  ASSERT_TRUE(watching());
  QWidget window;
  window.resize(900, 800);
  // The window owns the card and is a local, so both are gone before TearDown closes the cubit.
  // The English texts are what the checks below compare with.
  new ui::DebugSettingsCard(ui_library::Theme::light(), l10n::lookupAppLocalizations(l10n::Locale::parse("en")),
                            cubit, &window);
  window.show();
  drainEvents();
  EXPECT_EQ(shownDialog(window), nullptr);

  write("PROFILE_BROKEN.xml");
  releaseSettleWait();
  ASSERT_TRUE(processEventsUntil([&] { return shownDialog(window) != nullptr; }));
  EXPECT_TRUE(shownTexts(&window).contains("External profiles could not be loaded"));
  EXPECT_TRUE(shownTexts(&window).contains("PROFILE_BROKEN.xml"));

  // Another change that leaves the same failure shows the dialog again after the check.
  press(window, "OK");
  ASSERT_TRUE(processEventsUntil([&] { return shownDialog(window) == nullptr; }));
  // The name still holds BROKEN, so the list of errors is the same as before. The card must
  // therefore react to the finished check, not to a difference in the list.
  write("PROFILE_BROKEN.xml", "<still broken");
  releaseSettleWait();
  ASSERT_TRUE(processEventsUntil([&] { return shownDialog(window) != nullptr; }));

  fs::remove(folder / "PROFILE_BROKEN.xml");
  releaseSettleWait();
  // Nobody presses OK here; the dialog has to go away by itself when the check finds no failure.
  ASSERT_TRUE(processEventsUntil([&] { return shownDialog(window) == nullptr; }));
}

// With external profiles on, the card shows where they go; a tap makes the folder when missing and
// opens it, and a desktop without an opener says so instead of doing nothing.
TEST_F(ExternalProfilesWatchTest, TheCardShowsTheFolderAndOpensIt) {
  // Removed before the cubit starts, so the later check for a directory also covers a folder that
  // was missing.
  fs::remove_all(folder);
  enableExternalProfiles();
  makeCubit();
  QWidget window;
  window.resize(900, 800);
  auto* card = new ui::DebugSettingsCard(ui_library::Theme::light(), l10n::lookupAppLocalizations(l10n::Locale::parse("en")),
                                         cubit, &window);
  card->resize(900, 800);
  window.show();
  // The row as shown now (a rebuild leaves the old rows hidden until they are deleted).
  const auto folderRow = [&]() -> QWidget* {
    // Looked up afresh on each call, since a row pointer kept from before a rebuild could be to a
    // hidden or deleted widget.
    for (auto* row : card->findChildren<QWidget*>("externalProfilesFolder"))
      if (row->isVisibleTo(&window)) return row;
    return nullptr;
  };
  ASSERT_TRUE(processEventsUntil([&] { return folderRow() != nullptr; }));
  drainEvents();  // laid out
  EXPECT_TRUE(shownTexts(&window).contains(QString::fromStdString(folder.string())));

  QTest::mouseClick(folderRow(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !launcher->urls.empty(); }));
  EXPECT_EQ(launcher->urls.front(), "file://" + folder.string());
  EXPECT_TRUE(fs::is_directory(folder)) << "made so that profiles can be put there";
  EXPECT_EQ(shownDialog(window), nullptr);

  // From here on the launcher reports no opener, so the same tap must end in a dialog.
  launcher->opener = false;
  QTest::mouseClick(folderRow(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return shownDialog(window) != nullptr; }));
  press(window, "OK");
  ASSERT_TRUE(processEventsUntil([&] { return shownDialog(window) == nullptr; }));

  runTask(cubit->setLoadExternalProfiles(false));
  drainEvents();
  // Null means that no visible row is left; a hidden one still waiting for deletion does not
  // count.
  EXPECT_EQ(folderRow(), nullptr);
}

}  // namespace
}  // namespace halvex::test
