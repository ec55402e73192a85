/*
 * Runs the error log and the USB converter page against real settings, a real log file and a
 * simulated gateway. In the log test, debug settings decide whether ErrorLogHandlerImpl emits
 * anything after a failure; what it emits is then drawn by the screen. The fixture keeps the
 * settings service and the log file use case, which gives the path to write to and reads the same
 * file back. The converter test opens a gateway first, then reports unplugging by device path.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>

#include <filesystem>
#include <fstream>

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "shared/async/clock.h"
#include "shared/logging/logger_context.h"
#include "shared/logging/use_cases/log_to_files_use_case.h"
#include "support/settings_fixture.h"
#include "ui/error_log/error_log_views.h"
#include "ui/usb/usb_gateway_settings_widget.h"
#include "usb_fixture.h"

namespace halvex::ui {
namespace {

using test::processEventsUntil;
using test::runTask;
using namespace std::chrono_literals;

// One object fills both logging parameters of the debug settings service, so switching file
// logging on changes the setting without starting a logger.
class NoSwitch : public logging::LogToFilesUseCase, public logging::LogToSystemConsoleUseCase {
public:
  QCoro::Task<void> enable() override { co_return; }
  QCoro::Task<void> disable() override { co_return; }
  QCoro::Task<std::string> getFilePath() override { co_return ""; }
  QCoro::Task<std::string> readLogFile() override { co_return ""; }
};

// Today's log file of a number of lines in a folder of its own, read by the real use case.
class ErrorLogTest : public test::SettingsFixture {
protected:
  // The locator has to be built first, because the settings repository is fetched from it a few
  // lines later.
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) { settings::addSettingsRepository(s); });
    ioc::ServiceCollection flagServices;
    auto flags = feature_flags::addFeatureFlagRepository(flagServices, env::AppKind::release);
    auto noSwitch = std::make_shared<NoSwitch>();
    debug = settings::DebugSettingsServiceFactory::create(ioc::serviceLocator()->get<settings::SettingsRepository>(),
                                                          noSwitch, noSwitch, flags);
    folder = home.dataHome() / "logs";
    std::filesystem::create_directories(folder);
    // A local copy, so that the lambda holds the path itself and not a pointer to the fixture.
    auto dir = folder;
    files = std::make_shared<logging::LogToFilesUseCaseImpl>(
        logging::LoggerContextInstance::get(), [dir]() -> QCoro::Task<std::filesystem::path> { co_return dir; });
  }
  // The stream closes on return, so the whole text is on disk before a handler reads it.
  void writeLog(int lines) {
    std::ofstream out(runTask(files->getFilePath()));
    for (int i = 1; i <= lines; ++i) out << "line " << i << "\n";
  }
  // Listens before the handler runs and returns the last data emitted, or nothing if the handler
  // stayed silent. The listener writes to a local by reference, hence the cancel before returning.
  std::optional<ErrorLogData> showAfterFailure(ErrorLogHandlerImpl& handler) {
    std::optional<ErrorLogData> shown;
    auto s = handler.errorLogStream().listen([&](const ErrorLogData& d) { shown = d; });
    runTask(handler.showLogOnErrors());
    s.cancel();
    return shown;
  }

  std::shared_ptr<settings::DebugSettingsService> debug;
  std::shared_ptr<logging::LogToFilesUseCaseImpl> files;
  std::filesystem::path folder;
};

TEST_F(ErrorLogTest, TheLastTwoHundredLinesOfTodaysLogAreShownWhenTheDebugSettingsAskForIt) {
  writeLog(500);
  ErrorLogHandlerImpl handler(debug, files, 10ms);
  runTask(debug->setDebugMode(true));
  runTask(debug->setShowLogOnErrors(true));
  EXPECT_FALSE(showAfterFailure(handler)) << "file logging is off";

  runTask(debug->setLogToFiles(true));
  auto shown = showAfterFailure(handler);
  ASSERT_TRUE(shown);
  EXPECT_EQ(std::count(shown->logsOnErrorLogScreen.begin(), shown->logsOnErrorLogScreen.end(), '\n'), 199);
  EXPECT_EQ(shown->logsOnErrorLogScreen.rfind("line 301\n", 0), 0u);
  EXPECT_NE(shown->logsOnErrorLogScreen.find("line 500"), std::string::npos);
  EXPECT_EQ(std::filesystem::path(shown->path).parent_path(), folder);

  QWidget window;
  window.resize(400, 700);
  auto* screen = new ErrorLogScreen(ui_library::Theme::light(), *test::englishTexts(), *shown, [] {}, &window);
  screen->resize(window.size());
  window.show();
  test::drainEvents();
  auto* bar = screen->text()->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum()) << "the newest lines first";
  // Without a scroll range the check above would pass trivially as 0 == 0.
  EXPECT_GT(bar->maximum(), 0);
}

// The converter page follows the open gateway and closes when it is unplugged.
TEST(UsbGatewaySettingsTest, ShowsTheOpenGatewayAndClosesWhenItIsUnplugged) {
  test::UsbOnSimulator sim;
  ASSERT_NE(sim.openGateway(), nullptr);
  auto gateways = std::make_shared<test::ReportedGateways>();
  int closes = 0;
  auto* page = sim.show(new UsbGatewaySettingsWidget(sim.context(), sim.handler, gateways, [&] { ++closes; }));
  EXPECT_EQ(page->shownName(), "Halvex YKN (sim)");
  EXPECT_EQ(page->shownFirmwareVersion(), "N/A");
  // Another gateway's path must leave the page open; draining events gives a wrong close the
  // chance to show up.
  gateways->unplug("/dev/some-other-gateway");
  test::drainEvents();
  EXPECT_EQ(closes, 0);
  gateways->unplug(sim.bus.slavePath());
  ASSERT_TRUE(processEventsUntil([&] { return closes == 1; }));
  delete page;
}

}  // namespace
}  // namespace halvex::ui
