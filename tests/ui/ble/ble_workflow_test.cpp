// The status page frame of a connection through a BLE converter: its cancel button, its retry
// options as the desktop shows them (Bluetooth and NFC hidden), its header and its back rule.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QtTest/QTest>

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "ui/ble/ble_test_support.h"
#include "ui/ble/ble_workflow.h"
#include "ui/ble/bluetooth_button_widget.h"
#include "ui/common/lifecycle_animation.h"
#include "ui/nfc/nfc_button_widget.h"

namespace halvex::ui {
namespace {

using test::english;
using test::Host;
using test::theme;

// The empty default for controls suits pages whose test never looks at the retry options. The
// desktop test passes the same controls to the view and to this helper, because both take them.
WorkflowStatusPage* page(const BleWorkflowParams& params, const ConnectControls& controls = {}) {
  return makeBleWorkflow(theme(), english(), controls, params);
}

// How many pixels of the image are drawn (mostly opaque) in a colour close to `color`.
int pixelsCloseTo(const QImage& image, const QColor& color) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor p = image.pixelColor(x, y);
      // The three channel differences are added up and must stay below 40: a pixel off by 10, 10
      // and 10 counts (30), one off by 20, 10 and 10 does not (40). The alpha limit leaves out the
      // faint edge pixels of smooth drawing, whose colour says little.
      if (p.alpha() > 160 && std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) + std::abs(p.blue() - color.blue()) < 40)
        ++count;
    }
  return count;
}

// Builds each view three times, with no cancel action, with an idle one and with a running one,
// and hosts each page separately. All rows go through the same checks, so a view that treats its
// cancel button differently fails under its own trace name.
TEST(BleWorkflowPage, TheCancelButtonRunsTheCancelAndWhileCancellingIsDisabledBehindASpinner) {
  struct Case {
    const char* name;
    std::function<BleWorkflowParams(BleAction, bool)> make;
  } cases[] = {
      {"ready", [](BleAction cancel, bool cancelling) { return bleReadyToScanView(*english(), false, "Ready to scan", cancel, cancelling); }},
      {"transmitting",
       [](BleAction cancel, bool cancelling) { return bleTransmittingView(false, "Scanning", "Please do not move", cancel, cancelling); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both later pages count into this one variable, so its value carries over from the idle page
    // to the cancelling one.
    int cancels = 0;
    auto* without = page(c.make(nullptr, false));
    Host a(without, 800, 800);
    EXPECT_EQ(without->cancelButton(), nullptr) << "no cancel action, no cancel button";

    auto* idle = page(c.make([&] { ++cancels; }, false));
    Host b(idle, 800, 800);
    ASSERT_NE(idle->cancelButton(), nullptr);
    EXPECT_EQ(idle->cancelButton()->options().text, "Cancel");
    EXPECT_TRUE(idle->cancelButton()->isEnabled());
    // No leading widget while idle. The spinner checked further down therefore comes from the
    // cancelling flag and is not a fixed part of the button.
    EXPECT_EQ(idle->cancelButton()->options().leading, nullptr);
    QTest::mouseClick(idle->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);

    auto* cancelling = page(c.make([&] { ++cancels; }, true));
    Host d(cancelling, 800, 800);
    auto* button = cancelling->cancelButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->options().text, "Cancelling");
    EXPECT_FALSE(button->isEnabled());
    QWidget* spinner = button->options().leading;
    ASSERT_NE(spinner, nullptr) << "the text follows a spinner";
    EXPECT_EQ(spinner->objectName(), "halvexLoader");
    // isVisibleTo asks whether the spinner would show whenever the window does, so the answer does
    // not depend on the window really being on screen.
    EXPECT_TRUE(spinner->isVisibleTo(d.window()));
    // A loose bound that leaves room for different text widths: in a button 300 pixels wide the
    // right edge of the spinner has to stay below 190.
    EXPECT_LT(spinner->geometry().right(), button->width() / 2 + 40) << "the spinner comes before the text";
    const QImage drawn = spinner->grab().toImage();
    EXPECT_GT(pixelsCloseTo(drawn, theme().disabledColor), 0) << "the spinner is drawn in the theme's disabled colour";
    // Finding the disabled colour is not enough, since a spinner drawn in two colours would pass
    // that check. Not one pixel may come close to the secondary colour.
    EXPECT_EQ(pixelsCloseTo(drawn, theme().colorScheme.secondary), 0);
    QTest::mouseClick(button, Qt::LeftButton);
    // The 1 comes from the click on the idle page. Qt delivers no mouse events to a disabled
    // widget, so a 2 here would mean that the button still took the press.
    EXPECT_EQ(cancels, 1) << "a running cancel is not asked for again";
  }
}

// The desktop's own controls: the Bluetooth button of a platform without Bluetooth, the NFC button
// of a platform without NFC, and contact support.
struct DesktopControls {
  // The fake system is Windows without a central service, for which the cubit starts out
  // unsupported. The last dependency, the function that opens settings pages, stays null because
  // no settings page is opened here.
  DesktopControls() {
    bluetooth = std::make_shared<BluetoothButtonCubit>(BluetoothButtonCubit::Dependencies{
        makeConnectionTypeService(), std::make_shared<test::FakeOsApi>(SupportedOs::windows),
        std::make_shared<test::FakePermissions>(), nullptr});
  }
  ConnectControls controls() {
    auto c = standIns.controls();
    c.bluetoothButton = [this](const ui_library::Theme& t, bool isPrimary, std::function<void()> onReady) -> QWidget* {
      return new BluetoothButtonWidget(t, english(), isPrimary, std::move(onReady), bluetooth);
    };
    c.nfcButton = [this](const ui_library::Theme& t, bool isPrimary, std::function<void()> onReady) -> QWidget* {
      // Each call makes a new NFC cubit, while all Bluetooth buttons share the one cubit made in
      // the constructor. The availability comes from noNfc, which is seeded with notSupported.
      auto cubit = std::make_shared<NfcButtonCubit>(NfcButtonCubit::Dependencies{nullptr, nullptr, noNfc.stream(), nullptr});
      return new NfcButtonWidget(t, english(), isPrimary, false, std::move(onReady), cubit);
    };
    return c;
  }
  std::shared_ptr<BluetoothButtonCubit> bluetooth;
  BehaviorSubject<NfcAvailability> noNfc{NfcAvailability::notSupported};
  test::StandInControls standIns;
};

// The texts and buttons of the options a user sees.
QStringList visibleTexts(QWidget* options, QWidget* window) {
  // The result is grouped by kind and not by layout: first the texts, then the buttons in square
  // brackets. One paragraph above one button gives "Retry the connection using:", "[Contact
  // Support]". The brackets keep a button apart from a text with the same words.
  QStringList out;
  for (auto* text : options->findChildren<ui_library::StyledText*>())
    if (text->isVisibleTo(window)) out << text->text();
  for (auto* button : options->findChildren<ui_library::HalvexButton*>())
    if (button->isVisibleTo(window)) out << "[" + button->options().text + "]";
  return out;
}

TEST(BleWorkflowPage, OnTheDesktopTheOptionsHideBluetoothAndNfcAndKeepOnlyTheParagraphAndContactSupport) {
  DesktopControls desktop;
  const auto lost = std::make_exception_ptr(BleGatewayDisconnectedException(std::nullopt));
  auto* error = page(bleErrorView(*english(), desktop.controls(), false, lost, false, [] {}, [] {}), desktop.controls());
  Host a(error, 800, 800);
  ASSERT_NE(error->options(), nullptr);
  EXPECT_EQ(visibleTexts(error->options(), a.window()), (QStringList{"Retry the connection using:", "[Contact Support]"}));
  // findChild walks the object tree and also finds hidden widgets. The list of visible texts alone
  // could not tell a hidden button from one that was never created.
  auto* bluetooth = error->options()->findChild<BluetoothButtonWidget*>();
  ASSERT_NE(bluetooth, nullptr) << "the button is there, hidden by its own state";
  EXPECT_FALSE(bluetooth->isVisibleTo(a.window()));
  // findChildren returns hidden buttons too, so the first one need not be visible. The last one
  // has to be contact support, or supportPresses would stay at 0.
  QTest::mouseClick(error->options()->findChildren<ui_library::HalvexButton*>().back(), Qt::LeftButton);
  EXPECT_EQ(desktop.standIns.supportPresses, 1);

  // The paused view itself takes no controls; only the page gets them. Its options end after the
  // paragraph, without the support button of the error page.
  auto* paused = page(bleScanningPaused(false, "Scanning paused", "Hold your converter close to the NFC icon on your device.", false,
                                        [] {}, [] {}),
                      desktop.controls());
  Host b(paused, 800, 800);
  ASSERT_NE(paused->options(), nullptr);
  EXPECT_EQ(visibleTexts(paused->options(), b.window()), QStringList{"Retry the connection using:"});
}

TEST(BleWorkflowPage, OnlyErrorAndPausedPagesHaveTheBackHeaderAndAWorkflowHasTheEmptyBandInstead) {
  const auto lost = std::make_exception_ptr(BleGatewayDisconnectedException(std::nullopt));
  struct Case {
    const char* name;
    // The first three rows ignore both arguments, since their views take neither a workflow flag
    // nor a back action. Only the paused and error rows pass them on.
    std::function<BleWorkflowParams(bool inWorkflow, BleAction onBack)> make;
    bool backHeader;  // outside a workflow
  } cases[] = {
      {"ready", [](bool, BleAction) { return bleReadyToScanView(*english(), false, "Ready to scan", [] {}, false); }, false},
      {"transmitting", [](bool, BleAction) { return bleTransmittingView(false, "Scanning", "text", [] {}, false); }, false},
      {"finished", [](bool, BleAction) { return bleScanningFinishedView(false, "Success", "Scanning complete!"); }, false},
      {"paused", [](bool inWorkflow, BleAction back) { return bleScanningPaused(false, "Paused", "text", inWorkflow, [] {}, back); }, true},
      {"error",
       [lost](bool inWorkflow, BleAction back) { return bleErrorView(*english(), {}, false, lost, inWorkflow, [] {}, back); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int backs = 0;
    auto* outside = page(c.make(false, [&] { ++backs; }));
    Host a(outside, 800, 800);
    EXPECT_EQ(outside->workflowBand(), nullptr);
    EXPECT_EQ(outside->backButton() != nullptr, c.backHeader);
    if (outside->backButton()) {
      QTest::mouseClick(outside->backButton(), Qt::LeftButton);
      EXPECT_EQ(backs, 1);
    }
    // A back request of the system leaves the page in place and runs the page's back action.
    backs = 0;
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the count can be checked on the next line
    // without running the event loop.
    QApplication::sendEvent(outside, &back);
    EXPECT_EQ(backs, c.backHeader ? 1 : 0);
    EXPECT_TRUE(outside->isVisible());

    // The other views have no workflow variant, so building them again would only repeat the
    // checks above.
    if (!c.backHeader) continue;
    auto* inWorkflow = page(c.make(true, [] {}));
    Host b(inWorkflow, 800, 800);
    ASSERT_NE(inWorkflow->workflowBand(), nullptr);
    EXPECT_EQ(inWorkflow->workflowBand()->height(), 128);
    EXPECT_EQ(inWorkflow->backButton(), nullptr);
  }
}

// Three pages with the low flag set, of which the first and the last are the same except for the
// host's height. At 600 pixels the picture is 100 high with a text and 150 without one; at 700
// pixels the page with the text gets 190. The exact height at which the size changes is not pinned
// down.
TEST(BleWorkflowPage, InALowDialogThePictureIsSmallerWithAText) {
  auto* withText = page(bleTransmittingView(true, "Scanning", "Please do not move", [] {}, false));
  Host a(withText, 500, 600);
  ASSERT_NE(withText->fixedPicture(), nullptr);
  EXPECT_EQ(withText->fixedPicture()->boxHeight(), 100);
  auto* withoutText = page(bleTransmittingView(true, "Scanning", "", [] {}, false));
  Host b(withoutText, 500, 600);
  ASSERT_NE(withoutText->fixedPicture(), nullptr);
  EXPECT_EQ(withoutText->fixedPicture()->boxHeight(), 150);
  auto* tall = page(bleTransmittingView(true, "Scanning", "Please do not move", [] {}, false));
  Host c(tall, 500, 700);
  ASSERT_NE(tall->fixedPicture(), nullptr);
  EXPECT_EQ(tall->fixedPicture()->boxHeight(), 190);
}

}  // namespace
}  // namespace halvex::ui
