// The bus login that unlocks a device's memory travels through the tag on every powered write; no
// log line of the link may show it, in whichever form the byte-level lines print bytes.
#include <gtest/gtest.h>

#include <cctype>

#include "device_communication/connectivity/usb/qv_bus/qv_login_value.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request.h"
#include "nfc_fixture.h"
#include "shared/logging/capturing_appender.h"
#include "shared/logging/logger_context.h"
#include "shared/logging/logger_factory_instance.h"
#include "support/event_loop.h"

namespace halvex::nfc {
namespace {

using halvex::test::runTask;
using test::NfcLink;

QCoro::Task<void> loggingReady() { co_await logging::LoggerContextInstance::asyncInitializationDone(); }

std::string lowered(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class BusLoginLog : public ::testing::TestWithParam<test::ChipCase> {
protected:
  void SetUp() override {
    logging::LoggerContextInstance::setChannelPortName(logging::test::uniquePortName("nfc_login"));
    auto context = logging::LoggerContextInstance::get();
    context->registerAppenderFactory("Capture", std::make_shared<logging::test::CapturingAppenderFactory>(sink));
    logging::Rule rule("Capture");
    rule.minLevel = logging::LogLevel::debug;
    context->addRule(rule);
    runTask(loggingReady());
  }
  bool logged(const std::string& message) {
    return halvex::test::processEventsUntil([&] { return sink->containsMessage(message); });
  }

  std::shared_ptr<logging::test::CapturedLines> sink = std::make_shared<logging::test::CapturedLines>();
};

TEST_P(BusLoginLog, APoweredWriteNeverLogsTheLoginValue) {
  NfcLink link;
  auto tag = link.makeTag(GetParam(), {{"DeviceQvSerialNumber", SerialNumberPropertyValue{test::deviceSerial()}}}, true);
  link.reader.present(tag);
  auto device = link.connect();
  ASSERT_TRUE(device);
  const auto setPoint = *device->deviceProfile()->getDevicePropertyByName("SetPoint");
  auto written = runTask(link.services->writeConfiguration(std::nullopt, device, {{setPoint, NumberPropertyValue{1275}}}, {}, std::nullopt));
  ASSERT_TRUE(written.isSuccess()) << written.errorResponse()->toString();
  const auto unlock = usb::QvLoginValue::configured();
  const std::vector<uint8_t> login(unlock.begin(), unlock.end());
  ASSERT_EQ(tag->device->logins().size(), 1u);
  ASSERT_EQ(tag->device->logins().front(), login);  // it did reach the device
  // Lines keep their order: once this one is in, every line of the write is.
  logging::LoggerFactoryInstance::getLoggerByName("BusLoginLog")->info("Write done");
  ASSERT_TRUE(logged("Write done"));

  std::string spaced;
  for (auto b : login) spaced += (spaced.empty() ? "" : " ") + usb::hexText({b});
  const std::string list = usb::byteListText(login);
  const std::string forms[] = {lowered(usb::hexText(login)), lowered(spaced), list.substr(1, list.size() - 2)};
  bool hiddenShown = false;
  for (const auto& line : sink->lines()) {
    for (const auto& form : forms) EXPECT_EQ(lowered(line).find(form), std::string::npos) << line;
    hiddenShown = hiddenShown || line.find(usb::kHiddenBytesText) != std::string::npos;
  }
  // The byte-level lines were written, with the login in them hidden.
  EXPECT_TRUE(hiddenShown);
}

INSTANTIATE_TEST_SUITE_P(Chips, BusLoginLog, ::testing::ValuesIn(test::kChips),
                         [](const ::testing::TestParamInfo<test::ChipCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvex::nfc
