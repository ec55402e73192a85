/*
 * Tests file logging end to end: the settings service, the real use cases and the logging
 * framework write to a folder that the test then reads back. The file appender factory is
 * registered before the service is first used. Markers are logged while files are on, off and on
 * again, and only those logged while they are on may be found.
 */
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "application/use_cases/settings/general_settings/debug_settings_service.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "shared/logging/logger_context_extensions.h"
#include "shared/logging/logger_factory_instance.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"

namespace halvex::settings {
namespace {

using test::runTask;

// Joins the content of all entries in the folder. With the error code a missing folder does not
// throw but gives an empty text, so this can be polled before a first file exists.
std::string contentOfLogFiles(const std::filesystem::path& folder) {
  std::string all;
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::ifstream in(entry.path());
    all += std::string(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

class DebugFileLoggingTest : public test::SettingsFixture {};

// The debug settings switch the real daily log files of the logging framework on and off.
TEST_F(DebugFileLoggingTest, DebugSettingsStartAndStopTheDailyLogFiles) {
  // Stored as on, but a release build ignores it until debug mode is on, so setDebugMode alone
  // starts the files below.
  givenFile({{"LOG_TO_FILES", true}});
  buildLocator([](ioc::ServiceCollection& s) { addSettingsRepository(s); });
  auto paths = ioc::serviceLocator()->get<storage::StoragePathProvider>();
  auto logFolder = runTask(paths->getLogFileDirectory());
  auto context = logging::LoggerContextInstance::get();
  runTask(logging::registerMainAppFileAppenderFactory(context, logFolder));
  auto logToFiles = std::make_shared<logging::LogToFilesUseCaseImpl>(
      context, [paths] { return paths->getLogFileDirectory(); });
  auto logToSystem = std::make_shared<logging::LogToSystemConsoleUseCaseImpl>(context);
  ioc::ServiceCollection flagServices;
  auto service = DebugSettingsServiceFactory::create(ioc::serviceLocator()->get<SettingsRepository>(), logToFiles,
                                                     logToSystem, feature_flags::addFeatureFlagRepository(
                                                                      flagServices, env::AppKind::release));
  auto logger = logging::LoggerFactoryInstance::getLoggerByName("FileLoggingProbe");
  // Keeps processing events until the marker is in a file, because a line need not be on disk when
  // the logger call returns.
  auto written = [&](const std::string& marker) {
    return test::processEventsUntil([&] { return contentOfLogFiles(logFolder).find(marker) != std::string::npos; });
  };

  runTask(service->initialize());  // release build, debug mode off: no files
  runTask(service->setDebugMode(true));
  logger->info("probe one");
  ASSERT_TRUE(written("probe one"));
  auto path = runTask(logToFiles->getFilePath());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::path(path).parent_path(), logFolder);
  // Searching backwards from position 0 can only match at the start, so this tests the prefix of
  // the name.
  EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("corvan_", 0), 0u);

  runTask(service->setLogToFiles(false));
  logger->info("probe two");
  runTask(service->setLogToFiles(true));
  logger->info("probe three");
  // Waiting for the later marker comes first: once it is on disk, the missing "probe two" was
  // really dropped and is not merely late.
  ASSERT_TRUE(written("probe three"));
  EXPECT_EQ(contentOfLogFiles(logFolder).find("probe two"), std::string::npos);  // logged while files were off
  logging::LoggerContextInstance::close();
}

}  // namespace
}  // namespace halvex::settings
