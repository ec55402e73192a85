#pragma once
#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"
#include "device_communication/device/device_metadata_kinds.h"
#include "domain/device/device_version.h"
#include "device_communication/device/image/eeprom_data.h"

namespace halvex::nfc {

// How an AMS block write is confirmed.
enum class WriteCheckMode { withDataComparison, withoutDataComparison, withoutReadback };

// The driver of one tag chip for one tag session: the device's image in tag memory and the bus
// tunnel through the tag. Callers await each operation before the next.
class NfcReaderWriter : public usb::QvBusClient {
public:
  virtual DeviceChipType deviceChipType() const = 0;
  virtual QCoro::Task<void> initialize() = 0;
  virtual QCoro::Task<EEPROMData> readDataFromMemory() = 0;
  // The image as last read (or cached) first, the image to store second.
  virtual QCoro::Task<void> writeDataToMemory(EEPROMData previous, EEPROMData updated) = 0;
  virtual QCoro::Task<DeviceVersion> readDeviceVersionFromEEPROM() = 0;
  // One of the fixed members (compared by identity).
  virtual QCoro::Task<const NfcProtocolQueryResult*> queryNfcProtocolVersion() = 0;
  virtual void resetPrefetchCaching() {}
};

}  // namespace halvex::nfc
