#pragma once
#include <optional>
#include <string>

#include "device_communication/connectivity/nfc/nfc_reader_writer.h"
#include "device_communication/connectivity/nfc/session/nfc_tag_manager.h"

namespace halvex::nfc {

enum class PanasonicMemoryOperation { select, read, write };

// One tag command: select, read binary or update binary.
struct PanasonicInstruction {
  PanasonicMemoryOperation memoryOperation = PanasonicMemoryOperation::select;
  std::optional<int> memoryAddress;
  std::optional<int> length;
  std::optional<Bytes> parameters;
  bool operator==(const PanasonicInstruction&) const = default;
  std::string toString() const;
};

enum class PanasonicNfcCommands { select, memoryRead, memoryWrite, tunnelRead, tunnelWrite };
PanasonicNfcCommands commandOf(const PanasonicInstruction& instruction);

enum class PanasonicNfcCommunicationStatus {
  ok, noResponseFromHost, hostError, invalidLcle, invalidP1P2, invalidIns, invalidCla, selfDiagError, noStatus
};
// From the last two bytes of an answer; shorter answers count as noResponseFromHost.
PanasonicNfcCommunicationStatus statusOf(const Bytes& answer);
std::string toString(PanasonicNfcCommunicationStatus status);  // "PanasonicNfcCommunicationStatus.ok"

inline constexpr int kPanasonicTunnelWriteAddress = 0x4000;
inline constexpr int kPanasonicTunnelReadAddress = 0x400C;
inline constexpr int kPanasonicTunnelWindow = 12;

namespace PanasonicInstructionCatalog {
PanasonicInstruction select();
PanasonicInstruction readImage();
PanasonicInstruction readDeviceVersion();
PanasonicInstruction readTunnelAnswer();
PanasonicInstruction writeEeprom(const Bytes& bytes);
PanasonicInstruction qvInstruction(const usb::QvRequest& request);
PanasonicInstruction qvInvalidInstruction();
PanasonicInstruction getLastQvAnswer();
}  // namespace PanasonicInstructionCatalog

namespace PanasonicInstructionSerializer {
// ArgumentError for a read or write without address or length.
Bytes serialize(const PanasonicInstruction& instruction);
}

// Sends instructions, repeats while the host does not answer and reconnects once on a lost tag.
class PanasonicInstructionInvokerImpl {
public:
  explicit PanasonicInstructionInvokerImpl(NfcTagManager& tagManager);
  QCoro::Task<Bytes> invoke(PanasonicInstruction instruction);
  NfcTagManager& tagManager() const { return tagManager_; }

private:
  NfcTagManager& tagManager_;
  logging::LoggerPtr logger_;
};

// The driver for Panasonic tags: the fixed image and the V1 tunnel at 0x4000 / 0x400C.
class PanasonicReaderWriter final : public NfcReaderWriter {
public:
  explicit PanasonicReaderWriter(std::shared_ptr<PanasonicInstructionInvokerImpl> invoker);
  DeviceChipType deviceChipType() const override { return DeviceChipType::panasonic; }
  QCoro::Task<void> initialize() override;
  QCoro::Task<EEPROMData> readDataFromMemory() override;
  QCoro::Task<void> writeDataToMemory(EEPROMData previous, EEPROMData updated) override;
  QCoro::Task<DeviceVersion> readDeviceVersionFromEEPROM() override;
  QCoro::Task<const NfcProtocolQueryResult*> queryNfcProtocolVersion() override;
  QCoro::Task<usb::QvResponse> invoke(usb::QvRequest request, int numOfAttempts = kDefaultAttempts) override;

  // Delayed answers are followed for at most this long, as on the other chips.
  static constexpr int64_t kDelayedAnswerTimeoutMs = 7000;

private:
  QCoro::Task<Bytes> sendQvCommandAndReadAnswer(PanasonicInstruction instruction);
  QCoro::Task<Bytes> getLastQvAnswer();

  std::shared_ptr<PanasonicInstructionInvokerImpl> invoker_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::nfc
