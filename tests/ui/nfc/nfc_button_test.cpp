// The NFC button of the connect hub and the retry options: shown only where the platform has NFC,
// a press records the connection kind and lets go of a connected converter; NFC switched off
// shows its dialog.
#include <gtest/gtest.h>

#include <QPointer>
#include <QtTest/QTest>

#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "support/event_loop.h"
#include "ui/ble/ble_test_support.h"
#include "ui/nfc/nfc_button_widget.h"

namespace halvex::ui {
namespace {

using test::english;
using test::Host;
using test::theme;

// Drives the NFC button and its cubit against a fake platform, a simulated converter manager and a
// counted settings callback, which the fixture holds. A test places the button in a hosted window,
// feeds availability reports into the fake, clicks, and lets the event loop run before it checks
// anything, because reports, releases and deletions take effect there. The cubit's state links the
// parts: a press raises its `connectWithNfc` request, which stays up while the dialog is open and
// drops once the request goes ahead or is cancelled.
class NfcButtonTest : public ::testing::Test {
protected:
  // The 1 ms is the wait between a press and letting go of the converter, kept short so the tests
  // hardly wait for it. The callbacks capture the fixture, so the cubit must not run them after
  // the test object is gone.
  std::shared_ptr<NfcButtonCubit> makeCubit() {
    return std::make_shared<NfcButtonCubit>(NfcButtonCubit::Dependencies{[this] { return gateways; }, connectionType, os->observeNfcAvailability(),
                                                                         [this] { ++settingsOpened; }, std::chrono::milliseconds(1)});
  }
  // Replaces `host`, so one fixture holds one such button at a time. The fourth constructor
  // argument is the disabled flag, off here.
  NfcButtonWidget* makeButton(std::function<void()> onReady) {
    auto* button = new NfcButtonWidget(theme(), english(), true, false, std::move(onReady), makeCubit());
    host = std::make_unique<Host>(button, 600, 800);
    return button;
  }
  // Runs after tests that never started discovery too, where `discovery` is still
  // default-constructed.
  void TearDown() override { discovery.cancel(); }
  // A converter found and connected, as discovery leaves it.
  bool connectConverter() {
    gateways->advertiseGateway("AA:BB", "LYRBN 1");
    discovery = gateways->startDiscovery().listen([](const auto&) {});
    // An attempt that throws counts as "not yet": the event loop turns and the connection is tried
    // again. The result is false only when the wait itself gives up, so callers assert on it.
    return halvex::test::processEventsUntil([&] {
      try {
        halvex::test::runTask(gateways->connectToBleGateway("AA:BB"));
        return true;
      } catch (...) {
        return false;
      }
    });
  }
  // Matches on the exact text and skips buttons hidden within the window; null when none is left.
  ui_library::HalvexButton* dialogButton(const char* text) {
    for (auto* b : host->window()->findChildren<ui_library::HalvexButton*>())
      if (b->options().text == text && b->isVisibleTo(host->window())) return b;
    return nullptr;
  }

  std::shared_ptr<test::FakeOsApi> os = std::make_shared<test::FakeOsApi>();
  std::shared_ptr<ble::SimulatedBleGatewayManager> gateways = std::make_shared<ble::SimulatedBleGatewayManager>();
  std::shared_ptr<ConnectionTypeService> connectionType = makeConnectionTypeService();
  // Declared after the services so that it is destroyed before them: members go in reverse order,
  // and the hosted button's cubit works on those services.
  std::unique_ptr<Host> host;
  Subscription discovery;
  int settingsOpened = 0;
};

TEST_F(NfcButtonTest, TheButtonShowsOnlyWhileThePlatformHasNfcAndIgnoresRepeatedReports) {
  auto* button = makeButton(nullptr);
  std::vector<NfcButtonState> states;
  auto s = button->cubit().stream().listen([&](const NfcButtonState& st) { states.push_back(st); });
  EXPECT_FALSE(button->isVisibleTo(host->window())) << "not supported until the platform says otherwise";
  // `statesSoFar` is cumulative: the first "disabled" gives 1, its repeat leaves 1, "available"
  // makes 2 and "notSupported" 3. Listening adds no state by itself, or every count would be one
  // higher.
  const struct {
    NfcAvailability reported;
    bool visible;
    size_t statesSoFar;
  } steps[] = {{NfcAvailability::disabled, true, 1},
               {NfcAvailability::disabled, true, 1},
               {NfcAvailability::available, true, 2},
               {NfcAvailability::notSupported, false, 3}};
  for (const auto& step : steps) {
    os->nfc.add(step.reported);
    Host::settle();
    EXPECT_EQ(button->isVisibleTo(host->window()), step.visible) << toString(step.reported);
    EXPECT_EQ(states.size(), step.statesSoFar) << toString(step.reported);
  }
}

TEST_F(NfcButtonTest, APressWithNfcOnRunsOnReadyOncePerPressAndReleasesTheConverter) {
  int ready = 0;
  auto* button = makeButton([&ready] { ++ready; });
  os->nfc.add(NfcAvailability::available);
  ASSERT_TRUE(connectConverter());
  // The converter is connected once, before the loop, yet the second press must count a disconnect
  // as well.
  for (int press = 1; press <= 2; ++press) {
    QTest::mouseClick(button->button(), Qt::LeftButton);
    // The release comes after the cubit's delay, so it is awaited rather than checked straight
    // after the click.
    ASSERT_TRUE(halvex::test::processEventsUntil([&] { return gateways->disconnects() == press; }));
    Host::settle();
    EXPECT_EQ(ready, press);
    EXPECT_FALSE(button->cubit().state().connectWithNfc) << "the request is settled after onReady";
  }
  EXPECT_EQ(connectionType->connectionType(), ConnectionType::nfc);
  EXPECT_FALSE(gateways->connected());
  EXPECT_FALSE(button->isShowingDialog());
}

// The button's page may go with the press it started (the retry replaces the error page): the
// converter is let go all the same.
TEST_F(NfcButtonTest, TheConverterIsLetGoAlsoWhenTheButtonGoesWithItsPress) {
  ASSERT_TRUE(connectConverter());
  // The press waits its 100 ms before letting go; the page goes well before that.
  auto cubit = std::make_shared<NfcButtonCubit>(NfcButtonCubit::Dependencies{
      [this] { return gateways; }, connectionType, os->observeNfcAvailability(), nullptr, std::chrono::milliseconds(100)});
  // The QPointer turns null when the widget is destroyed, which the check below relies on. The
  // test's own `cubit` pointer keeps the cubit alive past the widget.
  QPointer<NfcButtonWidget> button = new NfcButtonWidget(theme(), english(), true, false, nullptr, cubit);
  host = std::make_unique<Host>(button, 600, 800);
  os->nfc.add(NfcAvailability::available);
  QTest::mouseClick(button->button(), Qt::LeftButton);
  // Deletion waits for the event loop, so the click handler has returned by then.
  button->deleteLater();
  Host::settle();
  ASSERT_FALSE(button) << "the button went with its page";
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return gateways->disconnects() == 1; }));
  EXPECT_FALSE(gateways->connected());
}

TEST_F(NfcButtonTest, APressWithNfcOffShowsTheDialogWhichStaysForSettingsAndClosesOnCancel) {
  int ready = 0;
  auto* button = makeButton([&ready] { ++ready; });
  os->nfc.add(NfcAvailability::disabled);
  // The second round shows that a cancelled request leaves the button able to open its dialog
  // again.
  for (int round = 0; round < 2; ++round) {
    QTest::mouseClick(button->button(), Qt::LeftButton);
    Host::settle();
    ASSERT_TRUE(button->isShowingDialog());
    auto* dialog = host->window()->findChild<ui_library::HalvexDialog*>("nfcOffDialog");
    ASSERT_TRUE(dialog);
    std::vector<std::string> texts;
    for (auto* text : dialog->findChildren<ui_library::StyledText*>()) texts.push_back(text->text().toStdString());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "NFC is disabled"), texts.end());
    // `rfind` with position 0 matches only at the start, so the rest of the sentence is left open.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Enable NFC to allow ", 0) == 0; }));
    QTest::mouseClick(dialogButton("Settings"), Qt::LeftButton);
    Host::settle();
    // The counter runs across rounds: 1 after the first, 2 after the second.
    EXPECT_EQ(settingsOpened, round + 1);
    EXPECT_TRUE(button->isShowingDialog()) << "the dialog stays after Settings";
    EXPECT_TRUE(button->cubit().state().connectWithNfc);
    QTest::mouseClick(dialogButton("Cancel"), Qt::LeftButton);
    Host::settle();
    EXPECT_FALSE(button->isShowingDialog());
    EXPECT_FALSE(button->cubit().state().connectWithNfc);
  }
  EXPECT_EQ(ready, 0);
}

TEST_F(NfcButtonTest, NfcSwitchedOnWhileItsDialogIsOpenTakesTheDialogAwayAndGoesOn) {
  int ready = 0;
  auto* button = makeButton([&ready] { ++ready; });
  os->nfc.add(NfcAvailability::disabled);
  QTest::mouseClick(button->button(), Qt::LeftButton);
  Host::settle();
  ASSERT_TRUE(button->isShowingDialog());
  // No second click: the request from the first press is still pending, and this report alone
  // carries it on to `onReady`.
  os->nfc.add(NfcAvailability::available);
  Host::settle();
  EXPECT_FALSE(button->isShowingDialog());
  EXPECT_EQ(ready, 1);
}

TEST_F(NfcButtonTest, ADisabledButtonHasNoPressAndTheDialogGoesWithTheButton) {
  auto cubit = makeCubit();
  auto* disabled = new NfcButtonWidget(theme(), english(), false, true, [] {}, cubit);
  // A host of its own, as `makeButton` fills the fixture's further down.
  Host disabledHost(disabled, 400, 600);
  os->nfc.add(NfcAvailability::disabled);
  EXPECT_TRUE(disabled->button()->isButtonDisabled());

  auto* button = makeButton(nullptr);
  // This button's cubit was created after the first report, so the state is reported once more.
  os->nfc.add(NfcAvailability::disabled);
  QTest::mouseClick(button->button(), Qt::LeftButton);
  Host::settle();
  ASSERT_TRUE(button->isShowingDialog());
  delete button;
  Host::settle();
  // `findChild` also finds hidden widgets, so the dialog has to be destroyed, not just closed.
  EXPECT_FALSE(host->window()->findChild<ui_library::HalvexDialog*>("nfcOffDialog"));
}

}  // namespace
}  // namespace halvex::ui
