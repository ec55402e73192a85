// What the loader says when it skips or drops something: the lines people read in the log when an
// external profile does not load.
#include <gtest/gtest.h>

#include "domain/profiles/device_profile/device_profile_loader.h"
#include "profile_xml.h"
#include "shared/logging/capturing_appender.h"
#include "shared/logging/logger_context.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

using test::datapointXml;
using test::profileXml;

// Turns the awaitable into a task that runTask can run to its end.
QCoro::Task<void> loggingReady() { co_await logging::LoggerContextInstance::asyncInitializationDone(); }

class ProfileLoadLogTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    logging::LoggerContextInstance::setChannelPortName(logging::test::uniquePortName("profiles"));
    auto context = logging::LoggerContextInstance::get();
    context->registerAppenderFactory("Capture", std::make_shared<logging::test::CapturingAppenderFactory>(sink()));
    // The rule finds its appender by name, so this text must match the name the factory was
    // registered under.
    logging::Rule rule("Capture");
    rule.minLevel = logging::LogLevel::debug;
    context->addRule(rule);
    // Waits for logging to be set up, so that no test starts before its lines can be captured.
    halvex::test::runTask(loggingReady());
  }
  static std::shared_ptr<logging::test::CapturedLines> sink() {
    // Created once and shared by the appender and the tests. The fixture does not empty it between
    // tests, so a new test should look for text that no other test logs.
    static auto lines = std::make_shared<logging::test::CapturedLines>();
    return lines;
  }
  static bool logged(const std::string& message) {
    // Processes events while looking, because a line may reach the sink only after the loader has
    // returned.
    return halvex::test::processEventsUntil([&] { return sink()->containsMessage(message); });
  }
};

TEST_F(ProfileLoadLogTest, SkippedAndRejectedDataPointsAreNamed) {
  const auto good = datapointXml("Good", {{"default", "name=Good#access=r#basetype=real"}, {"halvexovrella", ""}});
  const auto foreign = datapointXml("Foreign", {{"default", "name=Foreign#access=r#basetype=real"}});
  // Has a pool id and a range but no signed feature, which is what stops the load.
  const auto noSigned = datapointXml("NoSigned", {{"default", "name=NoSigned#access=r"}, {"byteconversion", "basetype=int"},
                                                  {"halvexovrella", ""}, {"qvslavepoolaccess", "pool-id=1#param-range=[0,1]"}});
  EXPECT_TRUE(loadDeviceProfileFromText("Fine", profileXml(good + foreign), DeviceProfileOrigin::assets));
  EXPECT_TRUE(logged("Datapoint Foreign skipped"));

  // The log lines run from the missing feature up to the dropped profile, so both cause and effect
  // can be found.
  EXPECT_FALSE(loadDeviceProfileFromText("Dropped", profileXml(good + noSigned), DeviceProfileOrigin::assets));
  EXPECT_TRUE(logged("Invalid datapoint NoSigned: Missing signed."));
  EXPECT_TRUE(logged("Missing signed for datapoint NoSigned"));
  EXPECT_TRUE(logged("Abort loading of invalid device profile Dropped due to invalid datapoint NoSigned"));

  // Readable XML is not enough: without a dataprofile element the load yields nothing.
  EXPECT_FALSE(loadDeviceProfileFromText("NoData", "<r><subprofile id=\"S\"/></r>", DeviceProfileOrigin::assets));
  EXPECT_TRUE(logged("Missing dataprofile element"));
  EXPECT_TRUE(logged("Aborted loading device profile (NoData) due to invalid partial model."));
}

}  // namespace
}  // namespace halvex
