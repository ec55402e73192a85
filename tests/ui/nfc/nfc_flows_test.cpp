// The read and write flows over NFC, through their status pages, against the simulated reader with
// tags of the delivered profiles (powerless: the tag's image; powered: the bus device behind its
// tunnel). The BLE views run the same flows as the connected view of the BLE flow.
#include <gtest/gtest.h>

#include <QLabel>
#include <QtTest/QTest>

#include "application/use_cases/settings/general_settings/general_settings_services.h"
#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "device_communication/connectivity/nfc/simulator/nfc_fixture.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "shared/platform/engine_host.h"
#include "support/debug_settings_on_file.h"
#include "support/demo_converters.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"
#include "support/usb_flow_fixture.h"
#include "ui/ble/ble_test_support.h"
#include "ui/communication_errors/error_message_mapper.h"
#include "ui/device_view/device_routes.h"
#include "ui/device_view/device_view_fixture.h"
#include "ui/navigation/navigator_view.h"
#include "ui/nfc/nfc_ble_flows.h"
#include "ui/nfc/nfc_button_widget.h"

namespace halvex::ui {
namespace {

using nfc::test::kChips;
using nfc::test::NfcLink;
using halvex::test::processEventsUntil;
using test::english;
using test::Host;
using namespace std::chrono_literals;

const std::map<std::string, DevicePropertyValue> kImage{
    {"DeviceQvSerialNumber", SerialNumberPropertyValue{nfc::test::deviceSerial()}},
    {"DeviceType", StringPropertyValue{nfc::test::kDeviceType}},
    {"NfcMobileAppWriteSequenceNumber", NumberPropertyValue{41}},
    {"SetPoint", NumberPropertyValue{4250}},
    {"DeviceName", StringPropertyValue{"Room 12"}},
};

std::optional<DevicePropertyValue> valueOf(const DeviceConfiguration& configuration, const std::string& name) {
  const auto property = configuration.deviceProfile()->getDevicePropertyByName(name);
  return property ? configuration.propertyToValue().get(*property) : std::nullopt;
}

// The page a flow shows now (the status page of its current state).
WorkflowStatusPage* currentPage(QWidget* root) {
  for (auto* screen : root->findChildren<FlowScreenFrame*>())
    if (screen->isVisibleTo(root))
      if (auto* page = qobject_cast<WorkflowStatusPage*>(screen->page())) return page;
  return nullptr;
}

std::string titleOf(WorkflowStatusPage* page) { return page && page->titleText() ? page->titleText()->text().toStdString() : ""; }
std::string messageOf(WorkflowStatusPage* page) {
  return page && page->messageText() ? page->messageText()->text().toStdString() : "";
}

// Each status page as it is shown, in order: its title and message. It watches the pages' show
// events, so a page that is up only between two turns of the event loop is noted as well; a page
// shown again with the same content (the write shows its writing page once more when the
// transfer itself starts) is noted once.
struct ShownPage {
  std::string title, message;
  bool operator==(const ShownPage&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const ShownPage& p) { return out << '"' << p.title << "\" / \"" << p.message << '"'; }
};
class PageRecorder final : public QObject {
public:
  PageRecorder() { qApp->installEventFilter(this); }
  ~PageRecorder() override { qApp->removeEventFilter(this); }
  std::vector<ShownPage> pages;
  // Run as each page shows, after it is noted.
  std::function<void(const ShownPage&)> onPage;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* page = qobject_cast<WorkflowStatusPage*>(watched)) {
        ShownPage shown{titleOf(page), messageOf(page)};
        if (!pages.empty() && pages.back() == shown) return false;
        pages.push_back(std::move(shown));
        if (onPage) onPage(pages.back());
      }
    return false;
  }
};

const char* const kHoldToTheDevice = "Hold your smartphone or tablet up to the NFC interface of the device you want to connect to.";
const char* const kDoNotMove = "Please do not move your smartphone or tablet.";
const std::vector<ShownPage> kReadPages{{"Ready to scan", kHoldToTheDevice}, {"Scanning", kDoNotMove}, {"Success", "Scanning complete!"}};
const std::vector<ShownPage> kWritePages{{"Ready to write", kHoldToTheDevice}, {"Writing", kDoNotMove}, {"Success", "Writing complete!"}};

class NfcFlowsTest : public halvex::test::SettingsFixture {
protected:
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) { settings::addSettingsRepository(s); });
    debugSettings = halvex::test::debugSettingsOnFile();
  }

  DeviceFlowServices servicesFor(std::shared_ptr<DeviceConnector> connector) {
    DeviceFlowServices s;
    s.connector = connector;
    s.deviceServices = std::make_shared<DeviceServices>(DeviceServicesDependencies{
        connector, std::make_shared<cloud::OfflineLogSearchEventsService>(), link.deviceData, std::make_shared<WakelockServiceImpl>(),
        link.debugData, nullptr, nullptr});
    s.haptic = std::make_shared<halvex::test::CountingHaptics>();
    s.logSearch = std::make_shared<cloud::OfflineLogSearchEventsService>();
    s.operationStatus = link.operationStatus;
    s.communicationState = communication;
    s.connectionState = link.connectionState;
    s.debugSettings = debugSettings;
    s.deviceData = link.deviceData;
    return s;
  }

  // The real NFC button (NFC on) as the retry of the error options, the real error texts.
  ConnectControls controls() {
    ConnectControls c;
    auto availability = nfcAvailability;
    auto kind = link.connectionType;
    c.nfcButton = [availability, kind](const ui_library::Theme& theme, bool isPrimary, std::function<void()> onReady) -> QWidget* {
      auto cubit = std::make_shared<NfcButtonCubit>(
          NfcButtonCubit::Dependencies{nullptr, kind, availability->stream(), nullptr, std::chrono::milliseconds(0)});
      return new NfcButtonWidget(theme, english(), isPrimary, false, std::move(onReady), cubit);
    };
    c.errorMessage = [](const l10n::AppLocalizations& t, const std::exception_ptr& error, ConnectionType type) {
      return ErrorMessageMapper::getDeviceCommunicationErrorMessage(t, error, type, std::nullopt, [] { return std::string("Ovrella"); });
    };
    return c;
  }

  FlowViewEnvironment environment() {
    FlowViewEnvironment e;
    e.theme = ui_library::Theme::light();
    e.texts = english();
    e.connectionType = link.connectionType;
    e.servicesFor = [this](std::shared_ptr<DeviceConnector> c) { return servicesFor(std::move(c)); };
    e.popToHome = [this] { ++poppedHome; };
    e.successDelay = std::chrono::milliseconds(0);
    e.nfcBle = std::make_shared<NfcBleFlowParts>();
    e.nfcBle->nfcConnector = link.connector;
    e.nfcBle->controls = controls();
    return e;
  }

  struct Read {
    HalvexDevicePtr device;
    std::optional<DeviceConfiguration> configuration;
  };
  Read readThroughTheScreen() {
    Read read;
    ReadFlowCallbacks callbacks;
    callbacks.onReadSuccess = [&read](std::shared_ptr<DeviceConnector>, HalvexDevicePtr device, DeviceConfiguration c) {
      read.device = std::move(device);
      read.configuration = std::move(c);
    };
    auto* flow = new ReadFlow(environment(), false, {}, callbacks);
    Host host(flow, 1024, 768);
    EXPECT_TRUE(processEventsUntil([&] { return read.configuration.has_value(); }));
    EXPECT_EQ(titleOf(currentPage(host.window())), "Success");
    EXPECT_EQ(messageOf(currentPage(host.window())), "Scanning complete!");
    return read;
  }

  // The environment with the BLE flow over `converters` (default: `gateways`, simulated
  // converters), its state holder `flow` (default: `flowCubit`) kept by the test.
  FlowViewEnvironment environmentOverConverters(std::shared_ptr<ble::BleGatewayManager> converters = nullptr,
                                                std::shared_ptr<BleFlowCubit> flow = nullptr) {
    auto e = environment();
    auto os = std::make_shared<test::FakeOsApi>();
    e.nfcBle->bleFlow = [flow = flow ? flow : flowCubit, gateways = converters ? converters : gateways, gate = gate, os] {
      BleFlowParts parts;
      parts.cubit = flow;
      parts.discoveryCubit = [gateways, gate, os] {
        return DiscoverBleGatewayCubit::create(DiscoverBleGatewayCubit::Dependencies{
            gateways, std::make_shared<test::MemoryGatewaySettings>(), gate, os, nullptr});
      };
      return parts;
    };
    return e;
  }

  // A read over NFC on a page of its own; `done` once the flow hands the device on.
  struct RunningRead {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::unique_ptr<Host> host;
    QWidget* window() const { return host->window(); }
  };
  RunningRead startRead() {
    RunningRead read;
    link.connectionType->setConnectionType(ConnectionType::nfc);
    ReadFlowCallbacks callbacks;
    callbacks.onReadSuccess = [done = read.done](auto, auto, auto) { *done = true; };
    read.host = std::make_unique<Host>(new ReadFlow(environment(), false, {}, callbacks), 1024, 768);
    return read;
  }

  // Reads the set point from the device in the field.
  void expectTheDeviceHoldsSetPoint(double value) {
    auto device = link.connect();
    ASSERT_TRUE(device);
    const auto setPoint = *device->deviceProfile()->getDevicePropertyByName("SetPoint");
    auto again = halvex::test::runTask(link.services->readConfiguration(device, {}, {setPoint}));
    ASSERT_TRUE(again.isSuccess()) << again.errorResponse()->toString();
    EXPECT_EQ(again.successResponse()->propertyToValue().get(setPoint), DevicePropertyValue(NumberPropertyValue{value}));
  }

  NfcLink link;
  std::shared_ptr<settings::DebugSettingsService> debugSettings;
  std::shared_ptr<halvex::test::ManualCommunicationState> communication = std::make_shared<halvex::test::ManualCommunicationState>();
  std::shared_ptr<BehaviorSubject<NfcAvailability>> nfcAvailability =
      std::make_shared<BehaviorSubject<NfcAvailability>>(NfcAvailability::available);
  int poppedHome = 0;
  std::shared_ptr<ble::SimulatedBleGatewayManager> gateways = std::make_shared<ble::SimulatedBleGatewayManager>();
  std::shared_ptr<test::ManualCommunicationState> gate = std::make_shared<test::ManualCommunicationState>();
  std::shared_ptr<BleFlowCubit> flowCubit = std::make_shared<BleFlowCubit>(gateways, gate);
};

struct PowerCase {
  const char* name;
  bool powered;
};
class NfcReadAndWrite : public NfcFlowsTest, public ::testing::WithParamInterface<PowerCase> {};

// A tag is read through the NFC read screen and the changed value written through the NFC write
// screen, each through its ready, transferring and success pages; reading the tag again shows the
// written value.
TEST_P(NfcReadAndWrite, ReadThenWriteThroughTheStatusPages) {
  const bool powered = GetParam().powered;
  auto tag = link.makeTag(kChips[0], kImage, powered, {{"SetPoint", NumberPropertyValue{4250}}});
  link.reader.present(tag);
  link.connectionType->setConnectionType(ConnectionType::nfc);

  auto readPages = std::make_unique<PageRecorder>();
  const auto read = readThroughTheScreen();
  ASSERT_TRUE(read.configuration);
  EXPECT_EQ(readPages->pages, kReadPages);
  readPages.reset();
  EXPECT_EQ(read.device->metadata()->isPowered(), powered);
  EXPECT_EQ(valueOf(*read.configuration, "SetPoint"), DevicePropertyValue(NumberPropertyValue{4250}));
  EXPECT_FALSE(link.connector->isWriteOperation()) << "the read clears the connector's write flag";

  PropertyToValueMap changes;
  changes.set(*read.device->deviceProfile()->getDevicePropertyByName("SetPoint"), NumberPropertyValue{5550});
  std::optional<DeviceConfiguration> written;
  WriteFlowCallbacks callbacks;
  callbacks.onWriteSuccess = [&written](HalvexDevicePtr, DeviceConfiguration c) { written = std::move(c); };
  PageRecorder writePages;
  auto* flow = new WriteFlow(environment(), false, WriteFlowParameters(read.device, *read.configuration, changes), callbacks);
  Host host(flow, 1024, 768);
  ASSERT_TRUE(processEventsUntil([&] { return written.has_value(); }));
  EXPECT_TRUE(link.connector->isWriteOperation()) << "the reader's sheet ends with the write's text";
  EXPECT_EQ(writePages.pages, kWritePages);
  EXPECT_EQ(valueOf(*written, "SetPoint"), DevicePropertyValue(NumberPropertyValue{5550}));

  // The device itself holds the value now.
  expectTheDeviceHoldsSetPoint(5550);
}

INSTANTIATE_TEST_SUITE_P(EachPowerState, NfcReadAndWrite,
                         ::testing::Values(PowerCase{"powerless", false}, PowerCase{"powered", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tag that leaves the field during a read or a write ends on the error page with the
// communication error text; its NFC button scans again and, with the tag back, the transfer ends in
// success (a write then holds its value on the device).
struct TagLostCase {
  const char* name;
  bool powered;
  bool write;
};
class TagLost : public NfcFlowsTest, public ::testing::WithParamInterface<TagLostCase> {};

TEST_P(TagLost, TheErrorPageNamesTheLostConnectionAndTheNfcButtonScansAgain) {
  const auto& c = GetParam();
  auto tag = link.makeTag(kChips[0], kImage, c.powered, {{"SetPoint", NumberPropertyValue{4250}}});
  link.reader.present(tag);
  link.connectionType->setConnectionType(ConnectionType::nfc);
  std::optional<Read> read;
  if (c.write) {
    read = readThroughTheScreen();
    ASSERT_TRUE(read->configuration);
  }

  // The tag goes once the transfer has started: at the second exchange after its page shows.
  PageRecorder pages;
  pages.onPage = [this](const ShownPage& page) {
    if (page.title == "Scanning" || page.title == "Writing") link.reader.loseTagAtTransceive(2, nullptr);
  };
  bool done = false;
  QWidget* flow = nullptr;
  if (c.write) {
    PropertyToValueMap changes;
    changes.set(*read->device->deviceProfile()->getDevicePropertyByName("SetPoint"), NumberPropertyValue{5550});
    WriteFlowCallbacks callbacks;
    callbacks.onWriteSuccess = [&done](auto, auto) { done = true; };
    flow = new WriteFlow(environment(), false, WriteFlowParameters(read->device, *read->configuration, changes), callbacks);
  } else {
    ReadFlowCallbacks callbacks;
    callbacks.onReadSuccess = [&done](auto, auto, auto) { done = true; };
    flow = new ReadFlow(environment(), false, {}, callbacks);
  }
  Host host(flow, 1024, 768);
  ASSERT_TRUE(processEventsUntil([&] { return titleOf(currentPage(host.window())) == "Error" || done; }));
  ASSERT_FALSE(done) << "the transfer ended without its tag";
  auto* page = currentPage(host.window());
  EXPECT_EQ(messageOf(page), "Connection could not be established.");
  EXPECT_TRUE(page->backButton()) << "outside a workflow the error page has its back header";
  ASSERT_TRUE(page->options());

  pages.onPage = nullptr;
  link.reader.present(tag);
  auto* nfcButton = page->options()->findChild<NfcButtonWidget*>();
  ASSERT_TRUE(nfcButton);
  ASSERT_TRUE(nfcButton->isVisibleTo(host.window()));
  QTest::mouseClick(nfcButton->button(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
  EXPECT_EQ(pages.pages.back(), (c.write ? kWritePages : kReadPages).back());
  if (!c.write) return;
  expectTheDeviceHoldsSetPoint(5550);
}

INSTANTIATE_TEST_SUITE_P(EachTransfer, TagLost,
                         ::testing::Values(TagLostCase{"powerlessRead", false, false}, TagLostCase{"powerlessWrite", false, true},
                                           TagLostCase{"poweredRead", true, false}, TagLostCase{"poweredWrite", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The write finds another device's tag where the read one was: the page names the device the
// write is meant for, and nothing is written to the other device.
TEST_F(NfcFlowsTest, ASwappedTagBeforeTheWriteShowsTheWrongDevicePage) {
  auto tag = link.makeTag(kChips[0], kImage, false);
  link.reader.present(tag);
  link.connectionType->setConnectionType(ConnectionType::nfc);
  const auto read = readThroughTheScreen();
  ASSERT_TRUE(read.configuration);

  auto otherImage = kImage;
  const SerialNumber otherSerial(1, 22, 33, 4, 9999, 0, 90, 12);
  otherImage["DeviceQvSerialNumber"] = SerialNumberPropertyValue{otherSerial};
  auto other = link.makeTag(kChips[0], otherImage, false, {}, "04FFEEDDCCBBAA");
  link.reader.present(other);

  PropertyToValueMap changes;
  changes.set(*read.device->deviceProfile()->getDevicePropertyByName("SetPoint"), NumberPropertyValue{5550});
  bool written = false;
  WriteFlowCallbacks callbacks;
  callbacks.onWriteSuccess = [&written](auto, auto) { written = true; };
  auto* flow = new WriteFlow(environment(), false, WriteFlowParameters(read.device, *read.configuration, changes), callbacks);
  Host host(flow, 1024, 768);
  ASSERT_TRUE(processEventsUntil([&] { return titleOf(currentPage(host.window())) == "Error"; }));
  const auto message = messageOf(currentPage(host.window()));
  EXPECT_EQ(message.rfind("Transfer is intended for ", 0), 0u) << message;
  EXPECT_NE(message.find("correct field device"), std::string::npos) << message;
  EXPECT_FALSE(written);

  // The other device still holds its own value.
  link.reader.present(other);
  auto device = link.connect();
  ASSERT_TRUE(device);
  const auto setPoint = *device->deviceProfile()->getDevicePropertyByName("SetPoint");
  auto again = halvex::test::runTask(link.services->readConfiguration(device, {}, {setPoint}));
  ASSERT_TRUE(again.isSuccess());
  EXPECT_EQ(again.successResponse()->propertyToValue().get(setPoint), DevicePropertyValue(NumberPropertyValue{4250}));
}

// A different tag answers in the middle of a powered read: the read is not finished with the
// other device's data but ends on the error page.
TEST_F(NfcFlowsTest, ATagSwappedDuringAPoweredReadEndsOnTheErrorPage) {
  // How many exchanges a whole read takes, on a link of its own.
  int exchanges = 0;
  {
    NfcLink reference;
    reference.reader.present(reference.makeTag(kChips[0], kImage, true));
    auto device = reference.connect();
    ASSERT_TRUE(device);
    auto read = halvex::test::runTask(reference.services->readConfiguration(device, {}, device->deviceProfile()->properties()));
    ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
    exchanges = reference.reader.transceiveCount();
  }
  EngineHost::attach(&link.engine);
  ASSERT_GT(exchanges, 4);
  auto tag = link.makeTag(kChips[0], kImage, true);
  auto otherImage = kImage;
  otherImage["DeviceQvSerialNumber"] = SerialNumberPropertyValue{SerialNumber(1, 22, 33, 4, 9999, 0, 90, 12)};
  auto other = link.makeTag(kChips[0], otherImage, true, {}, "04FFEEDDCCBBAA");
  link.reader.present(tag);
  link.reader.loseTagAtTransceive(exchanges - 2, other);
  auto read = startRead();
  ASSERT_TRUE(processEventsUntil([&] { return titleOf(currentPage(read.window())) == "Error" || *read.done; }));
  EXPECT_FALSE(*read.done) << "the other device's data is never handed on as the read device's";
  EXPECT_EQ(messageOf(currentPage(read.window())), "Connection could not be established.");
}

// Without a tag in the field the scan ends on the no-tag page, whose text scrolls on a narrow
// window and drops the NFC picture.
TEST_F(NfcFlowsTest, NoTagInTheFieldShowsTheNoTagPage) {
  link.connectionType->setConnectionType(ConnectionType::nfc);
  auto* flow = new ReadFlow(environment(), false, {}, {});
  Host host(flow, 360, 700);
  ASSERT_TRUE(processEventsUntil([&] { return titleOf(currentPage(host.window())) == "Error"; }));
  auto* page = currentPage(host.window());
  EXPECT_TRUE(page->params().scrollOnNarrow);
  EXPECT_TRUE(page->isScrolling());
  EXPECT_FALSE(page->showsPicture());
}

// The BLE read view is the connected view of the BLE flow: the converter chosen in discovery hands
// on its link to the device it is held against, which reads like any other (here the NFC link
// stands in for the converter's), and a converter that goes away ends on the BLE failure page,
// whose retry looks for the converter again.
TEST_F(NfcFlowsTest, TheBleReadViewRunsTheReadAndALostConverterShowsTheFailurePage) {
  auto tag = link.makeTag(kChips[0], kImage, false);
  link.reader.present(tag);
  gateways->advertiseGateway("AA:BB", "LYRBN 1");
  gateways->holdToDevice("AA:BB", [connector = link.connector] { return connector; });
  auto environmentWithBle = environmentOverConverters();
  link.connectionType->setConnectionType(ConnectionType::ble);
  int readingCalls = 0, errorCalls = 0;
  bool readDone = false;
  ReadFlowCallbacks callbacks;
  callbacks.onReading = [&readingCalls] { ++readingCalls; };
  callbacks.onReadError = [&errorCalls] { ++errorCalls; };
  callbacks.onReadSuccess = [&readDone](auto, auto, auto) { readDone = true; };
  auto* flow = new ReadFlow(environmentWithBle, false, {}, callbacks);
  Host host(flow, 1024, 768);
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return host.window()->findChild<DiscoverBleGateways*>() != nullptr; }));
  EXPECT_GE(readingCalls, 1) << "looking for a converter counts as reading";

  auto* discovery = host.window()->findChild<DiscoverBleGateways*>();
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return discovery->cards().size() == 1; }));
  discovery->cards().front()->tap();
  ASSERT_TRUE(processEventsUntil([&] { return readDone; }));
  EXPECT_EQ(flowCubit->state().connector, link.connector);
  EXPECT_EQ(titleOf(currentPage(host.window())), "Success");
  EXPECT_EQ(messageOf(currentPage(host.window())), "Scanning complete!");

  gateways->loseGateway();
  Host::settle();
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return flowCubit->state().kind == BleFlowState::Kind::connectionToBleGatewayFailed; }));
  Host::settle();
  EXPECT_GE(errorCalls, 1);
  auto* failure = host.window()->findChild<WorkflowStatusPage*>();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->messageText()->text().toStdString(), "BLE Converter disconnected");
  flowCubit->onRetry();
  Host::settle();
  EXPECT_TRUE(host.window()->findChild<DiscoverBleGateways*>());
}

// The BLE write view is the connected view of the BLE flow in a write: the converter chosen in
// discovery writes the change through its ready, writing and success pages, the device holds the
// value, and a converter that goes away ends on the BLE failure page and tells the write.
TEST_F(NfcFlowsTest, TheBleWriteViewWritesThroughTheConverterAndALostConverterShowsTheFailurePage) {
  auto tag = link.makeTag(kChips[0], kImage, false, {{"SetPoint", NumberPropertyValue{4250}}});
  link.reader.present(tag);
  link.connectionType->setConnectionType(ConnectionType::nfc);
  const auto read = readThroughTheScreen();
  ASSERT_TRUE(read.configuration);

  gateways->advertiseGateway("AA:BB", "LYRBN 1");
  gateways->holdToDevice("AA:BB", [connector = link.connector] { return connector; });
  link.connectionType->setConnectionType(ConnectionType::ble);
  PropertyToValueMap changes;
  changes.set(*read.device->deviceProfile()->getDevicePropertyByName("SetPoint"), NumberPropertyValue{5550});
  int writingCalls = 0, errorCalls = 0;
  std::optional<DeviceConfiguration> written;
  WriteFlowCallbacks callbacks;
  callbacks.onWriting = [&writingCalls] { ++writingCalls; };
  callbacks.onWriteError = [&errorCalls] { ++errorCalls; };
  callbacks.onWriteSuccess = [&written](HalvexDevicePtr, DeviceConfiguration c) { written = std::move(c); };
  PageRecorder pages;
  Host host(new WriteFlow(environmentOverConverters(), false, WriteFlowParameters(read.device, *read.configuration, changes), callbacks),
            1024, 768);
  DiscoverBleGateways* discovery = nullptr;
  ASSERT_TRUE(processEventsUntil([&] {
    discovery = host.window()->findChild<DiscoverBleGateways*>();
    return discovery && discovery->cards().size() == 1;
  }));
  EXPECT_GE(writingCalls, 1) << "looking for a converter counts as writing";
  discovery->cards().front()->tap();
  ASSERT_TRUE(processEventsUntil([&] { return written.has_value(); }));
  const char* const holdTheConverter = "Hold your converter close to the NFC icon on your device.";
  const char* const keepTheConverter = "Please do not move or disconnect your converter while operations are in progress.";
  EXPECT_EQ(pages.pages, (std::vector<ShownPage>{{"Ready to write", holdTheConverter},
                                                 {"Writing", keepTheConverter},
                                                 {"Success", "Writing complete!"}}));
  EXPECT_EQ(valueOf(*written, "SetPoint"), DevicePropertyValue(NumberPropertyValue{5550}));
  EXPECT_EQ(errorCalls, 0);

  gateways->loseGateway();
  ASSERT_TRUE(processEventsUntil([&] { return flowCubit->state().kind == BleFlowState::Kind::connectionToBleGatewayFailed; }));
  Host::settle();
  EXPECT_GE(errorCalls, 1);
  EXPECT_EQ(pages.pages.back(), (ShownPage{"Error", "BLE Converter disconnected"}));

  // The device itself holds the value.
  expectTheDeviceHoldsSetPoint(5550);
}

// The demo set-up's converters: the one held against the device of the reader's tag reads that
// tag through the BLE read view, in the power state the tag's device has.
TEST_P(NfcReadAndWrite, TheDemoConverterReadsTheTagOfItsDevice) {
  halvex::test::DemoConverters demo;
  buildLocator([&](ioc::ServiceCollection& s) {
    settings::addSettingsRepository(s);
    s.addSingletonFactory<nfc::NfcDeviceConnector>([connector = link.connector]() -> std::shared_ptr<nfc::NfcDeviceConnector> {
      return connector;
    });
    halvex::test::DemoConverters::addLink(s, gate);
  });
  auto converters = ioc::serviceLocator()->get<ble::BleGatewayManager>();
  link.reader.present(link.makeTag(kChips[0], kImage, GetParam().powered, {{"SetPoint", NumberPropertyValue{4250}}}));
  link.connectionType->setConnectionType(ConnectionType::ble);
  std::optional<DeviceConfiguration> read;
  HalvexDevicePtr device;
  ReadFlowCallbacks callbacks;
  callbacks.onReadSuccess = [&](std::shared_ptr<DeviceConnector>, HalvexDevicePtr d, DeviceConfiguration c) {
    device = std::move(d);
    read = std::move(c);
  };
  auto flow = std::make_shared<BleFlowCubit>(converters, gate);
  Host host(new ReadFlow(environmentOverConverters(converters, flow), false, {}, callbacks), 1024, 768);
  DiscoverBleGateways* discovery = nullptr;
  ASSERT_TRUE(halvex::test::processEventsUntil([&] {
    discovery = host.window()->findChild<DiscoverBleGateways*>();
    return discovery && discovery->cards().size() == 3;
  }));
  std::vector<std::string> names;
  for (auto* card : discovery->cards()) names.push_back(card->gateway().displayName);
  EXPECT_EQ(names, (std::vector<std::string>{"LYRBN-Demo converter", "LYRW-Demo outdated firmware", "LYRW-Demo low battery"}));
  discovery->cards().front()->tap();
  ASSERT_TRUE(processEventsUntil([&] { return read.has_value(); }));
  EXPECT_EQ(titleOf(currentPage(host.window())), "Success");
  EXPECT_EQ(device->metadata()->isPowered(), GetParam().powered);
  EXPECT_EQ(valueOf(*read, "SetPoint"), DevicePropertyValue(NumberPropertyValue{4250}));
  EXPECT_EQ(valueOf(*read, "DeviceQvSerialNumber"), DevicePropertyValue(SerialNumberPropertyValue{nfc::test::deviceSerial()}));
}

// The NFC button on the converter's failure page changes the connection kind: the read starts
// again over NFC and reads the tag.
TEST_F(NfcFlowsTest, TheNfcButtonOnTheConverterFailurePageReadsOverNfcInstead) {
  link.reader.present(link.makeTag(kChips[0], kImage, false));
  auto environmentWithBle = environmentOverConverters();
  link.connectionType->setConnectionType(ConnectionType::ble);
  bool readDone = false;
  ReadFlowCallbacks callbacks;
  callbacks.onReadSuccess = [&readDone](auto, auto, auto) { readDone = true; };
  Host host(new ReadFlow(environmentWithBle, false, {}, callbacks), 1024, 768);
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return host.window()->findChild<DiscoverBleGateways*>() != nullptr; }));
  flowCubit->onConnectionError();
  Host::settle();
  NfcButtonWidget* nfcButton = nullptr;
  for (auto* candidate : host.window()->findChildren<NfcButtonWidget*>())
    if (candidate->isVisibleTo(host.window())) nfcButton = candidate;
  ASSERT_TRUE(nfcButton) << "the failure page offers NFC where the platform has it";
  QTest::mouseClick(nfcButton->button(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return readDone; }));
  EXPECT_EQ(link.connectionType->connectionType(), ConnectionType::nfc);
  EXPECT_EQ(titleOf(currentPage(host.window())), "Success");
}


// The home tab with a hub page at "/" and the device routes above it, over the simulated reader
// and, for BLE, the demo converters that read the reader's tag.
class BackToTheHub : public NfcFlowsTest, public ::testing::WithParamInterface<ConnectionType> {
protected:
  void SetUp() override {
    NfcFlowsTest::SetUp();
    buildLocator([this](ioc::ServiceCollection& s) {
      settings::addSettingsRepository(s);
      s.addSingletonFactory<nfc::NfcDeviceConnector>([connector = link.connector]() -> std::shared_ptr<nfc::NfcDeviceConnector> {
        return connector;
      });
      halvex::test::DemoConverters::addLink(s, gate);
    });
    converters = ioc::serviceLocator()->get<ble::BleGatewayManager>();
    link.reader.present(link.makeTag(kChips[0], kImage, false));
    link.connectionType->setConnectionType(GetParam());

    DeviceRoutesEnvironment e;
    e.look = {ui_library::Theme::light(), english(), std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); })};
    e.flows = environment();
    // Each BLE flow its own state holder: a flow closes its holder when it goes.
    e.flows.nfcBle->bleFlow = [converters = converters, gate = gate] {
      BleFlowParts parts;
      parts.cubit = std::make_shared<BleFlowCubit>(converters, gate);
      parts.discoveryCubit = [converters, gate] {
        return DiscoverBleGatewayCubit::create(DiscoverBleGatewayCubit::Dependencies{
            converters, std::make_shared<test::MemoryGatewaySettings>(), gate, std::make_shared<test::FakeOsApi>(), nullptr});
      };
      return parts;
    };
    e.flows.setConnectDeviceButtonVisible = [this](bool visible) { connectDeviceButtonVisible = visible; };
    e.flows.popToHome = [this] { home.popUntilNamed("/"); };
    e.home = &home;
    e.bleGateways = converters;
    e.deviceCubit = [this](HalvexDevicePtr device, DeviceConfiguration configuration, std::shared_ptr<DeviceConnector> c) {
      return DeviceCubitDependencies{.device = device,
                                     .configuration = std::move(configuration),
                                     .connector = c,
                                     .connectionTypeService = link.connectionType,
                                     .javaScriptExecutor = std::make_shared<JavaScriptExecutor>(),
                                     .text = [](const TranslatedString& t) { return std::optional<std::string>(t.en); },
                                     .sources = sources.sources(),
                                     .debugData = nullptr,
                                     .operationStatus = link.operationStatus,
                                     .makeDeviceServices = [this](std::shared_ptr<DeviceConnector> connector) {
                                       return servicesFor(std::move(connector)).deviceServices;
                                     },
                                     .reopenUsbGateway = nullptr,
                                     .rounder = nullptr,
                                     .timings = {.period = 250ms, .timeout = 3000ms, .indicator = 20ms}};
    };
    e.deviceFeatures = [](HalvexDevicePtr device, DeviceConfiguration configuration) {
      return DeviceFeaturesDependencies{nullptr, nullptr, nullptr, nullptr, std::move(device), std::move(configuration)};
    };
    auto* navigator = new NavigatorView(home, [e](const std::string& name, const RouteArguments& arguments) -> QWidget* {
      if (auto* page = buildDeviceRoute(e, name, arguments)) return page;
      return new QLabel("hub");
    });
    host = std::make_unique<Host>(navigator, 1024, 768);
  }
  void TearDown() override {
    host.reset();
    Host::settle();
  }

  // The device view shown (a popped one may wait for its deletion).
  DeviceView* deviceView() const {
    for (auto* view : host->window()->findChildren<DeviceView*>())
      if (view->isVisibleTo(host->window())) return view;
    return nullptr;
  }
  int polls() const {
    return int(std::count_if(link.reader.calls().begin(), link.reader.calls().end(), [](const auto& c) { return c.method == "poll"; }));
  }
  // The hub's connect button pressed: the read route, through the converter list for BLE.
  void readFromTheHub() {
    home.pushNamed("/read_device");
    if (GetParam() == ConnectionType::ble) {
      DiscoverBleGateways* discovery = nullptr;
      ASSERT_TRUE(processEventsUntil([&] {
        discovery = host->window()->findChild<DiscoverBleGateways*>();
        return discovery && !discovery->cards().empty();
      }));
      discovery->cards().front()->tap();
    }
    ASSERT_TRUE(processEventsUntil([&] { return deviceView() != nullptr; }));
  }

  halvex::test::DemoConverters demo;
  std::shared_ptr<ble::BleGatewayManager> converters;
  halvex::test::DeviceViewSourcesForTest sources;
  RouteStack home{"home"};
  std::unique_ptr<Host> host;
  bool connectDeviceButtonVisible = true;
};

// Back from the device view leaves the user at the hub although the tag stays on the reader (and
// the converter held to it): nothing is read until the user presses NFC or Bluetooth again.
TEST_P(BackToTheHub, BackFromTheDeviceViewStaysAtTheHubUntilTheUserReadsAgain) {
  readFromTheHub();
  ASSERT_FALSE(HasFatalFailure());
  auto* back = deviceView()->findChild<QWidget*>("backButton");
  ASSERT_TRUE(back);
  const int pollsBefore = polls();
  QTest::mouseClick(back, Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return home.routeNames() == std::vector<std::string>{"/"}; }));
  // A read started by itself would have the device view back well within this (no success delay here).
  processEventsUntil([] { return false; }, 600ms);
  EXPECT_EQ(home.routeNames(), std::vector<std::string>{"/"});
  EXPECT_EQ(deviceView(), nullptr);
  EXPECT_EQ(polls(), pollsBefore) << "the tag left on the reader was read again";
  EXPECT_FALSE(connectDeviceButtonVisible);
  if (GetParam() == ConnectionType::ble) {
    EXPECT_EQ(converters->deviceLink(), nullptr) << "the converter is let go at the hub";
  }

  readFromTheHub();
  EXPECT_GT(polls(), pollsBefore) << "pressed again, the tag is read";
}

INSTANTIATE_TEST_SUITE_P(NfcAndBle, BackToTheHub, ::testing::Values(ConnectionType::nfc, ConnectionType::ble),
                         [](const auto& info) { return std::string(info.param == ConnectionType::nfc ? "Nfc" : "Ble"); });


// Back on the read's error page leaves for the hub: a tag put on the reader meanwhile is not read
// until the user asks (the NFC button of the page, or NFC on the hub).
class BackFromTheErrorPage : public BackToTheHub {};
TEST_P(BackFromTheErrorPage, LeavesForTheHubWithoutReadingTheTagPutOnTheReaderMeanwhile) {
  link.reader.remove();
  home.pushNamed("/read_device");
  ASSERT_TRUE(processEventsUntil([&] { return titleOf(currentPage(host->window())) == "Error"; }));
  link.reader.present(link.makeTag(kChips[0], kImage, false));
  const int pollsBefore = polls();
  auto* back = currentPage(host->window())->backButton();
  ASSERT_TRUE(back);
  QTest::mouseClick(back, Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return home.routeNames() == std::vector<std::string>{"/"}; }));
  processEventsUntil([] { return false; }, 600ms);
  EXPECT_EQ(home.routeNames(), std::vector<std::string>{"/"});
  EXPECT_EQ(polls(), pollsBefore) << "back scanned again";
}
INSTANTIATE_TEST_SUITE_P(Nfc, BackFromTheErrorPage, ::testing::Values(ConnectionType::nfc));

}  // namespace
}  // namespace halvex::ui
