/*
 * Tests how a TransferStatus and a set of actions become page content, for reads and writes over
 * NFC and BLE. The tests call the view functions directly and compare titles, texts and flags, or
 * run the returned callbacks; no page is built. Calls logs the name of each flow action as it
 * runs, so comparing the whole log shows which action a button leads to, in what order, and that
 * no other one ran.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "ui/ble/ble_test_support.h"
#include "ui/nfc/transfer_status_views.h"

namespace halvex::ui {
namespace {

using test::english;

// A status without an error. Tests that need one build the status in place.
TransferStatus at(TransferPhase phase, bool cancelling = false) { return {phase, cancelling, nullptr}; }

// Which of the flow's actions a page action runs.
struct Calls {
  std::vector<std::string> log;
  // The returned function keeps a pointer to this object, so a Calls must stay in place and
  // outlive the actions and views built from it. The name is copied, as the argument is gone by
  // the time the action runs.
  std::function<void()> record(std::string name) {
    return [this, name] { log.push_back(name); };
  }
};

TEST(TransferStatusViews, ReadAndWriteStatesPickTheirTitlesAndTexts) {
  const auto& t = *english();
  const ConnectControls controls;
  struct Case {
    TransferPhase phase;
    const char* readTitle;
    const char* writeTitle;
    // Null skips the message checks of both directions, as in the ready row; the titles are still
    // compared.
    const char* readMessage;
    const char* writeMessage;
  } cases[] = {
      {TransferPhase::ready, "Ready to scan", "Ready to write", nullptr, nullptr},
      {TransferPhase::transferring, "Scanning", "Writing", "Please do not move your smartphone or tablet.",
       "Please do not move your smartphone or tablet."},
      {TransferPhase::success, "Success", "Success", "Scanning complete!", "Writing complete!"},
      {TransferPhase::paused, "Scanning paused", "Writing paused", "How do you want to restart scanning?",
       "How do you want to restart writing?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readTitle);
    // The empty action set is enough here, since no callback is run.
    const auto read = nfcReadStatusView(t, controls, at(c.phase), {});
    const auto write = nfcWriteStatusView(t, controls, at(c.phase), {});
    EXPECT_EQ(read.title, c.readTitle);
    EXPECT_EQ(write.title, c.writeTitle);
    if (c.readMessage) {
      EXPECT_EQ(read.message, c.readMessage);
      EXPECT_EQ(write.message, c.writeMessage);
    }
    // The BLE pages say the same over the converter.
    const auto bleRead = bleReadStatusView(t, controls, at(c.phase), {});
    EXPECT_EQ(bleRead.title, c.readTitle);
  }
  // Titles match those of NFC, but the body text speaks of the converter and sits in text instead
  // of message.
  EXPECT_EQ(bleReadStatusView(t, controls, at(TransferPhase::transferring), {}).text,
            "Please do not move or disconnect your converter while operations are in progress.");
  EXPECT_EQ(bleWriteStatusView(t, controls, at(TransferPhase::paused), {}).text,
            "Hold your converter close to the NFC icon on your device.");
  EXPECT_TRUE(bleReadStatusView(t, controls, at(TransferPhase::ready, true), {}).isCancelling);
}

// Back on a paused or failed NFC read takes the embedder's way back (the home tab's read leaves for
// the hub, a workflow has its own); only a read without one scans again.
TEST(TransferStatusViews, APausedOrFailedNfcReadGoesBackTheEmbeddersWayAndScansAgainOnlyWithoutOne) {
  const auto& t = *english();
  const struct {
    bool inWorkflow, withBack;
    // The log entry expected from onBack. Without a back action the read takes its place, so the
    // second row logs read twice.
    const char* back;
  } cases[] = {{false, true, "back"}, {false, false, "read"}, {true, true, "back"}};
  for (const auto& c : cases) {
    for (auto phase : {TransferPhase::paused, TransferPhase::error}) {
      Calls calls;
      // Filled by position: after the two flags come the transfer, cancel and back actions.
      TransferActions actions{false, c.inWorkflow, calls.record("read"), calls.record("cancel"),
                              c.withBack ? calls.record("back") : nullptr};
      // The status carries the error in the paused pass too, and the expected log is the same for
      // both phases.
      const auto p = nfcReadStatusView(t, {}, {phase, false, std::make_exception_ptr(NfcTagLostException("lost"))}, actions);
      p.onBack();
      p.onRetry();
      EXPECT_EQ(calls.log, (std::vector<std::string>{c.back, "read"})) << c.inWorkflow << c.withBack;
      EXPECT_EQ(p.inWorkflow, c.inWorkflow);
    }
  }
  // The write always goes back with its own back action.
  Calls calls;
  const auto write = nfcWriteStatusView(t, {}, at(TransferPhase::paused), {false, false, calls.record("write"), nullptr, calls.record("back")});
  write.onBack();
  EXPECT_EQ(calls.log, std::vector<std::string>{"back"});
}

TEST(TransferStatusViews, ABleFailureRetriesTheGatewayOnlyWhenTheConverterWasLost) {
  const auto& t = *english();
  struct Case {
    const char* name;
    std::exception_ptr error;
    bool inWorkflow;
    bool hasBack;
    const char* retry;
    // With a lost converter, back pops the route outside a workflow even though onBack is set, and
    // runs onBack inside one. With another error it runs onBack, or the read when there is none.
    const char* back;
  } cases[] = {
      {"lost, read route", std::make_exception_ptr(BleGatewayDisconnectedException(std::nullopt)), false, true, "gateway", "pop"},
      {"lost, workflow", std::make_exception_ptr(BleGatewayDisconnectedException(std::nullopt)), true, true, "gateway", "back"},
      {"other", std::make_exception_ptr(nfc::NfcTagMismatchException("swapped")), false, true, "read", "back"},
      {"other without back", std::make_exception_ptr(nfc::NfcTagMismatchException("swapped")), false, false, "read", "read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Calls calls;
    BleTransferActions actions;
    actions.inWorkflow = c.inWorkflow;
    actions.onTransfer = calls.record("read");
    if (c.hasBack) actions.onBack = calls.record("back");
    // The gateway and pop actions are set in every row, so the rows for other errors also prove
    // that the view passes them over.
    actions.gatewayRetry = calls.record("gateway");
    actions.popRoute = calls.record("pop");
    const auto p = bleReadStatusView(t, {}, {TransferPhase::error, false, c.error}, actions);
    p.onRetry();
    p.onBack();
    // Retry runs before back, so its entry comes first.
    EXPECT_EQ(calls.log, (std::vector<std::string>{c.retry, c.back}));
    EXPECT_TRUE(p.isError);
    EXPECT_TRUE(p.showContactSupport);
  }
  Calls calls;
  BleTransferActions write;
  write.onTransfer = calls.record("write");
  write.gatewayRetry = calls.record("gateway");
  // Both write failures share one log: the lost converter adds gateway, the lost tag adds write.
  bleWriteStatusView(t, {}, {TransferPhase::error, false, std::make_exception_ptr(BleGatewayDisconnectedException(std::nullopt))}, write)
      .onRetry();
  bleWriteStatusView(t, {}, {TransferPhase::error, false, std::make_exception_ptr(NfcTagLostException("x"))}, write).onRetry();
  EXPECT_EQ(calls.log, (std::vector<std::string>{"gateway", "write"}));
}

}  // namespace
}  // namespace halvex::ui
