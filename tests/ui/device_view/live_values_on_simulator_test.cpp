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

namespace halvex::ui {
namespace {

using namespace std::chrono_literals;

const uint8_t kBusCode = usb::busCode(usb::AddressMode::pp);

qvbus::Bytes twoBytes(int value) { return {static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>(value & 0xFF)}; }

// A bus actuator behind a USB gateway whose device node is a link, so that a gateway plugged in
// again appears under the same name, as a real adapter does.
class LiveValuesOnSimulator : public ::testing::Test {
protected:
  void SetUp() override {
    plugIn(std::make_unique<qvbus::Simulator>());
    gateway = usb::UsbGateway{(folder.root() / "ttyGateway").string(), "YKN", "sim"};
    auto built = test::runTask(handler->build(gateway));
    ASSERT_TRUE(built.isSuccess()) << built.errorResponse()->toString();
    auto services = makeServices(*built.successResponse());
    auto connected = test::runTask(services->connectToDevice());
    ASSERT_TRUE(connected.isSuccess()) << connected.errorResponse()->toString();
    device = *connected.successResponse();
    auto read = test::runTask(
        services->readConfiguration(device, {}, device->deviceProfile()->getQvProperties(device->physicalChannel())));
    ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
    connectionType->setConnectionType(ConnectionType::usb);
    cubit = DeviceCubit::create(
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
         .reopenUsbGateway = [this] { return reopenUsbGateway(handler, gateway, usb_plugin::BaudRate::cbr_38400, std::nullopt); },
         .rounder = nullptr,
         .timings = {.period = 250ms, .timeout = 3000ms, .indicator = 20ms}});
  }
  void TearDown() override {
    if (cubit) cubit->close();
    test::processEventsUntil([] { return false; }, 400ms);  // a read under way finishes
    test::runTask(handler->close());
  }

  void plugIn(std::unique_ptr<qvbus::Simulator> next) {
    test::SimulatedBusActuator::install(*next, kBusCode);
    const auto link = folder.root() / "ttyGateway";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(next->slavePath(), link);
    if (bus) retired.push_back(std::move(bus));
    bus = std::move(next);
  }
  void setPool(int pool, int value) {
    bus->withDevice(kBusCode, [&](qvbus::Device& d) { d.pools[pool] = twoBytes(value); });
  }
  std::shared_ptr<DeviceServices> makeServices(std::shared_ptr<DeviceConnector> connector) {
    return std::make_shared<DeviceServices>(DeviceServicesDependencies{
        std::move(connector), std::make_shared<cloud::OfflineLogSearchEventsService>(),
        std::make_shared<OfflineDeviceDataService>(), std::make_shared<WakelockServiceImpl>(),
        std::make_shared<DebugDataServiceImpl>(connectionType), nullptr, nullptr});
  }
  std::optional<double> value(const std::string& name, bool edited = false) const {
    const auto& st = cubit->state();
    const auto& configuration = edited && st.newDeviceConfiguration ? *st.newDeviceConfiguration : st.currentDeviceConfiguration;
    const auto v = valueByPropertyName(configuration, name);
    if (!v) return std::nullopt;
    return std::get<NumberPropertyValue>(*v).value;
  }
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 8s) {
    return test::processEventsUntil(condition, timeout);
  }
  const DisplayParameter& parameter(const std::string& name) const {
    for (const auto& p : cubit->state().profileUiModel->displayParameters)
      if (p.displayParameter.name == name) return p.displayParameter;
    throw std::out_of_range(name);
  }

  test::TempHome folder;
  std::unique_ptr<qvbus::Simulator> bus;
  std::vector<std::unique_ptr<qvbus::Simulator>> retired;
  usb::UsbGateway gateway;
  std::shared_ptr<usb::UsbDeviceConnectorHandler> handler = std::make_shared<usb::UsbDeviceConnectorHandler>(
      [](usb::UsbGateway g, std::function<void()> onClosed) {
        return std::make_shared<usb::UsbDeviceConnector>(
            std::make_shared<usb::YknSerialChannelWrapper>(std::move(g)),
            usb::UsbDeviceConnector::Dependencies{std::make_shared<test::BusActuatorProfiles>(),
                                                  UiProfileRepositoryImpl::deliveredOnly(), makeConnectionStateListener(),
                                                  nullptr},
            std::move(onClosed));
      },
      nullptr);
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  test::DeviceViewSourcesForTest sources;
  HalvexDevicePtr device;
  std::shared_ptr<DeviceCubit> cubit;
};

TEST_F(LiveValuesOnSimulator, AValueChangedInTheDeviceAppearsWithinTheLivePeriod) {
  ASSERT_TRUE(cubit);
  EXPECT_TRUE(cubit->state().isLive);
  EXPECT_EQ(value("ActualPosition"), -200);
  setPool(50011, 500);
  EXPECT_TRUE(waitFor([&] { return value("ActualPosition") == 500; }));
  EXPECT_TRUE(cubit->state().isLive);
  // Only the key figures and health values are read: a changed name stays as first read.
  EXPECT_EQ(DeviceCubit::propertiesOfLiveValueWidgets(device->uiProfile()).size(), 5u);
}

TEST_F(LiveValuesOnSimulator, NothingIsReadWhileTheParametersAWorkflowOrABlockedLinkHoldTheView) {
  ASSERT_TRUE(cubit);
  const struct {
    const char* what;
    std::function<void()> hold, release;
  } cases[] = {
      {"parameter list", [&] { cubit->onShowDeviceParameters(); }, [&] { cubit->onShowUiModels(); }},
      {"workflow", [&] { cubit->setIsWorkflowRunning(true); }, [&] { cubit->setIsWorkflowRunning(false); }},
      {"communication blocked", [&] { sources.communication->set(CommunicationState::blocked); },
       [&] { sources.communication->set(CommunicationState::allowed); }},
  };
  int position = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.hold();
    test::processEventsUntil([] { return false; }, 600ms);  // a read that had begun ends
    const auto before = value("ActualPosition");
    setPool(50011, ++position);
    test::processEventsUntil([] { return false; }, 1000ms);
    EXPECT_EQ(value("ActualPosition"), before);
    EXPECT_FALSE(cubit->state().isLiveIndicatorFlashing);
    c.release();
    EXPECT_TRUE(waitFor([&] { return value("ActualPosition") == position; }));
  }
}

TEST_F(LiveValuesOnSimulator, UnpluggingShowsNotLiveAndPluggingInAgainResumesByItself) {
  ASSERT_TRUE(cubit);
  bus->unplug();
  EXPECT_TRUE(waitFor([&] { return !cubit->state().isLive; }));
  test::processEventsUntil([] { return false; }, 800ms);  // reopening fails while it is away
  EXPECT_FALSE(cubit->state().isLive);

  auto replugged = std::make_unique<qvbus::Simulator>();
  plugIn(std::move(replugged));
  setPool(50011, 321);
  EXPECT_TRUE(waitFor([&] { return cubit->state().isLive && value("ActualPosition") == 321; }, 15s));
}

TEST_F(LiveValuesOnSimulator, PendingEditsStayVisibleThroughALiveRefreshAndEndWhenTheDeviceHoldsThem) {
  ASSERT_TRUE(cubit);
  cubit->onPropertyChanged(parameter("SetPoint"), "50,5");
  ASSERT_EQ(value("SetPoint", /*edited=*/true), 5050);
  setPool(50011, 77);
  ASSERT_TRUE(waitFor([&] { return value("ActualPosition") == 77; }));
  EXPECT_EQ(value("SetPoint"), 4200);
  EXPECT_EQ(value("SetPoint", true), 5050);
  EXPECT_EQ(value("ActualPosition", true), 77);
  EXPECT_TRUE(cubit->state().hasChanges());
  bool shown = false;
  for (const auto& p : cubit->state().profileUiModel->displayParameters)
    if (p.displayParameter.name == "SetPoint") shown = p.value == ParameterValue(50.5);
  EXPECT_TRUE(shown);

  setPool(50010, 5050);
  EXPECT_TRUE(waitFor([&] { return cubit->state().deviceConfigurationChanges.empty(); }));
}

TEST_F(LiveValuesOnSimulator, ClosingEndsTheLoops) {
  ASSERT_TRUE(cubit);
  std::vector<DeviceState> after;
  SubscriptionBag bag;
  bag.add(cubit->stream().listen([&](const DeviceState& s) { after.push_back(s); }));
  cubit->close();
  setPool(50011, 5);
  test::processEventsUntil([] { return false; }, 1000ms);
  EXPECT_TRUE(after.empty());
}

}  // namespace
}  // namespace halvex::ui
