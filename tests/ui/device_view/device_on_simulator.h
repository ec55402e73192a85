/*
 * Runs a device view state holder against a simulated bus device that is reached through a
 * symbolic link in a temporary folder. SetUp goes from connector to services to device to
 * configuration, and each step takes the result of the step before, so a failed one ends the
 * set-up with the cubit still null. Tests then change the device through setPool and watch the
 * cubit's state through value and waitFor while the event loop runs the refreshes. plugIn swaps
 * the simulator behind the link, both for the first device and for a reconnection.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>

#include "../../device_communication/connectivity/usb/simulator/simulated_bus_actuator.h"
#include "application/device_data/device_data_service.h"
#include "cloud_communication/log_search/log_search_events_service.h"
#include "device_communication/connectivity/usb/address_mode.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector_handler.h"
#include "device_view_fixture.h"
#include "infrastructure/platform/platform_services_impl.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "support/event_loop.h"
#include "support/temp_home.h"
#include "ui/device_view/device_cubit_wiring.h"

namespace halvex::test {

using namespace std::chrono_literals;

// Big-endian, high byte first: 500 (0x01F4) becomes {0x01, 0xF4}. A negative value keeps the low
// 16 bits of its two's complement, so -200 becomes {0xFF, 0x38}; higher bits of a larger number
// are dropped.
inline qvbus::Bytes twoBytes(int value) {
  return {static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>(value & 0xFF)};
}

// A bus actuator behind a USB gateway whose device node is a link, so that a gateway plugged in
// again appears under the same name, as a real adapter does; read once, with a device view state
// holder over it that refreshes every 250 ms.
class DeviceOnSimulator : public ::testing::Test {
protected:
  // A failed ASSERT returns from this function at once; googletest then skips the test body but
  // still runs TearDown, which therefore has to cope with a null cubit.
  void SetUp() override {
    // The link has to exist before the gateway is built, because the gateway is opened by the
    // link's path.
    plugIn(std::make_unique<qvbus::Simulator>());
    gateway = usb::UsbGateway{(folder.root() / "ttyGateway").string(), "YKN", "sim"};
    auto built = runTask(handler->build(gateway));
    ASSERT_TRUE(built.isSuccess()) << built.errorResponse()->toString();
    auto services = makeServices(*built.successResponse());
    auto connected = runTask(services->connectToDevice());
    ASSERT_TRUE(connected.isSuccess()) << connected.errorResponse()->toString();
    device = *connected.successResponse();
    auto read = runTask(
        services->readConfiguration(device, {}, device->deviceProfile()->getQvProperties(device->physicalChannel())));
    ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
    connectionType->setConnectionType(ConnectionType::usb);
    // Two of the callbacks capture the fixture, so the cubit must be closed before the fixture
    // goes, which TearDown does. Reopening uses the same gateway path as the first connection, so
    // it reaches whichever simulator the link leads to by then.
    cubit = ui::DeviceCubit::create(
        {.device = device,
         .configuration = *read.successResponse(),
         .connector = *built.successResponse(),
         .connectionTypeService = connectionType,
         .javaScriptExecutor = std::make_shared<JavaScriptExecutor>(),
         .text = [](const TranslatedString& t) { return std::optional<std::string>(t.en); },
         .sources = sources.sources(),
         .debugData = nullptr,
         .operationStatus = std::make_shared<OperationStatusTracker>(),
         .makeDeviceServices = [this](std::shared_ptr<DeviceConnector> c) { return makeServices(std::move(c)); },
         .reopenUsbGateway =
             [this] { return ui::reopenUsbGateway(handler, gateway, usb_plugin::BaudRate::cbr_38400, std::nullopt); },
         .rounder = nullptr,
         .timings = {.period = 250ms, .timeout = 3000ms, .indicator = 20ms}});
  }
  // The order matters: the cubit stops first so that it starts no further refresh, the loop then
  // runs for longer than one 250 ms period, and the connector under it is closed last.
  void TearDown() override {
    if (cubit) cubit->close();
    processEventsUntil([] { return false; }, 400ms);  // a read under way finishes
    runTask(handler->close());
  }

  // The device is installed before the link leads to it, so a reconnection under way cannot find
  // an empty bus. The old link must go first because create_symlink fails on an existing name;
  // removing a missing one, as on the first call, does nothing.
  void plugIn(std::unique_ptr<qvbus::Simulator> next) {
    SimulatedBusActuator::install(*next, busCode());
    const auto link = folder.root() / "ttyGateway";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(next->slavePath(), link);
    // Assigning over bus would destroy the old simulator here; moved into retired, it lives as
    // long as the fixture. On the first call there is none to keep.
    if (bus) retired.push_back(std::move(bus));
    bus = std::move(next);
  }
  static uint8_t busCode() { return usb::busCode(usb::AddressMode::pp); }
  // Writes into the simulator directly and not over the gateway, so the view can learn of the
  // value only by reading again. Values are raw and unscaled. After plugIn this reaches the new
  // device.
  void setPool(int pool, int value) {
    bus->withDevice(busCode(), [&](qvbus::Device& d) { d.pools[pool] = twoBytes(value); });
  }
  // Called by SetUp for the first connection and by the cubit whenever it needs services for
  // another connector.
  std::shared_ptr<DeviceServices> makeServices(std::shared_ptr<DeviceConnector> connector) {
    return std::make_shared<DeviceServices>(DeviceServicesDependencies{
        std::move(connector), std::make_shared<cloud::OfflineLogSearchEventsService>(),
        std::make_shared<OfflineDeviceDataService>(), std::make_shared<WakelockServiceImpl>(),
        std::make_shared<DebugDataServiceImpl>(connectionType), nullptr, nullptr});
  }
  // With edited set, reads the configuration that includes pending edits, or the current one when
  // there is none. Numbers are raw: a set point of 50.5 % is 5050. Use it for number properties,
  // since std::get throws on another kind of value.
  std::optional<double> value(const std::string& name, bool edited = false) const {
    const auto& st = cubit->state();
    const auto& configuration = edited && st.newDeviceConfiguration ? *st.newDeviceConfiguration : st.currentDeviceConfiguration;
    const auto v = configuration.getValueByPropertyName(name);
    if (!v) return std::nullopt;
    return std::get<NumberPropertyValue>(*v).value;
  }
  static bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 8s) {
    return processEventsUntil(condition, timeout);
  }
  // The reference points into the present profile UI model, so use it before the cubit replaces
  // that model. An unknown name throws, which fails the test at once.
  const DisplayParameter& parameter(const std::string& name) const {
    for (const auto& p : cubit->state().profileUiModel->displayParameters)
      if (p.displayParameter.name == name) return p.displayParameter;
    throw std::out_of_range(name);
  }

  // Members are destroyed in reverse order, so the cubit goes first and the folder that holds the
  // link goes last, after the handler and the simulators.
  TempHome folder;
  std::unique_ptr<qvbus::Simulator> bus;
  std::vector<std::unique_ptr<qvbus::Simulator>> retired;
  usb::UsbGateway gateway;
  // One handler serves both the build in SetUp and the reopening callback. Its factory makes a new
  // connector with its own serial channel for the gateway it is given.
  std::shared_ptr<usb::UsbDeviceConnectorHandler> handler = std::make_shared<usb::UsbDeviceConnectorHandler>(
      [](usb::UsbGateway g, std::function<void()> onClosed) {
        return std::make_shared<usb::UsbDeviceConnector>(
            std::make_shared<usb::YknSerialChannelWrapper>(std::move(g)),
            usb::UsbDeviceConnector::Dependencies{std::make_shared<BusActuatorProfiles>(),
                                                  UiProfileRepositoryImpl::deliveredOnly(), makeConnectionStateListener(),
                                                  nullptr},
            std::move(onClosed));
      },
      nullptr);
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  DeviceViewSourcesForTest sources;
  HalvexDevicePtr device;
  std::shared_ptr<ui::DeviceCubit> cubit;
};

}  // namespace halvex::test
