#pragma once
#include <memory>

#include "application/platform/os_api.h"
#include "device_communication/connectivity/nfc/gateway/nfc_qv_batch_property_reader.h"
#include "device_communication/connectivity/nfc/nfc_reader_writer.h"
#include "device_communication/device/halvex_device.h"
#include "device_communication/device/image/eeprom_data.h"

namespace halvex::nfc {

// A device connected through its NFC tag.
class NfcDeviceGateway : public HalvexDevice {
public:
  static constexpr const char* kWriteSequenceNumberProperty = "NfcMobileAppWriteSequenceNumber";

  NfcDeviceGateway(DeviceProfilePtr deviceProfile, UiProfile uiProfile, DeviceMetadataPtr metadata,
                   std::shared_ptr<NfcReaderWriter> driver);
  DeviceProfilePtr deviceProfile() const override { return deviceProfile_; }
  const UiProfile& uiProfile() const override { return uiProfile_; }
  DeviceMetadataPtr metadata() const override { return metadata_; }
  PhysicalChannel physicalChannel() const override { return PhysicalChannel::nfc; }
  const std::shared_ptr<NfcReaderWriter>& driver() const { return driver_; }

  // The write map plus the sequence number read from the tag and raised by one; unchanged when the
  // profile has no such data point or it cannot be read.
  QCoro::Task<PropertyToValueMap> increaseNfcWriteSequenceNumber(PropertyToValueMap values);

protected:
  DeviceProfilePtr deviceProfile_;
  UiProfile uiProfile_;
  DeviceMetadataPtr metadata_;
  std::shared_ptr<NfcReaderWriter> driver_;
};

// Powered: data points are bus requests through the tag.
class PoweredNfcDeviceGateway final : public NfcDeviceGateway {
public:
  PoweredNfcDeviceGateway(std::shared_ptr<NfcQvBatchPropertyReader> batchReader, DeviceProfilePtr deviceProfile,
                          DeviceMetadataPtr metadata, std::shared_ptr<NfcReaderWriter> driver, std::shared_ptr<OsApi> osApi,
                          UiProfile uiProfile);
  QCoro::Task<DeviceConfiguration> readConfiguration(std::vector<DeviceProperty> properties) override;
  QCoro::Task<PropertyToValueMap> writeConfiguration(PropertyToValueMap values) override;

private:
  std::shared_ptr<NfcQvBatchPropertyReader> batchReader_;
  std::shared_ptr<OsApi> osApi_;
  logging::LoggerPtr logger_;
};

// Unpowered: the whole image in tag memory is read and written.
class PowerlessNfcDeviceGateway final : public NfcDeviceGateway {
public:
  // With the session's tag manager, a write first makes sure the tag in the field is the one read.
  PowerlessNfcDeviceGateway(DeviceProfilePtr deviceProfile, DeviceMetadataPtr metadata, std::shared_ptr<NfcReaderWriter> driver,
                            UiProfile uiProfile, std::shared_ptr<logging::PerformanceMetricsLoggerProvider> metrics = nullptr,
                            std::shared_ptr<NfcTagManager> tagManager = nullptr);
  QCoro::Task<DeviceConfiguration> readConfiguration(std::vector<DeviceProperty> properties) override;
  QCoro::Task<PropertyToValueMap> writeConfiguration(PropertyToValueMap values) override;
  // Reads the image, caches it for the tag and decodes the tag-memory data points.
  QCoro::Task<PropertyToValueMap> readValues(std::vector<DeviceProperty> properties);

private:
  std::shared_ptr<logging::PerformanceMetricsLoggerProvider> metrics_;
  std::shared_ptr<NfcTagManager> tagManager_;
};

// Writes what differs between two images and keeps the new one as the tag's cached image.
namespace DeviceGatewayWriterHelper {
QCoro::Task<void> performEEPROMWriteOperation(EEPROMData previous, EEPROMData updated, std::shared_ptr<NfcReaderWriter> driver,
                                              std::string tagId);
}

}  // namespace halvex::nfc
