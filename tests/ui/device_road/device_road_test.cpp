#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "../connect/usb_fixture.h"
#include "../device_view/device_view_fixture.h"
#include "cloud_communication/outbox/outbox_fixture.h"
#include "cloud_communication/report/report_repository.h"
#include "cloud_communication/user/repository/cloud_user_cache.h"
#include "infrastructure/data_access/device_sample_request/device_data_job_repository.h"
#include "infrastructure/data_access/sql_database.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "device_communication/device/simulation/simulated_device.h"
#include "infrastructure/profiles/ui_profile_repository_impl.h"
#include "qvbus_simulator/profile_device.h"
#include "support/asset_device_profiles.h"
#include "support/debug_settings_on_file.h"
#include "support/recording_url_launcher.h"
#include "support/memory_file_services.h"
#include "support/recording_window_manager.h"
#include "support/usb_flow_fixture.h"
#include "ui/connect_hub/connect_device_widget.h"
#include "ui/device_reports/device_reports_widget.h"
#include "ui/device_view/device_cubit_wiring.h"
#include "ui/device_view/device_routes.h"
#include "ui/device_view/show_screen.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "ui/navigation/navigator_view.h"
#include "ui/read_flow/read_flow_view.h"
#include "ui/services/ui_services.h"
#include "ui/usb/discover_qv_devices.h"
#include "ui/usb/discover_usb_gateways.h"
#include "ui/usb/usb_flow_pages.h"
#include "ui/workflows/angle_correction_action/angle_correction_action.h"
#include "ui/workflows/copy_paste/copy_paste_configuration_view.h"
#include "ui/workflows/frame/workflow_frame.h"
#include "ui/workflows/live_trend/live_trend_widget.h"
#include "ui/workflows/mid/mid_activation_view.h"
#include "ui/workflows/mid/mid_report_view.h"
#include "ui/workflows/frame/workflow_write_flow.h"
#include "ui/workflows/ownership/manage_digital_ownership_view.h"
#include "ui/workflows/reset_restart/reset_restart_device_widget.h"
#include "ui/workflows/trivex/trivex_commissioning_view.h"

namespace halvex::ui {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using test::runTask;

constexpr const char* kProfile = "PROFILE_DDV_01_000001";

SerialNumber serialA() { return SerialNumber(1, 22, 33, 4, 5678, 0, 90, 12); }
SerialNumber serialB() { return SerialNumber(2, 23, 34, 5, 6789, 0, 91, 13); }

template <typename T>
T* shown(QWidget* root, const QString& name = {}) {
  for (auto* w : root->findChildren<T*>(name))
    if (w->isVisible()) return w;
  return nullptr;
}

class AlwaysOnline final : public InternetConnectionServices {
public:
  QCoro::Task<bool> isConnected() override { co_return true; }
};

// Keeps the configurations the write flow published and hands them to the program's outbox.
class PublishedThrough final : public DeviceDataService {
public:
  explicit PublishedThrough(std::shared_ptr<DeviceDataService> outbox) : outbox_(std::move(outbox)) {}
  QCoro::Task<void> publishDeviceData(DeviceConfiguration configuration) override {
    published.push_back(configuration);
    auto passing = outbox_->publishDeviceData(std::move(configuration));
    co_await std::move(passing);
  }
  std::vector<DeviceConfiguration> published;

private:
  std::shared_ptr<DeviceDataService> outbox_;
};

// The folder the user picks: "Configurations" in the test's home.
class PickedFolder final : public FolderPickerServices {
public:
  QCoro::Task<std::optional<std::filesystem::path>> getDirectory() override {
    co_return std::filesystem::path(std::getenv("HOME")) / "Configurations";
  }
};

// What goes wrong on the line while set: another master on the bus (the gateway and the device
// answer, but every read fails the way the bus client reports persistent collisions with activity
// on the line), or a failure every write ends in.
struct LineTrouble {
  bool secondMaster = false;
  std::exception_ptr writeFailure;
  bool any() const { return secondMaster || writeFailure; }
};
class TroubledDevice final : public HalvexDevice {
public:
  TroubledDevice(HalvexDevicePtr device, std::shared_ptr<LineTrouble> trouble)
      : device_(std::move(device)), trouble_(std::move(trouble)) {}
  DeviceProfilePtr deviceProfile() const override { return device_->deviceProfile(); }
  const UiProfile& uiProfile() const override { return device_->uiProfile(); }
  DeviceMetadataPtr metadata() const override { return device_->metadata(); }
  PhysicalChannel physicalChannel() const override { return device_->physicalChannel(); }
  QCoro::Task<DeviceConfiguration> readConfiguration(std::vector<DeviceProperty> properties) override {
    if (trouble_->secondMaster) throw usb::ExternalQvBusMasterActiveException();
    co_return co_await device_->readConfiguration(std::move(properties));
  }
  QCoro::Task<PropertyToValueMap> writeConfiguration(PropertyToValueMap values) override {
    if (trouble_->writeFailure) std::rethrow_exception(trouble_->writeFailure);
    co_return co_await device_->writeConfiguration(std::move(values));
  }

private:
  HalvexDevicePtr device_;
  std::shared_ptr<LineTrouble> trouble_;
};
class TroubledLine final : public DeviceConnector {
public:
  TroubledLine(std::shared_ptr<DeviceConnector> connector, std::shared_ptr<LineTrouble> trouble)
      : connector_(std::move(connector)), trouble_(std::move(trouble)) {}
  QCoro::Task<HalvexDevicePtr> connect() override {
    auto device = co_await connector_->connect();
    co_return std::make_shared<TroubledDevice>(std::move(device), trouble_);
  }
  QCoro::Task<void> disconnect() override { co_await connector_->disconnect(); }
  QCoro::Task<DeviceCommunicationError> onException(DeviceCommunicationError error) override {
    co_return co_await connector_->onException(std::move(error));
  }
  HalvexDeviceTransferType transferType() const override { return connector_->transferType(); }
  QCoro::Task<void> onAfterRead() override { co_await connector_->onAfterRead(); }
  QCoro::Task<void> onAfterWrite(bool flag) override { co_await connector_->onAfterWrite(flag); }

private:
  std::shared_ptr<DeviceConnector> connector_;
  std::shared_ptr<LineTrouble> trouble_;
};

// The program's files, kept in memory for the test to look at.
std::shared_ptr<test::MemoryFileServices>& memoryFiles() {
  static std::shared_ptr<test::MemoryFileServices> files;
  return files;
}

// The program's window, as the screens ask things of it.
std::shared_ptr<test::RecordingWindowManager>& recordedWindow() {
  static std::shared_ptr<test::RecordingWindowManager> windows;
  return windows;
}

// The home tab as the program builds it: the connect hub at "/", the device pages of the routes
// above it; one USB gateway on the bus simulator, listed by the native library, with the
// delivered actuator at PP; the program's outbox on a real database against the fake cloud.
class DeviceRoadTest : public test::OutboxFixture {
protected:
  DeviceRoadTest()
      : OutboxFixture([](ioc::ServiceCollection& services) {
          data_access::addDeviceDataJobRepositories(services);
          cloud::addOutboxCloudServices(services);
          addDeviceDataJobService(services);
          addDeviceDataService(services);
          cloud::addReportRepository(services);
          services.addSingletonFactory<FolderPickerServices>([] { return std::make_shared<PickedFolder>(); });
          services.addSingletonFactory<files::FileServices>([] { return memoryFiles(); });
          services.addSingletonFactory<WindowManager>([] { return recordedWindow(); });
        }) {
    memoryFiles() = std::make_shared<test::MemoryFileServices>();
    recordedWindow() = std::make_shared<test::RecordingWindowManager>();
  }

  void SetUp() override {
    setenv("HALVEX_SIMULATED_GATEWAY_PORTS", rig.bus.slavePath().c_str(), 1);
    portwire::setDeviceSource(portwire::withSimulatedGateways(std::make_shared<test::RecordedDeviceSource>()));
    unsetenv("HALVEX_SIMULATED_GATEWAY_PORTS");
    rig.handler = std::make_shared<usb::UsbDeviceConnectorHandler>(
        [this](usb::UsbGateway gateway, std::function<void()> onClosed) {
          return std::make_shared<usb::UsbDeviceConnector>(
              std::make_shared<usb::YknSerialChannelWrapper>(std::move(gateway)),
              usb::UsbDeviceConnector::Dependencies{std::make_shared<test::AssetDeviceProfiles>(),
                                                    UiProfileRepositoryImpl::deliveredOnly(), rig.connectionState,
                                                    rig.operationStatus},
              std::move(onClosed));
        },
        scanner);
    publisher = std::make_shared<PublishedThrough>(ioc::serviceLocator()->get<DeviceDataService>());
    debugSettings = test::debugSettingsOnFile();
    window.resize(1300, 900);
    window.show();
    recordedWindow()->frameOf = [this] {
      const QSize frame = window.frameGeometry().size() - window.geometry().size();
      return std::pair<int, int>(frame.width(), frame.height());
    };
  }
  void TearDown() override {
    navigator.reset();
    processEventsUntil([] { return false; }, 300ms);  // live reads under way end
    runTask(rig.handler->close());
    portwire::setDeviceSource(nullptr);
  }

  DeviceFlowServices flowServices(std::shared_ptr<DeviceConnector> connector) {
    if (trouble->any()) connector = std::make_shared<TroubledLine>(std::move(connector), trouble);
    auto s = rig.servicesFor(std::move(connector));
    s.deviceData = publisher;
    s.debugSettings = debugSettings;
    return s;
  }

  DeviceRoutesEnvironment environment() {
    DeviceRoutesEnvironment e;
    e.look = {ui_library::Theme::light(), test::englishTexts(),
              std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); })};
    auto& f = e.flows;
    f.theme = e.look.theme;
    f.texts = e.look.texts;
    f.appName = "Ovrella";
    f.connectionType = connectionType;
    f.usb = rig.handler;
    f.servicesFor = [this](std::shared_ptr<DeviceConnector> c) { return flowServices(std::move(c)); };
    f.setTabNavigationBarDisabled = [this](bool disabled) { tabBarDisabled = disabled; };
    f.popToHome = [this] { home.popUntilNamed("/"); };
    f.restartReadRoute = [this] { home.pushReplacementNamed("/read_device"); };
    f.successDelay = 0ms;
    const UsbWorkflowContext context{{f.theme, f.texts, "Ovrella"}, nullptr, std::nullopt, {}};
    UsbDiscoveryServices discovery;
    discovery.communicationState = communication;
    discovery.connectorHandler = rig.handler;
    discovery.gatewayScanner = std::make_shared<usb::UsbGatewayScannerImpl>();
    discovery.scannerHandler = scanner;
    discovery.busMasterListener = busMaster;
    discovery.channelConfiguration = scanSettings;
    f.discovery = usbDiscoveryScreens(context, discovery);
    auto pages = usbWorkflowStatusPages(context, rig.handler);
    f.statusPage = [this, pages](const UsbStatusPageModel& model) {
      titles.push_back(model.title.toStdString());
      texts.push_back(model.kind == UsbStatusPageModel::Kind::error && model.error
                          ? usbErrorText(test::englishTexts())(*model.error, model.addressLabel).toStdString()
                          : model.text.toStdString());
      return pages(model);
    };
    e.home = &home;
    e.deviceCubit = [this](HalvexDevicePtr device, DeviceConfiguration configuration, std::shared_ptr<DeviceConnector> c) {
      DeviceCubitDependencies d{.device = device,
                                .configuration = std::move(configuration),
                                .connector = c,
                                .connectionTypeService = connectionType,
                                .javaScriptExecutor = std::make_shared<JavaScriptExecutor>(),
                                .text = [](const TranslatedString& t) { return std::optional<std::string>(t.en); },
                                .sources = sources.sources(),
                                .debugData = nullptr,
                                .operationStatus = rig.operationStatus,
                                .makeDeviceServices = [this](std::shared_ptr<DeviceConnector> connector) {
                                  return flowServices(std::move(connector)).deviceServices;
                                },
                                .reopenUsbGateway = nullptr,
                                .rounder = nullptr,
                                .timings = {.period = 250ms, .timeout = 3000ms, .indicator = 20ms}};
      return d;
    };
    e.deviceFeatures = [](HalvexDevicePtr device, DeviceConfiguration configuration) {
      auto locator = ioc::serviceLocator();
      return DeviceFeaturesDependencies{locator->get<cloud::AuthenticationService>(), std::make_shared<AlwaysOnline>(),
                                        locator->get<settings::GeneralSettingsServices>(),
                                        locator->get<cloud::LogSearchEventsService>(), std::move(device),
                                        std::move(configuration)};
    };
    e.deviceReports = [this] {
      DeviceReportsDependencies d;
      auto locator = ioc::serviceLocator();
      d.reports = locator->get<report::ReportRepository>();
      d.files = memoryFiles();
      d.launcher = openedFiles;
      d.paths = locator->get<storage::StoragePathProvider>();
      d.logSearch = locator->get<cloud::LogSearchEventsService>();
      d.settings = locator->get<settings::GeneralSettingsServices>();
      return d;
    };
    e.features.cloudSupported = true;
    return e;
  }

  // The home tab with the connect hub at its root.
  void openHome() {
    auto routes = environment();
    navigator = std::make_unique<NavigatorView>(home, [this, routes](const std::string& name, const RouteArguments& arguments) -> QWidget* {
      if (auto* page = buildDeviceRoute(routes, name, arguments)) return page;
      ConnectDeviceDependencies hub;
      hub.cubit = std::make_shared<ConnectDeviceCubit>(ConnectDeviceCubit::Sources{{}, {}, demoMode.stream()});
      hub.connectionType = connectionType;
      hub.homeNavigator = &home;
      // The desktop has neither Bluetooth nor an NFC reader: their buttons stay out of the way.
      auto absent = [](const ui_library::Theme&, bool, std::function<void()>) -> QWidget* {
        auto* button = new QWidget;
        button->hide();
        return button;
      };
      hub.nfcButton = absent;
      hub.bluetoothButton = absent;
      hub.setNfcMessages = [](nfc::NfcConnectorMessages) {};
      return new ConnectDeviceWidget({ui_library::Theme::light(), test::englishTexts(), "Ovrella"}, hub);
    }, &window);
    navigator->resize(window.size());
    navigator->show();
    test::drainEvents();
  }

  void addDevice(SerialNumber serial) {
    rig.addDevice(serial, {{"SetPoint", NumberPropertyValue{2500}}, {"InternalTemperature", NumberPropertyValue{21}}});
  }
  // The device the read left selected on the open gateway.
  void openGatewayWithDevice() { ASSERT_TRUE(rig.openGateway(true)); }

  DeviceView* deviceView() { return shown<DeviceView>(&window); }
  QString kpi(const QString& title) {
    auto* view = deviceView();
    if (!view || !view->dataWidget()) return {};
    for (const auto& [t, value, unit] : view->dataWidget()->shownKpis())
      if (t == title) return value + " " + unit;
    return {};
  }
  // What the device on the bus holds, read on a connection of its own.
  std::optional<DevicePropertyValue> deviceHolds(const std::string& name) {
    auto read = rig.servicesFor(rig.handler->deviceConnector());
    auto connected = runTask(read.deviceServices->connectToDevice());
    if (!connected.isSuccess()) return std::nullopt;
    auto device = *connected.successResponse();
    auto property = device->deviceProfile()->getDevicePropertyByName(name);
    auto values = runTask(read.deviceServices->readConfiguration(device, {}, {*property}));
    if (!values.isSuccess()) return std::nullopt;
    return values.successResponse()->getValue(*property);
  }
  std::optional<double> deviceValue(const std::string& name) {
    auto value = deviceHolds(name);
    return value ? std::optional(std::get<NumberPropertyValue>(*value).value) : std::nullopt;
  }
  ExpandableInputField* input(QWidget* root, const QString& title) {
    for (auto* field : root->findChildren<ExpandableInputField*>("expandableInputField"))
      if (field->isVisible() && field->findChildren<ui_library::StyledText*>().front()->text() == title) return field;
    return nullptr;
  }
  void type(ExpandableInputField* field, const QString& text) {
    field->expand();
    QApplication::processEvents();
    field->field()->setText("");
    QTest::keyClicks(field->field()->lineEdit(), text);
    field->confirm();
    QApplication::processEvents();
  }
  void click(QWidget* button) {
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Reads the device from the home tab's read route with the gateway open and the device chosen.
  void readToDeviceView(const QString& firstKpi = "Set point") {
    openGatewayWithDevice();
    connectionType->setConnectionType(ConnectionType::usb);
    openHome();
    home.pushNamed("/read_device");
    ASSERT_TRUE(processEventsUntil([&] { return deviceView() != nullptr; }, 20s));
    ASSERT_TRUE(processEventsUntil([&] { return !kpi(firstKpi).isEmpty(); }, 5s));
  }
  // Signed in, device A read into the device view; the cloud identity its reports are kept under.
  device_data::DeviceInfo signInAndReadDeviceA() {
    signIn();
    addDevice(serialA());
    readToDeviceView();
    device_data::DeviceInfo info;
    info.nfcId = "04A1B2C3D4E5F6";
    info.sic = "SIC1";
    info.serialNumber = serialA().representation();
    return info;
  }
  // The parameter window over the shown device view, opened with its button.
  DesktopDeviceParametersView* openParameters() {
    auto* view = deviceView();
    auto* button = view ? shown<QWidget>(view, "deviceParametersButton") : nullptr;
    if (!button) return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    test::drainEvents();
    return view->parametersView();
  }
  std::vector<std::string> outboxJobs() {
    return sql<std::vector<std::string>>([](data_access::SqlDatabase& db) {
      std::vector<std::string> rows;
      for (const auto& row : db.query("SELECT j.status AS status FROM cloud_job j JOIN device_sample_request s ON s.cloud_job_id = j.id"))
        rows.push_back(row.text("status"));
      return rows;
    });
  }

  test::UsbFlowRig rig;
  std::shared_ptr<test::ScanSettings> scanSettings = std::make_shared<test::ScanSettings>();
  std::shared_ptr<usb::QvBusScannerHandlerImpl> scanner =
      std::make_shared<usb::QvBusScannerHandlerImpl>(std::make_shared<test::FastBus>(), scanSettings);
  std::shared_ptr<test::ManualCommunicationState> communication = std::make_shared<test::ManualCommunicationState>();
  std::shared_ptr<test::RecordingUrlLauncher> openedFiles = std::make_shared<test::RecordingUrlLauncher>();
  std::shared_ptr<usb::ExternalQvBusMasterListenerImpl> busMaster = std::make_shared<usb::ExternalQvBusMasterListenerImpl>();
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  std::shared_ptr<PublishedThrough> publisher;
  std::shared_ptr<settings::DebugSettingsService> debugSettings;
  test::DeviceViewSourcesForTest sources;
  BehaviorSubject<bool> demoMode{false};
  RouteStack home{"home"};
  QWidget window;
  std::unique_ptr<NavigatorView> navigator;
  std::vector<std::string> titles, texts;
  bool tabBarDisabled = false;
  // While set, flows started meet these troubles on the line.
  std::shared_ptr<LineTrouble> trouble = std::make_shared<LineTrouble>();
};

// USB on the hub, the gateway chosen in gateway discovery, the lone point-to-point device chosen by
// bus device discovery, the reading page, the success page, then the device view in the user's
// units, live.
TEST_F(DeviceRoadTest, TheHubLeadsThroughDiscoveryAndTheReadToTheDeviceView) {
  addDevice(serialA());
  sources.unitSettings.add({{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}});
  openHome();
  auto* hub = shown<ConnectDeviceWidget>(&window);
  ASSERT_TRUE(hub);
  click(hub->usbButton());
  EXPECT_EQ(connectionType->connectionType(), ConnectionType::usb);
  EXPECT_EQ(home.routeNames(), (std::vector<std::string>{"/", "/read_device"}));

  const QString row = QString::fromStdString("gatewayRow:" + rig.bus.slavePath());
  ASSERT_TRUE(processEventsUntil([&] { return shown<QWidget>(&window, row) != nullptr; }, 5s));
  click(shown<QWidget>(&window, row));
  ASSERT_TRUE(processEventsUntil([&] { return shown<DiscoverQvDevices>(&window) != nullptr; }, 5s));
  ASSERT_TRUE(processEventsUntil([&] { return deviceView() != nullptr; }, 30s));

  ASSERT_GE(titles.size(), 2u);
  EXPECT_EQ(titles.front(), "Reading");
  EXPECT_EQ(titles.back(), "Success");
  EXPECT_EQ(texts.back(), "Scanning complete!");
  EXPECT_EQ(home.routeNames(), (std::vector<std::string>{"/", "/device_view"})) << "the read route is replaced";
  EXPECT_FALSE(tabBarDisabled);
  EXPECT_TRUE(processEventsUntil([&] { return kpi("Internal temperature") == "69.8 °F"; }, 5s)) << kpi("Internal temperature").toStdString();
  EXPECT_EQ(kpi("Set point"), "25.00 %");
  EXPECT_EQ(deviceView()->title(), "ACT-Compact 24");
  EXPECT_TRUE(processEventsUntil([&] { return deviceView()->cubit()->state().isLive; }, 5s));
}

// Cancel while reading gives the paused page; back from the device view returns to the read route
// on the still open gateway, with the bus device selection cleared.
TEST_F(DeviceRoadTest, CancelPausesTheReadAndBackFromTheDeviceViewStartsAgainAtBusDeviceSelection) {
  addDevice(serialA());
  openGatewayWithDevice();
  connectionType->setConnectionType(ConnectionType::usb);
  openHome();
  home.pushNamed("/read_device");
  ASSERT_TRUE(processEventsUntil([&] { return shown<QWidget>(&window, "usbWorkflowCancel") != nullptr; }, 5s));
  click(shown<QWidget>(&window, "usbWorkflowCancel"));
  ASSERT_TRUE(processEventsUntil([&] { return !titles.empty() && titles.back() == "Scanning paused"; }, 10s));
  EXPECT_EQ(texts.back(), "How do you want to restart scanning?");
  EXPECT_TRUE(shown<QWidget>(&window, "retryUsbConnectionButton"));
  EXPECT_FALSE(deviceView());

  click(shown<QWidget>(&window, "retryUsbConnectionButton"));
  ASSERT_TRUE(processEventsUntil([&] { return deviceView() != nullptr; }, 20s));
  auto* back = shown<QWidget>(deviceView(), "backButton");
  click(back);
  test::drainEvents();
  EXPECT_EQ(home.routeNames(), (std::vector<std::string>{"/", "/read_device"}));
  EXPECT_FALSE(rig.handler->deviceConnector()->qvDevice()) << "the device is chosen again";
  EXPECT_TRUE(rig.handler->isOpen()) << "the gateway stays open";
}

// A gateway pulled out before the read: the error page names the lost converter and offers only
// switching it, which leads back to gateway discovery.
TEST_F(DeviceRoadTest, AnUnpluggedGatewayGivesItsErrorPageAndSwitchingLeadsBackToGatewayDiscovery) {
  addDevice(serialA());
  openGatewayWithDevice();
  rig.bus.unplug();
  connectionType->setConnectionType(ConnectionType::usb);
  openHome();
  home.pushNamed("/read_device");
  ASSERT_TRUE(processEventsUntil([&] { return !titles.empty() && titles.back() == "Error"; }, 10s));
  EXPECT_EQ(texts.back(), "Converter disconnected");
  test::drainEvents();
  auto* retry = shown<ui_library::HalvexButton>(&window, "retryUsbConnectionButton");
  ASSERT_TRUE(retry);
  EXPECT_TRUE(retry->isButtonDisabled()) << "only another converter helps";
  click(shown<QWidget>(&window, "switchGatewaysButton"));
  EXPECT_TRUE(processEventsUntil([&] { return shown<DiscoverUsbGateways>(&window) != nullptr; }, 10s));
  EXPECT_FALSE(deviceView());
  EXPECT_EQ(home.routeNames(), (std::vector<std::string>{"/", "/read_device"}));
}

// The second bus master's page, as the read shows it: its title and text over the gateway picture.
TEST_F(DeviceRoadTest, ASecondBusMasterGivesTheBusCollisionPage) {
  const auto context = UsbWorkflowContext{{ui_library::Theme::light(), test::englishTexts(), "Ovrella"}, nullptr, std::nullopt, {}};
  UsbReadPageActions actions{[] {}, [] {}, [] {}, [] {}};
  const auto model = usbReadPageModel(ReadError{DeviceCommunicationError::of(usb::ExternalQvBusMasterActiveException()), 1},
                                      *test::englishTexts(), usbErrorText(test::englishTexts()), "PP", false, false, actions);
  std::unique_ptr<QWidget> page(usbWorkflowStatusPages(context)(model));
  EXPECT_EQ(page->findChild<ui_library::StyledText*>("usbWorkflowTitle")->text(), "Bus collision");
  EXPECT_EQ(page->findChild<ui_library::StyledText*>("usbWorkflowText")->text(), "External QV-Master active, app cannot be used");
  EXPECT_TRUE(page->findChild<QWidget*>("retryUsbConnectionButton"));
}

// A second master on the bus while the read runs: the read ends on the bus collision page with its
// text over the gateway picture and a retry; no device view opens.
TEST_F(DeviceRoadTest, ASecondBusMasterDuringTheReadGivesTheBusCollisionPage) {
  addDevice(serialA());
  openGatewayWithDevice();
  trouble->secondMaster = true;
  connectionType->setConnectionType(ConnectionType::usb);
  openHome();
  home.pushNamed("/read_device");
  ASSERT_TRUE(processEventsUntil([&] { return !titles.empty() && titles.back() == "Bus collision"; }, 20s));
  EXPECT_EQ(titles.front(), "Reading");
  EXPECT_EQ(texts.back(), "External QV-Master active, app cannot be used");
  test::drainEvents();
  auto* title = shown<ui_library::StyledText>(&window, "usbWorkflowTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Bus collision");
  EXPECT_EQ(shown<ui_library::StyledText>(&window, "usbWorkflowText")->text(), "External QV-Master active, app cannot be used");
  EXPECT_TRUE(shown<QWidget>(&window, "retryUsbConnectionButton"));
  EXPECT_FALSE(deviceView());
  EXPECT_EQ(home.routeNames(), (std::vector<std::string>{"/", "/read_device"}));

  // The other master gone, the retry reads the device.
  trouble->secondMaster = false;
  click(shown<QWidget>(&window, "retryUsbConnectionButton"));
  EXPECT_TRUE(processEventsUntil([&] { return deviceView() != nullptr; }, 20s));
}

// The parameter window: a number typed with a comma, revert with confirmation, then the write with
// its writing page; the read-back value is shown, the written values go to the outbox.
TEST_F(DeviceRoadTest, AnEditIsWrittenThroughTheWriteFlowReadBackAndPublished) {
  addDevice(serialA());
  readToDeviceView();
  auto* view = deviceView();
  auto* parameters = openParameters();
  ASSERT_TRUE(parameters);
  auto* setPoint = input(parameters, "Set point");
  ASSERT_TRUE(setPoint);
  type(setPoint, "33,5");
  ASSERT_TRUE(view->cubit()->state().hasChanges());
  click(parameters->revertButton());
  click(shown<QWidget>(&window, "revertYes"));
  EXPECT_FALSE(view->cubit()->state().hasChanges());
  EXPECT_EQ(input(parameters, "Set point")->valueText(), "25.00 %");

  type(input(parameters, "Set point"), "33,5");
  titles.clear();
  publisher->published.clear();
  click(parameters->writeButton());
  ASSERT_TRUE(processEventsUntil([&] { return !titles.empty(); }, 5s));
  EXPECT_EQ(titles.front(), "Writing");
  // The window's header says so and offers no close while the write runs.
  auto* header = shown<ui_library::HalvexModalHeader>(&window, "modalHeader");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->title()->text(), "Writing");
  EXPECT_FALSE(header->closeButton()->isVisible());
  ASSERT_TRUE(processEventsUntil([&] { return view->cubit()->state().deviceStateStatus == DeviceStateStatus::showDeviceParameters; }, 20s));
  test::drainEvents();
  EXPECT_EQ(titles.back(), "Success");
  EXPECT_FALSE(view->cubit()->state().hasChanges());
  ASSERT_TRUE(input(parameters, "Set point"));
  EXPECT_EQ(input(parameters, "Set point")->valueText(), "33.50 %") << "the read-back value";
  EXPECT_EQ(deviceValue("SetPoint"), 3350.0);

  ASSERT_EQ(publisher->published.size(), 1u);
  std::vector<std::string> names;
  for (const auto& [property, value] : publisher->published.front().propertyToValue()) names.push_back(property.name);
  EXPECT_EQ(names, (std::vector<std::string>{"DeviceQvSerialNumber", "FirmwareVersion", "SetPoint"}))
      << "the written value, the identity and the software module version";
  // The actuator has no NFC identity: the outbox keeps no job it could never send.
  EXPECT_TRUE(outboxJobs().empty());
}

// The energy valve carries its tag's identity on the bus, so the cloud takes its data: the write
// over USB ends in an outbox job, which goes up to the cloud with the written value and the
// signed-in user.
TEST_F(DeviceRoadTest, AWriteToADeviceWithACloudIdentityStoresAnOutboxJobThatReachesTheCloud) {
  signIn();
  auto valve = rig.addDeviceOf("PROFILE_DDV_03_000210", "VLV-MID 15", serialA(),
                               {{"ValvePosition", NumberPropertyValue{2500}},
                                {"NfcChipIdentification", StringPropertyValue{"04A1B2C3D4E5F6"}},
                                {"NfcSecurityIdentificationCode", StringPropertyValue{"5EC1C0DE"}},
                                {"MeterSerialNumber", SerialNumberPropertyValue{serialB()}}});
  // Like a real valve, it takes writes only after the bus login.
  rig.bus.withDevice(usb::busCode(usb::AddressMode::pp), [&valve](qvbus::Device&) {
    valve->standard->loginRequired = true;
  });
  readToDeviceView("Valve position");
  auto* view = deviceView();
  auto* parameters = openParameters();
  ASSERT_TRUE(parameters);
  ASSERT_TRUE(input(parameters, "Valve position"));
  EXPECT_EQ(input(parameters, "Valve position")->valueText(), "25.00 %");
  EXPECT_TRUE(outboxJobs().empty()) << "reading alone publishes nothing";

  type(input(parameters, "Valve position"), "40,5");
  publisher->published.clear();
  click(parameters->writeButton());
  ASSERT_TRUE(processEventsUntil([&] { return view->cubit()->state().deviceStateStatus == DeviceStateStatus::showDeviceParameters; }, 20s));
  test::drainEvents();
  ASSERT_TRUE(input(parameters, "Valve position"));
  EXPECT_EQ(input(parameters, "Valve position")->valueText(), "40.50 %") << "the read-back value";
  EXPECT_EQ(deviceValue("ValvePosition"), 4050.0);

  ASSERT_TRUE(processEventsUntil([&] { return !outboxJobs().empty(); }, 5s));
  ASSERT_EQ(publisher->published.size(), 1u);
  std::vector<std::string> names;
  for (const auto& [property, value] : publisher->published.front().propertyToValue()) names.push_back(property.name);
  EXPECT_EQ(names, (std::vector<std::string>{"DeviceQvSerialNumber", "FirmwareVersion", "NfcChipIdentification",
                                             "NfcSecurityIdentificationCode", "ValvePosition", "MeterSerialNumber"}))
      << "the written value, the identities of the valve and of the sub-devices it brokers";
  ASSERT_TRUE(processEventsUntil([&] { return outboxJobs() == std::vector<std::string>{"sent", "sent"}; }, 5s))
      << "one job for the valve's own samples and one for its meter's, both sent";
  ASSERT_EQ(cloud.deviceData().size(), 2u);
  const auto body = cloud.deviceData().front();
  EXPECT_EQ(body["samples"][0]["data"]["Main.ValvePos"], 40.5) << body.dump();
  EXPECT_FALSE(body["samples"][0]["data"].contains("Main.ChipId")) << body.dump();
  EXPECT_FALSE(body["samples"][0]["data"].contains("Main.Sic")) << "the identity goes with the device, never as a sample";
  ASSERT_EQ(cloud.deviceNetworks().size(), 1u);
  // The network holds the valve and its meter; the room sensor, which answers a serial number of
  // zeros, is not connected: nothing goes up under it.
  const auto devices = cloud.deviceNetworks().front()["devices"];
  ASSERT_EQ(devices.size(), 2u) << devices.dump();
  EXPECT_EQ(devices[0]["serialNumber"], serialA().representation());
  EXPECT_EQ(devices[1]["serialNumber"], serialB().representation());
  for (const auto& request : cloud.requests())
    EXPECT_EQ((request.target + request.body).find("00000-00000-000-000"), std::string::npos) << request.target;
}

// Another device at the address: the write is refused by the serial-number check, nothing is
// written into it.
TEST_F(DeviceRoadTest, AnotherDeviceAtTheAddressFailsTheSerialNumberCheck) {
  addDevice(serialA());
  readToDeviceView();
  auto* view = deviceView();
  auto* parameters = openParameters();
  ASSERT_TRUE(parameters);
  type(input(parameters, "Set point"), "40");
  addDevice(serialB());
  titles.clear();
  click(parameters->writeButton());
  ASSERT_TRUE(processEventsUntil([&] { return !titles.empty() && titles.back() == "Error"; }, 20s));
  EXPECT_EQ(texts.back(), "Transfer is intended for " + serialA().representation() + ". Connect to the correct field device.");
  // The window's header names the failure, and the window may be closed again.
  auto* header = shown<ui_library::HalvexModalHeader>(&window, "modalHeader");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->title()->text(), "Error");
  EXPECT_TRUE(header->closeButton()->isVisible());
  EXPECT_EQ(deviceValue("SetPoint"), 2500.0);
  EXPECT_TRUE(view->cubit()->state().hasChanges()) << "the edit is kept for another try";
}

// The features panel: the show screen opens over the view and writes through the same flow; the
// configuration text is saved as a file; the reports of a device over USB are refused.
TEST_F(DeviceRoadTest, FeatureButtonsOpenTheShowScreenSaveTheConfigurationTextAndRefuseReportsOverUsb) {
  addDevice(serialA());
  readToDeviceView();
  auto* view = deviceView();
  auto* panel = shown<DeviceFeaturesWidget>(view);
  ASSERT_TRUE(panel);
  // Each tile leads with the icon its profile names, none with the glyph of an unnamed button.
  std::set<ui_library::Glyph> leading;
  for (auto* tile : panel->findChildren<QWidget*>(QRegularExpression("^featureTile\\d+$")))
    for (auto* icon : tile->findChildren<ui_library::HalvexIcon*>()) leading.insert(icon->icon());
  EXPECT_FALSE(leading.empty());
  EXPECT_FALSE(leading.count(ui_library::HalvexIcons::list));
  EXPECT_TRUE(leading.count(*ui_library::HalvexIcons::iconDataFromValue("lan")));
  // Live values keep coming: the panel stays the same widget all along.
  ASSERT_TRUE(processEventsUntil([&] { return view->cubit()->state().isLive; }, 5s));
  test::processEventsUntil([] { return false; }, 600ms);
  EXPECT_EQ(shown<DeviceFeaturesWidget>(view), panel);
  const auto model = *view->cubit()->state().profileUiModel->featuresWidgetUiModel;  // a copy: live values replace the state
  const auto button = [&](const std::string& name) {
    for (const auto& b : model.parameters())
      if (b.displayParameter.name == name) return b;
    throw std::out_of_range(name);
  };

  // Opened as a click opens it: the keyboard stays with the tile under the dialog.
  QApplication::setActiveWindow(&window);
  auto tiles = panel->findChildren<QWidget*>(QRegularExpression("^featureTile\\d+$"));
  ASSERT_FALSE(tiles.empty());
  tiles.front()->setFocus(Qt::MouseFocusReason);
  panel->press(button("NetworkSettings"));
  ASSERT_TRUE(processEventsUntil([&] { return shown<ShowScreenWidget>(&window) != nullptr; }, 5s));
  auto* screen = shown<ShowScreenWidget>(&window);
  EXPECT_EQ(screen->sectionCount(), 1);
  EXPECT_TRUE(view->isInputLocked()) << "the device view takes no input while the dialog is open";
  EXPECT_TRUE(view->cubit()->state().isWorkflowRunning);
  // Escape leaves it at once, where the keyboard is as it opened, without a click into it first.
  test::drainEvents();
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
  ASSERT_TRUE(processEventsUntil([&] { return !view->isInputLocked(); }, 5s)) << "Escape does not close the show screen";
  EXPECT_FALSE(view->cubit()->state().isWorkflowRunning);

  panel->press(button("SendConfiguration"));
  ASSERT_TRUE(processEventsUntil([&] { return !memoryFiles()->writes.empty(); }, 5s));
  const auto& saved = memoryFiles()->writes.front();
  const auto savedPath = std::filesystem::path(saved.path);
  EXPECT_EQ(savedPath.parent_path().filename(), "Configurations");
  EXPECT_EQ(savedPath.filename().string().rfind("ACT-Compact_24_" + serialA().representation() + "_", 0), 0u) << saved.path;
  EXPECT_TRUE(saved.text.find("Set point: 25.00 %") != std::string::npos) << saved.text;
  // A folder that takes no file: the user is told, and the warning closes with OK.
  memoryFiles()->failWrites = true;
  panel->press(button("SendConfiguration"));
  ASSERT_TRUE(processEventsUntil([&] { return shown<QWidget>(&window, "featureWarning") != nullptr; }, 5s))
      << "a configuration that could not be written says nothing";
  QStringList said;
  for (auto* text : shown<QWidget>(&window, "featureWarning")->findChildren<ui_library::StyledText*>()) said << text->text();
  EXPECT_TRUE(said.contains("Configuration not saved")) << said.join(" | ").toStdString();
  for (auto* b : shown<QWidget>(&window, "featureWarning")->findChildren<ui_library::HalvexButton*>())
    if (b->text() == "OK") click(b);
  ASSERT_TRUE(processEventsUntil([&] { return shown<QWidget>(&window, "featureWarning") == nullptr; }, 5s));
  EXPECT_FALSE(view->isInputLocked());
  memoryFiles()->failWrites = false;

  panel->press(button("ShowReports"));
  ASSERT_TRUE(processEventsUntil([&] { return shown<QWidget>(&window, "featureWarning") != nullptr; }, 5s));
  bool notSupported = false;
  for (auto* text : shown<QWidget>(&window, "featureWarning")->findChildren<ui_library::StyledText*>())
    notSupported = notSupported || text->text().contains("not supported over USB");
  EXPECT_TRUE(notSupported);
}

// The show screen writes over the bus: an address typed on it goes through the write flow's pages,
// the device holds it and the screen shows the value read back, without pending edits.
TEST_F(DeviceRoadTest, TheShowScreenWritesItsParameterAndShowsTheReadBackValue) {
  addDevice(serialA());
  readToDeviceView();
  auto* view = deviceView();
  auto* panel = shown<DeviceFeaturesWidget>(view);
  ASSERT_TRUE(panel);
  const auto model = *view->cubit()->state().profileUiModel->featuresWidgetUiModel;
  for (const auto& b : model.parameters())
    if (b.displayParameter.name == "NetworkSettings") panel->press(b);
  ASSERT_TRUE(processEventsUntil([&] { return shown<ShowScreenWidget>(&window) != nullptr; }, 5s));
  auto* screen = shown<ShowScreenWidget>(&window);
  auto* address = input(screen, "Module IP address");
  ASSERT_TRUE(address);
  type(address, "192.168.7.21");
  ASSERT_TRUE(view->cubit()->state().hasChanges());
  titles.clear();
  click(screen->writeButton());
  ASSERT_TRUE(processEventsUntil([&] { return !titles.empty(); }, 5s));
  EXPECT_EQ(titles.front(), "Writing");
  EXPECT_TRUE(screen->isWriting());
  ASSERT_TRUE(processEventsUntil([&] { return !screen->isWriting(); }, 20s));
  test::drainEvents();
  EXPECT_EQ(titles.back(), "Success");
  EXPECT_FALSE(view->cubit()->state().hasChanges());
  ASSERT_TRUE(input(screen, "Module IP address"));
  EXPECT_EQ(input(screen, "Module IP address")->valueText(), "192.168.7.21") << "the read-back value";
  EXPECT_EQ(deviceHolds("ModuleIpAddress"), DevicePropertyValue(StringPropertyValue{"192.168.7.21"}));
}

// Demo mode: a simulated device opens in the same device view, never live; its edits are never
// written; going back closes the view.
TEST_F(DeviceRoadTest, ADemoDeviceGoesThroughTheSameScreensWithoutWriting) {
  connectionType->setConnectionType(ConnectionType::simulation);
  const auto profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", kProfile);
  ASSERT_TRUE(profile);
  auto shared = std::make_shared<const DeviceProfile>(*profile);
  auto ui = runTask(UiProfileRepositoryImpl::deliveredOnly()->load(shared, kProfile));
  auto device = std::make_shared<SimulatedDevice>(shared, true, PhysicalChannel::nfc, ui);
  // The set point as a demo device with that value would show it.
  PropertyToValueMap values = device->configuration().propertyToValue();
  values.set(*shared->getDevicePropertyByName("SetPoint"), NumberPropertyValue{2500});
  openHome();
  home.pushNamed("/device_view", {std::shared_ptr<DeviceConnector>(), std::static_pointer_cast<HalvexDevice>(device),
                                  device->configuration().copyWithNewPropertyToValue(values)});
  ASSERT_TRUE(processEventsUntil([&] { return deviceView() != nullptr; }, 5s));
  auto* view = deviceView();
  EXPECT_FALSE(view->cubit()->state().isLive);
  EXPECT_TRUE(shown<DeviceFeaturesWidget>(view)) << "the same feature buttons";
  auto* parameters = openParameters();
  ASSERT_TRUE(parameters);
  for (const auto& p : view->cubit()->state().profileUiModel->displayParameters)
    if (p.displayParameter.name == "SetPoint") view->cubit()->onPropertyChanged(p.displayParameter, std::string("40"));
  test::drainEvents();
  ASSERT_TRUE(view->cubit()->state().hasChanges());
  click(parameters->writeButton());
  EXPECT_EQ(view->cubit()->state().deviceStateStatus, DeviceStateStatus::showDeviceParameters) << "nothing is written";
  EXPECT_TRUE(titles.empty());
  parameters->close();
  test::drainEvents();
  click(shown<QWidget>(view, "backButton"));
  test::drainEvents();
  EXPECT_EQ(home.routeNames(), std::vector<std::string>{"/"});
}

// The reports page of the home tab lists the cloud's reports and opens the downloaded PDF; a new
// commissioning report is made from the device view's values in the user's units.
TEST_F(DeviceRoadTest, TheReportsPageDownloadsAndCreatesReportsInTheCloud) {
  const auto info = signInAndReadDeviceA();
  cloud.addReport("C3D4E5F6SIC1", info.nfcId, "CALIBRATION", "cal-1");
  home.pushNamed("/show_reports", {deviceView()->cubit(), info, std::string("Reports")});
  ASSERT_TRUE(processEventsUntil([&] { return shown<DeviceReportsWidget>(&window) != nullptr; }, 5s));
  auto* reports = shown<DeviceReportsWidget>(&window);
  ASSERT_TRUE(processEventsUntil([&] { return reports->cubit()->state().reportsToDownload.has_value(); }, 10s));
  ASSERT_EQ(reports->cubit()->state().reportsToDownload->size(), 1u);
  runTask(reports->cubit()->onDownloadReport({report::ReportType::calibration, "cal-1"}));
  ASSERT_TRUE(processEventsUntil([&] { return !openedFiles->urls.empty(); }, 5s));
  EXPECT_TRUE(openedFiles->urls.front().ends_with("/cal-1.pdf")) << openedFiles->urls.front();
  EXPECT_TRUE(openedFiles->urls.front().starts_with("file://")) << openedFiles->urls.front();

  sources.unitSettings.add({{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}});
  test::drainEvents();
  const bool hadZone = qEnvironmentVariableIsSet("TZ");
  const QByteArray zone = qgetenv("TZ");
  qputenv("TZ", "Asia/Tokyo");
  runTask(reports->cubit()->onCreateCommissioningReport());
  if (hadZone) qputenv("TZ", zone);
  else qunsetenv("TZ");
  // The cloud lists the created report at once beside the calibration certificate.
  ASSERT_TRUE(processEventsUntil([&] { return reports->cubit()->state().reportsToDownload->size() == 2; }, 5s));
  const auto created = cloud.requests("POST", "/report/v1/reports/commissioning");
  ASSERT_EQ(created.size(), 1u);
  const auto body = created.front().json();
  EXPECT_EQ(body["timezone"], "Asia/Tokyo") << "the report is not made for the computer's time zone";
  EXPECT_EQ(body["data"]["NfcDevicePoweredState"], 2) << "a bus device is powered";
  EXPECT_EQ(body["units"]["Temperature"], "degreeFahrenheit");
  EXPECT_EQ(body["units"]["Pressure"], "pascal") << "the report's default where the user chose none";
  EXPECT_EQ(body["language"], "en");
  ASSERT_TRUE(processEventsUntil([&] { return openedFiles->urls.size() == 2; }, 5s));
}

// The cloud connection switched off in the settings while the reports page is open asks to enable
// it; "Cancel" leaves the page for the device view with the setting off.
TEST_F(DeviceRoadTest, SwitchingTheCloudConnectionOffOnTheReportsPageAsksToEnableItAndCancelLeavesThePage) {
  const auto info = signInAndReadDeviceA();
  home.pushNamed("/show_reports", {deviceView()->cubit(), info, std::string("Reports")});
  ASSERT_TRUE(processEventsUntil([&] { return shown<DeviceReportsWidget>(&window) != nullptr; }, 5s));
  QPointer<DeviceReportsWidget> reports = shown<DeviceReportsWidget>(&window);
  auto general = ioc::serviceLocator()->get<settings::GeneralSettingsServices>();
  runTask(general->setCloudConnectionEnabled(false));
  ASSERT_TRUE(processEventsUntil([&] { return reports && reports->cloudConnectionDialog(); }, 5s));
  ui_library::HalvexButton* cancel = nullptr;
  for (auto* button : reports->cloudConnectionDialog()->findChildren<ui_library::HalvexButton*>())
    if (button->options().text == "Cancel") cancel = button;
  click(cancel);
  EXPECT_EQ(home.routeNames(), (std::vector<std::string>{"/", "/device_view"}));
  test::drainEvents();
  EXPECT_FALSE(shown<DeviceReportsWidget>(&window));
  EXPECT_FALSE(shown<QWidget>(&window, "enableCloudConnectionDialog"));
  EXPECT_FALSE(runTask(general->getCloudConnectionEnabled()));
}

// The first widget of type T in the panel's workflow dialog (the view itself or inside it).
template <typename T>
T* inDialog(DeviceFeaturesWidget* panel) {
  QWidget* dialog = panel ? panel->dialog() : nullptr;
  if (!dialog) return nullptr;
  if (auto* view = dynamic_cast<T*>(dialog)) return view;
  for (auto* child : dialog->findChildren<QWidget*>())
    if (auto* view = dynamic_cast<T*>(child)) return view;
  return nullptr;
}

// A feature button of `action` as a UI profile would give it.
ButtonPropertyUiModel featureButton(ButtonAction action, const std::string& name) {
  ButtonPropertyUiModel button;
  button.kind = WidgetType::button;
  button.buttonAction = action;
  button.displayParameter.name = name;
  button.displayParameter.displayType = DisplayType::buttonType;
  button.displayTitle = TranslatedString::simple(name);
  return button;
}

// The feature buttons over the device view as the program wires them: every action opens its own
// workflow in the panel's dialog, working on the device the view shows.
class FeatureWorkflowRoadTest : public DeviceRoadTest {
protected:
  void SetUp() override {
    DeviceRoadTest::SetUp();
    registerDeliveredWorkflowViews();
    workflows::setWriteFlowFactory(workflows::deviceWriteFlowFactory(environment().flows));
  }
  void TearDown() override {
    workflows::setWriteFlowFactory(nullptr);
    DeviceRoadTest::TearDown();
  }
  // The device on the bus read into the device view, the feature panel shown.
  DeviceFeaturesWidget* readPanel() {
    addDevice(serialA());
    readToDeviceView();
    auto* view = deviceView();
    return view ? shown<DeviceFeaturesWidget>(view) : nullptr;
  }
  // Presses the button and waits for its checks and its dialog or warning.
  void pressAndWait(DeviceFeaturesWidget* panel, const ButtonPropertyUiModel& button) {
    panel->press(button);
    processEventsUntil([&] { return panel->dialog() || shown<QWidget>(&window, "featureWarning"); }, 5s);
  }
  QString warningText() {
    QString all;
    if (auto* warning = shown<QWidget>(&window, "featureWarning"))
      for (auto* text : warning->findChildren<ui_library::StyledText*>()) all += text->text() + "\n";
    return all;
  }
  // A demo heat meter with the identity an NFC read gives it, in the device view.
  DeviceFeaturesWidget* openIdentifiedMeter() {
    constexpr const char* kMeter = "PROFILE_DDV_03_000210";
    connectionType->setConnectionType(ConnectionType::simulation);
    const auto profile = simulation::loadProfileFile(HALVEX_SOURCE_DIR "/assets/profiles/device_profiles", kMeter);
    if (!profile) return nullptr;
    auto shared = std::make_shared<const DeviceProfile>(*profile);
    auto ui = runTask(UiProfileRepositoryImpl::deliveredOnly()->load(shared, kMeter));
    auto device = std::make_shared<SimulatedDevice>(shared, true, PhysicalChannel::nfc, ui);
    const auto& m = *device->metadata();
    auto identified = std::make_shared<DeviceMetadata>(m.deviceType(), m.serialNumber(), m.isPowered(), DeviceProfileOrigin::assets,
                                                       m.deviceVersion(), m.firmwareVersion(), "04A1B2C3D4E5F6", "SIC4711");
    const auto& read = device->configuration();
    // The report fields live only in the program: a read gives them empty.
    auto values = read.propertyToValue();
    for (const char* local : {"CommissionerFirstName", "InstallationLocationStreet"})
      if (auto property = read.deviceProfile()->getDevicePropertyByName(local)) values.set(*property, StringPropertyValue{""});
    DeviceConfiguration configuration(identified, read.deviceProfile(), read.physicalChannel(), values);
    openHome();
    home.pushNamed("/device_view", {std::shared_ptr<DeviceConnector>(), std::static_pointer_cast<HalvexDevice>(device),
                                    configuration});
    if (!processEventsUntil([&] { return deviceView() != nullptr; }, 5s)) return nullptr;
    return shown<DeviceFeaturesWidget>(deviceView());
  }
};

struct OpenedWorkflow {
  const char* name;
  ButtonAction action;
  // True when the dialog holds the action's workflow and it has started on the shown device.
  std::function<bool(DeviceFeaturesWidget*)> started;
};

class FeatureButtonOpensItsWorkflow : public FeatureWorkflowRoadTest, public ::testing::WithParamInterface<OpenedWorkflow> {};

TEST_P(FeatureButtonOpensItsWorkflow, InTheDialogOverTheDeviceView) {
  auto* panel = readPanel();
  ASSERT_TRUE(panel);
  auto* view = deviceView();
  pressAndWait(panel, featureButton(GetParam().action, GetParam().name));
  ASSERT_TRUE(panel->dialog()) << warningText().toStdString();
  EXPECT_TRUE(processEventsUntil([&] { return GetParam().started(panel); }, 10s));
  EXPECT_FALSE(panel->isAncestorOf(panel->dialog())) << "the dialog covers the window, not the panel";
  EXPECT_TRUE(view->cubit()->state().isWorkflowRunning) << "no live values while the workflow runs";
  EXPECT_TRUE(view->isInputLocked());
}

INSTANTIATE_TEST_SUITE_P(
    DeviceRoad, FeatureButtonOpensItsWorkflow,
    ::testing::Values(
        // Sampling reads the shown device over the view's own connection.
        OpenedWorkflow{"LiveTrend", ButtonAction::liveTrend,
                       [](DeviceFeaturesWidget* p) {
                         auto* trend = inDialog<workflows::LiveTrendWidget>(p);
                         return trend && trend->frame()->isDialog() && trend->cubit().state().initialUiModel.has_value();
                       }},
        OpenedWorkflow{"CopyConfiguration", ButtonAction::simpleCommissioning,
                       [](DeviceFeaturesWidget* p) {
                         auto* copy = inDialog<copy_paste::CopyPasteConfigurationView>(p);
                         return copy && copy->screen() && inDialog<workflows::WorkflowFrame>(p)->isDialog();
                       }},
        OpenedWorkflow{"TrivexCommissioning", ButtonAction::trivexCommissioning,
                       [](DeviceFeaturesWidget* p) {
                         auto* trivex = inDialog<trivex::TrivexCommissioningView>(p);
                         return trivex && trivex->screen() != nullptr;
                       }},
        OpenedWorkflow{"AngleCorrection", ButtonAction::angleCorrection,
                       [](DeviceFeaturesWidget* p) {
                         auto* angle = inDialog<workflows::AngleCorrectionActionModal>(p);
                         return angle && angle->cubit().state().kind == workflows::AngleCorrectionActionState::Kind::fileUpload;
                       }}),
    [](const ::testing::TestParamInfo<OpenedWorkflow>& info) { return std::string(info.param.name); });

// The workflows that need the device's cloud identity and a signed-in user: a demo heat meter
// with the identity an NFC read gives it.
class CloudFeatureButtonOpensItsWorkflow : public FeatureWorkflowRoadTest,
                                           public ::testing::WithParamInterface<OpenedWorkflow> {};

TEST_P(CloudFeatureButtonOpensItsWorkflow, WithTheDevicesIdentityAndTheUser) {
  signIn();
  auto* panel = openIdentifiedMeter();
  ASSERT_TRUE(panel);
  pressAndWait(panel, featureButton(GetParam().action, GetParam().name));
  ASSERT_TRUE(panel->dialog()) << warningText().toStdString();
  EXPECT_TRUE(processEventsUntil([&] { return GetParam().started(panel); }, 10s));
  EXPECT_TRUE(inDialog<workflows::WorkflowFrame>(panel)->isDialog());
}

INSTANTIATE_TEST_SUITE_P(
    DeviceRoad, CloudFeatureButtonOpensItsWorkflow,
    ::testing::Values(OpenedWorkflow{"MidActivation", ButtonAction::startMidActivation,
                                     [](DeviceFeaturesWidget* p) {
                                       // The meter's own values make the parameter screen's cards.
                                       auto* mid = inDialog<mid::MidActivationView>(p);
                                       if (!mid || !mid->screen()) return false;
                                       const auto& model = mid->cubit()->state().parameters.profileUiModel;
                                       return model && model->midActivationUiModel &&
                                              !model->midActivationUiModel->configureSections.empty();
                                     }},
                      // The form follows once the reports folder is known.
                      OpenedWorkflow{"MidReport", ButtonAction::startMidReport,
                                     [](DeviceFeaturesWidget* p) {
                                       auto* report = inDialog<mid::MidReportView>(p);
                                       return report && report->screen() != nullptr;
                                     }},
                      // The device's record is asked of the cloud as the view opens.
                      OpenedWorkflow{"DigitalOwnership", ButtonAction::digitalOwnership,
                                     [](DeviceFeaturesWidget* p) {
                                       auto* ownership = inDialog<ownership::ManageDigitalOwnershipView>(p);
                                       return ownership && ownership->screen() != nullptr;
                                     }}),
    [](const ::testing::TestParamInfo<OpenedWorkflow>& info) { return std::string(info.param.name); });

// The ownership form's long texts have room: its dialog grows to 720 wide while the form shows,
// and is the workflow dialog's 480 again after it.
TEST_F(FeatureWorkflowRoadTest, TheOwnershipDialogIsWiderWhileTheFormShows) {
  signIn();
  auto* panel = openIdentifiedMeter();
  ASSERT_TRUE(panel);
  pressAndWait(panel, featureButton(ButtonAction::digitalOwnership, "DigitalOwnership"));
  auto* view = inDialog<ownership::ManageDigitalOwnershipView>(panel);
  ASSERT_TRUE(view);
  const auto cubit = view->cubit();
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().form.device.has_value(); }, 10s));
  const auto dialogWidth = [&] { return inDialog<workflows::WorkflowFrame>(panel)->modal()->layout()->width(); };
  EXPECT_TRUE(processEventsUntil([&] { return dialogWidth() == 720; }, 2s)) << dialogWidth();
  cubit->onClaimTransferChanged(ownership::ClaimTransfer::claim);
  runTask(cubit->onContinue());
  ASSERT_NE(cubit->state().screen, ownership::OwnershipScreen::transfer);
  EXPECT_TRUE(processEventsUntil([&] { return dialogWidth() == 480; }, 2s)) << dialogWidth();
}

// Device A of a two-device commissioning is written by the device view's own write flow inside the
// dialog, on the bus: the presets reach the device, the device view takes the written values and
// device B's screen follows.
TEST_F(FeatureWorkflowRoadTest, TrivexWritesDeviceAThroughTheDeviceViewsWriteFlow) {
  auto* panel = readPanel();
  ASSERT_TRUE(panel);
  pressAndWait(panel, featureButton(ButtonAction::trivexCommissioning, "TrivexCommissioning"));
  auto* view = inDialog<trivex::TrivexCommissioningView>(panel);
  ASSERT_TRUE(view);
  const auto cubit = view->cubit();
  const auto& root = cubit->state().selections;
  ASSERT_EQ(root.size(), 1u);
  const auto twin = root[0].applications.at(1);
  ASSERT_TRUE(twin.nextSelection);
  cubit->onNextSelection(*twin.nextSelection, twin.name);
  const auto card = cubit->state().selections.at(0);
  const auto* workflow = cubit->workflowOf(card.applications.at(0));
  ASSERT_TRUE(workflow);
  cubit->showDeviceAEditParameterScreen(workflow->id, card.applications.at(0).name, card.sectionTitle.en, false);
  ASSERT_EQ(cubit->state().screen, trivex::TrivexScreen::edit);
  const auto controlMode = *deviceView()->cubit()->state().device->deviceProfile()->getDevicePropertyByName("ControlMode");
  const auto preset = cubit->state().changes.get(controlMode);
  ASSERT_TRUE(preset);
  const double presetValue = std::get<NumberPropertyValue>(*preset).value;
  ASSERT_NE(deviceValue("ControlMode"), presetValue) << "the preset changes the device";

  cubit->onWriteButton(std::nullopt);
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().screen == trivex::TrivexScreen::edit; }, 20s))
      << "the write ends on device B's screen";
  EXPECT_EQ(cubit->state().deviceIndex, 1);
  const auto toastSays = [this](const QString& text) {
    for (auto* shownText : window.findChildren<ui_library::StyledText*>())
      if (shownText->isVisible() && shownText->text() == text) return true;
    return false;
  };
  EXPECT_TRUE(processEventsUntil([&] { return toastSays("Device A commissioning successful"); }, 5s))
      << "device A's success is told in a toast";
  EXPECT_TRUE(toastSays("Please continue with Device B"));
  EXPECT_EQ(deviceValue("ControlMode"), presetValue);
  const auto shownValue = deviceView()->cubit()->state().currentDeviceConfiguration.getValue(controlMode);
  EXPECT_EQ(shownValue, DevicePropertyValue(NumberPropertyValue{presetValue})) << "the device view shows what was written";
}

// A workflow that cannot be built for the device (its profile lacks what the workflow needs)
// ends the button's run with the general warning: the device view must not stay locked.
TEST_F(FeatureWorkflowRoadTest, AWorkflowThatCannotBeBuiltEndsWithTheGeneralWarning) {
  registerFeatureWorkflowView(ButtonAction::rs485, [](const FeatureWorkflowRequest&) -> QWidget* {
    throw std::runtime_error("label not found");
  });
  auto* panel = readPanel();
  ASSERT_TRUE(panel);
  pressAndWait(panel, featureButton(ButtonAction::rs485, "Rs485"));
  EXPECT_FALSE(panel->dialog());
  const QString text = warningText();
  EXPECT_TRUE(text.contains("Something went wrong")) << text.toStdString();
  EXPECT_FALSE(deviceView()->cubit()->state().isWorkflowRunning);
  ui_library::HalvexButton* ok = nullptr;
  for (auto* button : shown<QWidget>(&window, "featureWarning")->findChildren<ui_library::HalvexButton*>())
    if (button->options().text == "OK") ok = button;
  ASSERT_TRUE(ok);
  click(ok);
  EXPECT_FALSE(panel->cubit()->state().currentButton) << "the run has ended";
  EXPECT_TRUE(processEventsUntil([&] { return !deviceView()->isInputLocked(); }, 2s));
  // The panel works again: another button opens its workflow.
  pressAndWait(panel, featureButton(ButtonAction::liveTrend, "LiveTrend"));
  EXPECT_TRUE(panel->dialog());
}

// A workflow dialog needs a window of at least 769 x 769: asked for while it is open, the main
// screen's least size of 360 x 200 given back once it has closed.
TEST_F(FeatureWorkflowRoadTest, AWorkflowDialogAsksForAWindowItFitsInUntilItCloses) {
  std::function<void()> closeDialog;
  registerFeatureWorkflowView(ButtonAction::rs485, [&closeDialog](const FeatureWorkflowRequest& request) -> QWidget* {
    closeDialog = request.close;
    return new QLabel("workflow");
  });
  auto* panel = readPanel();
  ASSERT_TRUE(panel);
  window.resize(700, 600);
  test::drainEvents();
  EXPECT_TRUE(recordedWindow()->minimumSizes.empty());
  pressAndWait(panel, featureButton(ButtonAction::rs485, "Rs485"));
  ASSERT_TRUE(panel->dialog());
  using Sizes = std::vector<std::pair<int, int>>;
  EXPECT_EQ(recordedWindow()->minimumSizes, (Sizes{{769, 769}}));
  ASSERT_TRUE(closeDialog);
  closeDialog();
  test::drainEvents();
  EXPECT_FALSE(panel->dialog());
  EXPECT_EQ(recordedWindow()->minimumSizes, (Sizes{{769, 769}, {360, 200}}));
}

// A restart leaves the device view only through Finish: closing on the warning, after a paused
// write and after a failed one closes the dialog and tells where the user was; the device view
// stays on its open gateway. Finish after the written restart goes home.
TEST_F(FeatureWorkflowRoadTest, ARestartGoesHomeOnlyFromFinish) {
  rig.addDeviceOf("PROFILE_DDV_01_000002", "VAV-Compact", serialA());
  openGatewayWithDevice();
  connectionType->setConnectionType(ConnectionType::usb);
  openHome();
  home.pushNamed("/read_device");
  ASSERT_TRUE(processEventsUntil([&] { return deviceView() && shown<DeviceFeaturesWidget>(deviceView()); }, 20s));
  auto* panel = shown<DeviceFeaturesWidget>(deviceView());
  const auto connector = rig.handler->deviceConnector();
  ASSERT_TRUE(connector);
  const auto restart = featureButton(ButtonAction::restartDevice, "RestartDevice");
  const auto open = [&] {
    pressAndWait(panel, restart);
    return inDialog<workflows::ResetRestartDeviceWidget>(panel);
  };
  const auto closeAndStay = [&](const char* step) {
    auto* frame = inDialog<workflows::WorkflowFrame>(panel);
    ASSERT_TRUE(frame && frame->closeButton() && frame->closeButton()->isVisible()) << step << ": closing is offered";
    click(frame->closeButton());
    EXPECT_TRUE(processEventsUntil([&] { return !panel->dialog(); }, 5s)) << step;
    test::drainEvents();
    EXPECT_EQ(home.routeNames(), (std::vector<std::string>{"/", "/device_view"})) << step << ": the device view stays";
    EXPECT_EQ(rig.handler->deviceConnector(), connector) << step << ": with its gateway";
    EXPECT_TRUE(processEventsUntil([&] { return !deviceView()->isInputLocked(); }, 5s)) << step;
  };

  ASSERT_TRUE(open());
  closeAndStay("warning screen");

  const struct {
    const char* step;
    std::exception_ptr failure;
    bool paused;
  } writes[] = {{"paused write", std::make_exception_ptr(usb::UserCanceledCommunicationException()), true},
                {"failed write", std::make_exception_ptr(GeneralDeviceCommunicationException("no answer")), false}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.step);
    trouble->writeFailure = w.failure;
    auto* view = open();
    ASSERT_TRUE(view);
    click(shown<QWidget>(view, "continue"));
    ASSERT_TRUE(processEventsUntil([&] { return view->cubit().state().writingPaused || view->cubit().state().writingError; }, 10s));
    EXPECT_EQ(view->cubit().state().writingPaused, w.paused);
    closeAndStay(w.step);
  }
  // The log-search events queued so far, as "<event id>:<context>".
  const auto queuedEvents = sql<std::vector<std::string>>([](data_access::SqlDatabase& db) {
    std::vector<std::string> events;
    for (const auto& row : db.query("SELECT event_json_string AS e FROM log_search_job ORDER BY id")) {
      const auto event = nlohmann::json::parse(row.text("e"));
      if (event.value("eventId", std::string()).find("CANCELLED") == std::string::npos) continue;
      events.push_back(event.value("eventId", std::string()) + ":" +
                       (event["context"].is_string() ? event["context"].get<std::string>() : std::string()));
    }
    std::sort(events.begin(), events.end());  // queued as each submission gets there
    return events;
  });
  EXPECT_EQ(queuedEvents, (std::vector<std::string>{"RESTART_DEVICE_CANCELLED:WARNING_SCREEN",
                                                    "RESTART_DEVICE_CANCELLED:WRITE_ERROR",
                                                    "RESTART_DEVICE_CANCELLED:WRITE_PAUSED"}));

  trouble->writeFailure = nullptr;
  auto* view = open();
  ASSERT_TRUE(view);
  click(shown<QWidget>(view, "continue"));
  QWidget* finish = nullptr;
  ASSERT_TRUE(processEventsUntil([&] { return panel->dialog() && (finish = shown<QWidget>(panel->dialog(), "finish")); }, 10s));
  click(finish);
  EXPECT_TRUE(processEventsUntil([&] { return home.routeNames() == std::vector<std::string>{"/"}; }, 5s))
      << "Finish returns home";
}

struct WindowCase {
  const char* name;
  ButtonAction action;
  QSize window;
  bool opens;
};

class CalibrationActionWindowSize : public FeatureWorkflowRoadTest, public ::testing::WithParamInterface<WindowCase> {};

// The calibration actions need a window content area of 1280 x 649; below it the panel says how
// large the window must be instead of opening the modal, and OK ends the button's run.
TEST_P(CalibrationActionWindowSize, RefusesWindowsBelowTheMinimum) {
  const auto& c = GetParam();
  auto* panel = readPanel();
  ASSERT_TRUE(panel);
  window.resize(c.window);
  test::drainEvents();
  pressAndWait(panel, featureButton(c.action, c.name));
  if (c.opens) {
    EXPECT_TRUE(panel->dialog());
    EXPECT_FALSE(shown<QWidget>(&window, "featureWarning"));
    return;
  }
  EXPECT_FALSE(panel->dialog());
  const QString text = warningText();
  EXPECT_TRUE(text.contains("Screen size too small")) << text.toStdString();
  // The window size that gives the least content area: the window's frame comes on top.
  const QSize frame = window.frameGeometry().size() - window.geometry().size();
  EXPECT_TRUE(text.contains(QString("resize the screen to at least %1 by %2.").arg(1280 + frame.width()).arg(649 + frame.height())))
      << text.toStdString();
  EXPECT_FALSE(deviceView()->cubit()->state().isWorkflowRunning);
  EXPECT_TRUE(panel->cubit()->state().currentButton) << "the run waits for the answer";
  ui_library::HalvexButton* ok = nullptr;
  for (auto* button : shown<QWidget>(&window, "featureWarning")->findChildren<ui_library::HalvexButton*>())
    if (button->options().text == "OK") ok = button;
  click(ok);
  EXPECT_FALSE(panel->cubit()->state().currentButton);
  EXPECT_FALSE(shown<QWidget>(&window, "featureWarning"));
}

INSTANTIATE_TEST_SUITE_P(
    DeviceRoad, CalibrationActionWindowSize,
    ::testing::Values(WindowCase{"AngleCorrectionOnePixelTooNarrow", ButtonAction::angleCorrection, QSize(1279, 900), false},
                      WindowCase{"AngleCorrectionOnePixelTooLow", ButtonAction::angleCorrection, QSize(1300, 648), false},
                      WindowCase{"AngleCorrectionAtTheMinimum", ButtonAction::angleCorrection, QSize(1280, 649), true},
                      WindowCase{"VavCalibrationOnePixelTooNarrow", ButtonAction::activeCalibration, QSize(1279, 900), false},
                      WindowCase{"VavCalibrationOnePixelTooLow", ButtonAction::activeCalibration, QSize(1300, 648), false}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// Closing a workflow dialog with edits asks before they are thrown away: "No" keeps the dialog,
// "Yes" closes it. The parameter's `started` makes the edit.
class ClosingAChangedWorkflow : public CloudFeatureButtonOpensItsWorkflow {
protected:
  bool onTheMeter() const {
    return GetParam().action == ButtonAction::startMidReport || GetParam().action == ButtonAction::startMidActivation;
  }
  DeviceFeaturesWidget* open(DeviceFeaturesWidget* panel) {
    if (!panel) {
      if (onTheMeter()) signIn();
      panel = onTheMeter() ? openIdentifiedMeter() : readPanel();
    }
    if (!panel) return nullptr;
    pressAndWait(panel, featureButton(GetParam().action, GetParam().name));
    processEventsUntil([&] { return inDialog<workflows::WorkflowFrame>(panel) != nullptr; }, 10s);
    return panel;
  }
  void pressClose(DeviceFeaturesWidget* panel) {
    auto* frame = inDialog<workflows::WorkflowFrame>(panel);
    ASSERT_TRUE(frame && frame->closeButton());
    click(frame->closeButton());
  }
  // The back arrow in the footer of the shown screen.
  void pressBack(DeviceFeaturesWidget* panel) {
    ui_library::HalvexButton* back = nullptr;
    if (auto* frame = inDialog<workflows::WorkflowFrame>(panel))
      for (auto* footer : frame->findChildren<ui_library::HalvexModalFooter*>())
        if (footer->isVisible() && footer->backButton() && footer->backButton()->isVisible()) back = footer->backButton();
    ASSERT_TRUE(back) << "the screen offers back";
    click(back);
  }
  QWidget* question() {
    for (auto* w : window.findChildren<QWidget*>("confirmationDialog"))
      if (w->isVisible()) return w;
    return nullptr;
  }
};

// The Trivex dialog's state holder on device A's edit screen of the first application.
std::shared_ptr<trivex::TrivexCommissioningCubit> trivexOnDeviceA(DeviceFeaturesWidget* p, bool configureAll) {
  auto* view = inDialog<trivex::TrivexCommissioningView>(p);
  if (!view) return nullptr;
  const auto& cubit = view->cubit();
  const auto card = cubit->state().selections.at(0);
  const auto* workflow = cubit->workflowOf(card.applications.at(0));
  if (!workflow) return nullptr;
  cubit->showDeviceAEditParameterScreen(workflow->id, card.applications.at(0).name, card.sectionTitle.en, configureAll);
  return cubit;
}

TEST_P(ClosingAChangedWorkflow, AsksBeforeTheEditsAreThrownAway) {
  auto* panel = open(nullptr);
  ASSERT_TRUE(panel && panel->dialog()) << warningText().toStdString();
  const bool asksWithoutEdits = std::string(GetParam().name) == "TrivexDeviceB";
  ASSERT_TRUE(processEventsUntil([&] { return GetParam().started(panel); }, 10s)) << "the edit";
  pressClose(panel);
  auto* asked = question();
  ASSERT_TRUE(asked) << "closing with edits asks first";
  QString all;
  for (auto* text : asked->findChildren<ui_library::StyledText*>()) all += text->text() + "\n";
  EXPECT_TRUE(all.contains(asksWithoutEdits ? "not yet configured all the necessary devices" : "All unwritten changes will be lost"))
      << all.toStdString();
  click(asked->findChild<QWidget*>("dialogDecline"));
  test::drainEvents();
  EXPECT_TRUE(panel->dialog()) << "No keeps the workflow";
  pressClose(panel);
  ASSERT_TRUE(question());
  click(question()->findChild<QWidget*>("dialogConfirm"));
  EXPECT_TRUE(processEventsUntil([&] { return !panel->dialog(); }, 5s)) << "Yes closes it";
}

// Back asks the same question; "Yes" goes back: from the copy's select screen out of the workflow,
// from Trivex device A's screen to the application's choice. Device B's first screen offers no back.
TEST_P(ClosingAChangedWorkflow, GoingBackAsksToo) {
  const std::string name = GetParam().name;
  if (name == "TrivexDeviceB" || onTheMeter()) GTEST_SKIP() << "no back with edits here";
  auto* panel = open(nullptr);
  ASSERT_TRUE(panel && panel->dialog()) << warningText().toStdString();
  ASSERT_TRUE(processEventsUntil([&] { return GetParam().started(panel); }, 10s)) << "the edit";
  test::drainEvents();
  ASSERT_NO_FATAL_FAILURE(pressBack(panel));
  ASSERT_TRUE(question()) << "back with edits asks first";
  click(question()->findChild<QWidget*>("dialogDecline"));
  test::drainEvents();
  ASSERT_TRUE(panel->dialog()) << "No keeps the workflow";
  if (auto* copy = inDialog<copy_paste::CopyPasteConfigurationView>(panel)) {
    EXPECT_TRUE(copy->cubit()->state().hasUnsavedChanges()) << "and the choice";
  }
  if (auto* trivex = inDialog<trivex::TrivexCommissioningView>(panel)) {
    EXPECT_TRUE(trivex->cubit()->state().hasAdditionalDeviceConfigChanges()) << "and the edit";
  }
  ASSERT_NO_FATAL_FAILURE(pressBack(panel));
  ASSERT_TRUE(question());
  click(question()->findChild<QWidget*>("dialogConfirm"));
  if (name == "CopyConfiguration") {
    EXPECT_TRUE(processEventsUntil([&] { return !panel->dialog(); }, 5s)) << "Yes leaves the copy";
    return;
  }
  auto* view = inDialog<trivex::TrivexCommissioningView>(panel);
  ASSERT_TRUE(view) << "Yes stays in the workflow";
  EXPECT_EQ(view->cubit()->state().screen, trivex::TrivexScreen::selection);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceRoad, ClosingAChangedWorkflow,
    ::testing::Values(
        OpenedWorkflow{"CopyConfiguration", ButtonAction::simpleCommissioning,
                       [](DeviceFeaturesWidget* p) {
                         auto* view = inDialog<copy_paste::CopyPasteConfigurationView>(p);
                         if (!view || !view->cubit()->state().device.sections) return false;
                         for (const auto& section : *view->cubit()->state().device.sections)
                           for (const auto& parameter : section.parameters) {
                             view->cubit()->onSelectionChanged(parameter.displayParameter, true);
                             if (view->cubit()->state().hasUnsavedChanges()) return true;
                           }
                         return false;
                       }},
        OpenedWorkflow{"TrivexDeviceA", ButtonAction::trivexCommissioning,
                       [](DeviceFeaturesWidget* p) {
                         auto cubit = trivexOnDeviceA(p, true);
                         if (!cubit) return false;
                         for (const auto& section : cubit->state().profileUiModel->dataWidgetUiModel.sections)
                           for (const auto& parameter : section.parameters)
                             if (parameter.editable && parameter.kind == WidgetType::text) {
                               cubit->onPropertyChanged(parameter.displayParameter, "Hall 7");
                               return cubit->state().hasAdditionalDeviceConfigChanges();
                             }
                         return false;
                       }},
        OpenedWorkflow{"TrivexDeviceB", ButtonAction::trivexCommissioning,
                       [](DeviceFeaturesWidget* p) {
                         auto cubit = trivexOnDeviceA(p, false);
                         if (!cubit) return false;
                         const auto& a = cubit->state();
                         cubit->showDeviceBEditScreen(a.workflowId, a.title, "B", a.device, *a.configuration, false, true);
                         return cubit->state().deviceIndex == 1;
                       }},
        // Any value of the configuration screen that differs from the meter's is an edit.
        OpenedWorkflow{"MidActivation", ButtonAction::startMidActivation,
                       [](DeviceFeaturesWidget* p) {
                         auto* view = inDialog<mid::MidActivationView>(p);
                         if (!view) return false;
                         const auto& cubit = view->cubit();
                         const auto model = cubit->state().parameters.profileUiModel;
                         if (!model || !model->midActivationUiModel) return false;
                         for (const auto& section : model->midActivationUiModel->configureSections)
                           for (const auto& parameter : section.parameters)
                             for (const char* value : {"Erika Muster", "7", "1"}) {
                               if (!parameter.editable) break;
                               cubit->onPropertyChanged(parameter.displayParameter, value);
                               if (cubit->hasUnsavedChanges()) return true;
                             }
                         return false;
                       }},
        OpenedWorkflow{"MidReport", ButtonAction::startMidReport,
                       [](DeviceFeaturesWidget* p) {
                         auto* view = inDialog<mid::MidReportView>(p);
                         if (!view) return false;
                         const auto& cubit = view->cubit();
                         const auto& model = cubit->state().device.profileUiModel;
                         if (!model || !model->midReportUiModel) return false;
                         runTask(cubit->onTemplateSelected(model->midReportUiModel->templates.at(0)));
                         for (const auto& section : cubit->contentDefinition()->informationSections)
                           for (const auto& parameter : section.parameters) {
                             cubit->onPropertyChanged(parameter.displayParameter, "Erika Muster");
                             if (cubit->hasUnsavedChanges()) return true;
                           }
                         return false;
                       }}),
    [](const ::testing::TestParamInfo<OpenedWorkflow>& info) { return std::string(info.param.name); });

// The user's air-flow unit: the workflows' cards show the actuator's maximum air flow in it and
// take what is typed in it; the device is written the shown number in the profile's m³/h.
struct AirflowUnit {
  const char* name;
  units::Unit unit;
};

class WorkflowCardsInTheUsersUnit : public FeatureWorkflowRoadTest, public ::testing::WithParamInterface<AirflowUnit> {
protected:
  static constexpr double kHeld = 1000;  // m³/h
  static constexpr const char* kAirflow = "Maximum air flow";

  DeviceFeaturesWidget* readActuator() {
    sources.unitSettings.add({{units::UnitCategory::airFlow, GetParam().unit}});
    rig.addDevice(serialA(), {{"SetPoint", NumberPropertyValue{2500}}, {"AirflowMax", NumberPropertyValue{kHeld}}});
    readToDeviceView();
    auto* view = deviceView();
    return view ? shown<DeviceFeaturesWidget>(view) : nullptr;
  }
  double inUsersUnit(double perHour) const {
    return units::convert(units::Unit::m3PerHour, GetParam().unit, units::Decimal::fromDouble(perHour)).toDouble();
  }
  // The number the card's field shows, after checking that it is in the user's unit, with its
  // symbol; none without the field.
  std::optional<double> shownNumber(QWidget* root) {
    test::drainEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the screen before an edit goes
    auto* field = input(root, kAirflow);
    if (!field) {
      ADD_FAILURE() << "no field \"" << kAirflow << "\"";
      return std::nullopt;
    }
    const QString text = field->valueText();
    EXPECT_TRUE(text.endsWith(" " + QString::fromStdString(units::unitSymbol(GetParam().unit)))) << text.toStdString();
    bool ok = false;
    const double number = QString(text.section(' ', 0, 0)).remove(',').toDouble(&ok);
    if (!ok) ADD_FAILURE() << text.toStdString();
    return ok ? std::optional(number) : std::nullopt;
  }
  // The card shows `perHour` in the user's unit, to the last digit shown.
  void expectShown(QWidget* root, double perHour) {
    const auto number = shownNumber(root);
    ASSERT_TRUE(number);
    EXPECT_NEAR(*number, inUsersUnit(perHour), 0.01);
  }
  const DeviceProperty& airflow() {
    airflow_ = *deviceView()->cubit()->state().device->deviceProfile()->getDevicePropertyByName("AirflowMax");
    return *airflow_;
  }
  std::optional<DeviceProperty> airflow_;
};

TEST_P(WorkflowCardsInTheUsersUnit, TrivexWritesTheNumberTheCardShowed) {
  auto* panel = readActuator();
  ASSERT_TRUE(panel);
  pressAndWait(panel, featureButton(ButtonAction::trivexCommissioning, "TrivexCommissioning"));
  const auto cubit = trivexOnDeviceA(panel, false);  // the single damper: one device
  ASSERT_TRUE(cubit);
  test::drainEvents();
  auto* view = inDialog<trivex::TrivexCommissioningView>(panel);
  ASSERT_TRUE(view);
  expectShown(view, kHeld);
  type(input(view, kAirflow), "300");
  const auto shown = shownNumber(view);
  ASSERT_TRUE(shown);
  EXPECT_NEAR(*shown, 300, 0.5) << "the typed number, as the profile's unit holds it";
  cubit->onWriteButton(std::nullopt);
  ASSERT_TRUE(processEventsUntil([&] { return cubit->state().screen == trivex::TrivexScreen::completed; }, 20s))
      << "the write does not complete";
  ASSERT_TRUE(deviceValue("AirflowMax"));
  EXPECT_NEAR(inUsersUnit(*deviceValue("AirflowMax")), *shown, 0.01) << "the device holds what the card showed";
}

TEST_P(WorkflowCardsInTheUsersUnit, CopyPasteTakesTheNumberTheCardShows) {
  auto* panel = readActuator();
  ASSERT_TRUE(panel);
  pressAndWait(panel, featureButton(ButtonAction::simpleCommissioning, "CopyConfiguration"));
  copy_paste::CopyPasteConfigurationView* view = nullptr;
  ASSERT_TRUE(processEventsUntil([&] { return (view = inDialog<copy_paste::CopyPasteConfigurationView>(panel)) && view->screen(); }, 10s));
  const auto cubit = view->cubit();
  expectShown(view, kHeld);
  type(input(view, kAirflow), "300");
  const auto shown = shownNumber(view);
  ASSERT_TRUE(shown);
  EXPECT_NEAR(*shown, 300, 0.5) << "the typed number, as the profile's unit holds it";
  const auto changed = cubit->state().device.changes.get(airflow());
  ASSERT_TRUE(changed);
  EXPECT_NEAR(inUsersUnit(std::get<NumberPropertyValue>(*changed).value), *shown, 0.01);
  ASSERT_TRUE(cubit->state().device.isSelected("AirflowMax"));
  // The same number typed again selects the parameter again: the edit still names its data point.
  DisplayParameter parameter;
  for (const auto& section : *cubit->state().device.sections)
    for (const auto& p : section.parameters)
      if (p.displayParameter.name == "AirflowMax") parameter = p.displayParameter;
  cubit->onSelectionChanged(parameter, false);
  test::drainEvents();
  ASSERT_FALSE(cubit->state().device.isSelected("AirflowMax"));
  type(input(view, kAirflow), "300");
  EXPECT_TRUE(cubit->state().device.isSelected("AirflowMax"));
  cubit->onContinue();
  EXPECT_NEAR(*shownNumber(view), *shown, 0.01) << "the edit screen shows the same";
  // What the write flow is handed for every target.
  runTask(cubit->onWrite());
  ASSERT_EQ(cubit->state().screen, copy_paste::CopyPasteScreen::writing);
  const auto written = cubit->state().writeMap.get(airflow());
  ASSERT_TRUE(written);
  EXPECT_NEAR(inUsersUnit(std::get<NumberPropertyValue>(*written).value), *shown, 0.01);
}

INSTANTIATE_TEST_SUITE_P(DeviceRoad, WorkflowCardsInTheUsersUnit,
                         ::testing::Values(AirflowUnit{"LitresPerSecond", units::Unit::litersPerSecond},
                                           AirflowUnit{"CubicFeetPerMinute", units::Unit::cubicFeetPerMinute}),
                         [](const ::testing::TestParamInfo<AirflowUnit>& info) { return std::string(info.param.name); });

// The display parameter of that name among the sections; an empty one when none has it.
DisplayParameter parameterNamed(const std::vector<SectionUiModel>& sections, const std::string& name) {
  for (const auto& section : sections)
    for (const auto& p : section.parameters)
      if (p.displayParameter.name == name) return p.displayParameter;
  return {};
}

// A text cleared in Trivex's cards stays an edit: the device's name is written empty.
TEST_F(FeatureWorkflowRoadTest, ATextClearedInTrivexIsAnEmptyText) {
  auto* panel = readPanel();
  ASSERT_TRUE(panel);
  pressAndWait(panel, featureButton(ButtonAction::trivexCommissioning, "TrivexCommissioning"));
  const auto cubit = trivexOnDeviceA(panel, true);
  ASSERT_TRUE(cubit && cubit->state().profileUiModel);
  const auto name = parameterNamed(cubit->state().profileUiModel->dataWidgetUiModel.sections, "DeviceName");
  ASSERT_EQ(name.name, "DeviceName");
  const auto property = *deviceView()->cubit()->state().device->deviceProfile()->getDevicePropertyByName("DeviceName");
  cubit->onPropertyChanged(name, "Hall 3");
  ASSERT_EQ(cubit->state().changes.get(property), DevicePropertyValue(StringPropertyValue{"Hall 3"}));
  cubit->onPropertyChanged(name, "");
  EXPECT_EQ(cubit->state().changes.get(property), DevicePropertyValue(StringPropertyValue{""}));
}

// The MID report over the device view: a site typed can be cleared again, and the meter's values
// show in the user's units.
TEST_F(FeatureWorkflowRoadTest, TheMidReportShowsTheUsersUnitsAndTakesAClearedText) {
  sources.unitSettings.add({{units::UnitCategory::temperature, units::Unit::degreeFahrenheit}});
  signIn();
  auto* panel = openIdentifiedMeter();
  ASSERT_TRUE(panel);
  pressAndWait(panel, featureButton(ButtonAction::startMidReport, "MidReport"));
  mid::MidReportView* view = nullptr;
  ASSERT_TRUE(processEventsUntil([&] { return (view = inDialog<mid::MidReportView>(panel)) && view->screen(); }, 10s));
  const auto cubit = view->cubit();
  const auto& model = cubit->state().device.profileUiModel;
  ASSERT_TRUE(model && model->midReportUiModel);
  runTask(cubit->onTemplateSelected(model->midReportUiModel->templates.at(0)));
  const auto site = parameterNamed(cubit->contentDefinition()->informationSections, "InstallationLocationStreet");
  ASSERT_EQ(site.name, "InstallationLocationStreet");
  const auto property = *deviceView()->cubit()->state().device->deviceProfile()->getDevicePropertyByName(site.name);
  cubit->onPropertyChanged(site, "Plant room 2");
  ASSERT_EQ(cubit->state().device.changes.get(property), DevicePropertyValue(StringPropertyValue{"Plant room 2"}));
  cubit->onPropertyChanged(site, "");
  EXPECT_EQ(cubit->state().device.changes.get(property), DevicePropertyValue(StringPropertyValue{""}))
      << "the cleared site is what the report gets";

  runTask(cubit->onContinue());
  runTask(cubit->onContinue());
  ASSERT_EQ(cubit->state().screen, mid::MidReportScreen::additionalInformation);
  test::drainEvents();
  QStringList texts;
  for (auto* text : view->findChildren<ui_library::StyledText*>())
    if (text->isVisible()) texts << text->text();
  EXPECT_TRUE(texts.filter("°F").size() > 0) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.filter("°C").empty()) << texts.join(" | ").toStdString();
}

}  // namespace
}  // namespace halvex::ui
