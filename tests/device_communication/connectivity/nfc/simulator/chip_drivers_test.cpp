/*
 * Runs the Panasonic, AMS and NXP drivers and their single instructions against simulated tags and
 * checks the bytes that reach the tag. A test puts a tag in the reader's field, connects the
 * shared tag manager, and hands that manager to a driver. The reader keeps a growing record of
 * commands, so a test notes its length before an action and looks at what was added after it.
 * Errors are provoked through switches on the simulated tag or reader, and the timeout test
 * replaces the clock so that no real time has to pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "device_communication/connectivity/nfc/ams/ams_reader_writer.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/nfc/nxp/nxp_reader_writer.h"
#include "device_communication/connectivity/nfc/panasonic/panasonic_reader_writer.h"
#include "nfc_simulator/simulated_nfc_reader.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/qv_response_payload_extractor.h"
#include "shared/async/clock.h"
#include "shared/platform/engine_host.h"
#include "support/event_loop.h"

namespace halvex::nfc {
namespace {

using halvex::test::runTask;
using Bytes = std::vector<uint8_t>;

// The engine is declared before the reader that refers to it, so it is built first and destroyed
// last. The destructor body detaches it from EngineHost while it still exists.
class ChipDrivers : public ::testing::Test {
protected:
  ChipDrivers() { EngineHost::attach(&engine); }
  ~ChipDrivers() override { EngineHost::attach(nullptr); }

  // The tag has to be in the field before the manager connects. A later call with another tag
  // reuses the same reader and manager, which is how the byte table below walks through its cases.
  void connect(std::shared_ptr<nfcsim::SimulatedTag> tag) {
    reader.present(std::move(tag));
    runTask(tagManager.connect({}));
  }
  // Copies the commands from index first onwards. Pass a count taken earlier from the same record;
  // a larger number would put the start behind the end.
  std::vector<Bytes> commandsFrom(size_t first) const {
    auto all = reader.transceivedCommands();
    return std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  }

  engine::Engine engine;
  nfcsim::SimulatedNfcReader reader{engine};
  NfcTagManager tagManager;
};

// Multiplying by 7 gives neighbouring bytes different values (0, 7, 14, and 3 at index 37, where
// 259 wraps), and the pattern repeats only after 256 bytes, so data read at a shifted offset does
// not compare equal.
Bytes imageData(size_t size) {
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7);
  return data;
}

// The image lies at offset 52 = 0x34 and is 119 = 0x77 bytes long, which is what the header 00 D6
// 00 34 77 says. One changed byte still sends the whole image, so the command is 5 + 119 bytes.
TEST_F(ChipDrivers, PanasonicWritesTheWholeImageInOneInstruction) {
  auto tag = std::make_shared<nfcsim::PanasonicTag>();
  tag->writeImage({5, 0x1234, imageData(111)});
  connect(tag);
  PanasonicReaderWriter driver(std::make_shared<PanasonicInstructionInvokerImpl>(tagManager));
  runTask(driver.initialize());
  EXPECT_EQ(runTask(driver.readDeviceVersionFromEEPROM()), DeviceVersion(5, 0x1234));
  auto image = runTask(driver.readDataFromMemory());
  EXPECT_EQ(image.blocks().front().dataOffset, 52);
  Bytes changed = image.dataOfFirstBlock();
  // Only this byte is changed in the buffer and the CRC is left as it was. The driver has to work
  // out a new one while writing, or the read at the end would throw.
  changed[100] ^= 0xFF;
  const auto before = reader.transceivedCommands().size();
  runTask(driver.writeDataToMemory(image, EEPROMData(changed, 52)));
  const auto sent = commandsFrom(before);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 5), (Bytes{0x00, 0xD6, 0x00, 0x34, 0x77}));
  EXPECT_EQ(sent[0].size(), 5u + 119u);
  EXPECT_EQ(tag->image()[100], changed[100]);
  EXPECT_NO_THROW(runTask(driver.readDataFromMemory()));  // the new CRC is right
}

TEST_F(ChipDrivers, PanasonicGivesUpAfterTenAnswersWithoutHost) {
  auto tag = std::make_shared<nfcsim::PanasonicTag>();
  connect(tag);
  PanasonicReaderWriter driver(std::make_shared<PanasonicInstructionInvokerImpl>(tagManager));
  tag->noResponseAnswers = 10;
  try {
    runTask(driver.readDeviceVersionFromEEPROM());
    ADD_FAILURE();
  } catch (const GeneralNfcDeviceCommunicationException& e) {
    EXPECT_EQ(*e.message(), "Failed with no response from host. Too many retrials, aborting.");
  }
  // The ten exchanges are all spent on the one read: connecting adds none to the count, and there
  // is no eleventh try.
  EXPECT_EQ(reader.transceiveCount(), 10);
  // The probe for the V1 tunnel of an unpowered device writes 00 04 00 01 at 0x4000, ten rounds.
  const auto before = reader.transceivedCommands().size();
  // The result is compared by address, so the query must return the shared unpowered object itself
  // and not an equal copy. In the command below, the first 04 is the length of the instruction's
  // data, and 00 04 is the tunnel frame's own length, which includes its two length bytes.
  EXPECT_EQ(runTask(driver.queryNfcProtocolVersion()), &NfcProtocolQueryResult::unpowered);
  EXPECT_EQ(commandsFrom(before).front(), (Bytes{0x00, 0xD6, 0x40, 0x00, 0x04, 0x00, 0x04, 0x00, 0x01}));
}

// The driver compares the old image with the new one block by block, 4 bytes each. Byte 9 lies in
// block 9 / 4 = 2 and the CRC in block 4 (bytes 16 to 19), so one changed byte costs two block
// writes.
TEST_F(ChipDrivers, AmsWritesOnlyTheChangedBlocksAndReadsBackSilentWrites) {
  auto tag = std::make_shared<nfcsim::AmsTag>();
  tag->writeImage({4, 0x0A01FF, imageData(16)});  // 4 header bytes, 12 data bytes, 4 CRC bytes: 5 blocks
  connect(tag);
  AmsReaderWriter driver(tagManager);
  EXPECT_EQ(runTask(driver.readDeviceVersionFromEEPROM()), DeviceVersion(4, 0x0A01FF));
  auto image = runTask(driver.readDataFromMemory());
  ASSERT_EQ(image.dataOfFirstBlock().size(), 20u);
  // The unchanged image: only the CRC block would differ if it were stale; here nothing is written.
  tag->blockWrites = 0;
  runTask(driver.writeDataToMemory(image, image));
  EXPECT_EQ(tag->blockWrites, 0);
  Bytes changed = image.dataOfFirstBlock();
  changed[9] ^= 0x01;  // block 2 of the image, and with it the CRC block
  // From here the tag does not confirm its writes, so the driver can learn the outcome only by
  // reading back: one 0x30 command for each of the two blocks.
  tag->silentWrites = true;
  const auto before = reader.transceivedCommands().size();
  runTask(driver.writeDataToMemory(image, EEPROMData(changed, 0)));
  EXPECT_EQ(tag->blockWrites, 2);
  const auto sent = commandsFrom(before);
  // Each silent write was read back from its aligned four blocks.
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Bytes& c) { return c.size() == 2 && c[0] == 0x30; }), 2);
  EXPECT_EQ(tag->ddvBlock()[9], changed[9]);
  EXPECT_NO_THROW(runTask(driver.readDataFromMemory()));
}

// Offsets 900 and 904 lie behind the 888 user bytes of sector 0, at pages 3 and 4 of sector 1, so
// one selection serves both reads. Offset 0 needs a second one. After the reconnect a third is due
// although the sector is the same, because the remembered selection belongs to the earlier poll.
TEST_F(ChipDrivers, NxpSelectsASectorOnceAndAgainAfterANewPoll) {
  auto tag = std::make_shared<nfcsim::NxpTag>();
  connect(tag);
  NxpReaderWriter driver;
  driver.initializeCommunicationWithTag(tagManager);
  auto access = std::make_shared<DirectNxpMemoryAccess>(tagManager);
  NxpNfcOperations operations(access);
  runTask(operations.readUserMemory(900, 8));
  runTask(operations.readUserMemory(904, 8));
  EXPECT_EQ(tag->sectorSelects, 1);
  runTask(operations.readUserMemory(0, 4));
  EXPECT_EQ(tag->sectorSelects, 2);
  runTask(tagManager.reconnect());
  runTask(operations.readUserMemory(0, 4));
  EXPECT_EQ(tag->sectorSelects, 3);  // after a new poll the selection is not trusted
  // A NAK to a fast read names its code.
  reader.failTransceives("transceive.failed", 0);
  // The expected text is the one nxpErrorMessage gives for code 0.
  try {
    runTask(access->fastRead(0x10, 0x09));
    ADD_FAILURE();
  } catch (const NfcProtocolException& e) {
    EXPECT_EQ(*e.message(), "NXP fast read failed with: Invalid argument (i.e. invalid page address or wrong password)");
  }
}

// Time passes only on the test's clock: every exchange with the wrapped tag takes `perExchange`.
class SlowTag final : public nfcsim::SimulatedTag {
public:
  // The base is initialised before the members, so inner->id() is read while inner still holds the
  // tag; the move comes after it. The clock is held by reference and has to outlive the exchanges.
  SlowTag(std::shared_ptr<nfcsim::SimulatedTag> inner, ManualClock& clock, std::chrono::milliseconds perExchange)
      : SimulatedTag(inner->id()), inner_(std::move(inner)), clock_(clock), perExchange_(perExchange) {}
  nfcsim::TagAnswer transceive(const Bytes& command) override {
    // Time moves before the wrapped tag answers, so a driver that looks at the clock on receiving
    // an answer already sees that exchange counted.
    clock_.advance(perExchange_);
    return inner_->transceive(command);
  }
  // Passed on so that the wrapped tag loses whatever it drops without a field, as it would
  // unwrapped.
  void onFieldLost() override { inner_->onFieldLost(); }

private:
  std::shared_ptr<nfcsim::SimulatedTag> inner_;
  ManualClock& clock_;
  std::chrono::milliseconds perExchange_;
};

TEST_F(ChipDrivers, PanasonicFollowsDelayedAnswersForSevenSecondsAndNoLonger) {
  ManualClock clock(Clock::TimePoint{} + std::chrono::hours(24));
  ScopedClockOverride onTheTestClock(clock);
  // Asking again for a delayed answer takes two exchanges: one second on this clock.
  struct Case {
    int delayedAnswers;
    bool answered;
  };
  // The cases sit on both sides of the limit. With 8 delays the ninth answer, after 9000 ms, is
  // the real one and is still taken; with 9 it is one more delay, and the driver stops there. With
  // 1000 it stops at the same moment, so the limit depends on time and not on the device.
  const Case cases[] = {{0, true}, {5, true}, {8, true}, {9, false}, {1000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delayedAnswers);
    auto panasonic = std::make_shared<nfcsim::PanasonicTag>();
    panasonic->device = std::make_shared<nfcsim::TunnelDevice>(
        [](uint8_t, const Bytes&) { return std::optional<qvbus::Answer>(qvbus::Answer::ok({0x12, 0x34})); });
    panasonic->device->delayedAnswers = c.delayedAnswers;
    connect(std::make_shared<SlowTag>(panasonic, clock, std::chrono::milliseconds(500)));
    PanasonicReaderWriter driver(std::make_shared<PanasonicInstructionInvokerImpl>(tagManager));
    runTask(driver.initialize());
    const usb::QvRequest request{usb::AddressMode::pp, usb::PredefinedQvOperations::getData(), {0xC3, 0x53}};
    const auto started = clock.now();
    if (c.answered) {
      const auto response = runTask(driver.invoke(request));
      EXPECT_EQ(usb::QvResponsePayloadExtractor::extract(request, response), (Bytes{0x12, 0x34}));
      // The elapsed time below is fixed only for the cases that are given up.
      continue;
    }
    try {
      runTask(driver.invoke(request));
      ADD_FAILURE() << "a device that keeps delaying its answer must not hold the flow";
    } catch (const GeneralNfcDeviceCommunicationException& e) {
      EXPECT_EQ(*e.message(), "Timeout on QV Delayed Response, timeout: 7000 miliseconds");
    }
    // Given up at the first look after 7000 ms: the request, the first answer and eight more rounds.
    EXPECT_EQ(clock.now() - started, std::chrono::milliseconds(9000));
  }
}

// What each chip's commands put on the air, as the reader passes them to the tag.
TEST_F(ChipDrivers, ChipCommandsGoToTheTagByteForByte) {
  const Bytes four{0x11, 0x22, 0x33, 0x44};
  const usb::QvRequest seriesNo{usb::AddressMode::pp, usb::PredefinedQvOperations::getSeriesNo(), {}};
  // User bytes 4 to 7 are page 5, filled with 01 02 03 04. A one-byte write at offset 5 must then
  // send 01 AB 03 04 and keep the other three.
  auto nxpWithPage5 = [] {
    auto tag = std::make_shared<nfcsim::NxpTag>();
    for (int i = 0; i < 4; ++i) tag->userByte(4 + i) = static_cast<uint8_t>(i + 1);
    return tag;
  };
  struct Case {
    const char* what;
    std::shared_ptr<nfcsim::SimulatedTag> tag;
    std::function<QCoro::Task<void>(NfcTagManager&)> action;
    std::vector<Bytes> expected;
  };
  const Case cases[] = {
      {"NXP fast read in sector 0, the sector selected first", std::make_shared<nfcsim::NxpTag>(),
       [](NfcTagManager& tm) -> QCoro::Task<void> { co_await NxpNfcOperations(std::make_shared<DirectNxpMemoryAccess>(tm)).readUserMemory(0, 8); },
       {{0xC2, 0xFF}, {0x00, 0x00, 0x00, 0x00}, {0x3A, 0x04, 0x05}}},
      {"NXP fast read in sector 1", std::make_shared<nfcsim::NxpTag>(),
       [](NfcTagManager& tm) -> QCoro::Task<void> { co_await NxpNfcOperations(std::make_shared<DirectNxpMemoryAccess>(tm)).readUserMemory(888, 4); },
       {{0xC2, 0xFF}, {0x01, 0x00, 0x00, 0x00}, {0x3A, 0x00, 0x00}}},
      {"NXP page write", std::make_shared<nfcsim::NxpTag>(),
       [four](NfcTagManager& tm) -> QCoro::Task<void> {
         // Offset 4 is one page past the start of user memory at page 4, hence page 5 in the
         // command.
         co_await NxpNfcOperations(std::make_shared<DirectNxpMemoryAccess>(tm)).writeUserMemory(4, four);
       },
       {{0xC2, 0xFF}, {0x00, 0x00, 0x00, 0x00}, {0xA2, 0x05, 0x11, 0x22, 0x33, 0x44}}},
      {"NXP partial page write reads the page and writes it back patched", nxpWithPage5(),
       [](NfcTagManager& tm) -> QCoro::Task<void> {
         Bytes one{0xAB};  // braced lists straight into a co_await do not compile with GCC 12
         co_await NxpNfcOperations(std::make_shared<DirectNxpMemoryAccess>(tm)).writeUserMemory(5, one);
       },
       {{0xC2, 0xFF}, {0x00, 0x00, 0x00, 0x00}, {0x3A, 0x05, 0x05}, {0xA2, 0x05, 0x01, 0xAB, 0x03, 0x04}}},
      {"AMS read of four blocks", std::make_shared<nfcsim::AmsTag>(),
       [](NfcTagManager& tm) -> QCoro::Task<void> { co_await AmsInstruction::readBlocks(3, tm); }, {{0x30, 0x03}}},
      {"AMS block write", std::make_shared<nfcsim::AmsTag>(),
       [four](NfcTagManager& tm) -> QCoro::Task<void> { co_await AmsInstruction::writeBlock(9, four, tm, WriteCheckMode::withoutReadback); },
       {{0xA2, 0x09, 0x11, 0x22, 0x33, 0x44}}},
      {"AMS transparent request fills the window blocks", std::make_shared<nfcsim::AmsTag>(),
       [](NfcTagManager& tm) -> QCoro::Task<void> {
         // Six bytes fill one and a half of the four window blocks. The rest goes out as zeros and
         // all four blocks are written, up to 0xFF.
         Bytes frame{0x06, 0x01, 0x11, 0x32, 0xCD, 0xDC};
         co_await AmsPowered::writeCommandTransparent(frame, tm);
       },
       {{0xA2, 0xFC, 0x06, 0x01, 0x11, 0x32}, {0xA2, 0xFD, 0xCD, 0xDC, 0x00, 0x00}, {0xA2, 0xFE, 0x00, 0x00, 0x00, 0x00},
        {0xA2, 0xFF, 0x00, 0x00, 0x00, 0x00}}},
      {"Panasonic select", std::make_shared<nfcsim::PanasonicTag>(),
       [](NfcTagManager& tm) -> QCoro::Task<void> { co_await PanasonicInstructionInvokerImpl(tm).invoke(PanasonicInstructionCatalog::select()); },
       {{0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x00}}},
      {"Panasonic device version read", std::make_shared<nfcsim::PanasonicTag>(),
       [](NfcTagManager& tm) -> QCoro::Task<void> {
         co_await PanasonicInstructionInvokerImpl(tm).invoke(PanasonicInstructionCatalog::readDeviceVersion());
       },
       {{0x00, 0xB0, 0x00, 0x38, 0x04}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    connect(c.tag);
    // Counted after connecting, so the expected lists hold the action's commands alone. The NXP
    // ones still begin with a sector select, since each case makes a fresh memory access that has
    // none selected yet.
    const auto before = reader.transceivedCommands().size();
    // The actions are coroutine lambdas, whose captures live in the lambda object and not in the
    // coroutine. The object has to stay alive until the task is done; here cases holds it.
    runTask(c.action(tagManager));
    EXPECT_EQ(commandsFrom(before), c.expected);
  }
  // The instructions that need a powered device behind the tag, as serialised.
  const std::pair<PanasonicInstruction, Bytes> instructions[] = {
      {PanasonicInstructionCatalog::readImage(), {0x00, 0xB0, 0x00, 0x34, 0x77}},
      {PanasonicInstructionCatalog::readTunnelAnswer(), {0x00, 0xB0, 0x40, 0x0C, 0x0C}},
      {PanasonicInstructionCatalog::qvInstruction(seriesNo), {0x00, 0xD6, 0x40, 0x00, 0x06, 0x00, 0x06, 0x01, 0x01, 0x11, 0x32}},
      {PanasonicInstructionCatalog::getLastQvAnswer(), {0x00, 0xD6, 0x40, 0x00, 0x04, 0x00, 0x04, 0x02, 0x01}},
      {PanasonicInstructionCatalog::writeEeprom({0x01, 0x02}), {0x00, 0xD6, 0x00, 0x34, 0x02, 0x01, 0x02}},
  };
  // No tag takes part here. In the last entry D6 addresses offset 0x0034, 02 is the length and the
  // two data bytes follow; the tunnel requests go to 0x4000 instead and carry their own length
  // again in front of the data.
  for (const auto& [instruction, bytes] : instructions)
    EXPECT_EQ(PanasonicInstructionSerializer::serialize(instruction), bytes) << instruction.toString();
}

}  // namespace
}  // namespace halvex::nfc
