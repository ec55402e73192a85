/*
 * Tests the NFC status screens at two levels. The NfcStatusViews tests call the view functions and
 * compare fields of the returned NfcWorkflowParams, without building a widget. The NfcWorkflowPage
 * tests turn such params into a WorkflowStatusPage through page(), put it in a Host of a chosen
 * size and then read child widgets or send clicks, keys and resizes. Window size is an input
 * there, because picture, scrolling and button width depend on it. Counters captured by reference
 * in the callbacks show whether an action ran.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QtTest/QTest>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "ui/ble/ble_test_support.h"
#include "ui/nfc/nfc_workflow.h"

namespace halvex::ui {
namespace {

using test::english;
using test::Host;
using test::theme;

// The frame flags of each status view, as the views hand them to the page.
struct ViewCase {
  const char* name;
  // A callable instead of finished params, so each view is built inside the loop under its own
  // trace. The lambdas capture locals of the test by reference and must not outlive it.
  std::function<NfcWorkflowParams()> make;
  // The table fills these by position, so swapping two of the flags here would still compile and
  // silently check the wrong columns.
  bool backHeader, errorOptions, retryOptions, keepImage, scrollOnNarrow;
  StatusSymbol symbol;
  // Whether the matching callback is set, not what it does.
  bool cancel, retry, back;
};

TEST(NfcStatusViews, EachViewSetsItsFrame) {
  const auto& t = *english();
  const ConnectControls controls;
  auto action = [] {};
  const auto noTag = std::make_exception_ptr(nfc::NfcNoTagFoundException("no tag"));
  const auto lost = std::make_exception_ptr(NfcTagLostException("lost"));
  // The two error rows differ in one column: a tag that was not found sets scrollOnNarrow, a lost
  // tag does not.
  const ViewCase cases[] = {
      {"ready", [&] { return nfcReadyToScan(t, false, "Ready to scan", action); }, false, false, false, false, false,
       StatusSymbol::none, true, false, false},
      {"loading", [&] { return nfcLoadingStatus(false, "Scanning", "m", action); }, false, false, false, false, false,
       StatusSymbol::loading, true, false, false},
      {"connected", [&] { return nfcConnectedStatus(false, "Success", "m"); }, false, false, false, false, false,
       StatusSymbol::success, false, false, false},
      {"paused", [&] { return nfcScanningPaused(false, "Scanning paused", "m", false, action, action); }, false, true, false, true,
       false, StatusSymbol::none, false, true, true},
      {"error", [&] { return nfcErrorStatus(t, controls, false, false, action, action, lost); }, true, true, true, false, false,
       StatusSymbol::failure, false, true, true},
      {"no tag", [&] { return nfcErrorStatus(t, controls, false, false, action, action, noTag); }, true, true, true, false, true,
       StatusSymbol::failure, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = c.make();
    EXPECT_EQ(p.showBackHeader, c.backHeader);
    EXPECT_EQ(p.showErrorOptions, c.errorOptions);
    EXPECT_EQ(p.retryOptions, c.retryOptions);
    EXPECT_EQ(p.keepImage, c.keepImage);
    EXPECT_EQ(p.scrollOnNarrow, c.scrollOnNarrow);
    // Has no column in the table because it holds for every row.
    EXPECT_TRUE(p.showNfcButton);
    EXPECT_EQ(p.statusIcon, c.symbol);
    // Presence is all that can be compared here, since action is an empty lambda and running it
    // would leave no trace.
    EXPECT_EQ(bool(p.onCancel), c.cancel);
    EXPECT_EQ(bool(p.onRetry), c.retry);
    EXPECT_EQ(bool(p.onBack), c.back);
  }
  // The caller passes a title but no message, so the view supplies this text itself, also without
  // a cancel action.
  EXPECT_EQ(nfcReadyToScan(t, false, "x", nullptr).message, std::string(t.connectDeviceNfcStatusLabeliOS()));
  const auto error = nfcErrorStatus(t, controls, false, true, action, action, lost);
  EXPECT_EQ(error.title, "Error");
  EXPECT_EQ(error.message, "Connection could not be established.");
  EXPECT_TRUE(error.inWorkflow);
  // Only the paused and error views pass the workflow flag on.
  EXPECT_FALSE(nfcConnectedStatus(false, "t", "m").inWorkflow);
}

TEST(NfcStatusViews, TheErrorTextComesFromTheMapperOfTheConnectScreens) {
  ConnectControls controls;
  // Starts at a value other than the expected one, so the last check fails if the mapper is not
  // called or gets another type.
  ConnectionType asked = ConnectionType::usb;
  controls.errorMessage = [&](const l10n::AppLocalizations&, const std::exception_ptr&, ConnectionType type) {
    asked = type;
    return std::string("<b>mapped</b>");
  };
  const auto p = nfcErrorStatus(*english(), controls, false, false, [] {}, [] {},
                                std::make_exception_ptr(nfc::NfcTagMismatchException("swapped")));
  // The markup arrives unchanged: the view neither escapes nor strips what the mapper returns.
  EXPECT_EQ(p.message, "<b>mapped</b>");
  EXPECT_EQ(asked, ConnectionType::nfc);
}

WorkflowStatusPage* page(const NfcWorkflowParams& params, const ConnectControls& controls = {}) {
  return makeNfcWorkflow(theme(), english(), controls, params);
}

// Asks for visibility relative to root, so a text hidden inside the page is left out whether or
// not root itself is on screen.
QStringList shownTexts(QWidget* root) {
  QStringList texts;
  for (auto* text : root->findChildren<ui_library::StyledText*>())
    if (text->isVisibleTo(root)) texts << text->text();
  return texts;
}

TEST(NfcWorkflowPage, ACancelButtonOnlyWithACancelAction) {
  int cancels = 0;
  auto* without = page(nfcReadyToScan(*english(), false, "Ready to scan", nullptr));
  Host a(without, 800, 800);
  EXPECT_EQ(without->cancelButton(), nullptr);

  auto* with = page(nfcReadyToScan(*english(), false, "Ready to scan", [&] { ++cancels; }));
  Host b(with, 800, 800);
  ASSERT_NE(with->cancelButton(), nullptr);
  EXPECT_EQ(with->cancelButton()->options().text, "Cancel");
  QTest::mouseClick(with->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(cancels, 1);
  // The window is 800 wide, so 512 shows that the button stops at the content width instead of
  // filling the window.
  EXPECT_EQ(with->cancelButton()->width(), 512) << "as wide as the content on wide windows";
}

TEST(NfcWorkflowPage, AnErrorInAWorkflowHasTheEmptyBandInsteadOfTheBackButton) {
  int backs = 0;
  const auto lost = std::make_exception_ptr(NfcTagLostException("lost"));
  // The two pages of this test differ only in the inWorkflow argument, true here and false below.
  auto* inWorkflow = page(nfcErrorStatus(*english(), {}, false, true, [] {}, [&] { ++backs; }, lost));
  Host a(inWorkflow, 800, 800);
  ASSERT_NE(inWorkflow->workflowBand(), nullptr);
  EXPECT_EQ(inWorkflow->workflowBand()->height(), 128);
  EXPECT_EQ(inWorkflow->backButton(), nullptr);

  auto* outside = page(nfcErrorStatus(*english(), {}, false, false, [] {}, [&] { ++backs; }, lost));
  Host b(outside, 800, 800);
  EXPECT_EQ(outside->workflowBand(), nullptr);
  ASSERT_NE(outside->backButton(), nullptr);
  QTest::mouseClick(outside->backButton(), Qt::LeftButton);
  // Both pages share this counter, but the first has no back button, so the single count comes
  // from this click.
  EXPECT_EQ(backs, 1);
  // The system's back request does not leave the page: it runs the same action.
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent delivers straight to the page and returns after handling, so no focus is needed and
  // the counter can be read at once.
  QApplication::sendEvent(outside, &back);
  EXPECT_EQ(backs, 2);
}

TEST(NfcWorkflowPage, ANoTagErrorScrollsWithoutPictureOnlyOnNarrowWindows) {
  const auto noTag = std::make_exception_ptr(nfc::NfcNoTagFoundException("no tag"));
  auto* narrow = page(nfcErrorStatus(*english(), {}, false, false, [] {}, [] {}, noTag));
  Host host(narrow, 360, 800);
  EXPECT_TRUE(narrow->isScrolling());
  EXPECT_FALSE(narrow->showsPicture());
  // The same page is resized, which shows that the layout follows the window instead of being
  // fixed at construction. The switch lies somewhere between 360 and 400 wide.
  host.resize(400, 800);
  EXPECT_FALSE(narrow->isScrolling());
  EXPECT_TRUE(narrow->showsPicture());
  // Another failure never scrolls.
  auto* other = page(nfcErrorStatus(*english(), {}, false, false, [] {}, [] {}, std::make_exception_ptr(NfcTagLostException("x"))));
  // Same size as the first window above, so the kind of error is what makes the difference.
  Host b(other, 360, 800);
  EXPECT_FALSE(other->isScrolling());
  EXPECT_TRUE(other->showsPicture());
}

TEST(NfcWorkflowPage, ThePausedPageKeepsItsPictureAndOffersARestartWithoutContactSupport) {
  test::StandInControls standIns;
  int retries = 0;
  auto* paused = page(nfcScanningPaused(false, "Scanning paused", "How do you want to restart scanning?", false,
                                        [&] { ++retries; }, [] {}),
                      standIns.controls());
  Host host(paused, 360, 800);
  EXPECT_TRUE(paused->showsPicture());
  // The paused view leaves showBackHeader false and sets keepImage, so the button cannot come from
  // the header flag.
  ASSERT_NE(paused->backButton(), nullptr) << "a kept picture brings the back header";
  const auto texts = shownTexts(paused);
  EXPECT_TRUE(texts.contains("Restart the connection using:"));
  EXPECT_FALSE(texts.contains("Retry the connection using:"));
  const auto buttons = paused->options()->findChildren<ui_library::HalvexButton*>();
  // Has to stop the test on a mismatch, because front() on an empty list is undefined.
  ASSERT_EQ(buttons.size(), 1) << "the NFC button only";
  QTest::mouseClick(buttons.front(), Qt::LeftButton);
  EXPECT_EQ(retries, 1);

  // Paused and error views both set showErrorOptions, but only the error view sets retryOptions.
  // With the same controls, the wording changes from restart to retry and a second button appears.
  auto* error = page(nfcErrorStatus(*english(), standIns.controls(), false, false, [] {}, [] {},
                                    std::make_exception_ptr(NfcTagLostException("x"))),
                     standIns.controls());
  Host b(error, 800, 800);
  EXPECT_TRUE(shownTexts(error).contains("Retry the connection using:"));
  EXPECT_EQ(error->options()->findChildren<ui_library::HalvexButton*>().size(), 2) << "NFC and contact support";
}

TEST(NfcWorkflowPage, WithoutRoomForThePictureOnlyTheTextsStay) {
  auto* loading = page(nfcLoadingStatus(false, "Scanning", "Please do not move your smartphone or tablet.", [] {}));
  Host host(loading, 800, 900);
  ASSERT_NE(loading->responsivePicture(), nullptr);
  EXPECT_TRUE(loading->showsPicture());
  // An upper bound, not an exact height: at this window size the picture may take up to 274.
  EXPECT_LE(loading->responsivePicture()->height(), 24 + 250);
  // Only the height shrinks, so the lost picture is due to missing vertical room and not to a
  // narrow window.
  host.resize(800, 260);
  EXPECT_FALSE(loading->showsPicture());
  // isVisible also needs the window itself to be shown, unlike the isVisibleTo check in
  // shownTexts.
  EXPECT_TRUE(loading->titleText()->isVisible());
  EXPECT_TRUE(loading->messageText()->isVisible());
  EXPECT_EQ(loading->messageText()->text(), "Please do not move your smartphone or tablet.");
}

TEST(NfcWorkflowPage, InADialogThePictureHasAFixedHeightByWindowHeightAndMessage) {
  struct Case {
    int windowHeight;
    bool message;
    // At window height 700 the message makes no difference, 190 either way. At 600 the picture
    // shrinks to 150, and a message takes another 50, leaving 100.
    int height;
  } cases[] = {{700, true, 190}, {700, false, 190}, {600, true, 100}, {600, false, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windowHeight);
    // An empty string stands for no message.
    auto* modal = page(nfcConnectedStatus(true, "Success", c.message ? "Scanning complete!" : ""));
    Host host(modal, 500, c.windowHeight);
    ASSERT_NE(modal->fixedPicture(), nullptr);
    EXPECT_EQ(modal->fixedPicture()->boxHeight(), c.height);
    // The icon scales with the box: 190 gives 95, 150 gives 75 and 100 gives 50.
    EXPECT_EQ(modal->fixedPicture()->statusIcon()->width(), c.height / 2);
  }
}

}  // namespace
}  // namespace halvex::ui
