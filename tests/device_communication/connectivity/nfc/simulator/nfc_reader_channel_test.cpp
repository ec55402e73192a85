/*
 * Checks the layer between NfcTagManager and the reader plugin: which arguments go down the
 * channel and how answers and error codes come back up. The fixture attaches an engine with a
 * simulated reader that logs each method call with its arguments. A test presents a tag, runs a
 * manager call to its end on the event loop, and then looks into that log or at the exception
 * thrown. The last test needs neither engine nor reader, as it covers the plugin's plain records.
 */
#include <gtest/gtest.h>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/nfc/session/nfc_tag_manager.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "nfc_plugin/nfc_plugin.h"
#include "nfc_simulator/simulated_nfc_reader.h"
#include "shared/platform/engine_host.h"
#include "support/event_loop.h"

namespace halvex::nfc {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using halvex::test::runTask;

class ReaderChannel : public ::testing::Test {
protected:
  ReaderChannel() { EngineHost::attach(&engine); }
  ~ReaderChannel() override { EngineHost::attach(nullptr); }

  const EncodableMap& lastArguments(const std::string& method) {
    // Searches from the newest call backwards, so after a reconnect it finds the second poll and
    // not the first.
    for (auto it = reader.calls().rbegin(); it != reader.calls().rend(); ++it)
      if (it->method == method) return it->arguments;
    // Static, because the function returns a reference that must stay valid after a failed search.
    static const EncodableMap none;
    ADD_FAILURE() << "no " << method;
    return none;
  }

  engine::Engine engine;
  nfcsim::SimulatedNfcReader reader{engine};
  NfcTagManager tagManager;
};

TEST_F(ReaderChannel, PollSendsItsEightArgumentsAndKeepsTheTag) {
  reader.present(std::make_shared<nfcsim::NxpTag>("04A1B2C3D4E5F6"));
  runTask(tagManager.connect({"Hold near", "Failed", true, "Again", "Reading", "Lost", "Writing"}));
  // The whole map is compared, so a missing or additional argument fails too. The timeout is
  // present but null, and the text "Again" from the connect call is not part of the poll.
  const EncodableMap expected{
      {"timeout", EncodableValue()},
      {"iosAlertMessage", "Hold near"},
      {"iosErrorMessage", "Failed"},
      {"readMessage", "Reading"},
      {"writeMessage", "Writing"},
      {"isWriteOperation", true},
      {"iosMultipleTagMessage", "More than one tags are detected, please leave only one tag and try again."},
      {"technologies", int32_t{259}},
  };
  EXPECT_EQ(lastArguments("poll"), expected);
  EXPECT_EQ(tagManager.tagId(), "04A1B2C3D4E5F6");
  EXPECT_EQ(tagManager.chipType(), DeviceChipType::nxp);
  // A reconnect polls with the reconnect text.
  runTask(tagManager.reconnect());
  // "Lost", the sixth value given to connect, was stored by the manager and now takes the place of
  // "Hold near".
  EXPECT_EQ(lastArguments("poll").at(EncodableValue("iosAlertMessage")), EncodableValue("Lost"));
}

TEST_F(ReaderChannel, TransceiveSendsItsTimeOutInWholeMilliseconds) {
  reader.present(std::make_shared<nfcsim::NxpTag>());
  runTask(tagManager.connect({}));
  // No time-out given means 500 ms is sent. Fractions are cut off and not rounded: 1999
  // microseconds go out as 1 ms, not 2.
  const struct {
    std::optional<std::chrono::microseconds> timeout;
    int64_t sent;
  } cases[] = {{std::nullopt, 500}, {std::chrono::milliseconds(2500), 2500}, {std::chrono::microseconds(1999), 1}};
  for (const auto& c : cases) {
    runTask(tagManager.transceive({0x3A, 0x04, 0x04}, c.timeout));
    EXPECT_EQ(lastArguments("transceive").at(EncodableValue("timeout")).longValue(), c.sent);
  }
  EXPECT_EQ(lastArguments("transceive").at(EncodableValue("data")), EncodableValue(std::vector<uint8_t>{0x3A, 0x04, 0x04}));
}

TEST_F(ReaderChannel, ChannelErrorsBecomeTheDeviceFailures) {
  reader.present(std::make_shared<nfcsim::NxpTag>());
  runTask(tagManager.connect({}));
  // Arms the reader with one error code, runs a transceive into it and hands back the exception,
  // so the caller can check either its type or its message. Null means that the call went through.
  auto failureOf = [this](const std::string& code) -> std::exception_ptr {
    reader.failTransceives(code, 1);
    try {
      runTask(tagManager.transceive({0x3A, 0x04, 0x04}));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  };
  // An exception without a message reads as an empty string. One that is not a HalvexException
  // leaves the lambda and fails the test.
  auto messageOf = [](std::exception_ptr e) -> std::string {
    try {
      std::rethrow_exception(e);
    } catch (const HalvexException& x) {
      return x.message().value_or("");
    }
  };
  // These five codes have exception types of their own, so callers can tell a lost tag, a
  // cancellation or a session time-out apart by type.
  EXPECT_THROW(std::rethrow_exception(failureOf("transceive.tagConnectionLost")), NfcTagLostException);
  EXPECT_THROW(std::rethrow_exception(failureOf("tagReaderSession.error.sessionCanceled")), usb::UserCanceledCommunicationException);
  EXPECT_THROW(std::rethrow_exception(failureOf("tagReaderSession.error.sessionTimeOut")), NfcPollingTimeoutException);
  EXPECT_THROW(std::rethrow_exception(failureOf("tagReaderSession.error.connectingCard")), UnsupportedNfcTagTypeException);
  EXPECT_THROW(std::rethrow_exception(failureOf("android.nfcNotAvailable")), CommunicationUnavailableException);
  // Other codes end in a general message that names the plugin error. Even android.poll.timeout
  // goes this way, unlike the session time-out above.
  EXPECT_EQ(messageOf(failureOf("transceive.failed")), "NFC operation failed with transceiveFailed");
  EXPECT_EQ(messageOf(failureOf("android.poll.timeout")), "NFC operation failed with pollingTimeout");
  // Codes are matched with their case: the same word in capitals is no longer transceive.failed
  // and falls to unknownError.
  EXPECT_EQ(messageOf(failureOf("Transceive.Failed")), "NFC operation failed with unknownError");
}

TEST_F(ReaderChannel, ChipTypeComesFromTheTagIdPrefix) {
  EXPECT_THROW(tagManager.chipType(), UnsupportedNfcTagTypeException);  // no tag yet
  // Each id is put on an NxpTag, so a result of AMS or Panasonic can come from the id alone. The
  // lower-case 3f shows that the prefix is matched with its case.
  const std::pair<const char*, std::optional<DeviceChipType>> cases[] = {
      {"3F0102", DeviceChipType::ams}, {"04AABB", DeviceChipType::nxp}, {"001122", DeviceChipType::panasonic},
      {"3f0102", std::nullopt},        {"E00401", std::nullopt}};
  for (const auto& [id, chip] : cases) {
    reader.present(std::make_shared<nfcsim::NxpTag>(id));
    // Connecting succeeds even with an id of unknown prefix; the refusal comes when the chip type
    // is asked for.
    runTask(tagManager.connect({}));
    if (chip) {
      EXPECT_EQ(tagManager.chipType(), *chip) << id;
    } else {
      EXPECT_THROW(tagManager.chipType(), UnsupportedNfcTagTypeException) << id;
    }
  }
}

TEST_F(ReaderChannel, ReconnectHelperReconnectsTwiceAtMost) {
  reader.present(std::make_shared<nfcsim::NxpTag>());
  runTask(tagManager.connect({}));
  // The co_return is not reached, but it makes the lambda a coroutine. Without it the exception
  // would leave the plain call instead of the awaited task.
  auto lostAlways = []() -> QCoro::Task<int> { throw NfcTagLostException(); co_return 0; };
  // A reconnect shows up in the log as a poll, so the difference between two counts gives the
  // number of reconnects.
  const auto polls = [this] {
    return std::count_if(reader.calls().begin(), reader.calls().end(), [](const auto& c) { return c.method == "poll"; });
  };
  const auto before = polls();
  EXPECT_THROW(runTask(NfcReconnectHelper::executeWithReconnect<int>(tagManager, lostAlways, [](const std::exception_ptr&) { return true; })),
               NfcTagLostException);
  // Two reconnects are tried although the predicate would allow more, and then the operation's own
  // exception comes through.
  EXPECT_EQ(polls() - before, 2);
  EXPECT_THROW(runTask(NfcReconnectHelper::executeWithReconnect<int>(tagManager, lostAlways, [](const std::exception_ptr&) { return false; })),
               NfcTagLostException);
  // Still 2, counted from the same start: with a predicate that says false the exception passes
  // straight on, without a poll.
  EXPECT_EQ(polls() - before, 2);
  // A reconnect that finds no tag is a lost tag.
  reader.remove();
  try {
    runTask(NfcReconnectHelper::executeWithReconnect<int>(tagManager, lostAlways, [](const std::exception_ptr&) { return true; }));
    ADD_FAILURE();
  } catch (const NfcTagLostException& e) {
    // The operation throws the same type itself, so the message is what shows that the failed
    // reconnect was reported.
    EXPECT_EQ(*e.message(), "NFC tag lost during reconnect attempt.");
  }
}

TEST_F(ReaderChannel, WaitingForRemovalEndsWithTheFirstFailedPollAndNoCallWithoutEngineFails) {
  auto tag = std::make_shared<nfcsim::NxpTag>();
  reader.present(tag);
  runTask(tagManager.connect({}));
  reader.remove();
  // Returns because the reader has no tag left and the next poll fails; with the tag still in the
  // field there would be no such end.
  runTask(tagManager.waitForDisconnection());
  EXPECT_EQ(tagManager.tagId(), tag->id());  // removal does not forget the session's tag

  std::vector<nfc_plugin::NFCAvailability> seen;
  bool done = false;
  // The checks follow without running the event loop, so the value and the end of the stream must
  // both arrive during listen.
  nfc_plugin::NfcPlugin::observeNfcAvailability().listen([&seen](const nfc_plugin::NFCAvailability& a) { seen.push_back(a); }, {},
                                                         [&done] { done = true; });
  EXPECT_EQ(seen, std::vector<nfc_plugin::NFCAvailability>{nfc_plugin::NFCAvailability::notSupported});
  EXPECT_TRUE(done);

  // With no engine attached the call has no channel to go through, and it must fail with
  // unknownError and not hang.
  EngineHost::attach(nullptr);
  try {
    runTask(nfc_plugin::NfcPlugin::transceive({0x30, 0x03}));
    ADD_FAILURE();
  } catch (const nfc_plugin::NfcPluginException& e) {
    EXPECT_EQ(e.error(), nfc_plugin::NfcError::unknownError);
  }
}

TEST(NfcTagRecords, DecodeTheirJsonAndRefuseUnknownTypes) {
  const auto tag = nfc_plugin::NFCTag::fromJson(R"({"type":"mifare_ultralight","standard":"ISO 14443-3","id":"04AB","sak":"00"})");
  EXPECT_EQ(tag.type, nfc_plugin::NFCTagType::mifare_ultralight);
  EXPECT_EQ(tag.sak, "00");
  // A round trip through JSON has to give back an equal tag, so a field that toJson dropped would
  // show here.
  EXPECT_EQ(nfc_plugin::NFCTag::fromJson(tag.toJson()), tag);
  // Covers an unknown type, a missing type, a missing standard, text that is no JSON, and JSON
  // that is no object. Callers see the same exception type for these.
  for (const char* bad : {R"({"type":"felica","standard":"x","id":"04"})", R"({"standard":"x","id":"04"})",
                          R"({"type":"iso7816","id":"04"})", "not json", "[]"})
    EXPECT_THROW(nfc_plugin::NFCTag::fromJson(bad), std::invalid_argument) << bad;
  // An absent code counts as an unknown error, and an absent message is printed as the word null.
  EXPECT_EQ(nfc_plugin::nfcErrorFromCode(std::nullopt), nfc_plugin::NfcError::unknownError);
  EXPECT_EQ(nfc_plugin::NfcPluginException(nfc_plugin::NfcError::transceiveFailed, std::nullopt).toString(),
            "NfcPluginException(error: NfcError.transceiveFailed, errorMessage: null)");
}

}  // namespace
}  // namespace halvex::nfc
