/*
 * Exercises the services around a QV bus line without hardware: stored scan settings, the signal
 * for an external bus master, the launch of a monitor program and the reading of a characteristic
 * table. The settings and launch tests build the service locator in SetUp. The characteristic
 * tests replace the bus by a FakeQvBusClient, whose answer function plays the device and whose
 * call list shows what was requested. Single results come from runTask, while the launch and scan
 * mode streams are awaited with processEventsUntil.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/bus_line/characteristic_repository.h"
#include "device_communication/connectivity/usb/bus_line/external_qv_bus_master_listener.h"
#include "device_communication/connectivity/usb/bus_line/qv_channel_configuration_service.h"
#include "device_communication/connectivity/usb/bus_line/usb_qv_bus_monitor.h"
#include "device_communication/connectivity/usb/fake_qv_bus_client.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "support/event_loop.h"
#include "support/fake_terminal.h"
#include "support/settings_fixture.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

using Bytes = std::vector<uint8_t>;

// The repository is created together with the fixture object, before SetUp runs, and is declared
// ahead of the service that takes it, because members are initialised in declaration order.
class ChannelConfiguration : public test::SettingsFixture {
protected:
  void SetUp() override { buildLocator(); }
  std::shared_ptr<settings::SettingsRepository> repository = settings::SettingsRepositoryFactory::create();
  QvChannelConfigurationServiceImpl service{repository};
};

TEST_F(ChannelConfiguration, DefaultsAndLimitsTheWaitTime) {
  EXPECT_EQ(test::runTask(service.getQvBusScannerWaitTime()), 10);
  // Values are limited to the range 1 to 300 when set: 0 and -5 become 1, and 301 becomes 300.
  // Checking the file too shows that the limited value is what gets saved.
  for (auto [given, stored] : std::vector<std::pair<int, int>>{{0, 1}, {300, 300}, {301, 300}, {45, 45}, {-5, 1}}) {
    test::runTask(service.setQvBusScannerWaitTime(given));
    EXPECT_EQ(test::runTask(service.getQvBusScannerWaitTime()), stored) << given;
    EXPECT_EQ(fileContent()["INTERFACE_QV_BUS_SCAN_WAIT_TIME"], stored);
  }
}

TEST_F(ChannelConfiguration, ReadsUnknownScanModesAsPpAndQv) {
  EXPECT_EQ(test::runTask(service.getQvBusScannerMode()), ScanMode::ppAndQv);
  test::runTask(service.setQvBusScannerMode(ScanMode::ppOnly));
  EXPECT_EQ(fileContent()["INTERFACE_QV_BUS_SCAN_MODE"], 1);
  EXPECT_EQ(test::runTask(service.getQvBusScannerMode()), ScanMode::ppOnly);
  // The repository takes a raw number, so 5 gets past the enum of the service and into storage.
  // The service must then fall back to ppAndQv instead of returning a mode that does not exist.
  test::runTask(repository->setQvBusScannerMode(5));
  EXPECT_EQ(test::runTask(service.getQvBusScannerMode()), ScanMode::ppAndQv);
  std::vector<ScanMode> seen;
  auto s = service.getQvBusScannerModeStream().listen([&](const ScanMode& m) { seen.push_back(m); });
  test::runTask(service.setQvBusScannerMode(ScanMode::ppOnly));
  ASSERT_TRUE(test::processEventsUntil([&] { return !seen.empty() && seen.back() == ScanMode::ppOnly; }));
  s.cancel();
}

TEST(ExternalQvBusMasterListener, BroadcastsChangesToCurrentListeners) {
  ExternalQvBusMasterListenerImpl listener;
  // Sent before anyone listens, this value must not be replayed: the expected list starts with
  // false. The event loop is not turned before the check, so delivery has to happen inside the
  // call.
  listener.onExternalQvBusMasterActiveChanged(true);
  std::vector<bool> seen;
  auto s = listener.externalQvBusMasterActive().listen([&](const bool& v) { seen.push_back(v); });
  listener.onExternalQvBusMasterActiveChanged(false);
  listener.onExternalQvBusMasterActiveChanged(true);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// A leading COM is cut off, so COM12 gives COM=12, while a name without that prefix is passed
// whole. Without a port the list is empty and does not hold a bare COM=.
TEST(UsbQvBusMonitor, PassesThePortNumberAsItsOnlyArgument) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(UsbQvBusMonitorLinux::arguments("COM12"), Args{"COM=12"});
  EXPECT_EQ(UsbQvBusMonitorLinux::arguments("COM7"), Args{"COM=7"});
  EXPECT_EQ(UsbQvBusMonitorLinux::arguments("/dev/ttyUSB0"), Args{"COM=/dev/ttyUSB0"});
  EXPECT_EQ(UsbQvBusMonitorLinux::arguments(std::nullopt), Args{});
}

class BusMonitorLaunch : public test::SettingsFixture {
protected:
  void SetUp() override {
    buildLocator();
    // The peer exits with its first argument: 0 for "COM=..." and 2 without arguments.
    programDirectory = home.root() / "bin";
    std::filesystem::create_directories(programDirectory);
    // The copy must be called kProgramName, because the monitor is given just the directory and
    // has to find the program in it by that name.
    std::filesystem::copy_file(EXIT_WITH_CODE, programDirectory / UsbQvBusMonitorLinux::kProgramName);
    monitor = std::make_shared<UsbQvBusMonitorLinux>(ioc::serviceLocator()->get<storage::StoragePathProvider>(),
                                                     std::make_shared<hostlink::ProcessLauncher>(), programDirectory);
  }
  test::FakeTerminal terminal;
  std::filesystem::path programDirectory;
  std::shared_ptr<UsbQvBusMonitorLinux> monitor;
};

TEST_F(BusMonitorLaunch, ReportsTheExitCodeOfTheProgram) {
  for (auto [port, code] : std::vector<std::pair<std::optional<std::string>, int64_t>>{{"COM4", 0}, {std::nullopt, 2}}) {
    std::vector<int64_t> codes;
    bool done = false;
    auto s = monitor->launch(port).listen([&](const int64_t& c) { codes.push_back(c); }, {}, [&] { done = true; });
    ASSERT_TRUE(test::processEventsUntil([&] { return done; }));
    EXPECT_EQ(codes, std::vector<int64_t>{code});
    // It talks to the user in a terminal window of its own, never in the desktop program's output.
    std::vector<std::string> expected = {"-e", (programDirectory / UsbQvBusMonitorLinux::kProgramName).string()};
    if (port) expected.push_back("COM=4");
    EXPECT_EQ(terminal.arguments(), expected);
  }
}

// The failure must arrive through the error handler of the stream, not as an exception out of
// launch, and must keep its root cause beside the fixed message.
TEST_F(BusMonitorLaunch, AProgramThatCannotStartIsAnExternalProcessException) {
  std::filesystem::remove(programDirectory / UsbQvBusMonitorLinux::kProgramName);
  std::exception_ptr error;
  auto s = monitor->launch("COM4").listen([](const int64_t&) {}, [&](std::exception_ptr e) { error = e; });
  ASSERT_TRUE(test::processEventsUntil([&] { return error != nullptr; }));
  try {
    std::rethrow_exception(error);
  } catch (const ExternalProcessException& e) {
    EXPECT_EQ(e.message(), std::optional<std::string>("Launching QV Bus Monitor failed"));
    EXPECT_TRUE(e.rootCause());
  }
}

// A device whose characteristic table lies at 0x0100 (positions) and 0x0200 (gains, offsets).
struct VavDevice {
  // Last byte of the getUnlinearity answer; 0 means that there is no characteristic, and then no
  // memory is read.
  uint8_t flag = 1;
  int shortPositionReads = 0;
  std::shared_ptr<test::FakeQvBusClient> client = std::make_shared<test::FakeQvBusClient>();
  VavDevice() {
    client->answer = [this](const QvRequest& r) -> QvResponse {
      if (r.operation.opCode == QvOpCode::getUnlinearity) return {{0x01, 0x00, 0x02, 0x00, flag}};
      const int address = (r.params[0] << 8) | r.params[1];
      Bytes out;
      // Each byte is the low byte of its own address, so an expected value tells where it was
      // read: 0x0C0D comes from 0x010C and 0x010D.
      for (int i = 0; i < r.params[2]; ++i) out.push_back(uint8_t(address + i));
      // The 14 position bytes are read in pieces at 0x0100, 0x0106 and 0x010C, so an empty answer
      // to the last piece leaves that whole attempt short.
      if (address < 0x0200 && shortPositionReads > 0 && address == 0x010C) {
        --shortPositionReads;
        out.clear();
      }
      return {out};
    };
  }
  size_t peeks() const {
    size_t n = 0;
    for (auto& c : client->calls) n += c.request.operation.opCode == QvOpCode::peek;
    return n;
  }
};

TEST(CharacteristicRepository, ReadsGainsOffsetsAndPositions) {
  VavDevice device;
  CharacteristicRepositoryImpl repository;
  auto result = test::runTask(repository.getCharacteristic(device.client, AddressMode::qv_3));
  ASSERT_TRUE(result.isSuccess());
  ASSERT_TRUE(result.successResponse()->has_value());
  const auto& c = **result.successResponse();
  ASSERT_EQ(c.positions.size(), 8u);
  EXPECT_EQ(c.positions[0], 0x0001);  // bytes 00 01 of the peek at 0x0100
  EXPECT_EQ(c.positions[6], 0x0C0D);
  EXPECT_EQ(c.positions[7], 10000);
  ASSERT_EQ(c.gains.size(), 7u);
  // Gains and offsets alternate, two bytes each with the high byte first: gain 0 is at 0x0200 and
  // offset 0 at 0x0202. Offset 6 is at 0x0200 + 6 * 4 + 2 = 0x021A, hence 0x1A1B. A raw gain of
  // 4096 stands for 1.0.
  EXPECT_DOUBLE_EQ(c.gains[0], 0x0001 / 4096.0);
  EXPECT_EQ(c.offsets[0], 0x0203);
  EXPECT_EQ(c.offsets[6], 0x1A1B);
  EXPECT_EQ(device.client->calls[0].request.params, Bytes{1});
}

TEST(CharacteristicRepository, ReportsNoCharacteristicForAClearFlagOrUnreadablePositions) {
  VavDevice device;
  device.flag = 0;
  CharacteristicRepositoryImpl repository;
  auto result = test::runTask(repository.getCharacteristic(device.client, AddressMode::qv_3));
  ASSERT_TRUE(result.isSuccess());
  EXPECT_FALSE(result.successResponse()->has_value());
  EXPECT_EQ(device.peeks(), 0u);

  VavDevice shortReads;
  // Three short answers use up all attempts. Unreadable positions then count as having no
  // characteristic, which is a success with an empty value and not an error.
  shortReads.shortPositionReads = 3;
  result = test::runTask(repository.getCharacteristic(shortReads.client, AddressMode::qv_3));
  ASSERT_TRUE(result.isSuccess());
  EXPECT_FALSE(result.successResponse()->has_value());
  EXPECT_EQ(shortReads.peeks(), 9u) << "three attempts of a 14-byte read (three peeks), no gain read";
}

TEST(CharacteristicRepository, AShortAnswerIsAGeneralFailure) {
  auto client = std::make_shared<test::FakeQvBusClient>();
  // Two bytes cannot hold the two addresses and the flag that VavDevice sends in five. Unlike
  // unreadable positions, this turns the whole result into an error.
  client->answer = [](const QvRequest&) { return QvResponse{{1, 2}}; };
  auto result = test::runTask(CharacteristicRepositoryImpl().getCharacteristic(client, AddressMode::pp));
  ASSERT_TRUE(result.isError());
  EXPECT_THROW(result.errorResponse()->rethrow(), GeneralDeviceCommunicationException);
}

}  // namespace
}  // namespace halvex::usb
