/*
 * Declares how an AMS tag is read, written and used as a channel to a powered device. The block
 * commands move raw bytes, the window functions carry commands and answers, and the NDEF helper
 * looks for the header in tag memory. The class offers memory access, version queries and QV
 * requests behind the chip-independent NfcReaderWriter interface, with one tag manager behind them
 * all.
 */
#pragma once
#include "device_communication/connectivity/nfc/memory/tag_memory_layout.h"
#include "device_communication/connectivity/nfc/nfc_reader_writer.h"
#include "device_communication/connectivity/nfc/session/nfc_tag_manager.h"

namespace halvex::nfc {

// The tag commands of AMS tags: four-block reads and one-block writes of 4 bytes.
namespace AmsInstruction {
inline constexpr int readSize = 16;
// Index 15, the last byte of a read. In a read that starts at block 252, bytes 12 to 15 come from
// block 255, so this is the last byte of that block.
inline constexpr int statusByte = readSize - 1;
inline constexpr uint8_t kWriteAcknowledge = 0x0A;
QCoro::Task<Bytes> readBlocks(int block, NfcTagManager& tagManager);
QCoro::Task<void> writeBlock(int block, Bytes data, NfcTagManager& tagManager, WriteCheckMode mode);
}  // namespace AmsInstruction

// The transparent window (blocks 252 to 255) through which a powered device answers.
namespace AmsPowered {
inline constexpr int kWindowBlock = 252;
inline constexpr uint8_t kAnswerFlag = 0x01;
inline constexpr uint8_t kBusyFlag = 0x04;
QCoro::Task<void> writeCommandTransparent(Bytes bytes, NfcTagManager& tagManager);
QCoro::Task<Bytes> readAnswerTransparent(NfcTagManager& tagManager);
QCoro::Task<void> writeClearTransparent(NfcTagManager& tagManager);
QCoro::Task<void> tryClearTransparent(std::optional<Bytes> window, NfcTagManager& tagManager);
QCoro::Task<const NfcProtocolQueryResult*> amsQueryNfcProtocolVersion(NfcTagManager& tagManager);
}  // namespace AmsPowered

namespace NdefUtil {
// Reads 16 bytes from block 3, 7, 11, ... until one holds 0xFE, then 16 more.
QCoro::Task<NdefHeader> readNDEFHeaderAndDDVLenBlock(NfcTagManager& tagManager);
}

class AmsReaderWriter final : public NfcReaderWriter {
public:
  explicit AmsReaderWriter(NfcTagManager& tagManager);
  DeviceChipType deviceChipType() const override { return DeviceChipType::ams; }
  // Completes without touching the tag, so running it again in each setup round costs nothing.
  QCoro::Task<void> initialize() override { co_return; }
  QCoro::Task<EEPROMData> readDataFromMemory() override;
  QCoro::Task<void> writeDataToMemory(EEPROMData previous, EEPROMData updated) override;
  QCoro::Task<DeviceVersion> readDeviceVersionFromEEPROM() override;
  QCoro::Task<const NfcProtocolQueryResult*> queryNfcProtocolVersion() override;
  QCoro::Task<usb::QvResponse> invoke(usb::QvRequest request, int numOfAttempts = kDefaultAttempts) override;

private:
  QCoro::Task<Bytes> invokeTransparentCommandWithClear(Bytes frame);

  // Held by reference: the manager must outlive this object and any of its coroutines that are
  // still suspended.
  NfcTagManager& tagManager_;
  int ddvBlockAddress_ = 0;
  int ddvBlockLength_ = 0;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::nfc
