/*
 * Runs the application's settings handler against the simulated communication module and compares
 * what each side ends up with. The fixture puts a device with a module on the simulated bus and
 * opens a serial channel to it; every handler call goes through a fresh configurator on that
 * channel. Tests then look at the module's own state for staged blocks, settings taken over and
 * the factory default. Error results are turned back into exceptions to check their type or text.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/communication_module/communication_module_settings_handler.h"
#include "device_communication/connectivity/usb/qv_bus/ykn_serial_channel_link.h"
#include "device_communication/connectivity/usb/qv_bus/ykn_wired_qv_bus_client.h"
#include "qvbus_simulator/communication_module.h"
#include "qvbus_simulator/qvbus_simulator.h"
#include "support/event_loop.h"

namespace halvex::usb {
namespace {

using namespace std::chrono_literals;

// The simulator's RS-485 module on a device of a line, read and written by the application's
// settings handler over the pseudo-terminal.
class CommunicationModuleOnSimulator : public ::testing::Test {
protected:
  // The order matters: the device must be on the bus before a module can be installed on it, and
  // the channel must be open before the client is used. The module's state is shared with the
  // fixture, so tests can prepare faults in it and inspect it later.
  void SetUp() override {
    bus.addDevice(busCode(AddressMode::qv_3));
    bus.withDevice(busCode(AddressMode::qv_3), [&](qvbus::Device& device) {
      module = qvbus::installCommunicationModule(device, *qvbus::communicationModuleFactorySettings("modbus"));
    });
    wrapper = std::make_shared<YknSerialChannelWrapper>(UsbGateway{bus.slavePath(), "YKN", "sim"});
    test::runTask(wrapper->open(BaudRate::cbr_38400));
    client = YknWiredQvBusClient::create(std::make_shared<YknSerialChannelLink>(wrapper));
  }
  void TearDown() override { test::runTask(wrapper->close()); }
  // A short wait: a module that never shows its code is given up on soon; the outcome does not
  // depend on the time, only how long a failing test takes.
  std::shared_ptr<CommunicationModuleConfiguratorImpl> configurator(AddressMode mode = AddressMode::qv_3) {
    return std::make_shared<CommunicationModuleConfiguratorImpl>(client, mode, 300ms);
  }
  // What the module holds, read under the simulator's lock.
  qvbus::CommunicationModuleState state() {
    qvbus::CommunicationModuleState copy;
    // Copies the whole state in one go, so that checks on the copy see a single moment even if the
    // simulator goes on working.
    bus.withDevice(busCode(AddressMode::qv_3), [&](qvbus::Device&) { copy = *module; });
    return copy;
  }
  // A write whose mode, address, baud rate and format all differ from the Modbus factory settings,
  // so a value that was not carried over shows up. The instance number 4194302 does not fit in 16
  // bits, which also tests that its higher bytes arrive.
  static CommunicationModuleSettings bacnet() {
    CommunicationModuleSettings s;
    s.moduleMode = CommunicationModuleMode::bACNetMode;
    s.enableTerminationResistor = true;
    s.address = 42;
    s.baudrate = CommunicationModuleBaudrate::baudrate76800;
    s.format = CommunicationModuleFormat::format8N1;
    s.sourcePoint = CommunicationModuleSourcePoint::sourceDigital;
    s.instanceNumber = 4194302;
    s.maxMaster = 99;
    return s;
  }
  // Gives the message of an error result if it is of type E, and otherwise a text that names the
  // mismatch, so one string comparison checks both type and message. E has to be caught before
  // std::exception, or the general handler would take it whenever E derives from that.
  template <typename E, typename R>
  static std::string errorText(const R& result) {
    if (!result.isError()) return "no error";
    try {
      result.errorResponse()->rethrow();
    } catch (const E& e) {
      return e.message().value_or("");
    } catch (const std::exception& e) {
      return std::string("another error: ") + e.what();
    }
    return {};
  }

  // Declared first and so destroyed last: the client, the channel and the module state go before
  // the simulator they work with.
  qvbus::Simulator bus;
  std::shared_ptr<qvbus::CommunicationModuleState> module;
  std::shared_ptr<YknSerialChannelWrapper> wrapper;
  std::shared_ptr<YknWiredQvBusClient> client;
};

TEST_F(CommunicationModuleOnSimulator, ReadsTheFactorySettingsAndTakesOverAWrite) {
  // The empty argument stands where a later test passes its cancel check, so nothing cancels here.
  CommunicationModuleSettingsHandlerImpl handler({});
  auto read = test::runTask(handler.getCommunicationModuleSettings(configurator()));
  ASSERT_TRUE(read.isSuccess());
  EXPECT_EQ(read.successResponse()->moduleMode, CommunicationModuleMode::modbusMode);
  EXPECT_EQ(read.successResponse()->address, 1);
  EXPECT_EQ(read.successResponse()->baudrate, CommunicationModuleBaudrate::baudrate19200);
  EXPECT_EQ(read.successResponse()->format, CommunicationModuleFormat::format8E1);
  // One complete read makes the module report its settings exactly once.
  EXPECT_EQ(state().reports, 1);
  EXPECT_EQ(state().takeOvers, 0) << "a read changes nothing";

  auto written = test::runTask(handler.setCommunicationModuleSettings(configurator(), bacnet()));
  EXPECT_TRUE(written.isSuccess()) << errorText<DeviceCommunicationException>(written);
  const auto after = state();
  EXPECT_EQ(after.takeOvers, 1);
  // The simulator keeps the plain numbers of the bus, not the application's enums: 76800 baud is
  // 3, 8N1 is 1, the digital source is 1 and BACnet is 1.
  qvbus::CommunicationModuleSettings expected;
  expected.terminationResistor = true;
  expected.address = 42;
  expected.baudrate = 3;
  expected.format = 1;
  expected.sourcePoint = 1;
  expected.mode = 1;
  expected.maxMaster = 99;
  expected.instanceNumber = 4194302;
  EXPECT_EQ(after.settings, expected) << qvbus::describeCommunicationModule(after.settings);
  EXPECT_EQ(after.factoryDefault, *qvbus::communicationModuleFactorySettings("modbus")) << "not asked to keep it as default";
  EXPECT_EQ(after.blocks[0][0], 10) << "ready again";
}

TEST_F(CommunicationModuleOnSimulator, ABusyModuleIsWaitedForAndFactoryDefaultsAreKeptAndRestored) {
  // Set before the write starts, so the handler meets the busy module on its first reads and has
  // to keep asking until it is ready.
  bus.withDevice(busCode(AddressMode::qv_3), [&](qvbus::Device&) { module->busyReads = 4; });
  CommunicationModuleSettingsHandlerImpl handler({});
  auto settings = bacnet();
  settings.setAsFactoryDefault = true;
  ASSERT_TRUE(test::runTask(handler.setCommunicationModuleSettings(configurator(), settings)).isSuccess());
  EXPECT_EQ(state().factoryDefault, state().settings);

  // A later write that asks for the factory default brings that back, whatever else it stages.
  auto reset = settings;
  reset.setAsFactoryDefault = false;
  reset.resetToFactoryDefault = true;
  // Differs from the stored default on purpose: if the staged mode won, the module would end in QV
  // mode and the read-back would match.
  reset.moduleMode = CommunicationModuleMode::qvMode;
  auto result = test::runTask(handler.setCommunicationModuleSettings(configurator(), reset));
  EXPECT_EQ(state().settings.mode, 1) << "the default (BACnet) is back";
  // The read-back shows BACnet, not the QV mode written: the handler reports it.
  EXPECT_EQ(errorText<GeneralDeviceCommunicationException>(result), "Rs485 parameters not set correctly, differ after readback!");
}

TEST_F(CommunicationModuleOnSimulator, FailuresOfTheModuleAndTheUser) {
  // One failure each: a change to the module or a cancel rule, the error text expected, and how
  // often the module may have taken settings over by then.
  struct Case {
    const char* name;
    std::function<void(qvbus::CommunicationModuleState&)> module;
    std::function<bool(int)> cancelledAtCheck;  // by the number of the cancel check
    std::string error;
    int takeOvers;
  };
  const std::vector<Case> cases = {
      {"a module of another kind (code 20)", [](auto& m) { m.moduleCode = 20; }, nullptr, "Module Code not valid", 0},
      {"a module without a termination resistor", [](auto& m) { m.withoutTerminationResistor = true; }, nullptr,
       "Rs485 parameters not set correctly, differ after readback!", 1},
      {"the user cancels after blocks 1 and 2 are staged", nullptr, [](int check) { return check >= 3; },
       "User cancelled operation", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = qvbus::communicationModuleFactorySettings("modbus");
    bus.withDevice(busCode(AddressMode::qv_3), [&](qvbus::Device& device) {
      // A new module for each case, so a take-over counted in one case or a fault set in it does
      // not reach the next.
      module = qvbus::installCommunicationModule(device, *before);
      // A case without a module change holds an empty function, and calling that would throw.
      if (c.module) c.module(*module);
    });
    int checks = 0;
    // Checks are counted from 1, so the cancelling case lets the first two pass and stops at the
    // third. Without a rule the condition ends early and is false each time.
    CommunicationModuleSettingsHandlerImpl handler([&] { return c.cancelledAtCheck && c.cancelledAtCheck(++checks); });
    auto result = test::runTask(handler.setCommunicationModuleSettings(configurator(), bacnet()));
    ASSERT_TRUE(result.isError());
    std::string text;
    try {
      result.errorResponse()->rethrow();
    } catch (const DeviceCommunicationException& e) {
      // Only this exception type is caught; another one would leave the test body and fail the
      // test.
      text = e.message().value_or("");
    }
    EXPECT_EQ(text, c.error);
    const auto after = state();
    EXPECT_EQ(after.takeOvers, c.takeOvers);
    // With no take-over the settings must equal the factory's. In the case with one, the module
    // lacks the resistor that bacnet() switches on, and that difference is what the read-back
    // reports.
    if (c.takeOvers == 0) EXPECT_EQ(after.settings, *before) << "the module keeps its settings";
    else EXPECT_FALSE(after.settings.terminationResistor);
  }
  // A cancelled write leaves the staged blocks as written, not taken over.
  EXPECT_EQ(state().blocks[1], (qvbus::Bytes{1, 1, 99, 0, 0}));
}

// The device answers the info-block command as unknown: the read says the module is missing.
TEST_F(CommunicationModuleOnSimulator, ADeviceWithoutAModuleIsReadAsHavingNone) {
  // This second device gets no module, while the one from SetUp keeps its own; the address mode
  // given to the configurator picks the device.
  bus.addDevice(busCode(AddressMode::qv_5));
  CommunicationModuleSettingsHandlerImpl handler({});
  auto result = test::runTask(handler.getCommunicationModuleSettings(configurator(AddressMode::qv_5)));
  ASSERT_TRUE(result.isError());
  try {
    // The expected exception ends in an empty handler and passes; any other standard exception is
    // reported with its text.
    result.errorResponse()->rethrow();
  } catch (const NoCommunicationModuleException&) {
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
}

}  // namespace
}  // namespace halvex::usb
