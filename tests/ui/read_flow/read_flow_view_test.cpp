#include <gtest/gtest.h>

#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "l10n/app_localizations_delegate.h"
#include "support/usb_flow_fixture.h"
#include "ui/read_flow/read_flow_view.h"
#include "ui/usb/usb_flow_pages.h"

namespace halvex::ui {
namespace {

using Kind = UsbStatusPageModel::Kind;

std::shared_ptr<const l10n::AppLocalizations> english() { return l10n::lookupAppLocalizations(l10n::Locale::parse("en")); }

class ReadFlowViewTest : public test::UsbFlowOnSimulator {
protected:
  FlowViewEnvironment environment() {
    FlowViewEnvironment e;
    e.theme = ui_library::Theme::light();
    e.texts = english();
    e.connectionType = connectionType;
    e.usb = handler;
    e.servicesFor = [this](std::shared_ptr<DeviceConnector> c) { return servicesFor(std::move(c)); };
    e.setTabNavigationBarDisabled = [this](bool disabled) { tabBarDisabled.push_back(disabled); };
    e.popToHome = [this] { ++poppedHome; };
    e.successDelay = std::chrono::milliseconds(0);
    // Keeps every page the flow showed, by title.
    auto pages = usbWorkflowStatusPages(UsbWorkflowContext{{e.theme, e.texts, "Ovrella"}, nullptr, std::nullopt, {}});
    e.statusPage = [this, pages](const UsbStatusPageModel& model) {
      titles.push_back(model.title.toStdString());
      return pages(model);
    };
    return e;
  }

  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  std::vector<bool> tabBarDisabled;
  std::vector<std::string> titles;
  int poppedHome = 0;
};

TEST_F(ReadFlowViewTest, AChosenUsbDeviceIsReadAndHandedToTheEmbedderAfterTheSuccessPage) {
  addDevice(serialA(), {{"SetPoint", NumberPropertyValue{2500}}});
  ASSERT_TRUE(openGateway());
  connectionType->setConnectionType(ConnectionType::usb);
  std::optional<DeviceConfiguration> handed;
  ReadFlowCallbacks callbacks;
  callbacks.onReadSuccess = [&handed](std::shared_ptr<DeviceConnector>, HalvexDevicePtr, DeviceConfiguration c) { handed = c; };
  ReadFlow flow(environment(), false, {}, callbacks);
  flow.resize(1024, 768);
  flow.show();
  ASSERT_TRUE(test::processEventsUntil([&] { return handed.has_value(); }));
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.front(), "Reading");
  EXPECT_EQ(titles.back(), "Success");
  auto* text = flow.findChild<ui_library::StyledText*>("usbWorkflowText");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "Scanning complete!");
  EXPECT_EQ(tabBarDisabled.back(), false) << "the tab bar is given back after the success delay";
  EXPECT_EQ(poppedHome, 0);
}

TEST_F(ReadFlowViewTest, WithoutAConnectionKindTheRouteGoesBackHome) {
  ReadFlow flow(environment(), false, {}, {});
  test::processEventsUntil([&] { return poppedHome > 0; }, std::chrono::seconds(2));
  EXPECT_EQ(poppedHome, 1);
  EXPECT_TRUE(titles.empty());
}

TEST_F(ReadFlowViewTest, CancelShowsTheCancellingButtonThenThePausedPageWithItsActions) {
  addDevice(serialA());
  ASSERT_TRUE(openGateway());
  auto screen = std::make_unique<QWidget>();
  auto* view = makeUsbReadFlow(environment(), handler->deviceConnector(), false, {}, {});
  view->setParent(screen.get());
  screen->show();
  auto* read = static_cast<ReadFlowScreen*>(view);
  test::runTask(read->cubit()->onCancel());
  auto* cancel = read->page()->findChild<ui_library::HalvexButton*>("usbWorkflowCancel");
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->options().text, "Cancelling");
  EXPECT_TRUE(cancel->isButtonDisabled());
  ASSERT_TRUE(test::processEventsUntil([&] { return std::holds_alternative<ReadPaused>(read->cubit()->state()); }));
  test::drainEvents();
  EXPECT_EQ(titles.back(), "Scanning paused");
  EXPECT_TRUE(read->page()->findChild<ui_library::HalvexButton*>("retryUsbConnectionButton"));
  EXPECT_TRUE(read->page()->findChild<ui_library::HalvexButton*>("switchGatewaysButton"));
}

TEST(UsbReadPages, FailuresShowTheirTitlesTextsAndRetryButtons) {
  const auto texts = english();
  const auto errorText = usbErrorText(texts);
  const auto page = [&](DeviceCommunicationError error, bool inWorkflow = false) {
    UsbReadPageActions actions{[] {}, [] {}, [] {}, [] {}};
    return usbReadPageModel(ReadError{std::move(error), 1}, *texts, errorText, "QV 1", false, inWorkflow, actions);
  };
  const auto secondMaster = page(DeviceCommunicationError::of(usb::ExternalQvBusMasterActiveException()));
  EXPECT_EQ(secondMaster.kind, Kind::error);
  EXPECT_EQ(secondMaster.title, "Bus collision");
  EXPECT_EQ(secondMaster.text, "External QV-Master active, app cannot be used");
  EXPECT_FALSE(secondMaster.retryDisabled);

  const auto unplugged = page(DeviceCommunicationError::of(usb::ConnectionToUsbGatewayLostException()));
  EXPECT_EQ(unplugged.title, "Error");
  EXPECT_EQ(unplugged.text, "Converter disconnected");
  EXPECT_TRUE(unplugged.retryDisabled) << "only switching the converter helps";
  EXPECT_TRUE(unplugged.onBack);

  const auto wrong = page(DeviceCommunicationError::of(DeviceWrongSerialNumberException("12345-06789-101-202")), true);
  EXPECT_EQ(wrong.text, "Transfer is intended for 12345-06789-101-202. Connect to the correct field device.");
  EXPECT_FALSE(wrong.onBack) << "no back inside a workflow";

  UsbReadPageActions actions{[] {}, [] {}, [] {}, [] {}};
  const auto pausedInModal = usbReadPageModel(ReadPaused{2}, *texts, errorText, std::nullopt, true, false, actions);
  EXPECT_EQ(pausedInModal.text, "How do you want to restart scanning?");
  EXPECT_FALSE(pausedInModal.onBack);
}

}  // namespace
}  // namespace halvex::ui
