/*
 * Layers the work on an NXP tag so that each level talks only to the one below it. NxpReaderWriter
 * deals in data blocks and bus requests, NxpNfcOperations in user memory and fixed blocks,
 * DirectNxpMemoryAccess in single commands, and NxpTagAbstraction passes bytes to the
 * NfcTagManager. Sector knowledge lives at the bottom layer, next to the transceive call it
 * affects. One of the two initializeCommunication methods has to supply the tag connection before
 * memory or bus calls can work.
 */
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "device_communication/connectivity/nfc/memory/tag_memory_layout.h"
#include "device_communication/connectivity/nfc/nfc_reader_writer.h"
#include "device_communication/connectivity/nfc/nxp/nxp_primitives.h"
#include "device_communication/connectivity/nfc/session/nfc_tag_manager.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc {

// The tag as the NXP commands see it: transceive and the selected sector.
class NxpTagAbstraction {
public:
  explicit NxpTagAbstraction(NfcTagManager& tagManager);
  QCoro::Task<Bytes> transceive(Bytes data);
  // Sends nothing when the sector is known to be selected in the current poll.
  QCoro::Task<void> selectSector(int sector);
  NfcTagManager& tagManager() const { return tagManager_; }

private:
  // Held by reference, so the manager must outlive this object and the tasks started on it.
  NfcTagManager& tagManager_;
  // Empty is distinct from sector 0, so a new object does not claim that a sector is selected.
  std::optional<int> currentSector_;
  uint64_t sectorGeneration_ = 0;
  logging::LoggerPtr logger_;
};

// The NXP commands: fast read, page write, sector select, SRAM fast write.
class DirectNxpMemoryAccess {
public:
  explicit DirectNxpMemoryAccess(NfcTagManager& tagManager) : tag_(tagManager), logger_(logging::LoggerFactoryInstance::getLoggerByName("DirectNxpMemoryAccess")) {}
  QCoro::Task<Bytes> fastRead(int startPage, int endPage);
  // A NAK answer is a failure (NfcProtocolException).
  QCoro::Task<void> writePage(int page, Bytes fourBytes);
  // Hands on the task of tag_ instead of selecting here, so the sector is tracked in one place.
  // This object must live until the task has finished.
  QCoro::Task<void> selectSector(int sector) { return tag_.selectSector(sector); }
  QCoro::Task<void> fastWrite(Bytes sixtyFourBytes);
  NfcTagManager& tagManager() const { return tag_.tagManager(); }

private:
  QCoro::Task<Bytes> transceiveWithRetry(Bytes data);
  // Held by value: a copy of the access object would carry its own sector knowledge and drift from
  // the first, so share one instance instead.
  NxpTagAbstraction tag_;
  logging::LoggerPtr logger_;
};

// User memory, fixed blocks and the SRAM hand-shake over the commands.
class NxpNfcOperations {
public:
  explicit NxpNfcOperations(std::shared_ptr<DirectNxpMemoryAccess> access);
  QCoro::Task<Bytes> readUserMemory(int offset, int count);
  QCoro::Task<void> writeUserMemory(int offset, Bytes bytes);
  QCoro::Task<Bytes> readCapabilityContainer() { return readBlock(kCapabilityContainerBlock); }
  QCoro::Task<Bytes> readSessionRegisters() { return readBlock(kSessionRegistersBlock); }
  QCoro::Task<int> readSessionRegister();  // byte 2: SRAM_MIRROR_BLOCK
  QCoro::Task<Bytes> writeWithRetryAndReadSRam(Bytes bytes);
  QCoro::Task<SRamIoStep> getNextStep(SRamIoStep step, int64_t timeoutMs);

  QCoro::Task<Bytes> readBlock(NxpBlock block);
  QCoro::Task<void> writeBlock(NxpBlock block, Bytes bytes);

private:
  std::shared_ptr<DirectNxpMemoryAccess> access_;
  logging::LoggerPtr logger_;
};

// The driver for NXP tags: the data blocks of the tag memory, and bus requests through the SRAM.
class NxpReaderWriter final : public NfcReaderWriter {
public:
  NxpReaderWriter();
  void initializeCommunicationWithTag(NfcTagManager& tagManager);
  void initializeCommunication(std::shared_ptr<DirectNxpMemoryAccess> memoryAccess);

  DeviceChipType deviceChipType() const override { return DeviceChipType::nxp; }
  // Completes at once without tag traffic, while the Panasonic driver sends its select instruction
  // at this point.
  QCoro::Task<void> initialize() override { co_return; }
  QCoro::Task<EEPROMData> readDataFromMemory() override;
  QCoro::Task<void> writeDataToMemory(EEPROMData previous, EEPROMData updated) override;
  QCoro::Task<DeviceVersion> readDeviceVersionFromEEPROM() override;
  QCoro::Task<const NfcProtocolQueryResult*> queryNfcProtocolVersion() override;
  QCoro::Task<usb::QvResponse> invoke(usb::QvRequest request, int numOfAttempts = kDefaultAttempts) override;
  // Drops only cache_; blocks_ and protocolVersion_ keep their values.
  void resetPrefetchCaching() override { cache_.clear(); }

  QCoro::Task<HalvexNfcHeader> getDeviceHeader();
  QCoro::Task<std::vector<HalvexDataBlockHeader>> readAllBlockHeaders(HalvexNfcHeader header);

private:
  QCoro::Task<std::vector<HalvexDataBlock>> getOrReadDataBlocks();
  QCoro::Task<Bytes> readBlockBytes(const HalvexDataBlock& block);
  QCoro::Task<void> writeDataBlock(const HalvexDataBlock& block, Bytes previousExport, Bytes updatedExport);
  QCoro::Task<const NfcProtocolQueryResult*> getOrReadNfcProtocolVersion();
  QCoro::Task<const NfcProtocolQueryResult*> readNfcProtocolVersionFromNfcTunnel();
  QCoro::Task<Bytes> exchange(Bytes frame, int offset);
  QCoro::Task<Bytes> handleAnswer(Bytes answer, int offset);

  logging::LoggerPtr logger_;
  // Not owned, and null until a tag connection has been supplied.
  NfcTagManager* tagManager_ = nullptr;
  std::shared_ptr<NxpNfcOperations> operations_;
  // An empty optional means the blocks are not known, which differs from a known list with no
  // blocks in it.
  std::optional<std::vector<HalvexDataBlock>> blocks_;
  NxpDatapoolCache cache_;
  const NfcProtocolQueryResult* protocolVersion_ = nullptr;
};

}  // namespace halvex::nfc
