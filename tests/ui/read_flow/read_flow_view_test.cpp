/*
 * Checks what the user sees of a read: first whole views running on the simulated USB device, then
 * page models and status pages on their own. The fixture hands the views an environment whose
 * callbacks record into its members, and wraps the page builder so that page titles are kept in
 * order. The later tests need no device: they fill a page model, build it into a host widget of a
 * chosen width, let the events run and then measure or read what is shown. Measuring earlier would
 * give sizes from before the layout.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/helpers/painting.h"
#include "l10n/app_localizations_delegate.h"
#include "support/usb_flow_fixture.h"
#include "ui/read_flow/read_flow_view.h"
#include "ui/usb/usb_flow_pages.h"

namespace halvex::ui {
namespace {

using Kind = UsbStatusPageModel::Kind;

// The language is fixed, so the sentences compared below do not depend on the machine's locale.
std::shared_ptr<const l10n::AppLocalizations> english() { return l10n::lookupAppLocalizations(l10n::Locale::parse("en")); }

class ReadFlowViewTest : public test::UsbFlowOnSimulator {
protected:
  // The callbacks capture this, so the fixture must outlive each view built from the environment;
  // the tests ensure it by keeping their views local.
  FlowViewEnvironment environment() {
    FlowViewEnvironment e;
    e.theme = ui_library::Theme::light();
    e.texts = english();
    e.connectionType = connectionType;
    e.usb = handler;
    e.servicesFor = [this](std::shared_ptr<DeviceConnector> c) { return servicesFor(std::move(c)); };
    e.setTabNavigationBarDisabled = [this](bool disabled) { tabBarDisabled.push_back(disabled); };
    e.popToHome = [this] { ++poppedHome; };
    // No waiting on the success page, so the hand-over is not held up; the page is still built and
    // its title recorded.
    e.successDelay = std::chrono::milliseconds(0);
    // Keeps every page the flow showed, by title.
    auto pages = usbWorkflowStatusPages(UsbWorkflowContext{{e.theme, e.texts, "Ovrella"}, nullptr, std::nullopt, {}});
    // The builder is a local of this function, so it is captured by value: the callback runs after
    // the function has returned. The title is noted first, then the real page is made.
    e.statusPage = [this, pages](const UsbStatusPageModel& model) {
      titles.push_back(model.title.toStdString());
      return pages(model);
    };
    return e;
  }

  // One object shared by test and view: the kind a test sets here is the one the flow finds in its
  // environment.
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  std::vector<bool> tabBarDisabled;
  std::vector<std::string> titles;
  int poppedHome = 0;
};

TEST_F(ReadFlowViewTest, AChosenUsbDeviceIsReadAndHandedToTheEmbedderAfterTheSuccessPage) {
  addDevice(serialA(), {{"SetPoint", NumberPropertyValue{2500}}});
  ASSERT_TRUE(openGateway());
  // Chosen before the flow is built; without a choice the flow goes home, as the next test shows.
  connectionType->setConnectionType(ConnectionType::usb);
  std::optional<DeviceConfiguration> handed;
  ReadFlowCallbacks callbacks;
  callbacks.onReadSuccess = [&handed](std::shared_ptr<DeviceConnector>, HalvexDevicePtr, DeviceConfiguration c) { handed = c; };
  // Declared after handed, so the flow and its callback are gone before the optional that the
  // callback writes to.
  ReadFlow flow(environment(), false, {}, callbacks);
  flow.resize(1024, 768);
  flow.show();
  // The hand-over comes after the success page, so once it has happened the list of titles is
  // complete.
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
  // The result of the wait is dropped because the count decides: 0 would mean the flow never went
  // home, 2 that it did so twice.
  test::processEventsUntil([&] { return poppedHome > 0; }, std::chrono::seconds(2));
  EXPECT_EQ(poppedHome, 1);
  EXPECT_TRUE(titles.empty());
}

TEST_F(ReadFlowViewTest, CancelShowsTheCancellingButtonThenThePausedPageWithItsActions) {
  addDevice(serialA());
  ASSERT_TRUE(openGateway());
  // Owns the view through the parent set below, so the raw pointer needs no delete.
  auto screen = std::make_unique<QWidget>();
  auto* view = makeUsbReadFlow(environment(), handler->deviceConnector(), false, {}, {});
  view->setParent(screen.get());
  screen->show();
  // An unchecked cast: it holds only as long as makeUsbReadFlow gives back a ReadFlowScreen.
  auto* read = static_cast<ReadFlowScreen*>(view);
  test::runTask(read->cubit()->onCancel());
  // Fetched after the cancel, from the page shown at that moment; no events are run in between by
  // the test, so the button must have changed already.
  auto* cancel = read->page()->findChild<ui_library::HalvexButton*>("usbWorkflowCancel");
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->options().text, "Cancelling");
  EXPECT_TRUE(cancel->isButtonDisabled());
  ASSERT_TRUE(test::processEventsUntil([&] { return std::holds_alternative<ReadPaused>(read->cubit()->state()); }));
  // The state can be ahead of its page, so the remaining events run before the page is searched.
  test::drainEvents();
  EXPECT_EQ(titles.back(), "Scanning paused");
  EXPECT_TRUE(read->page()->findChild<ui_library::HalvexButton*>("retryUsbConnectionButton"));
  EXPECT_TRUE(read->page()->findChild<ui_library::HalvexButton*>("switchGatewaysButton"));
}

TEST(UsbReadPages, FailuresShowTheirTitlesTextsAndRetryButtons) {
  const auto texts = english();
  const auto errorText = usbErrorText(texts);
  // Builds the model of an error page outside a modal. The four actions do nothing, as the checks
  // look only at whether the model carries them.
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
  // Here the modal flag is on and the workflow flag off, and there is no way back either; the
  // unplugged page above, with both off, has one.
  const auto pausedInModal = usbReadPageModel(ReadPaused{2}, *texts, errorText, std::nullopt, true, false, actions);
  EXPECT_EQ(pausedInModal.text, "How do you want to restart scanning?");
  EXPECT_FALSE(pausedInModal.onBack);
}

// The pages sit in dialog bodies and phone windows narrower than their column: they narrow with
// them, with nothing cut off and no sideways scrolling, and keep the column's width where it fits.
TEST(UsbStatusPages, EveryKindFitsANarrowHost) {
  const auto texts = english();
  auto pages = usbWorkflowStatusPages(UsbWorkflowContext{{ui_library::Theme::light(), texts, "Ovrella"}, nullptr, std::nullopt, {}});
  const auto inModal = [](Kind kind, QString title, QString text) {
    UsbStatusPageModel model;
    model.kind = kind;
    model.title = std::move(title);
    model.text = std::move(text);
    model.inModal = true;
    return model;
  };
  auto loading = inModal(Kind::loading, "Writing", "Please do not move or disconnect your converter.");
  loading.onCancel = [] {};
  auto paused = inModal(Kind::paused, "Paused", "How do you want to restart scanning?");
  // One empty lambda goes into both callbacks: they have to be set, but nothing here calls them.
  paused.onRetry = paused.onSwitchGateway = [] {};
  auto error = inModal(Kind::error, "Error", "");
  error.onRetry = error.onSwitchGateway = [] {};
  error.error = DeviceCommunicationError::of(usb::ConnectionToUsbGatewayLostException());
  for (const auto& [name, model] : {std::pair{"loading", loading}, {"paused", paused}, {"error", error}}) {
    // The widths lie on both sides of 467, where a column of 435 and margins of 32 just fit: the
    // first two squeeze the column, the last leaves room.
    for (int width : {330, 430, 700}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(width));
      QWidget host;
      auto* layout = new QVBoxLayout(&host);
      // The layout's default margins would take part of the width, and the sums for the header
      // below would no longer hold.
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(pages(model));
      host.resize(width, 900);
      host.show();
      QApplication::processEvents();
      auto* scroll = host.findChild<QScrollArea*>();
      ASSERT_TRUE(scroll);
      EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
      for (auto* button : host.findChildren<ui_library::HalvexButton*>()) {
        // A button may sit deep in nested widgets, so its corner is mapped to the host before it
        // is compared with the host's edges.
        const QRect shown(button->mapTo(&host, QPoint(0, 0)), button->size());
        EXPECT_LE(shown.right(), width) << button->objectName().toStdString();
        EXPECT_GE(shown.left(), 0) << button->objectName().toStdString();
      }
      // The column keeps its width where there is room and fills a narrower host but for its margins.
      auto* header = host.findChild<QWidget*>("usbWorkflowStatusCardHeader");
      ASSERT_TRUE(header);
      // At 330 the header is 298 wide and starts at 16; at 430 it is 398, again from 16; at 700 it
      // is min(435, 668) = 435 and starts at 265 / 2 = 132, the half pixel dropped.
      EXPECT_EQ(header->width(), std::min(435, width - 32));
      EXPECT_EQ(header->mapTo(&host, QPoint(0, 0)).x(), (width - header->width()) / 2) << "centred";
      if (auto* cancel = host.findChild<QWidget*>("usbWorkflowCancel")) {
        EXPECT_EQ(cancel->width(), header->width());
      }
    }
  }
}

// A device refusing a command: the page says the general sentence and, under it, the refusal.
TEST(UsbStatusPages, TheErrorPageNamesTheDevicesRefusal) {
  const auto texts = english();
  auto pages = usbWorkflowStatusPages(UsbWorkflowContext{{ui_library::Theme::light(), texts, "Ovrella"}, nullptr, std::nullopt, {}});
  UsbStatusPageModel model;
  model.kind = Kind::error;
  model.title = "Error";
  model.addressLabel = "QV2";
  model.onRetry = model.onSwitchGateway = [] {};
  model.error = DeviceCommunicationError::of(usb::GeneralUsbDeviceCommunicationException::forQvErrorCode(12));
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  layout->addWidget(pages(model));
  host.resize(430, 900);
  host.show();
  QApplication::processEvents();
  QStringList shown;
  // Hidden labels are left out: a text that exists but is not on view does not count as shown.
  for (auto* text : host.findChildren<ui_library::StyledText*>())
    if (text->isVisible()) shown << text->shownText();
  // The list is searched for a whole entry, so the general sentence and the refusal must share one
  // label, split by a line break.
  EXPECT_TRUE(shown.contains("Connection could not be established.\nCommand Not Permitted")) << shown.join(" | ").toStdString();
}

// "Konverter wechseln" does not fit half of the column: the retry buttons stack rather than cut a
// label, at every width and in both languages.
TEST(UsbStatusPages, TheRetryButtonsShowTheirWholeLabels) {
  for (const char* language : {"en", "de"}) {
    const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse(language));
    auto pages = usbWorkflowStatusPages(UsbWorkflowContext{{ui_library::Theme::light(), texts, "Ovrella"}, nullptr, std::nullopt, {}});
    UsbStatusPageModel model;
    model.kind = Kind::error;
    model.title = "Error";
    model.onRetry = model.onSwitchGateway = [] {};
    model.error = DeviceCommunicationError::of(usb::ConnectionToDeviceLostException());
    for (int width : {400, 700, 1366}) {
      SCOPED_TRACE(std::string(language) + " at " + std::to_string(width));
      QWidget host;
      auto* layout = new QVBoxLayout(&host);
      layout->addWidget(pages(model));
      host.resize(width, 900);
      host.show();
      QApplication::processEvents();
      int buttons = 0;
      for (auto* button : host.findChildren<ui_library::HalvexButton*>()) {
        // Buttons without a text have no label that could be cut, and they must not add to the
        // count either.
        if (!button->isVisible() || button->options().text.isEmpty()) continue;
        ++buttons;
        // The room for the label is compared with the text measured in titleSmall, so the check
        // holds only while the buttons draw in that style. Half a pixel is allowed for fractional
        // text widths.
        const double needed = ui_library::textWidth(button->options().text, ui_library::Theme::light().textTheme.titleSmall);
        EXPECT_LE(needed, button->labelRect().width() + 0.5) << button->options().text.toStdString();
      }
      // Without this lower bound the loop would also pass on a page that shows no buttons at all.
      EXPECT_GE(buttons, 2);
    }
  }
}

}  // namespace
}  // namespace halvex::ui
