// The live trend over NFC and over a BLE converter, against the simulated reader with a powered
// tag (the bus device behind the tag's tunnel). Over BLE the converter's link is the NFC link, as
// the demo converter held against the reader's device has it.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "device_communication/connectivity/nfc/simulator/nfc_fixture.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "support/event_loop.h"
#include "support/manual_communication_state.h"
#include "support/settings_fixture.h"
#include "ui/ble/ble_test_support.h"
#include "ui/workflows/live_trend/live_trend_widget.h"
#include "workflow_test_support.h"

namespace halvex::ui::workflows {
namespace {

using namespace std::chrono_literals;
using nfc::test::kChips;
using nfc::test::NfcLink;

// What the tag itself stores. The set point is kept as 4250 and plotted as 42.5.
const std::map<std::string, DevicePropertyValue> kImage{
    {"DeviceQvSerialNumber", SerialNumberPropertyValue{nfc::test::deviceSerial()}},
    {"DeviceType", StringPropertyValue{nfc::test::kDeviceType}},
    {"SetPoint", NumberPropertyValue{4250}},
};

// Answers the question for a folder at once with the one it was given, so the export runs without
// a file dialog.
class FixedFolderPicker final : public FolderPickerServices {
public:
  explicit FixedFolderPicker(std::filesystem::path folder) : folder_(std::move(folder)) {}
  QCoro::Task<std::optional<std::filesystem::path>> getDirectory() override { co_return std::optional(folder_); }

private:
  std::filesystem::path folder_;
};

// The tag's device with a live trend of its set point (its delivered UI profile offers none).
UiProfile withSetPointTrend(const UiProfile& own) {
  // Takes over the name, parameters and translations and adds the trend. Other fields of the own
  // profile keep their defaults, so a test that needs one has to copy it here.
  UiProfile::Fields fields;
  fields.name = own.name();
  fields.parameters = own.parameters();
  fields.translatedStringAdapter = std::make_shared<TranslatedStringAdapter>(own.translatedStringAdapter());
  TrendConfiguration trend;
  PredefinedDatapointGroup group;
  group.title = TranslatedString::simple("Set point");
  // The group takes the parameter from the profile itself. Without a SetPoint it would stay empty
  // and the trend would have nothing to plot.
  for (const auto& parameter : own.parameters())
    if (parameter.name == "SetPoint") group.datapoints.push_back({parameter, std::nullopt, std::nullopt, std::nullopt, false});
  trend.predefinedDatapointGroups.push_back(group);
  trend.liveTrendConfiguration.intervalSeconds = 2s;
  fields.configurations.trendConfiguration = trend;
  return UiProfile(fields);
}

// Buttons standing in for the platform's NFC and Bluetooth buttons: pressing one runs its retry.
ConnectControls pressableControls() {
  // Returns a maker of buttons for one name. The name doubles as object name, by which press finds
  // the button; it is captured as a pointer, so it has to be a string literal.
  auto button = [](const char* name) {
    return [name](const ui_library::Theme& theme, bool, std::function<void()> onReady) -> QWidget* {
      ui_library::ButtonOptions options;
      options.text = QString::fromLatin1(name);
      // The page hands over its retry as onReady, and a click on the button runs it.
      options.onPressed = onReady;
      auto* b = new ui_library::PrimaryButton(theme, options);
      b->setObjectName(QString::fromLatin1(name));
      return b;
    };
  };
  ConnectControls c;
  c.nfcButton = button("nfcRetry");
  c.bluetoothButton = button("bluetoothRetry");
  // One fixed text whatever the error, so that a test can tell that a page took its message from
  // these controls.
  c.errorMessage = [](const l10n::AppLocalizations&, const std::exception_ptr&, ConnectionType) { return std::string("failed"); };
  return c;
}

// SetUp connects once to get a device and a first configuration for the device view, then lets go
// of the link. After that open builds a view for NFC or BLE which makes its own connection, sample
// brings it to a plotted chart, and finish takes it down in order.
class LiveTrendOverNfcAndBle : public halvex::test::SettingsFixture {
protected:
  void SetUp() override {
    buildLocator();
    tag = link.makeTag(kChips[0], kImage, true, {{"SetPoint", NumberPropertyValue{4250}}});
    // The tag has to be in the field before connect, which would otherwise find no device.
    link.reader.present(tag);
    auto device = link.connect();
    ASSERT_TRUE(device);
    const auto setPoint = *device->deviceProfile()->getDevicePropertyByName("SetPoint");
    // Reads just the set point, the one property that the trend shows.
    auto read = halvex::test::runTask(link.services->readConfiguration(device, {}, {setPoint}));
    ASSERT_TRUE(read.isSuccess()) << read.errorResponse()->toString();
    // The wrapper is used here for its profile override alone: it lets the device offer a live
    // trend.
    auto shown = std::make_shared<halvex::test::FlakyDevice>(device);
    shown->uiProfileOverride = withSetPointTrend(device->uiProfile());
    access = std::make_shared<FixedDeviceViewAccess>(shown, *read.successResponse());
    // The view under test has to make a connection itself, so the one used for preparing is given
    // up.
    halvex::test::runTask(link.services->disconnectFromDevice());
  }

  // Without a title the view is a page, with one it is the content of a dialog; the header's close
  // control behaves differently in the two.
  std::unique_ptr<LiveTrendWidget> open(ConnectionType type, std::optional<QString> title = std::nullopt) {
    // The connection type goes both into the shared service and into the view's dependencies
    // below; the two have to agree.
    link.connectionType->setConnectionType(type);
    LiveTrendDependencies d;
    d.deviceView = access;
    d.connectionType = type;
    // The timer is moved by hand: a sample is taken when a test calls fire, and the 2 s are never
    // waited for.
    d.ticker = std::make_shared<LiveTrendTicker>(2s, timer);
    d.connectionTypeService = link.connectionType;
    d.connectionStateListener = link.connectionState;
    d.communicationState = communication;
    d.operationStatus = link.operationStatus;
    d.logSearch = logSearch;
    // Called with the connector of whichever way led to the device, so NFC and BLE sampling run
    // through the same services.
    d.makeDeviceServices = [this](std::shared_ptr<DeviceConnector> connector) {
      return std::make_shared<DeviceServices>(DeviceServicesDependencies{connector, logSearch, link.deviceData,
                                                                         std::make_shared<WakelockServiceImpl>(), link.debugData,
                                                                         nullptr, nullptr});
    };
    auto parts = std::make_shared<NfcBleFlowParts>();
    parts->nfcConnector = link.connector;
    parts->controls = pressableControls();
    parts->bleFlow = [this] {
      BleFlowParts ble;
      // The same cubit for the whole test, which lets a test read how the BLE flow stands.
      ble.cubit = flowCubit;
      // A new discovery cubit on each call, so a search after a lost converter doesn't begin with
      // the state of the earlier one.
      ble.discoveryCubit = [this] {
        return DiscoverBleGatewayCubit::create(DiscoverBleGatewayCubit::Dependencies{
            gateways, std::make_shared<test::MemoryGatewaySettings>(), gate, std::make_shared<test::FakeOsApi>(), nullptr});
      };
      return ble;
    };
    auto view = std::make_unique<LiveTrendWidget>(theme, *test::english(), d, std::move(title), [this] { ++closed; },
                                                  std::make_shared<FixedFolderPicker>(folder.path().toStdString()), parts);
    // The view counts as shown and is laid out, but no window appears on the screen.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(1400, 1000);
    view->show();
    return view;
  }

  const LiveTrendState& state(LiveTrendWidget& view) const { return view.cubit().state(); }
  // Returns false when the 20 s are over, so callers have to assert the result.
  bool until(const std::function<bool()>& done) { return halvex::test::processEventsUntil(done, 20s); }
  // Sampling with one read shown and three ticks plotted.
  void sample(LiveTrendWidget& view) {
    // Sampling has to be on and the first read shown before the timer is moved; the three ticks
    // below then give exactly three points.
    ASSERT_TRUE(until([&] { return state(view).status == LiveTrendStatus::ongoing && state(view).initialUiModel; }))
        << static_cast<int>(state(view).status);
    for (int i = 0; i < 3; ++i) timer->fire();
    ASSERT_TRUE(view.chart());
    ASSERT_EQ(view.chart()->shownGraphs().size(), 1u);
    EXPECT_EQ(state(view).graphs.front().points.size(), 3u);
    // The device's 4250 is plotted as the value the parameter displays.
    EXPECT_DOUBLE_EQ(state(view).graphs.front().points.back().y, 42.5);
  }
  // Waiting events are handled first, so that a change of page has taken place. Pages that aren't
  // showing can still be children of the view, hence the test for visibility; null means that no
  // status page is up.
  WorkflowStatusPage* statusPage(LiveTrendWidget& view) const {
    test::Host::settle();
    for (auto* page : view.findChildren<WorkflowStatusPage*>())
      if (page->isVisibleTo(&view)) return page;
    return nullptr;
  }
  // Gives an empty text when there is no page or title, so a comparison fails with a message
  // instead of reading through null.
  std::string titleOf(LiveTrendWidget& view) const {
    auto* page = statusPage(view);
    return page && page->titleText() ? page->titleText()->text().toStdString() : "";
  }
  // Several pages can hold a button of the same name, so the first visible one is clicked. With
  // none the test is marked as failed, but it goes on.
  void press(LiveTrendWidget& view, const char* name) {
    test::Host::settle();
    for (auto* button : view.findChildren<ui_library::HalvexButton*>(QString::fromLatin1(name)))
      if (button->isVisibleTo(&view)) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    ADD_FAILURE() << "no visible " << name;
  }
  static void finish(std::unique_ptr<LiveTrendWidget> view) {
    // The cubit is held on to before the view goes, because its closing is still to be waited for.
    // Without the wait it could go on using the link and the gateways while the fixture is being
    // destroyed. Tests that pass call this last for each view.
    auto cubit = view->cubit().shared_from_this();
    view.reset();
    halvex::test::runTask(cubit->closed());
  }

  // Declared before the objects that are built on it, and so destroyed after them.
  NfcLink link;
  std::shared_ptr<nfcsim::SimulatedTag> tag;
  std::shared_ptr<FixedDeviceViewAccess> access;
  std::shared_ptr<ManualTickTimer> timer = std::make_shared<ManualTickTimer>();
  std::shared_ptr<halvex::test::RecordingLogSearch> logSearch = std::make_shared<halvex::test::RecordingLogSearch>();
  std::shared_ptr<halvex::test::ManualCommunicationState> communication = std::make_shared<halvex::test::ManualCommunicationState>();
  std::shared_ptr<ble::SimulatedBleGatewayManager> gateways = std::make_shared<ble::SimulatedBleGatewayManager>();
  // The BLE flow and the discovery have a communication state of their own; the one above goes to
  // the live trend, so a test can block sampling without touching the search for converters.
  std::shared_ptr<test::ManualCommunicationState> gate = std::make_shared<test::ManualCommunicationState>();
  std::shared_ptr<BleFlowCubit> flowCubit = std::make_shared<BleFlowCubit>(gateways, gate);
  QTemporaryDir folder;
  ui_library::Theme theme = test::theme();  // the view keeps a reference
  int closed = 0;
};

// Over NFC the view connects through the NFC connector itself and samples the tag's device; a tag
// that leaves the field ends on the NFC error page, whose NFC button connects again.
TEST_F(LiveTrendOverNfcAndBle, SamplesOverNfcAndALostTagShowsTheErrorPageWhoseRetryConnectsAgain) {
  auto view = open(ConnectionType::nfc);
  sample(*view);
  EXPECT_EQ(view->connectionBody(), view->frame()->body()) << "over NFC the state body is the frame's body";

  link.reader.remove();
  ASSERT_TRUE(until([&] { return state(*view).status == LiveTrendStatus::error; }));
  EXPECT_EQ(titleOf(*view), "Error");
  // The states recorded since SetUp are counted, so the disconnect made there must not look like a
  // lost link either.
  EXPECT_EQ(std::count(link.states.begin(), link.states.end(), ConnectionState::connectionLost), 1)
      << "a lost tag is reported once";

  // The tag must be back before the retry, which connects at once.
  link.reader.present(tag);
  press(*view, "nfcRetry");
  // No tick is fired after the retry: the graphs have to be there without one.
  ASSERT_TRUE(until([&] { return state(*view).status == LiveTrendStatus::ongoing && !state(*view).graphs.empty(); }));
  EXPECT_TRUE(view->chart());
  finish(std::move(view));
}

// The reader's session completed (NFC): sampling pauses on the NFC paused page; its NFC button
// resumes on the same device.
TEST_F(LiveTrendOverNfcAndBle, ABlockAfterCompletionPausesOverNfcAndTheNfcButtonResumes) {
  auto view = open(ConnectionType::nfc);
  sample(*view);
  // A block after completion pauses the trend, whereas the tag leaving the field in the test above
  // ended in an error.
  communication->set(CommunicationState::blockedAfterCompletion);
  ASSERT_TRUE(until([&] { return state(*view).status == LiveTrendStatus::paused; }));
  EXPECT_EQ(titleOf(*view), "Scanning paused");
  // Communication is allowed again before the button is pressed, so the resume doesn't run into
  // the block.
  communication->set(CommunicationState::allowed);
  press(*view, "nfcRetry");
  ASSERT_TRUE(until([&] { return state(*view).status == LiveTrendStatus::ongoing && !state(*view).graphs.empty(); }));
  finish(std::move(view));
}

// Share over NFC first asks the user to move away; cancelling drops the wish. Asked again, the
// export starts once the tag's connection is lost, saves both files and pauses.
TEST_F(LiveTrendOverNfcAndBle, ShareOverNfcWaitsUntilTheTagIsLeftThenSavesAndPauses) {
  auto view = open(ConnectionType::nfc);
  sample(*view);
  // The call returns while the dialog is still up: over NFC the export isn't done here but kept as
  // a wish, which wantsToShare shows.
  halvex::test::runTask(view->share());
  ASSERT_TRUE(view->popup().isShown());
  EXPECT_TRUE(view->cubit().wantsToShare());
  // The dialog may hang below the view or below its window, so both are searched.
  EXPECT_TRUE(view->findChild<QWidget*>("moveAwayFromDeviceDialog") || view->window()->findChild<QWidget*>("moveAwayFromDeviceDialog"));
  press(*view, "dialogDecline");
  EXPECT_FALSE(view->popup().isShown());
  EXPECT_FALSE(view->cubit().wantsToShare());
  // Declining changes nothing about the sampling, which goes on without a new connection.
  EXPECT_EQ(state(*view).status, LiveTrendStatus::ongoing);

  halvex::test::runTask(view->share());
  ASSERT_TRUE(view->popup().isShown());
  EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty()) << "nothing is saved while the tag is near";
  link.reader.remove();
  // With a share waiting, the lost tag leads to paused; without one the same loss leads to the
  // error page.
  ASSERT_TRUE(until([&] { return state(*view).status == LiveTrendStatus::paused; }));
  // The move-away dialog gave way to where the files are.
  ASSERT_TRUE(until([&] { return view->popup().isShown(); }));
  QWidget* shown = view->popup().popup()->content();
  // Both popups come from the same place, so a shown popup alone doesn't prove that the dialog
  // changed. The content itself and its children are checked for the old name.
  EXPECT_FALSE(shown->objectName() == "moveAwayFromDeviceDialog" || shown->findChild<QWidget*>("moveAwayFromDeviceDialog"));
  QString said;
  for (auto* text : shown->findChildren<ui_library::StyledText*>()) said += text->text() + "\n";
  EXPECT_TRUE(said.contains("The trend is saved as")) << said.toStdString();
  EXPECT_FALSE(view->cubit().wantsToShare());
  // Sorted by name, so the csv file comes before the png file and the positions below are fixed.
  const auto files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 2);
  EXPECT_TRUE(files[0].endsWith("_Live_Trend.csv"));
  EXPECT_TRUE(files[1].endsWith("_Live_Trend.png"));
  // The event may be logged after the files are saved, so it is waited for.
  EXPECT_TRUE(until([&] {
    return std::find(logSearch->events.begin(), logSearch->events.end(), "LIVE_TREND_SHARED") != logSearch->events.end();
  }));
  finish(std::move(view));
}

// Over BLE the BLE flow finds the converter and hands its link on; a lost converter ends on the
// BLE flow's failure page and in the error state of a lost gateway; its retry looks for the
// converter again, and picking it samples again.
TEST_F(LiveTrendOverNfcAndBle, SamplesOverTheConverterAndALostConverterShowsTheFailurePageWithRetry) {
  gateways->advertiseGateway("AA:BB", "LYRBN 1");
  gateways->holdToDevice("AA:BB", [connector = link.connector] { return connector; });
  auto view = open(ConnectionType::ble);
  EXPECT_TRUE(qobject_cast<BleFlow*>(view->connectionBody()));
  // Finds the discovery page anew on each call, since the retry brings up a search again. It waits
  // until the page is visible with its single card and then taps it. An assertion that fails in
  // here leaves just the lambda.
  auto pickConverter = [&] {
    DiscoverBleGateways* discovery = nullptr;
    ASSERT_TRUE(until([&] {
      discovery = view->findChild<DiscoverBleGateways*>();
      return discovery && discovery->isVisibleTo(view.get()) && discovery->cards().size() == 1;
    }));
    EXPECT_EQ(state(*view).status, LiveTrendStatus::ready) << "looking for a converter is getting ready";
    discovery->cards().front()->tap();
  };
  pickConverter();
  sample(*view);

  gateways->loseGateway();
  ASSERT_TRUE(until([&] { return state(*view).status == LiveTrendStatus::error; }));
  ASSERT_TRUE(state(*view).errorResponse);
  // The trend carries the loss as a lost gateway, while the BLE flow below has its own state for
  // it.
  EXPECT_TRUE(state(*view).errorResponse->is<BleGatewayDisconnectedException>());
  auto* failure = statusPage(*view);
  ASSERT_TRUE(failure);
  EXPECT_EQ(flowCubit->state().kind, BleFlowState::Kind::connectionToBleGatewayFailed) << "the BLE flow's failure page";
  EXPECT_EQ(failure->messageText()->text().toStdString(), "failed") << "the controls' text for the lost converter";
  // After a lost converter the retry leads back to the search, so the converter has to be picked
  // once more before sampling starts.
  press(*view, "bluetoothRetry");
  pickConverter();
  ASSERT_TRUE(until([&] { return state(*view).status == LiveTrendStatus::ongoing && state(*view).initialUiModel; }));
  timer->fire();
  EXPECT_TRUE(view->chart());
  finish(std::move(view));
}

// Over BLE a cancel while getting ready pauses on the BLE paused page; its Bluetooth button resumes.
TEST_F(LiveTrendOverNfcAndBle, PauseAndResumeOverTheConverter) {
  gateways->advertiseGateway("AA:BB", "LYRBN 1");
  gateways->holdToDevice("AA:BB", [connector = link.connector] { return connector; });
  auto view = open(ConnectionType::ble);
  DiscoverBleGateways* discovery = nullptr;
  ASSERT_TRUE(until([&] {
    discovery = view->findChild<DiscoverBleGateways*>();
    return discovery && discovery->cards().size() == 1;
  }));
  discovery->cards().front()->tap();
  sample(*view);
  // Pausing while sampling, with the converter still connected.
  halvex::test::runTask(view->cubit().onScanningPaused());
  EXPECT_EQ(state(*view).status, LiveTrendStatus::paused);
  EXPECT_EQ(titleOf(*view), "Scanning paused");
  EXPECT_NE(statusPage(*view)->messageText()->text().toStdString().find("How do you want to restart scanning?"), std::string::npos);
  // Unlike after a lost converter, no card has to be picked: the wait below ends in sampling
  // straight after the press.
  press(*view, "bluetoothRetry");
  ASSERT_TRUE(until([&] { return state(*view).status == LiveTrendStatus::ongoing && !state(*view).graphs.empty(); }));
  finish(std::move(view));
}

// On a page (no title) the header's close control is there exactly while leaving is allowed; in
// the dialog its close always leaves.
TEST_F(LiveTrendOverNfcAndBle, ThePageCloseControlFollowsWhetherLeavingIsAllowed) {
  auto page = open(ConnectionType::nfc);
  EXPECT_FALSE(page->frame()->closeButton()) << "connecting";
  sample(*page);
  ASSERT_TRUE(page->frame()->closeButton());
  // Choosing a data set empties the graphs, and with them goes the close control. The next tick
  // plots again and brings it back.
  page->cubit().onDataSetSelected(0);  // no graphs until the next tick
  EXPECT_FALSE(page->frame()->closeButton());
  timer->fire();
  ASSERT_TRUE(page->frame()->closeButton());
  QTest::mouseClick(page->frame()->closeButton(), Qt::LeftButton);
  // The callback just counts, so the page still exists after the click and finish has to take it
  // down.
  EXPECT_EQ(closed, 1);
  finish(std::move(page));

  // The first view is fully closed by now; the tag is presented anew for the connection that the
  // dialog makes.
  link.reader.present(tag);
  auto dialog = open(ConnectionType::nfc, QString("Live trend"));
  // Checked before sampling has begun, the moment at which the page above had no close control.
  ASSERT_TRUE(dialog->frame()->closeButton());
  EXPECT_TRUE(dialog->frame()->closeButton()->isEnabled()) << "the dialog's close always leaves";
  sample(*dialog);
  finish(std::move(dialog));
}

}  // namespace
}  // namespace halvex::ui::workflows
