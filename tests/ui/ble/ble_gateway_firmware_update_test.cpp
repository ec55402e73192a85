/*
 * Drives the firmware update wizard by clicks, keys and its header close over a simulated link,
 * then checks the widgets, the cubit's state, the log and the answer handed to the opener. Most
 * tests use UpdateScreen, which connects a gateway before it builds the cubit and the page and
 * collects the answers in a list. A test acts on the page, lets the event loop run, then compares.
 * The answer is true after a finished update, false after one that was broken off, and empty when
 * the user backs out of the introduction. The last two tests build their own widgets for
 * particular window widths.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "device_communication/connectivity/ble/simulated_ble_gateway_manager.h"
#include "device_communication/connectivity/ble/simulated_converter.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "halvex_ui_library/helpers/screen_type.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "halvex_ui_library/progress_indicators/step_progress_indicator.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"
#include "ui/ble/ble_gateway_firmware_update.h"
#include "ui/ble/ble_test_support.h"
#include "ui/screen_layout/screen_cubit.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "ui_gallery/shell_stand_ins.h"

namespace halvex::ui {
namespace {

using test::english;
using test::Host;

// The update screen over a simulated converter link, shown in a window: an outdated converter
// with its update service, or a gateway without one.
struct UpdateScreen {
  // The gateway is connected before the cubit exists, so the wizard opens on a live connection in
  // both variants. With the service the converter starts at 1.0.0, behind the 9.9.9 image built
  // below; without it the gateway connects but refuses the image. The members' initializers have
  // run before this body, so gateways, tracker and logger can be used here.
  explicit UpdateScreen(bool withUpdateService = true) {
    if (withUpdateService) ble::addSimulatedConverter(*gateways->central(), {"gw-1", "LYRW-Plant 1", "1.0.0", false, 80, false});
    else gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
    // The listener ignores what is found; the subscription sits in a member so that it lasts as
    // long as the fixture.
    discovery = gateways->startDiscovery().listen([](const std::vector<ble::HalvexGateway>&) {});
    halvex::test::runTask(gateways->connectToBleGateway("gw-1"));
    // The image is made in memory: version 9.9.9 around 1000 bytes of the value 7. The success
    // toast and the updated converter are later checked against that version.
    cubit = std::make_shared<BleGatewayFirmwareUpdateCubit>(gateways, tracker, logger, [] {
      return ble::ConverterFirmwareImage::parse(ble::ConverterFirmwareImage::build("9.9.9", std::vector<uint8_t>(1000, 7)));
    });
    // Answers are appended, not overwritten, so comparing with a one-element list also catches a
    // second answer. The callback holds this, so the fixture must not be moved.
    screen = new BleGatewayFirmwareUpdate(test::theme(), english(), cubit, [this](std::optional<bool> r) {
      results.push_back(r);
    });
    host = std::make_unique<Host>(screen, 800, 800);
  }
  // Takes the first dialog found, visible or not, and gives null when the window has none.
  // dialogButton() goes straight through the result, so a dialog must exist before that is called.
  ui_library::HalvexDialog* dialog() const { return host->window()->findChild<ui_library::HalvexDialog*>(); }
  // Hidden dialogs are left out, so the size is the number of dialogs the user sees at once.
  std::vector<ui_library::HalvexDialog*> dialogs() const {
    std::vector<ui_library::HalvexDialog*> shown;
    for (auto* d : host->window()->findChildren<ui_library::HalvexDialog*>())
      if (d->isVisible()) shown.push_back(d);
    return shown;
  }
  // Matches the whole label; without a match it gives null, which press() turns into a test
  // failure.
  ui_library::HalvexButton* dialogButton(const QString& text) const {
    for (auto* b : dialog()->findChildren<ui_library::HalvexButton*>())
      if (b->options().text == text) return b;
    return nullptr;
  }
  // Searches the content anew on each call, so a list taken before a step change says nothing
  // about the new step.
  QStringList texts() const {
    QStringList out;
    for (auto* t : screen->content()->findChildren<ui_library::StyledText*>()) out << t->text();
    return out;
  }
  // On a null button the ASSERT returns from this helper alone: the test is marked failed but its
  // body goes on. Settling after the click runs queued work and deferred deletions before the next
  // check.
  void press(ui_library::HalvexButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    Host::settle();
  }
  FirmwareUpdateStep step() const { return cubit->state().firmwareUpdateStep; }

  std::shared_ptr<ble::SimulatedBleGatewayManager> gateways = std::make_shared<ble::SimulatedBleGatewayManager>();
  std::shared_ptr<OperationStatusTracker> tracker = std::make_shared<OperationStatusTracker>();
  std::shared_ptr<halvex::test::RecordingLogger> logger = std::make_shared<halvex::test::RecordingLogger>("BleGatewayFirmwareUpdateCubit");
  std::shared_ptr<BleGatewayFirmwareUpdateCubit> cubit;
  // Owned by the window in host, whose layout makes it a child; it goes when host goes.
  BleGatewayFirmwareUpdate* screen;
  std::unique_ptr<Host> host;
  std::vector<std::optional<bool>> results;
  Subscription discovery;
};

// Start update sends the firmware to the converter: the update step with its spinner while it
// goes, then the successful step; the converter is connected again with current firmware, and
// Finish answers true.
TEST(BleGatewayFirmwareUpdate, StartingTransfersTheFirmwareAndFinishClosesWithTrue) {
  UpdateScreen s;
  EXPECT_EQ(s.screen->stepButton()->options().text, "Start update");
  EXPECT_TRUE(s.texts().join(" ").contains("firmware is not compatible"));
  // Clicked directly instead of through press(), whose settling would run the event loop and could
  // carry the transfer past the update step before it is checked.
  QTest::mouseClick(s.screen->stepButton(), Qt::LeftButton);

  ASSERT_EQ(s.step(), FirmwareUpdateStep::update) << "the transfer runs on later turns of the event loop";
  auto* stepper = s.screen->content()->findChild<ui_library::MobileStepProgressIndicator*>();
  ASSERT_NE(stepper, nullptr);
  EXPECT_EQ(stepper->currentName(), "Update");
  EXPECT_TRUE(s.texts().contains("Transferring new firmware to the converter..."));
  auto* indicator = s.screen->content()->findChild<ConnectionStateIndicator*>();
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(indicator->progressState(), ProgressState::progressing);
  EXPECT_EQ(indicator->connectionType(), ConnectionType::bleGateway) << "the converter's own picture, not the BLE link's";
  EXPECT_NE(qobject_cast<ui_library::HalvexSpinner*>(indicator->mark()), nullptr);
  EXPECT_NE(s.screen->content()->findChild<ui_library::HalvexCard*>(), nullptr) << "the warning panel";
  EXPECT_TRUE(s.screen->stepButton()->isButtonDisabled()) << "Finish waits for the transfer";

  // The wait ends when the step leaves update, whatever comes next; the check of the step below
  // tells success from another ending.
  ASSERT_TRUE(halvex::test::processEventsUntil([&s] { return s.step() != FirmwareUpdateStep::update; }));
  Host::settle();
  EXPECT_EQ(s.step(), FirmwareUpdateStep::updateSuccessful);
  EXPECT_TRUE(s.dialogs().empty()) << "the converter's restart is no lost connection";
  // Looked up again because the pointer found in the update step may belong to content that has
  // since been replaced.
  indicator = s.screen->content()->findChild<ConnectionStateIndicator*>();
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(indicator->progressState(), ProgressState::succeeded);
  ASSERT_NE(s.screen->toast(), nullptr);
  ASSERT_NE(s.screen->toast()->toast(), nullptr);
  EXPECT_EQ(s.screen->toast()->toast()->titleText()->text(), "Firmware updated to version 9.9.9");
  auto converter = s.gateways->connectedGateway();
  ASSERT_NE(converter, nullptr);
  EXPECT_FALSE(converter->requiresFirmwareUpdate());
  EXPECT_EQ(converter->firmwareVersion(), "9.9.9");
  EXPECT_TRUE(s.logger->texts(logging::LogLevel::warning).empty());

  EXPECT_FALSE(s.screen->stepButton()->isButtonDisabled());
  s.press(s.screen->stepButton());
  EXPECT_EQ(s.results, std::vector<std::optional<bool>>{true});
  // The endings that answer false or nothing cancel the tracker, so it has to be untouched after a
  // finished update.
  EXPECT_FALSE(s.tracker->isCancelled());
}

// Without a connected converter the update step ends on one "Converter disconnected" dialog; with
// one that stays connected but does not take the image, on one that names the refusal. OK cancels
// and answers false.
TEST(BleGatewayFirmwareUpdate, AMissingConverterEndsOnTheDisconnectedDialogARefusingOneOnTheRefusal) {
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "refusing");
    // Leaving the service out serves both passes: one disconnects and has nothing to send to, the
    // other stays connected and refuses the image.
    UpdateScreen s(/*withUpdateService=*/false);
    // This is a deliberate release. loseGateway(), used in a later test, brings up the
    // disconnected dialog while the introduction is still showing.
    if (missing) s.gateways->disconnectFromGateway();
    Host::settle();
    ASSERT_TRUE(s.dialogs().empty()) << "letting the converter go is no loss";
    s.press(s.screen->stepButton());
    ASSERT_TRUE(halvex::test::processEventsUntil([&s] { return !s.dialogs().empty(); }));
    Host::settle();
    EXPECT_EQ(s.dialogs().size(), 1u);
    EXPECT_EQ(s.step(), FirmwareUpdateStep::update);
    QStringList shown;
    for (auto* text : s.dialogs().front()->findChildren<ui_library::StyledText*>()) shown << text->text();
    EXPECT_TRUE(shown.contains(missing ? "Converter disconnected" : "Firmware not accepted")) << shown.join(" | ").toStdString();
    EXPECT_FALSE(shown.contains(missing ? "Firmware not accepted" : "Converter disconnected"));
    if (missing) {
      // The whole list is compared, so a second warning would fail as well as a missing one.
      EXPECT_EQ(s.logger->texts(logging::LogLevel::warning), std::vector<std::string>{BleGatewayFirmwareUpdateCubit::kNoGatewayMessage});
    } else {
      EXPECT_EQ(s.logger->texts(logging::LogLevel::error).size(), 1u) << "the refusal is logged";
    }
    s.press(s.dialogButton("OK"));
    EXPECT_EQ(s.results, std::vector<std::optional<bool>>{false});
    EXPECT_TRUE(s.tracker->isCancelled());
    EXPECT_FALSE(s.gateways->connected()) << "the gateway is disconnected";
  }
}

TEST(BleGatewayFirmwareUpdate, DuringTheUpdateBackIsRefusedAndClosingAsksFirst) {
  UpdateScreen s;
  s.gateways->disconnectFromGateway();  // the step then stays, on its missing-converter dialog
  // Moves the cubit to the update step without the button, as only the step's handling of back and
  // close matters here.
  s.cubit->setFirmwareUpdateStep();
  Host::settle();
  // Taking the dialog away without its OK leaves the wizard open and unanswered; the settling that
  // follows lets it be deleted, so later lookups find the new dialog.
  s.screen->popup()->remove();
  Host::settle();

  QKeyEvent back(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent straight to the page, so the key arrives whether or not the page has focus.
  QApplication::sendEvent(s.screen, &back);
  Host::settle();
  EXPECT_TRUE(s.results.empty());
  EXPECT_FALSE(s.screen->isShowingDialog());

  s.screen->pressHeaderClose();
  Host::settle();
  ASSERT_NE(s.dialogButton("Continue"), nullptr);
  s.press(s.dialogButton("Continue"));
  EXPECT_TRUE(s.results.empty());

  // Unlike Escape, the footer's back button asks in this step, and Cancel in that dialog ends the
  // wizard with false.
  s.press(s.screen->footer()->backButton());
  s.press(s.dialogButton("Cancel"));
  EXPECT_EQ(s.results, std::vector<std::optional<bool>>{false});
}

TEST(BleGatewayFirmwareUpdate, ALostGatewayOnTheIntroductionShowsTheDisconnectedDialog) {
  UpdateScreen s;
  // A loss on the introduction shows the dialog but leaves the step where it was.
  s.gateways->loseGateway();
  Host::settle();
  ASSERT_NE(s.dialog(), nullptr);
  EXPECT_NE(s.dialogButton("OK"), nullptr);
  EXPECT_EQ(s.cubit->state().firmwareUpdateStep, FirmwareUpdateStep::introduction);
}

TEST(BleGatewayFirmwareUpdate, BackingOutOfTheIntroductionCancelsWithoutResult) {
  UpdateScreen s;
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(s.screen, &back);
  Host::settle();
  // One entry without a value: the callback ran and carried no answer. An empty list would mean
  // that it had not run.
  EXPECT_EQ(s.results, std::vector<std::optional<bool>>{std::nullopt});
  EXPECT_TRUE(s.tracker->isCancelled());
  EXPECT_TRUE(s.cubit->state().firmwareUpdateCanceled);
  // Cancelled is final: a later step change neither rebuilds nor starts the transfer.
  s.logger->clear();
  s.cubit->setFirmwareUpdateStep();
  Host::settle();
  EXPECT_TRUE(s.logger->lines().empty());
  EXPECT_EQ(s.screen->stepButton()->options().text, "Start update");
}

// The introduction's paragraph is shown whole in every width class, also in a short window: it was
// cut after "…not compatible. The".
TEST(BleGatewayFirmwareUpdate, TheIntroductionShowsItsWholeText) {
  for (const auto& [type, size] : {std::pair{ui_library::ScreenType::mobile, QSize(400, 500)},
                                   {ui_library::ScreenType::desktop, QSize(1366, 500)}}) {
    SCOPED_TRACE(size.width());
    // The view is built on its own, with no cubit or wizard around it, so the width class is
    // passed in instead of following from the window.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->addWidget(makeBleGatewayFirmwareUpdateView(test::theme(), *english(), FirmwareUpdateStep::introduction,
                                                       FirmwareUpdateStatus{}, type));
    host.resize(size);
    host.show();
    Host::settle();
    const QString wanted = QString::fromStdString(std::string(english()->bleFirmwareUpdateIntroductionStepContent()));
    ui_library::StyledText* intro = nullptr;
    for (auto* text : host.findChildren<ui_library::StyledText*>())
      if (text->text() == wanted) intro = text;
    ASSERT_TRUE(intro);
    EXPECT_FALSE(intro->isElided());
    // heightForWidth() gives the height the wrapped text needs at the width it really got; a
    // smaller label would cut off its last lines.
    EXPECT_GE(intro->height(), intro->heightForWidth(intro->width())) << "every line of it is drawn";
  }
}


// The step's close goes to the header form of the window the wizard is shown in: made before it
// had its window, at 400 px it had none (the close went to the wide windows' header), and it
// follows a resize across the mobile width.
TEST(BleGatewayFirmwareUpdate, TheHeaderCloseFollowsTheWindowsWidth) {
  ioc::ServiceCollection flagServices;
  auto screenCubit = std::make_shared<ScreenCubit>(feature_flags::addFeatureFlagRepository(flagServices, env::AppKind::release),
                                                   std::make_shared<stand_ins::VersionChecker>());
  auto gateways = std::make_shared<ble::SimulatedBleGatewayManager>();
  gateways->advertiseGateway("gw-1", "LYRW-Plant 1");
  auto discovery = gateways->startDiscovery().listen([](const std::vector<ble::HalvexGateway>&) {});
  halvex::test::runTask(gateways->connectToBleGateway("gw-1"));
  // Declared before the host, so the list outlives the wizard whose callback refers to it.
  std::vector<std::optional<bool>> results;
  auto* wizard = new BleGatewayFirmwareUpdate(
      test::theme(), english(),
      std::make_shared<BleGatewayFirmwareUpdateCubit>(gateways, std::make_shared<OperationStatusTracker>(),
                                                      std::make_shared<halvex::test::RecordingLogger>("BleGatewayFirmwareUpdateCubit")),
      [&results](std::optional<bool> r) { results.push_back(r); }, screenCubit);
  Host host(wizard, 400, 800);
  // Reads the cubit anew and returns a copy, so each check sees the header as it is after the
  // latest resize or press.
  const auto header = [&] { return screenCubit->state().headerState; };
  ASSERT_TRUE(header().mobileRightWidget) << "no close in the mobile header";
  EXPECT_TRUE(header().mobileLeftWidget);
  EXPECT_FALSE(header().tabletRightButton);

  // Host::resize() settles by itself, so the header can be checked on the next line.
  host.resize(1366, 800);
  ASSERT_TRUE(header().tabletRightButton);
  EXPECT_EQ(header().tabletRightButton->label, "Close");
  EXPECT_FALSE(header().mobileRightWidget);
  EXPECT_FALSE(header().mobileLeftWidget);

  host.resize(400, 800);
  ASSERT_TRUE(header().mobileRightWidget);
  EXPECT_FALSE(header().tabletRightButton);
  // The close is pressed through the header state, as the app's header would do it. The answer may
  // come on a later turn of the event loop, hence the wait.
  header().mobileRightWidget->onPressed();
  ASSERT_TRUE(halvex::test::processEventsUntil([&] { return !results.empty(); }));
  EXPECT_FALSE(header().mobileRightWidget) << "the close goes with the wizard";
  EXPECT_FALSE(header().mobileLeftWidget);
}

}  // namespace
}  // namespace halvex::ui
