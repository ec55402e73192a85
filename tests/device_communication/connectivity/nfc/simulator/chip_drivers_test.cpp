#include <gtest/gtest.h>

#include <algorithm>

#include "device_communication/connectivity/nfc/ams/ams_reader_writer.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/nfc/nxp/nxp_reader_writer.h"
#include "device_communication/connectivity/nfc/panasonic/panasonic_reader_writer.h"
#include "nfc_simulator/simulated_nfc_reader.h"
#include "shared/platform/engine_host.h"
#include "support/event_loop.h"

namespace halvex::nfc {
namespace {

using halvex::test::runTask;
using Bytes = std::vector<uint8_t>;

class ChipDrivers : public ::testing::Test {
protected:
  ChipDrivers() { EngineHost::attach(&engine); }
  ~ChipDrivers() override { EngineHost::attach(nullptr); }

  void connect(std::shared_ptr<nfcsim::SimulatedTag> tag) {
    reader.present(std::move(tag));
    runTask(tagManager.connect({}));
  }
  std::vector<Bytes> commandsFrom(size_t first) const {
    auto all = reader.transceivedCommands();
    return std::vector<Bytes>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  }

  engine::Engine engine;
  nfcsim::SimulatedNfcReader reader{engine};
  NfcTagManager tagManager;
};

Bytes imageData(size_t size) {
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7);
  return data;
}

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
  EXPECT_EQ(reader.transceiveCount(), 10);
  // The probe for the V1 tunnel of an unpowered device writes 00 04 00 01 at 0x4000, ten rounds.
  const auto before = reader.transceivedCommands().size();
  EXPECT_EQ(runTask(driver.queryNfcProtocolVersion()), &NfcProtocolQueryResult::unpowered);
  EXPECT_EQ(commandsFrom(before).front(), (Bytes{0x00, 0xD6, 0x40, 0x00, 0x04, 0x00, 0x04, 0x00, 0x01}));
}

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
  try {
    runTask(access->fastRead(0x10, 0x09));
    ADD_FAILURE();
  } catch (const NfcProtocolException& e) {
    EXPECT_EQ(*e.message(), "NXP fast read failed with: Invalid argument (i.e. invalid page address or wrong password)");
  }
}

}  // namespace
}  // namespace halvex::nfc
