#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/expandable/expandable.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/toast.h"
#include "ui/bus_configuration/qv_addressing_widget.h"
#include "ui/bus_configuration/qv_configuration_window.h"
#include "ui/bus_configuration/qv_de_addressing_widget.h"
#include "ui/bus_configuration/serial_number_input_formatter.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "ui/settings/qv_channel_configuration.h"
#include "ui/usb/discover_qv_devices.h"
#include "ui/usb/usb_flow_pages.h"
#include "ui/usb_flow/usb_flow_view.h"
#include "support/recording_window_manager.h"
#include "support/settings_fixture.h"
#include "usb_fixture.h"

namespace halvex::ui {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;
using usb::AddressMode;
using Status = QvConfigurationItemStatus;

class BusConfigurationTest : public ::testing::Test {
protected:
  ConnectScreenContext context() { return sim.context(); }
  QvAddressingCubit::Dependencies addressing() { return {sim.addresser, sim.scannerHandler, nullptr, 5s}; }
  // The serial number of the device answering at an address, empty when none does.
  std::string serialAt(const std::shared_ptr<usb::UsbDeviceConnector>& connector, AddressMode address) {
    auto found = test::runTask(sim.addresser->getDevice(address, connector->buildQvBusAddresser()));
    return found.isSuccess() && found.successResponse()->has_value() ? (*found.successResponse())->serialNumber : "";
  }
  void type(QvAddressingListItem* row, const std::string& digits) {
    QTest::keyClicks(row->serialNumberField()->lineEdit(), QString::fromStdString(digits));
  }
  static std::string digitsOf(const SerialNumber& s) {
    std::string d;
    for (char c : s.toString())
      if (c != '-') d.push_back(c);
    return d;
  }
  // The read flow with its header, on a gateway opened before it.
  UsbFlow* readFlowOnOpenGateway() {
    EXPECT_NE(sim.openGateway(), nullptr);
    UsbFlowOptions options;
    options.showHeader = true;
    auto services = sim.services(std::make_shared<test::ReportedGateways>());
    return sim.show(new UsbFlow(sim.handler, usbDiscoveryScreens(sim.context(), services), options));
  }
  test::UsbOnSimulator sim;
};

std::vector<Status> statuses(const QvAddressingState& s, size_t count) {
  std::vector<Status> out;
  for (size_t i = 0; i < count; ++i) out.push_back(s.items[i].status);
  return out;
}

// A device found at QV2 keeps its row; the one waiting at PPX gets the first free row's address.
TEST_F(BusConfigurationTest, AutomaticPreAddressingGivesTheWaitingDeviceTheFirstFreeAddress) {
  sim.device(AddressMode::qv_2, 42, "Damper");
  sim.device(AddressMode::ppx, 41, "VAV-Compact");
  auto connector = sim.openGateway();
  QvAddressingCallbacks callbacks;
  std::vector<bool> processing;
  callbacks.onProcessingChanged = [&](bool p) { processing.push_back(p); };
  auto* tab = sim.show(new QvAddressingWidget(context(), connector, addressing(), callbacks));
  QTest::mouseClick(tab->footer()->findChild<QWidget*>("autoPreAddressing"), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !processing.empty() && !processing.back(); }, 60s));
  const auto& s = tab->cubit().state();
  EXPECT_EQ(statuses(s, 3), (std::vector<Status>{Status::success, Status::detected, Status::empty}));
  EXPECT_EQ(s.items[0].serialNumberString, test::busSerial(41).toString());
  EXPECT_EQ(s.items[1].serialNumberString, test::busSerial(42).toString());
  EXPECT_EQ(serialAt(connector, AddressMode::qv_1), test::busSerial(41).toString());
  delete tab;
}

// Serial numbers typed into rows QV1 and QV2: both devices move there; then the de-addressing tab
// finds them preselected and sends both back to PP.
TEST_F(BusConfigurationTest, AddressesQv1ToQvNAreSetAndDeAddressingReturnsThemToPointToPoint) {
  sim.device(AddressMode::qv_5, 51, "Damper");
  sim.device(AddressMode::qv_7, 52, "Room-Sensor");
  auto connector = sim.openGateway();
  auto* tab = sim.show(new QvAddressingWidget(context(), connector, addressing(), {}));
  type(tab->rows()[0], digitsOf(test::busSerial(51)));
  type(tab->rows()[1], digitsOf(test::busSerial(52)));
  EXPECT_EQ(tab->cubit().state().items[1].serialNumberString, test::busSerial(52).toString()) << "grouped while typed";
  ASSERT_TRUE(tab->cubit().state().items[1].isSerialNumberValid());
  EXPECT_TRUE(tab->cubit().state().hasUnsavedChanges());
  QTest::mouseClick(tab->footer()->findChild<QWidget*>("setAddress"), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return tab->cubit().state().hasAddressedAllDevices; }, 60s));
  EXPECT_EQ(statuses(tab->cubit().state(), 2), (std::vector<Status>{Status::success, Status::success}));
  EXPECT_EQ(tab->cubit().state().items[1].deviceType, "Room-Sensor");
  EXPECT_FALSE(tab->cubit().state().hasUnsavedChanges());
  EXPECT_EQ(serialAt(connector, AddressMode::qv_1), test::busSerial(51).toString());
  EXPECT_EQ(serialAt(connector, AddressMode::qv_2), test::busSerial(52).toString());
  EXPECT_NE(tab->footer()->findChild<QWidget*>("addressingFinish"), nullptr);
  delete tab;

  auto* deAddressing = sim.show(new QvDeAddressingWidget(context(), connector, {sim.addresser, 5s, 10ms}, {}, {}));
  auto& cubit = deAddressing->cubit();
  EXPECT_EQ(deAddressing->progress(), "Searching for devices...") << "the scan is not said";
  // The two devices are selected while the scan runs; it ends after the sixteenth address.
  ASSERT_TRUE(processEventsUntil([&] { return cubit.state().items[0].isSelected && !cubit.state().isProcessing; }, 60s));
  EXPECT_TRUE(cubit.state().items[0].isSelected && cubit.state().items[1].isSelected);
  EXPECT_FALSE(cubit.state().items[2].isSelected);
  EXPECT_EQ(cubit.state().isAddressCheckBoxSelected, std::nullopt) << "some rows selected";
  // One device back to PP (two there would answer together).
  cubit.onIsSelectedChanged(1, false);
  QTest::mouseClick(deAddressing->footer()->findChild<QWidget*>("deAddress"), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !cubit.state().isProcessing; }, 60s));
  EXPECT_EQ(cubit.state().items[0].status, Status::success);
  EXPECT_EQ(cubit.state().items[1].status, Status::detected) << "not selected, not touched";
  EXPECT_EQ(deAddressing->progress(), "De-Addressing successful") << "nothing is said after the run";
  EXPECT_EQ(serialAt(connector, AddressMode::qv_1), "");
  EXPECT_EQ(serialAt(connector, AddressMode::pp), test::busSerial(51).toString());
  delete deAddressing;
}

// Whether the middle of a table row is inside its scroll area's visible part.
bool inSight(QWidget* row) {
  QScrollArea* area = nullptr;
  for (QWidget* w = row; w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
  if (!area) return false;
  const QPoint middle = row->mapTo(area->viewport(), QPoint(row->width() / 2, row->height() / 2));
  return area->viewport()->rect().contains(middle);
}

// In a table shorter than its rows, the row a run works on comes into sight: the addressing of
// QV8 and then its de-addressing, both starting with the table at its top.
TEST_F(BusConfigurationTest, TheRowARunWorksOnIsScrolledIntoSight) {
  sim.device(AddressMode::qv_4, 53, "Damper");
  auto connector = sim.openGateway();
  auto* tab = sim.show(new QvAddressingWidget(context(), connector, addressing(), {}));
  tab->resize(760, 420);
  test::drainEvents();
  type(tab->rows()[7], digitsOf(test::busSerial(53)));
  auto* area = tab->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  area->verticalScrollBar()->setValue(0);
  ASSERT_FALSE(inSight(tab->rows()[7])) << "the table is not shorter than its rows";
  QTest::mouseClick(tab->footer()->findChild<QWidget*>("setAddress"), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return tab->cubit().state().hasAddressedAllDevices; }, 60s));
  EXPECT_TRUE(processEventsUntil([&] { return inSight(tab->rows()[7]); }, 5s)) << "QV8 was addressed out of sight";
  delete tab;

  auto* deAddressing = sim.show(new QvDeAddressingWidget(context(), connector, {sim.addresser, 5s, 10ms}, {}, {}));
  deAddressing->resize(760, 300);
  auto& cubit = deAddressing->cubit();
  ASSERT_TRUE(processEventsUntil([&] { return cubit.state().items[7].isSelected && !cubit.state().isProcessing; }, 60s));
  auto* deArea = deAddressing->findChild<QScrollArea*>();
  ASSERT_NE(deArea, nullptr);
  deArea->verticalScrollBar()->setValue(0);
  auto* row = deAddressing->findChild<QWidget*>("qvDeAddressingRow:7");
  ASSERT_NE(row, nullptr);
  ASSERT_FALSE(inSight(row));
  QTest::mouseClick(deAddressing->footer()->findChild<QWidget*>("deAddress"), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !cubit.state().isProcessing && cubit.state().items[7].status == Status::success; }, 60s));
  EXPECT_TRUE(processEventsUntil([&] { return inSight(row); }, 5s)) << "QV8 was de-addressed out of sight";
  // ...and the run's outcome is in sight with it.
  auto* outcome = deAddressing->findChild<ui_library::StyledText*>("deAddressingProgress");
  ASSERT_NE(outcome, nullptr);
  EXPECT_EQ(outcome->text(), "De-Addressing successful");
  EXPECT_EQ(outcome->visibleRegion().boundingRect(), outcome->rect()) << "the outcome is scrolled out of sight";
  delete deAddressing;
}

// The gateway unplugged during "Set Address": the run ends, is not recorded as done, and the
// window, whose tab content is dropped with the connection, can be closed.
TEST_F(BusConfigurationTest, ARunEndedByALostGatewayIsNotDoneAndTheWindowCanBeClosed) {
  sim.device(AddressMode::qv_5, 61, "Damper");
  ASSERT_NE(sim.openGateway(), nullptr);
  int closes = 0;
  auto services = sim.services(std::make_shared<test::ReportedGateways>());
  auto* window = sim.show(new QvConfigurationModal(context(), services, [&] { ++closes; }));
  window->selectTab(1);
  test::drainEvents();
  auto* tab = window->findChild<QvAddressingWidget*>();
  ASSERT_NE(tab, nullptr);
  std::vector<QvAddressingState> states;
  auto recording = tab->cubit().stream().listen([&](const QvAddressingState& s) { states.push_back(s); });
  type(tab->rows()[0], digitsOf(test::busSerial(61)));
  type(tab->rows()[1], digitsOf(test::busSerial(62)));
  QTest::mouseClick(tab->footer()->findChild<QWidget*>("setAddress"), Qt::LeftButton);
  ASSERT_TRUE(window->isProcessing());
  EXPECT_FALSE(window->canClose());
  sim.bus.unplug();
  ASSERT_TRUE(processEventsUntil([&] { return window->findChild<QvAddressingWidget*>() == nullptr; }, 30s));
  // The tab says why its table went, above the gateways to connect to again.
  auto* lost = window->findChild<ui_library::StyledText*>("gatewayLost");
  ASSERT_NE(lost, nullptr) << "the lost gateway is not said";
  EXPECT_EQ(lost->text(), "Converter disconnected");
  recording.cancel();
  EXPECT_TRUE(std::none_of(states.begin(), states.end(), [](const auto& s) { return s.hasAddressedAllDevices; }));
  EXPECT_TRUE(window->canClose());
  EXPECT_FALSE(window->isProcessing());
  window->requestClose();
  EXPECT_TRUE(processEventsUntil([&] { return closes == 1; }));
  delete window;
}

// Closing the window while the addressing tab listens for address buttons: the page under it is
// told only once the listening's last step has left the line, so its next scan runs alone.
TEST_F(BusConfigurationTest, ClosingTheAddressingTabWaitsForTheAddressButtonListeningToEnd) {
  sim.device(AddressMode::qv_3, 73, "Damper");
  ASSERT_NE(sim.openGateway(), nullptr);
  std::optional<QCoro::Task<void>> listening;
  bool endedAtClose = false;
  QvConfigurationButtonOptions options;
  options.onClosed = [&] {
    listening.emplace(sim.scannerHandler->scanEnded());
    endedAtClose = listening->isReady();
  };
  auto* button = sim.show(new QvConfigurationButton(context(), sim.services(std::make_shared<test::ReportedGateways>()), options));
  button->press();
  ASSERT_NE(button->modal(), nullptr);
  button->modal()->selectTab(1);
  ASSERT_TRUE(processEventsUntil([&] {
    return sim.scannerHandler->state() == usb::QvBusScannerHandlerImpl::State::scanningOnEvent;
  }));
  const auto before = sim.bus.received().size();
  ASSERT_TRUE(processEventsUntil([&] { return sim.bus.received().size() > before; }, 5s)) << "no listening on the line";
  button->modal()->requestClose();
  ASSERT_TRUE(processEventsUntil([&] { return listening.has_value(); }, 5s));
  EXPECT_TRUE(endedAtClose) << "the page was told while the listening still had the line";
  test::runTask(std::move(*listening));
  delete button;
}

TEST_F(BusConfigurationTest, ClosingTheWindowResumesTheDeviceScan) {
  sim.device(AddressMode::qv_3, 71, "Damper");
  auto connector = sim.openGateway();
  sim.window.resize(1024, 768);
  DiscoverQvDevicesOptions options;
  options.showHeader = true;
  auto services = sim.services(std::make_shared<test::ReportedGateways>());
  auto* devices = sim.show(new DiscoverQvDevices(sim.context(), services, connector, options));
  ASSERT_EQ(sim.scannerHandler->state(), usb::QvBusScannerHandlerImpl::State::scanningAddresses);
  auto* button = devices->findChild<QvConfigurationButton*>();
  ASSERT_NE(button, nullptr);
  button->press();
  ASSERT_NE(button->modal(), nullptr);
  // The scan stops: at most the step under way still reaches the bus.
  processEventsUntil([] { return false; }, 800ms);
  const auto sent = sim.bus.received().size();
  processEventsUntil([] { return false; }, 1500ms);
  EXPECT_LE(sim.bus.received().size(), sent + 2);
  button->modal()->requestClose();
  ASSERT_TRUE(processEventsUntil([&] {
    return sim.scannerHandler->state() == usb::QvBusScannerHandlerImpl::State::scanningAddresses;
  }));
  ASSERT_TRUE(processEventsUntil([&] { return !devices->deviceRows().empty(); }, 20s));
  delete devices;
}

// The read flow's device list: closing the window over it goes on with the gateway open now, in a
// list of its own; the list it replaces, disposed after, leaves the new list's scan running.
TEST_F(BusConfigurationTest, ClosingTheWindowOverTheFlowsDeviceListGoesOnWithTheGatewayOpenNow) {
  sim.device(AddressMode::qv_3, 91, "Damper");
  UsbFlow* flow = readFlowOnOpenGateway();
  const auto list = [flow] { return qobject_cast<DiscoverQvDevices*>(flow->currentView()); };
  ASSERT_TRUE(processEventsUntil([&] { return list() && !list()->deviceRows().empty(); }, 20s));
  QPointer<DiscoverQvDevices> old = list();
  auto* button = old->findChild<QvConfigurationButton*>();
  ASSERT_NE(button, nullptr);
  button->press();
  ASSERT_NE(button->modal(), nullptr);
  button->modal()->requestClose();
  ASSERT_TRUE(processEventsUntil([&] { return !old && list(); }, 5s)) << "the flow kept its list from before the window";
  EXPECT_EQ(list()->cubit().connector(), sim.handler->deviceConnector());
  EXPECT_TRUE(sim.handler->isOpen());
  // The scan goes on on the line after the old list is gone, and finds the device again.
  ASSERT_EQ(sim.scannerHandler->state(), usb::QvBusScannerHandlerImpl::State::scanningAddresses);
  const auto before = sim.bus.received().size();
  EXPECT_TRUE(processEventsUntil([&] { return sim.bus.received().size() > before + 2; }, 5s)) << "the new list's scan was stopped";
  EXPECT_TRUE(processEventsUntil([&] { return list() && !list()->deviceRows().empty(); }, 20s));
  delete flow;
}

// Devices the window sent to PP answer at no bus address any more: the list they drop off says so,
// naming each of them, and only them; a window closed without a run says nothing.
TEST_F(BusConfigurationTest, ClosingTheWindowAfterADeAddressingSaysWhichDevicesLeftTheList) {
  sim.lineDevice(AddressMode::qv_3, 93, "Damper");
  sim.lineDevice(AddressMode::qv_5, 94, "Room-Sensor");
  UsbFlow* flow = readFlowOnOpenGateway();
  const auto list = [flow] { return qobject_cast<DiscoverQvDevices*>(flow->currentView()); };
  const auto toast = [this]() -> ui_library::Toast* {
    for (auto* card : sim.window.findChildren<ui_library::Toast*>())
      if (card->isVisible() && !card->isDismissed()) return card;
    return nullptr;
  };
  for (bool deAddress : {false, true}) {
    SCOPED_TRACE(deAddress ? "a device de-addressed" : "closed at once");
    ASSERT_TRUE(processEventsUntil([&] { return list() && list()->deviceRows().size() == 2; }, 30s));
    auto* button = list()->findChild<QvConfigurationButton*>();
    ASSERT_NE(button, nullptr);
    button->press();
    ASSERT_NE(button->modal(), nullptr);
    if (deAddress) {
      button->modal()->selectTab(2);
      QvDeAddressingWidget* tab = nullptr;
      ASSERT_TRUE(processEventsUntil([&] {
        tab = button->modal()->findChild<QvDeAddressingWidget*>();
        return tab && tab->cubit().state().items[4].isSelected && !tab->cubit().state().isProcessing;
      }, 60s));
      tab->cubit().onIsSelectedChanged(4, false);
      QTest::mouseClick(tab->footer()->findChild<QWidget*>("deAddress"), Qt::LeftButton);
      ASSERT_TRUE(processEventsUntil([&] { return tab->cubit().state().items[2].status == Status::success && !tab->cubit().state().isProcessing; }, 60s));
    }
    QPointer<DiscoverQvDevices> old = list();
    button->modal()->requestClose();
    ASSERT_TRUE(processEventsUntil([&] { return !old && list(); }, 5s));
    if (!deAddress) {
      EXPECT_FALSE(processEventsUntil([&] { return toast() != nullptr; }, 300ms)) << "a close without a run says something";
      continue;
    }
    ASSERT_TRUE(processEventsUntil([&] { return toast() != nullptr; }, 30s)) << "the de-addressed device leaves without a word";
    EXPECT_EQ(toast()->titleText()->text(), "De-Addressing successful");
    const QString text = toast()->contentText()->text();
    EXPECT_TRUE(text.contains(QString::fromStdString(test::busSerial(93).toString()) + " (Damper)")) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromStdString(test::busSerial(94).toString()))) << "names a device that stayed";
    EXPECT_TRUE(processEventsUntil([&] { return list() && list()->deviceRows().size() == 1; }, 30s)) << "the device is still listed";
  }
  delete flow;
}

// A device sent to PP that the list still shows is not said to have left it: one alone on the
// line answers at PP (and is taken a second later), one given an address again before the window
// closed answers there. The devices that did leave are still named.
TEST(BusConfigurationLineTest, OnlyTheDeAddressedDevicesThatLeftTheListAreNamed) {
  struct Case {
    const char* name;
    std::vector<std::pair<AddressMode, int>> line;  // address, serial block
    std::vector<int> deAddressed;                   // rows
    std::optional<std::pair<int, int>> readdressed; // serial block to row of the addressing tab
    std::vector<int> named;                         // serial blocks
  };
  const Case cases[] = {
      {"alone on the line", {{AddressMode::qv_3, 96}}, {2}, std::nullopt, {}},
      {"given an address again", {{AddressMode::qv_3, 97}, {AddressMode::qv_5, 98}, {AddressMode::qv_6, 99}}, {2, 5}, std::pair{99, 6}, {97}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::UsbOnSimulator line;
    for (const auto& [address, block] : c.line) line.lineDevice(address, block, "Damper");
    ASSERT_NE(line.openGateway(), nullptr);
    UsbFlowOptions options;
    options.showHeader = true;
    std::vector<bool> selected;
    options.onConnected = [&](std::shared_ptr<usb::UsbDeviceConnector>) { selected.push_back(true); };
    auto* flow = line.show(new UsbFlow(line.handler, usbDiscoveryScreens(line.context(), line.services(std::make_shared<test::ReportedGateways>())), options));
    const auto list = [flow] { return qobject_cast<DiscoverQvDevices*>(flow->currentView()); };
    const auto shownToast = [&]() -> ui_library::Toast* {
      for (auto* card : line.window.findChildren<ui_library::Toast*>())
        if (card->isVisible() && !card->isDismissed()) return card;
      return nullptr;
    };
    ASSERT_TRUE(processEventsUntil([&] { return list() && list()->deviceRows().size() == c.line.size(); }, 30s));
    auto* button = list()->findChild<QvConfigurationButton*>();
    ASSERT_NE(button, nullptr);
    button->press();
    ASSERT_NE(button->modal(), nullptr);
    button->modal()->selectTab(2);
    QvDeAddressingWidget* tab = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
      tab = button->modal()->findChild<QvDeAddressingWidget*>();
      return tab && tab->cubit().state().items[c.deAddressed.front()].isSelected && !tab->cubit().state().isProcessing;
    }, 60s));
    for (size_t row = 0; row < 16; ++row)
      if (tab->cubit().state().items[row].isSelected &&
          std::find(c.deAddressed.begin(), c.deAddressed.end(), int(row)) == c.deAddressed.end())
        tab->cubit().onIsSelectedChanged(row, false);
    QTest::mouseClick(tab->footer()->findChild<QWidget*>("deAddress"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] {
      return tab->cubit().state().items[c.deAddressed.front()].status == Status::success && !tab->cubit().state().isProcessing;
    }, 60s));
    if (c.readdressed) {
      button->modal()->selectTab(1);
      QvAddressingWidget* addressing = nullptr;
      ASSERT_TRUE(processEventsUntil([&] { return (addressing = button->modal()->findChild<QvAddressingWidget*>()) != nullptr; }, 10s));
      ASSERT_TRUE(processEventsUntil([&] { return addressing->footer()->findChild<QWidget*>("setAddress") != nullptr; }, 30s));
      QString digits = QString::fromStdString(test::busSerial(c.readdressed->first).toString()).remove('-');
      QTest::keyClicks(addressing->rows()[c.readdressed->second]->serialNumberField()->lineEdit(), digits);
      QTest::mouseClick(addressing->footer()->findChild<QWidget*>("setAddress"), Qt::LeftButton);
      ASSERT_TRUE(processEventsUntil([&] { return addressing->cubit().state().hasAddressedAllDevices; }, 60s));
    }
    button->modal()->requestClose();
    if (c.named.empty()) {
      // Listed at PP and taken by itself: nothing is said to have left.
      processEventsUntil([&] { return shownToast() != nullptr || !selected.empty(); }, 30s);
      if (auto* toast = shownToast()) ADD_FAILURE() << "said to have left: " << toast->contentText()->text().toStdString();
      ASSERT_TRUE(processEventsUntil([&] { return !selected.empty(); }, 30s)) << "the device alone at PP is not taken";
      const auto taken = line.handler->deviceConnector()->qvDevice();
      ASSERT_TRUE(taken.has_value());
      EXPECT_EQ(taken->serialNumber, test::busSerial(c.line.front().second).toString());
      EXPECT_EQ(taken->addressMode, AddressMode::pp);
    } else {
      ASSERT_TRUE(processEventsUntil([&] { return shownToast() != nullptr; }, 30s)) << "the device that left goes without a word";
      const QString text = shownToast()->contentText()->text();
      for (const auto& [address, block] : c.line) {
        const bool named = std::find(c.named.begin(), c.named.end(), block) != c.named.end();
        EXPECT_EQ(text.contains(QString::fromStdString(test::busSerial(block).toString())), named) << block << ": " << text.toStdString();
      }
      EXPECT_TRUE(processEventsUntil([&] { return list() && list()->deviceRows().size() == c.line.size() - c.named.size(); }, 30s));
    }
    delete flow;
  }
}

// The window's minimum size while the QV configuration is open goes back to the normal one
// whichever way the user leaves it, also when the page under it goes away (a lost gateway sends
// it back to the gateway list) and takes the window with it.
TEST_F(BusConfigurationTest, EveryWayOutOfTheWindowGivesTheWindowItsNormalMinimumBack) {
  sim.device(AddressMode::qv_3, 81, "Damper");
  ASSERT_NE(sim.openGateway(), nullptr);
  struct Case {
    const char* name;
    std::function<void(QvConfigurationButton*&)> leave;
  };
  const Case cases[] = {
      {"the close button", [](QvConfigurationButton*& b) { b->modal()->requestClose(); }},
      {"the addressing tab's Cancel",
       [](QvConfigurationButton*& b) {
         b->modal()->selectTab(1);
         QWidget* cancel = nullptr;
         processEventsUntil([&] { return (cancel = b->modal()->findChild<QWidget*>("addressingCancel")) != nullptr; });
         ASSERT_NE(cancel, nullptr);
         QTest::mouseClick(cancel, Qt::LeftButton);
       }},
      {"the page going away",
       [](QvConfigurationButton*& b) {
         delete b;
         b = nullptr;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(1024, 768);
    auto windowManager = std::make_shared<test::RecordingWindowManager>();
    auto services = sim.services(std::make_shared<test::ReportedGateways>());
    services.windowManager = windowManager;
    auto* button = new QvConfigurationButton(context(), services, {}, &window);
    window.show();
    test::drainEvents();
    button->press();
    ASSERT_NE(button->modal(), nullptr);
    c.leave(button);
    processEventsUntil([&] { return windowManager->minimumSizes.size() >= 2; }, 2s);
    ASSERT_FALSE(windowManager->minimumSizes.empty());
    EXPECT_EQ(windowManager->minimumSizes.front(), (std::pair{750, 649}));
    EXPECT_EQ(windowManager->minimumSizes.back(), (std::pair{360, 200})) << "the window keeps the QV configuration's minimum";
    delete button;
  }
}

TEST_F(BusConfigurationTest, ATooSmallViewShowsItsTextInsteadOfTheWindow) {
  struct Case {
    QSize view;
    bool opens;
  };
  for (const auto& c : {Case{{749, 900}, false}, Case{{800, 648}, false}, Case{{750, 649}, true}}) {
    QWidget window;
    window.resize(c.view);
    auto* button = new QvConfigurationButton(context(), sim.services(std::make_shared<test::ReportedGateways>()), {}, &window);
    window.show();
    test::drainEvents();
    button->press();
    EXPECT_EQ(button->modal() != nullptr, c.opens) << c.view.width() << "x" << c.view.height();
    if (!c.opens) {
      QStringList texts;
      for (auto* text : window.findChildren<ui_library::StyledText*>()) texts << text->text();
      EXPECT_TRUE(texts.contains("The current screen size is too small. Please resize the screen to at least 750 by 649."))
          << texts.join(" | ").toStdString();
    }
  }
}

// The window's channel tab on the real channel settings in a temporary home, as the settings
// screen stores them.
class ChannelTabTest : public test::SettingsFixture {
protected:
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) { settings::addSettingsRepository(s); });
    service = std::make_shared<usb::QvChannelConfigurationServiceImpl>(
        ioc::serviceLocator()->get<settings::SettingsRepository>());
    window.resize(1024, 768);
    window.show();
  }
  void TearDown() override {
    delete modal;
    SettingsFixture::TearDown();
  }
  // The window on its first tab, and the card that tab shows.
  QvChannelConfigurationCardContent* open() {
    delete modal;
    UsbDiscoveryServices services;
    services.channelConfiguration = service;
    services.scannerHandler = std::make_shared<usb::QvBusScannerHandlerImpl>(std::make_shared<test::FastBus>(), service);
    modal = new QvConfigurationModal(ConnectScreenContext{ui_library::Theme::light(), test::englishTexts(), "Ovrella"}, services, [this] { ++closes; }, &window);
    modal->resize(window.size());
    modal->show();
    test::drainEvents();
    return modal->findChild<QvChannelConfigurationCardContent*>();
  }
  static QString rowValue(QvChannelConfigurationCardContent* card) {
    auto* text = card->intervalRow()->header()->trailingText();
    return text ? text->text() : QString();
  }
  usb::ScanMode storedMode() { return test::runTask(service->getQvBusScannerMode()); }
  int storedWait() { return test::runTask(service->getQvBusScannerWaitTime()); }

  QWidget window;
  std::shared_ptr<usb::QvChannelConfigurationServiceImpl> service;
  QvConfigurationModal* modal = nullptr;
  int closes = 0;
};

// The tab shows what is stored (also a change made meanwhile in the settings), and stores each
// change as it is made: the scan mode chosen, the interval as typed (1 to 300, no leading zero),
// kept whichever button closes the window.
TEST_F(ChannelTabTest, TheTabShowsTheStoredSettingsAndStoresEachChangeAtOnce) {
  test::runTask(service->setQvBusScannerMode(usb::ScanMode::ppOnly));
  test::runTask(service->setQvBusScannerWaitTime(45));
  auto* card = open();
  ASSERT_NE(card, nullptr) << "the tab is not the settings' channel card";
  EXPECT_TRUE(processEventsUntil([&] { return card->modeList()->valueText() == "PP only"; })) << card->modeList()->valueText().toStdString();
  EXPECT_TRUE(processEventsUntil([&] { return rowValue(card) == "45 s"; })) << rowValue(card).toStdString();

  card->modeList()->handleSelection(card->modeList()->items()[0]);
  EXPECT_TRUE(processEventsUntil([&] { return storedMode() == usb::ScanMode::ppAndQv; })) << "the choice is not stored";
  test::runTask(service->setQvBusScannerMode(usb::ScanMode::ppOnly));
  EXPECT_TRUE(processEventsUntil([&] { return card->modeList()->valueText() == "PP only"; })) << "a change in the settings is not shown";

  struct Case {
    const char* keys;
    int stored;        // after the last key, without Enter
    QString inField;
  } cases[] = {
      {"120", 120, "120"},
      {"0", 120, ""},    // no interval of 0 s: the field stays empty, the stored one holds
      {"301", 30, ""},   // 301 s is too long: the field empties, 30 s is kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    card->intervalRow()->setExpanded(true);
    card->intervalInput()->lineEdit()->setFocus();
    card->intervalInput()->lineEdit()->clear();
    QTest::keyClicks(card->intervalInput()->lineEdit(), c.keys);
    test::drainEvents();
    EXPECT_EQ(storedWait(), c.stored);
    EXPECT_EQ(card->intervalInput()->text(), c.inField);
  }
  EXPECT_EQ(rowValue(card), "30 s");
  // Typed and left with Cancel: kept.
  QTest::mouseClick(modal->findChild<QWidget*>("channelConfigurationCancel"), Qt::LeftButton);
  EXPECT_TRUE(processEventsUntil([&] { return closes == 1; }));
  EXPECT_EQ(storedWait(), 30);

  card = open();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(processEventsUntil([&] { return rowValue(card) == "30 s" && card->modeList()->valueText() == "PP only"; }));
}

// The channel tab's own footer is in sight, whole and without scrolling, in every window the
// window opens in: the smallest (750 x 649), a 720-px screen less its title bar, a tall one. A
// tall window gives the tabs their common height.
TEST_F(ChannelTabTest, ItsButtonsAreInSightInEveryWindowItOpensIn) {
  for (const QSize size : {QSize(750, 649), QSize(1280, 680), QSize(1366, 900)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    window.resize(size);
    ASSERT_NE(open(), nullptr);
    for (const char* name : {"channelConfigurationCancel", "channelConfigurationOk"}) {
      auto* button = modal->findChild<QWidget*>(name);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << name << " is cut or hidden";
    }
    if (size.height() >= 900) {
      auto* tabs = modal->findChild<QWidget*>("qvConfigurationTabs");
      auto* ok = modal->findChild<QWidget*>("channelConfigurationOk");
      EXPECT_GE(ok->mapTo(modal, QPoint(0, ok->height())).y() - tabs->mapTo(modal, QPoint(0, 0)).y(), 540)
          << "the tabs lost their common height";
    }
  }
}

TEST(SerialNumberInputFormatterTest, DigitsAreGroupedAsTheHintShows) {
  using SerialNumberInputFormatter::formatEditUpdate;
  struct Case {
    std::string oldText, newText;
    std::string expected;
  };
  const Case cases[] = {
      {"", "1234512345123123", "12345-12345-123-123"},
      {"1234", "12345", "12345-"},
      {"12345-12345-123-123", "12345-12345-123-1234", "12345-12345-123-123"},
      {"12345-", "12345", "1234"},  // a backspace after the automatic dash takes the fifth digit too
      {"", "12a3-4", "1234"},
  };
  for (const auto& c : cases) {
    const auto result = formatEditUpdate({c.oldText, int(c.oldText.size())}, {c.newText, int(c.newText.size())});
    EXPECT_EQ(result.text, c.expected) << c.oldText << " -> " << c.newText;
    EXPECT_EQ(result.cursor, int(result.text.size()));
  }
  // An edit inside the text keeps its cursor.
  EXPECT_EQ(formatEditUpdate({"12345-6", 2}, {"1245-6", 2}).cursor, 2);
}

// The field's formatter sees texts only: a character deleted inside the text takes just that one,
// also when the text ends with an automatic dash; a backspace at the end still takes the dash's digit.
TEST(SerialNumberInputFormatterTest, TheFieldsFormatterDeletesOnlyWhatWasDeleted) {
  const auto format = SerialNumberInputFormatter::asInputFormatter();
  const struct {
    const char *oldText, *newText, *expected;
  } cases[] = {
      {"12345-", "1245-", "1245"},
      {"12345-67890-", "12345-6790-", "12345-6790"},
      {"12345-67890-", "1234567890-", "12345-67890-"},
      {"12345-67890-", "12345-67890", "12345-6789"},
      {"12345-67890-123-", "12345-67890-13-", "12345-67890-13"},
      {"12345-6789", "12345-67809", "12345-67809-"},
  };
  for (const auto& c : cases) EXPECT_EQ(format(c.oldText, c.newText).toStdString(), c.expected) << c.oldText << " -> " << c.newText;
}

}  // namespace
}  // namespace halvex::ui
